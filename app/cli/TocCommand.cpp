// wavecast toc DRIVE|IMAGE.cue: the table of contents of the disc in a drive or
// image, with its CDDB disc id.
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "app/cdaudio/CdDrives.h"
#include "app/cdaudio/DiscId.h"
#include "app/cdaudio/DiscToc.h"
#include "app/cli/ArgumentParser.h"
#include "app/cli/HelpTextIds.h"
#include "app/cli/JsonWriter.h"
#include "app/cli/MessageText.h"
#include "app/cli/MessageTextIds.h"
#include "app/cli/Subcommand.h"

namespace tonecast::cli {
namespace {

// Drives both parsing and the options part of the help, so one table describes --json everywhere.
constexpr OptionDescription kOptions[] = {
    {"--json", "", help_text::kTocJson},
};

struct TocOptions {
  bool json = false;
  std::string name;
};

// Fills options only when every check passes, and returns an empty string then. With two or more
// operands the second is named as unexpected; none, or an empty one, asks for a drive or image.
std::string ParseOptions(std::span<const std::string> args, TocOptions& options) {
  ParsedArguments parsed;
  if (std::string error = ParseArguments(kOptions, args, parsed); !error.empty()) return error;
  const std::vector<std::string>& operands = parsed.Operands();
  if (operands.size() > 1) return MessageText(message_text::kUnexpectedArgument, {Quoted(operands[1])});
  if (operands.empty() || operands[0].empty()) return MessageText(message_text::kNameDriveOrImage);
  options.json = parsed.Has("--json");
  options.name = operands[0];
  return {};
}

// The same parse as RunToc with the result thrown away, so the check refuses exactly what the run
// would, without touching any drive.
std::string Check(std::span<const std::string> args) {
  TocOptions options;
  return ParseOptions(args, options);
}

int RunToc(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  TocOptions options;
  if (const std::string error = ParseOptions(args, options); !error.empty()) {
    err << "wavecast toc: " << error << "\n";
    return kExitUsage;
  }
  const bool json = options.json;
  const std::string& name = options.name;
  // The name is resolved against the drives listed right now, so a name that matches none is
  // refused as a usage error before any disc is read.
  const std::vector<cdaudio::CdDrive> drives = cdaudio::ListCdDrives();
  const std::optional<cdaudio::CdDrive> drive = cdaudio::FindCdDrive(name, drives);
  if (!drive) {
    err << "wavecast toc: " << MessageText(message_text::kNoDriveOrImage, {Quoted(name)}) << "\n";
    return kExitUsage;
  }
  const std::optional<cdaudio::DiscToc> toc = cdaudio::ReadDiscToc(drive->device);
  // A disc that is present but has no audio tracks is treated the same as an unreadable table:
  // exit 1, not a usage error.
  if (!toc || toc->AudioTrackCount() == 0) {
    err << "wavecast toc: " << MessageText(message_text::kNoAudioDisc, {drive->device}) << "\n";
    return kExitFailure;
  }
  // positions is indexed like tracks, and its last entry is the one printed beside the lead-out in
  // the header; the disc id is computed from this list.
  const std::vector<cdaudio::TocEntry> positions = cdaudio::PositionList(*toc);
  const std::string disc_id = cdaudio::DiscIdText(cdaudio::ComputeDiscId(positions));
  if (!json) {
    out << MessageText(message_text::kTocHeader,
                       {disc_id, std::to_string(toc->first_track), std::to_string(toc->last_track),
                        std::to_string(toc->leadout_lsn), cdaudio::MsfText(positions.back())})
        << "\n";
  }
  // The kind column is as wide as the longer of its two words in the language in use.
  const std::string audio_word = MessageText(message_text::kTocAudio);
  const std::string data_word = MessageText(message_text::kTocData);
  const std::size_t kind_width = std::max(TextWidth(audio_word), TextWidth(data_word));
  // The writer is built in both modes but only written to when JSON was asked for.
  JsonWriter writer(out);
  if (json) {
    writer.BeginObject();
    writer.Key("first").Integer(toc->first_track);
    writer.Key("last").Integer(toc->last_track);
    writer.Key("leadout_lsn").Integer(toc->leadout_lsn);
    writer.Key("discid").String(disc_id);
    writer.Key("tracks").BeginArray();
  }
  // Each track is written either as one JSON object or as one text line, never both.
  for (std::size_t i = 0; i < toc->tracks.size(); ++i) {
    const cdaudio::TocTrack& track = toc->tracks[i];
    const std::string duration =
        cdaudio::DurationText(cdaudio::TrackDurationSeconds(*toc, i));
    if (json) {
      writer.BeginObject();
      writer.Key("number").Integer(track.number);
      writer.Key("lsn").Integer(track.lsn);
      writer.Key("msf").String(cdaudio::MsfText(positions[i]));
      writer.Key("audio").Bool(track.audio);
      writer.Key("duration").String(duration);
      writer.EndObject();
    } else {
      // Fixed widths (a CD has at most 449,999 sectors) keep the columns in line.
      char number[8];
      // Buffers of 8 and 16 bytes leave room for the padded number and the terminator, and
      // snprintf truncates rather than overrun.
      std::snprintf(number, sizeof number, "%2d", track.number);
      char lsn[16];
      std::snprintf(lsn, sizeof lsn, "%6d", track.lsn);
      out << number << "  " << cdaudio::MsfText(positions[i]) << "  lsn " << lsn << "  "
          << PaddedText(track.audio ? audio_word : data_word, kind_width) << "  " << duration << "\n";
    }
  }
  // Closes the tracks array, then the outer object; the newline ends the JSON text as a line.
  if (json) {
    writer.EndArray();
    writer.EndObject();
    out << "\n";
  }
  return kExitOk;
}

// operand_completion offers files for the drive or image operand.
const SubcommandRegistration kRegistration({
    .name = "toc",
    .synopsis = "toc DRIVE|IMAGE.cue [--json]",
    .summary = help_text::kTocSummary,
    .run = RunToc,
    .check = Check,
    .options = kOptions,
    .operand_completion = CompletionKind::kFile,
});

}  // namespace
}  // namespace tonecast::cli
