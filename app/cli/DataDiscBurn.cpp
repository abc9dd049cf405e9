// wavecast burn --data: the item tree from files and folders, its size, its image.
#include "app/cli/DataDiscBurn.h"
#include "app/cli/MessageText.h"
#include "app/cli/MessageTextIds.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <ostream>

#include "app/cdaudio/IsoImageFile.h"
#include "app/cli/Subcommand.h"

namespace tonecast::cli {
namespace {

// The default label: the folder's name when one folder is burned.
std::string DefaultLabel(const std::vector<std::filesystem::path>& paths) {
  // The error_code overloads keep a missing or unreadable path from throwing; every failure falls
  // back to "CDROM". Because the path is made canonical, "." burned from /home/x/Music gives
  // "Music", while "/" has no filename and gives "CDROM".
  std::error_code failed;
  if (paths.size() == 1 && std::filesystem::is_directory(paths[0], failed)) {
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(paths[0], failed);
    if (!failed && !canonical.filename().empty()) return canonical.filename().string();
  }
  return "CDROM";
}

}  // namespace

std::unique_ptr<cdaudio::DataDiscTree> BuildDataDisc(const std::vector<std::string>& paths,
                                                     const std::optional<std::string>& label,
                                                     std::ostream& out, std::ostream& err) {
  const std::vector<std::filesystem::path> sources(paths.begin(), paths.end());
  std::string error;
  std::vector<std::string> notes;
  // DefaultLabel runs even when --label is given, because value_or takes its argument already
  // evaluated.
  auto tree = cdaudio::DataDiscTree::Build(sources, label.value_or(DefaultLabel(sources)), &error, &notes);
  // Notes are printed before the null check, so left-out entries are reported whether or not the
  // tree was built.
  for (const std::string& note : notes) err << "wavecast burn: " << note << "\n";
  if (tree == nullptr) {
    err << "wavecast burn: " << error << "\n";
    return nullptr;
  }
  const uint32_t bytes = burnkit::CountISOLength(tree.get());
  // A zero length and 0xFFFFFFFF are both refused with the too-large message, and no tree is
  // returned.
  if (bytes == 0 || bytes == 0xFFFFFFFFu) {
    err << "wavecast burn: " << MessageText(message_text::kDataDiscTooLarge) << "\n";
    return nullptr;
  }
  // The summary shows the file and folder counts, the size in whole sectors (integer division) and
  // the size in bytes.
  out << MessageText(message_text::kDataDiscSize,
                     {std::to_string(tree->FileCount()), std::to_string(tree->FolderCount()),
                      std::to_string(bytes / burnkit::kIsoSectorBytes), std::to_string(bytes)})
      << "\n";
  return tree;
}

int WriteDataDiscImage(cdaudio::DataDiscTree* tree, const std::string& imagePath, const std::atomic<bool>* stop,
                       std::ostream& out, std::ostream& err) {
  cdaudio::IsoImageFileWatch watch;
  watch.stop = stop;
  // A percentage that redraws itself, on a terminal only: piped output stays plain.
  const bool live = &out == &std::cout && ::isatty(STDOUT_FILENO) == 1;
  // The length is measured only for a terminal. A total of zero leaves watch.progress empty, so
  // the image is written with no progress output.
  const uint64_t total = live ? burnkit::CountISOLength(tree) : 0;
  if (total > 0 && total != 0xFFFFFFFFu) {
    // The percentage is written*100/total, capped at 100: 512 bytes written of 2048 gives 25. The
    // callback holds `out` by reference, so it may only run while WriteIsoImageFile is running.
    watch.progress = [&out, total](uint64_t written) {
      out << "\r"
          << MessageText(message_text::kWritingImage, {std::to_string(std::min<uint64_t>(100, written * 100 / total))})
          << std::flush;
    };
  }
  std::string error;
  const bool written = cdaudio::WriteIsoImageFile(tree, imagePath, &error, watch);
  // The newline ends the \r line before the error or the "written" message is printed.
  if (watch.progress) out << "\n";
  if (!written) {
    err << "wavecast burn: " << error << "\n";
    return kExitFailure;
  }
  out << MessageText(message_text::kImageWritten, {imagePath}) << "\n";
  return kExitOk;
}

}  // namespace tonecast::cli
