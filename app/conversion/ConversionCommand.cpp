/*
 * Assembles a job's converter command line on a ConverterCommandLine, in this order: the input
 * frame, the profile's options, the FLAC rename, the volume and format extras, then the output.
 * Also maps the job's volume to the converter's value, removes temporary files a killed converter
 * left behind, and sums job progress into one percentage.
 */
#include "app/conversion/ConversionCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/conversion/ConverterCommandLine.h"
#include "app/conversion/OutputNaming.h"

namespace tonecast::conversion {
namespace {

bool EqualsIgnoringAsciiCase(std::string_view left, std::string_view right) {
  // The four-iterator std::equal answers false when the lengths differ, before comparing any
  // character.
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// The file name of a source without folder and extension ("SHEET.cue|N" gives the
// sheet's name).
std::string SourceTitle(std::string_view source) {
  // Only '/' separates folders, and the last dot cuts everything after it, so
  // "/music/Live.2001.cue|3" gives "Live.2001".
  const std::size_t slash = source.rfind('/');
  std::string_view name = slash == std::string_view::npos ? source : source.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

}  // namespace

int VolumeToArgument(int volume) {
  const int clamped = std::clamp(volume, 0, 100);
  // Volume 75 gives floor(2^0.5 * 256 + 0.5) = floor(362.54) = 362.
  return static_cast<int>(std::floor(std::pow(2.0, (clamped - 50) * 0.02) * 256 + 0.5));
}

CommandLine BuildConversionCommandLine(Job& job, const std::string& output_path,
                                       const std::filesystem::path& program) {
  ConverterCommandLine line = ConverterCommandLine::ForConversion(program, job.source_path);
  config::Profile* profile = job.profile.get();
  // The profile's options must be in before the FLAC rename below, which only touches option words
  // already present; the test matches a path ending in flac in any letter case.
  if (profile != nullptr) line.AppendConverterOptions(profile->BuildConverterOptions());
  // The FLAC muxer is chosen by name; an audio-codec option would name none.
  if (EndsWithIgnoringCase(output_path, "flac")) line.ReplaceOptionWord("-acodec", "-f");
  char volume[32];
  std::snprintf(volume, sizeof volume, " -vol  %d  ", VolumeToArgument(job.volume));
  line.AppendOptions(volume);
  if (profile != nullptr) {
    const std::string format = profile->GetFormat();
    const std::string extension = profile->GetExtName();
    if (format != extension) line.AppendOption("-f", format, false);
    if (EqualsIgnoringAsciiCase(extension, "aac")) line.AppendOption("-ac", profile->GetValue("ac"), true);
    if (EqualsIgnoringAsciiCase(extension, "wma") || EqualsIgnoringAsciiCase(extension, "m4a") ||
        EqualsIgnoringAsciiCase(extension, "mp4")) {
      line.AppendOptions(" -vn ");
    }
    // The options were taken from the profile at the top, so a title set here is not in this line.
    if (format == "psp" && profile->GetValue("title").empty()) {
      profile->SetValue("title", SourceTitle(job.source_path));
    }
  }
  line.AppendOutput(output_path);
  return line.Build();
}

int RemovePartialOutputs(const std::string& output_path) {
  if (output_path.empty()) return 0;
  const std::filesystem::path output(output_path);
  std::string name = output.filename().string();
  // The converter cuts long names to this length in its temporary name.
  if (name.size() > 200) name.resize(200);
  const std::string prefix = "." + name + ".xcoder-";
  int removed = 0;
  std::error_code error;
  // If the folder cannot be read, the error-code form ends the loop at once and 0 is returned.
  for (const auto& entry : std::filesystem::directory_iterator(output.parent_path(), error)) {
    const std::string candidate = entry.path().filename().string();
    // The prefix must be followed by exactly six characters: for output "/out/song.mp3" this
    // matches ".song.mp3.xcoder-a1B2c3".
    if (candidate.size() != prefix.size() + 6 || candidate.compare(0, prefix.size(), prefix) != 0) continue;
    std::error_code ignored;
    if (entry.is_regular_file(ignored) && std::filesystem::remove(entry.path(), ignored)) ++removed;
  }
  return removed;
}

int OverallProgressPercent(const JobList::LockedRows& rows) {
  double done = 0;
  double total = 0;
  for (int row = 0; row < rows.Count(); ++row) {
    Job& job = rows.JobAt(row);
    if (!job.counted) continue;
    // A job that is not encoding, completed or failed adds its duration to the total only, which
    // holds the percentage down.
    const double duration = rows.OutputSeconds(row);
    const JobStatus status = job.status;
    if ((status == JobStatus::kEncoding || status == JobStatus::kCompleted) && job.converter != nullptr) {
      done += job.converter->LastReportedTime();
    } else if (status == JobStatus::kFailed) {
      done += duration;
    }
    total += duration;
  }
  if (!(total >= 0.1)) return 0;
  // Two counted 100 s jobs, one completed at 100 s and one encoding at 50 s, give 150 / 200 = 75;
  // fractions are cut, not rounded.
  const double percent = std::trunc(done / total * 100);
  return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

}  // namespace tonecast::conversion
