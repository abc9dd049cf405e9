// wavecast drives: the CD drives the rip panel offers (images given with --image
// stand in for drives), with the disc in each.
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "app/cdaudio/CdDrives.h"
#include "app/cdaudio/DiscToc.h"
#include "app/cli/JsonWriter.h"
#include "app/cli/Subcommand.h"

namespace tonecast::cli {
namespace {

int RunDrives(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  bool json = false;
  std::vector<std::string> images;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--image" && i + 1 < args.size()) {
      images.push_back(args[++i]);
    } else {
      err << "wavecast drives: unexpected argument \"" << args[i] << "\" (use --image PATH.cue or --json)\n";
      return kExitUsage;
    }
  }
  const std::vector<cdaudio::CdDrive> drives = cdaudio::ListCdDrives(images);
  JsonWriter writer(out);
  if (json) writer.BeginArray();
  for (const cdaudio::CdDrive& drive : drives) {
    const std::optional<cdaudio::DiscToc> toc = cdaudio::ReadDiscToc(drive.device);
    const int audio = toc ? toc->AudioTrackCount() : 0;
    const std::string name = cdaudio::DriveName(drive);
    if (json) {
      writer.BeginObject();
      writer.Key("letter").String(std::string(1, drive.letter));
      writer.Key("device").String(drive.device);
      writer.Key("name").String(name);
      writer.Key("disc").Bool(toc.has_value());
      writer.Key("audio_tracks").Integer(audio);
      writer.EndObject();
    } else {
      out << drive.letter << ":  " << drive.device << "  " << name << "  "
          << (toc ? std::to_string(audio) + " audio track(s)" : std::string("no disc")) << "\n";
    }
  }
  if (json) {
    writer.EndArray();
    out << "\n";
  } else if (drives.empty()) {
    out << "no CD drive found\n";
  }
  return kExitOk;
}

constexpr OptionDescription kOptions[] = {
    {"--image", "PATH.cue", "Adds a BIN/CUE image as a drive; may be repeated.", OptionArity::kRepeated,
     CompletionKind::kFile},
    {"--json", "", "One JSON object per drive."},
};

const SubcommandRegistration kRegistration({
    "drives",
    "drives [--image PATH.cue]... [--json]",
    "List the CD drives (letter, device, name, disc present, number of audio tracks); "
    "--image adds a BIN/CUE image as a drive.",
    RunDrives,
    kOptions,
});

}  // namespace
}  // namespace tonecast::cli
