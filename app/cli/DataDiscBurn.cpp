// wavecast burn --data: builds the item tree from files and folders, shows the
// image size and writes the image.
#include "app/cli/DataDiscBurn.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "app/cdaudio/DataDiscTree.h"
#include "app/cdaudio/IsoImageFile.h"
#include "app/cli/Subcommand.h"

namespace tonecast::cli {
namespace {

struct DataDiscOptions {
  std::vector<std::filesystem::path> paths;
  std::optional<std::string> label;
  std::string imagePath;
};

// The default label: the folder's name when one folder is burned.
std::string DefaultLabel(const std::vector<std::filesystem::path>& paths) {
  std::error_code failed;
  if (paths.size() == 1 && std::filesystem::is_directory(paths[0], failed)) {
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(paths[0], failed);
    if (!failed && !canonical.filename().empty()) return canonical.filename().string();
  }
  return "CDROM";
}

}  // namespace

int RunDataDiscBurn(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  DataDiscOptions options;
  bool takingPaths = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--data") {
      takingPaths = true;
    } else if (arg == "--label" || arg == "--image") {
      if (i + 1 >= args.size()) {
        err << "wavecast burn: " << arg << " needs a value\n";
        return kExitUsage;
      }
      (arg == "--label" ? options.label.emplace() : options.imagePath) = args[++i];
      takingPaths = false;
    } else if (arg == "--recorder") {
      err << "wavecast burn: burning a data disc to a recorder is not available in this build; use --image FILE.iso\n";
      return kExitUsage;
    } else if (takingPaths && !(arg.size() > 2 && arg.rfind("--", 0) == 0)) {
      options.paths.emplace_back(arg);
    } else {
      err << "wavecast burn: unexpected argument \"" << arg << "\"\n";
      return kExitUsage;
    }
  }
  if (options.paths.empty()) {
    err << "wavecast burn: --data needs at least one file or folder\n";
    return kExitUsage;
  }
  if (options.imagePath.empty()) {
    err << "wavecast burn: give --image FILE.iso for where the image goes\n";
    return kExitUsage;
  }

  const std::string label = options.label.value_or(DefaultLabel(options.paths));
  std::string error;
  std::vector<std::string> notes;
  const auto tree = cdaudio::DataDiscTree::Build(options.paths, label, &error, &notes);
  for (const std::string& note : notes) err << "wavecast burn: " << note << "\n";
  if (tree == nullptr) {
    err << "wavecast burn: " << error << "\n";
    return kExitFailure;
  }
  const uint32_t bytes = burnkit::CountISOLength(tree.get());
  if (bytes == 0 || bytes == 0xFFFFFFFFu) {
    err << "wavecast burn: the disc cannot be laid out (too many files or folders, or 4 GiB or more)\n";
    return kExitFailure;
  }
  out << "Data disc: " << tree->FileCount() << " files, " << tree->FolderCount() << " folders, "
      << bytes / burnkit::kIsoSectorBytes << " sectors (" << bytes << " bytes)\n";
  if (!cdaudio::WriteIsoImageFile(tree.get(), options.imagePath, &error)) {
    err << "wavecast burn: " << error << "\n";
    return kExitFailure;
  }
  out << "Image written to " << options.imagePath << "\n";
  return kExitOk;
}

}  // namespace tonecast::cli
