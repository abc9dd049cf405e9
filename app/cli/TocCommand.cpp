// wavecast toc DRIVE|IMAGE.cue: the table of contents of the disc in a drive or
// image, with its CDDB disc id.
#include <cstdio>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "app/cdaudio/CdDrives.h"
#include "app/cdaudio/DiscId.h"
#include "app/cdaudio/DiscToc.h"
#include "app/cli/JsonWriter.h"
#include "app/cli/Subcommand.h"

namespace tonecast::cli {
namespace {

int RunToc(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  bool json = false;
  std::string name;
  for (const std::string& arg : args) {
    if (arg == "--json") {
      json = true;
    } else if (name.empty() && !arg.starts_with("--")) {
      name = arg;
    } else {
      err << "wavecast toc: unexpected argument \"" << arg << "\"\n";
      return kExitUsage;
    }
  }
  if (name.empty()) {
    err << "wavecast toc: name a drive (letter or device) or a BIN/CUE image\n";
    return kExitUsage;
  }
  const std::vector<cdaudio::CdDrive> drives = cdaudio::ListCdDrives();
  const std::optional<cdaudio::CdDrive> drive = cdaudio::FindCdDrive(name, drives);
  if (!drive) {
    err << "wavecast toc: no CD drive or image \"" << name << "\"\n";
    return kExitUsage;
  }
  const std::optional<cdaudio::DiscToc> toc = cdaudio::ReadDiscToc(drive->device);
  if (!toc || toc->AudioTrackCount() == 0) {
    err << "wavecast toc: " << drive->device << " holds no audio disc\n";
    return kExitFailure;
  }
  const std::vector<cdaudio::TocEntry> positions = cdaudio::PositionList(*toc);
  const std::string disc_id = cdaudio::DiscIdText(cdaudio::ComputeDiscId(positions));
  if (!json) {
    out << "disc id " << disc_id << ", tracks " << toc->first_track << " to " << toc->last_track
        << ", lead-out " << toc->leadout_lsn << " (" << cdaudio::MsfText(positions.back()) << ")\n";
  }
  JsonWriter writer(out);
  if (json) {
    writer.BeginObject();
    writer.Key("first").Integer(toc->first_track);
    writer.Key("last").Integer(toc->last_track);
    writer.Key("leadout_lsn").Integer(toc->leadout_lsn);
    writer.Key("discid").String(disc_id);
    writer.Key("tracks").BeginArray();
  }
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
      char number[8];
      std::snprintf(number, sizeof number, "%2d", track.number);
      out << number << "  " << cdaudio::MsfText(positions[i]) << "  lsn " << track.lsn << "  "
          << (track.audio ? "audio" : "data ") << "  " << duration << "\n";
    }
  }
  if (json) {
    writer.EndArray();
    writer.EndObject();
    out << "\n";
  }
  return kExitOk;
}

constexpr OptionDescription kOptions[] = {
    {"--json", "", "The table of contents as JSON."},
};

const SubcommandRegistration kRegistration({
    "toc",
    "toc DRIVE|IMAGE.cue [--json]",
    "Print the table of contents of the audio disc in a drive (letter or device) or a BIN/CUE "
    "image, with its CDDB disc id.",
    RunToc,
    kOptions,
    CompletionKind::kFile,
});

}  // namespace
}  // namespace tonecast::cli
