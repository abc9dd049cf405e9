// wavecast drives: the CD drives the rip panel offers (images given with --image
// stand in for drives), with the disc in each.
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "app/cdaudio/CdDrives.h"
#include "app/cdaudio/DiscToc.h"
#include "app/cli/ArgumentParser.h"
#include "app/cli/HelpTextIds.h"
#include "app/cli/JsonWriter.h"
#include "app/cli/MessageText.h"
#include "app/cli/MessageTextIds.h"
#include "app/cli/Subcommand.h"

namespace tonecast::cli {
namespace {

// --image may be given many times and completes file names; --json is a plain flag.
constexpr OptionDescription kOptions[] = {
    {"--image", "PATH.cue", help_text::kDrivesImage, OptionArity::kRepeated, CompletionKind::kFile},
    {"--json", "", help_text::kDrivesJson},
};

struct DrivesOptions {
  bool json = false;
  std::vector<std::string> images;
};

// Check and RunDrives share this parser, so a command line that Check accepts parses the same way
// when run. Operands are refused, and the error names the first one.
std::string ParseOptions(std::span<const std::string> args, DrivesOptions& options) {
  ParsedArguments parsed;
  if (std::string error = ParseArguments(kOptions, args, parsed); !error.empty()) return error;
  if (!parsed.Operands().empty()) {
    return MessageText(message_text::kUnexpectedArgumentDrives, {Quoted(parsed.Operands().front())});
  }
  options.json = parsed.Has("--json");
  options.images = parsed.Values("--image");
  return {};
}

std::string Check(std::span<const std::string> args) {
  DrivesOptions options;
  return ParseOptions(args, options);
}

// A usage error exits with kExitUsage. Otherwise the exit is kExitOk even when there are no drives
// or no discs; the state of each drive appears only in the output.
int RunDrives(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  DrivesOptions options;
  if (const std::string error = ParseOptions(args, options); !error.empty()) {
    err << "wavecast drives: " << error << "\n";
    return kExitUsage;
  }
  const bool json = options.json;
  const std::vector<cdaudio::CdDrive> drives = cdaudio::ListCdDrives(options.images);
  JsonWriter writer(out);
  if (json) writer.BeginArray();
  for (const cdaudio::CdDrive& drive : drives) {
    // A drive whose TOC cannot be read counts as having no disc, with zero audio tracks.
    const std::optional<cdaudio::DiscToc> toc = cdaudio::ReadDiscToc(drive.device);
    const int audio = toc ? toc->AudioTrackCount() : 0;
    const std::string hardware = cdaudio::DriveHardwareName(drive);
    if (json) {
      // Scripts read these names: they stay the same in every language.
      const std::string name = !hardware.empty() ? hardware : (drive.image ? "disc image" : "optical drive");
      writer.BeginObject();
      writer.Key("letter").String(std::string(1, drive.letter));
      writer.Key("device").String(drive.device);
      writer.Key("name").String(name);
      writer.Key("disc").Bool(toc.has_value());
      writer.Key("audio_tracks").Integer(audio);
      writer.EndObject();
    } else {
      // Text output uses the translated fallback names, while the JSON output above keeps fixed
      // ones.
      const std::string name = !hardware.empty() ? hardware
                               : MessageText(drive.image ? message_text::kDiscImageName : message_text::kOpticalDriveName);
      out << drive.letter << ":  " << drive.device << "  " << name << "  "
          << (toc ? MessageText(message_text::kAudioTrackCount, {std::to_string(audio)})
                  : MessageText(message_text::kNoDisc))
          << "\n";
    }
  }
  // With --json, no drives still prints a valid empty array, "[]". Text output prints a message
  // instead.
  if (json) {
    writer.EndArray();
    out << "\n";
  } else if (drives.empty()) {
    out << MessageText(message_text::kNoCdDriveFound) << "\n";
  }
  return kExitOk;
}

// The registration object is built at static initialization, which adds "drives" to the list that
// help, the manual page and completion read.
const SubcommandRegistration kRegistration({
    .name = "drives",
    .synopsis = "drives [--image PATH.cue]... [--json]",
    .summary = help_text::kDrivesSummary,
    .run = RunDrives,
    .check = Check,
    .options = kOptions,
});

}  // namespace
}  // namespace tonecast::cli
