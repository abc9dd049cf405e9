// wavecast probe FILE... [--json]: the media information of each file, and the
// tracks of each cue sheet, as the conversion list sees them.
#include <cstdio>
#include <memory>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "app/cdaudio/CueParseErrorText.h"
#include "app/cdaudio/CueSheet.h"
#include "app/cdaudio/CueTrack.h"
#include "app/cli/JsonWriter.h"
#include "app/cli/ArgumentParser.h"
#include "app/cli/HelpTextIds.h"
#include "app/cli/MessageText.h"
#include "app/cli/MessageTextIds.h"
#include "app/cli/Subcommand.h"
#include "app/conversion/MediaProbe.h"

namespace tonecast::cli {
namespace {

using cdaudio::CueSheet;
using conversion::MediaInfo;

// Two digits each for minute, second and frame, so an end of 3 min 5 s 12 frames gives "03:05:12".
// JSON always uses this text; the text output uses it only when the end is not all zero.
std::string EndTime(const cdaudio::CueTrack& track) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", track.end_minute, track.end_second,
                track.end_frame);
  return text;
}

// A track's file and kind as every consumer reads them.
cdaudio::CueTrackInfo Describe(const std::string& path, const CueSheet& sheet, int32_t position) {
  // position is 1-based: both callers pass i + 1 for array index i.
  cdaudio::CueTrackInfo info;
  cdaudio::DescribeCueTrack(path, sheet, position, info);
  return info;
}

// Hours, minutes, seconds and six-digit microseconds; 0 h 4 min 2 s 500 µs gives
// "00:04:02.000500". Only the text output shows this, while JSON gives duration_us.
std::string Duration(const MediaInfo& info) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%06d", info.hours, info.minutes, info.seconds,
                info.microseconds);
  return text;
}

// Writes one object per file with a fixed key set. Every tag key and all three stream arrays
// appear even when the probe failed (the arrays may then be empty), and only a failed probe adds
// "error" with the failure text.
void WriteMediaJson(JsonWriter& json, const MediaInfo& info, bool ok) {
  json.BeginObject();
  json.Key("path").String(info.path);
  json.Key("ok").Bool(ok);
  json.Key("duration_us").Integer(info.DurationMicroseconds());
  json.Key("bit_rate").Integer(info.bit_rate);
  json.Key("tags").BeginObject();
  const conversion::MediaTags& tags = info.tags;
  json.Key("title").String(tags.title);
  json.Key("author").String(tags.author);
  json.Key("copyright").String(tags.copyright);
  json.Key("comment").String(tags.comment);
  json.Key("album").String(tags.album);
  json.Key("year").String(tags.year);
  json.Key("track").Integer(tags.track);
  json.Key("genre").String(tags.genre);
  json.Key("composer").String(tags.composer);
  json.Key("origartist").String(tags.orig_artist);
  json.Key("url").String(tags.url);
  json.Key("encodedby").String(tags.encoded_by);
  json.EndObject();
  json.Key("video").BeginArray();
  for (const auto& video : info.video) {
    json.BeginObject();
    json.Key("description").String(video.description);
    json.Key("width").Integer(video.width);
    json.Key("height").Integer(video.height);
    json.Key("fps").Number(video.frame_rate);
    json.Key("bit_rate").Integer(video.bit_rate);
    json.EndObject();
  }
  json.EndArray();
  json.Key("audio").BeginArray();
  for (const auto& audio : info.audio) {
    json.BeginObject();
    json.Key("description").String(audio.description);
    json.Key("channels").Integer(audio.channels);
    json.Key("bit_rate").Integer(audio.bit_rate);
    json.Key("sample_rate").Integer(audio.sample_rate);
    json.EndObject();
  }
  json.EndArray();
  json.Key("data").BeginArray();
  for (const auto& data : info.data) {
    json.BeginObject();
    json.Key("description").String(data.description);
    json.Key("bit_rate").Integer(data.bit_rate);
    json.EndObject();
  }
  json.EndArray();
  if (!ok) json.Key("error").String(info.probe_failure);
  json.EndObject();
}

void WriteSheetJson(JsonWriter& json, const std::string& path, const CueSheet& sheet, bool ok) {
  json.BeginObject();
  json.Key("path").String(path);
  json.Key("ok").Bool(ok);
  json.Key("title").String(sheet.title);
  json.Key("performer").String(sheet.performer);
  json.Key("file").String(sheet.file_name_uncut);
  json.Key("file_type").String(sheet.file_type);
  json.Key("tracks").BeginArray();
  // The ok test sits in the loop condition, so a sheet that failed to parse still gets its header
  // keys but an empty tracks array.
  for (int32_t i = 0; ok && i < sheet.track_count; ++i) {
    const cdaudio::CueTrack& track = sheet.tracks[static_cast<std::size_t>(i)];
    const cdaudio::CueTrackInfo info = Describe(path, sheet, i + 1);
    json.BeginObject();
    json.Key("number").Integer(track.number);
    json.Key("title").String(track.title);
    json.Key("performer").String(track.performer);
    json.Key("end").String(EndTime(track));
    // Only sheets of several files, or with data tracks, say more about a track.
    if (info.file_name != sheet.file_name_uncut) json.Key("file").String(info.file_name);
    if (!info.is_audio) json.Key("data").String(info.mode);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

// A number as the streams' lines have always shown it (frame rates such as 29.97).
template <typename Number>
std::string NumberText(Number number) {
  // Default stream formatting, so a frame rate of 29.97 prints as "29.97" where std::to_string
  // would give "29.970000"; integers come out unchanged.
  std::ostringstream text;
  text << number;
  return text.str();
}

// "  Label: value": the label comes with its colon in the language's own style.
void WriteLabelled(std::ostream& out, uint32_t label, std::string_view value) {
  // Two blanks, the translated label, one blank, then the value with no padding; unlike profiles
  // show, these labels are not lined up in a column.
  out << "  " << MessageText(label) << " " << value << "\n";
}

void WriteMediaText(std::ostream& out, const MediaInfo& info, bool ok) {
  using namespace message_text;
  out << info.path << "\n";
  // A failed probe prints only the path and the translated failure line, with no duration, tags or
  // streams.
  if (!ok) {
    out << "  " << MessageText(kProbeUnknownFile, {info.probe_failure}) << "\n";
    return;
  }
  out << "  " << MessageText(kDurationLabel) << " " << Duration(info) << "  " << MessageText(kBitRateLabel) << " "
      << info.bit_rate << "\n";
  const conversion::MediaTags& tags = info.tags;
  // Tags in display order, which differs from the JSON key order. Empty ones are skipped, so a
  // file without tags shows only its duration and streams.
  const std::pair<uint32_t, const std::string*> texts[] = {
      {kTitleLabel, &tags.title},         {kAuthorLabel, &tags.author},     {kAlbumLabel, &tags.album},
      {kYearLabel, &tags.year},           {kGenreLabel, &tags.genre},       {kCommentLabel, &tags.comment},
      {kCopyrightLabel, &tags.copyright}, {kComposerLabel, &tags.composer}, {kOrigArtistLabel, &tags.orig_artist},
      {kUrlLabel, &tags.url},             {kEncodedByLabel, &tags.encoded_by}};
  for (const auto& [label, text] : texts) {
    if (!text->empty()) WriteLabelled(out, label, *text);
  }
  // A track tag of 0 counts as absent and is not printed.
  if (tags.track != 0) WriteLabelled(out, kProbeTrackTag, std::to_string(tags.track));
  // The video sentence gets its marks in this order: description, width, height, frame rate, bit
  // rate. That order fixes what %1 to %5 mean in every language file.
  for (const auto& video : info.video) {
    WriteLabelled(out, kVideoLabel,
                  MessageText(kProbeVideoStream, {video.description, NumberText(video.width), NumberText(video.height),
                                                  NumberText(video.frame_rate), NumberText(video.bit_rate)}));
  }
  // Audio fills its marks as description, channels, sample rate, bit rate; the JSON object lists
  // bit rate before sample rate, and the two orders do not depend on each other.
  for (const auto& audio : info.audio) {
    WriteLabelled(out, kAudioLabel,
                  MessageText(kProbeAudioStream, {audio.description, NumberText(audio.channels),
                                                  NumberText(audio.sample_rate), NumberText(audio.bit_rate)}));
  }
  for (const auto& data : info.data) {
    WriteLabelled(out, kDataLabel, MessageText(kProbeDataStream, {data.description, NumberText(data.bit_rate)}));
  }
}

void WriteSheetText(std::ostream& out, const std::string& path, const CueSheet& sheet, bool ok) {
  using namespace message_text;
  out << path << "\n";
  if (!ok) {
    out << "  " << MessageText(kSheetUnreadable) << "\n";
    return;
  }
  WriteLabelled(out, kTitleLabel, sheet.title);
  WriteLabelled(out, kSheetPerformer, sheet.performer);
  out << "  " << MessageText(kSheetFile, {sheet.file_name_uncut, sheet.file_type}) << "\n";
  for (int32_t i = 0; i < sheet.track_count; ++i) {
    const cdaudio::CueTrack& track = sheet.tracks[static_cast<std::size_t>(i)];
    // Each track line begins with the source name from MakeCueTrackSource, built from the same
    // sheet path and 1-based position used for Describe below.
    out << "  " << cdaudio::MakeCueTrackSource(path, i + 1) << "  "
        << MessageText(kTrackLabel, {std::to_string(track.number)}) << "  " << track.title;
    if (!track.performer.empty()) out << " / " << track.performer;
    out << "  "
        << (track.end_minute + track.end_second + track.end_frame == 0 ? MessageText(kSheetTrackEndsWithFile)
                                                                        : MessageText(kSheetTrackEnds, {EndTime(track)}));
    const cdaudio::CueTrackInfo info = Describe(path, sheet, i + 1);
    if (info.file_name != sheet.file_name_uncut) out << "  " << MessageText(kSheetTrackInFile, {info.file_name});
    if (!info.is_audio) out << "  " << MessageText(kSheetDataTrack, {info.mode});
    out << "\n";
  }
}

// probe's only option is the flag --json, which takes no value.
constexpr OptionDescription kOptions[] = {
    {"--json", "", help_text::kProbeJson},
};

// Check and RunProbe share this, so both refuse the same input: parser errors first, then a call
// with no FILE operand.
std::string ParseOptions(std::span<const std::string> args, ParsedArguments& parsed) {
  if (std::string error = ParseArguments(kOptions, args, parsed); !error.empty()) return error;
  if (parsed.Operands().empty()) return MessageText(message_text::kProbeNeedsFile);
  return {};
}

// Validates the arguments without opening any file. The parsed result is thrown away, and only the
// error text is returned, empty when the arguments are acceptable.
std::string Check(std::span<const std::string> args) {
  ParsedArguments parsed;
  return ParseOptions(args, parsed);
}

// Handles the operands in order, and a file that fails does not stop the rest. The exit code
// becomes kExitFailure only after every file is written, while a usage error returns kExitUsage
// before any output.
int RunProbe(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  ParsedArguments parsed;
  if (const std::string error = ParseOptions(args, parsed); !error.empty()) {
    err << "wavecast probe: " << error << "\n";
    return kExitUsage;
  }
  const bool as_json = parsed.Has("--json");
  const std::vector<std::string>& paths = parsed.Operands();

  // The parser's remarks would mix with our output; its errors go to err.
  cdaudio::CueParseError cue_error;
  // One cue_error serves every sheet in the loop. After a failed parse, CueParseErrorText turns it
  // into the line written to err.
  const cdaudio::CueMessages cue_messages{cdaudio::CueMessages::Discard().out, &cue_error};
  JsonWriter json(out);
  // With --json each file becomes one element of a single top-level array, closed after the loop
  // and followed by a newline.
  if (as_json) json.BeginArray();
  bool all_ok = true;
  for (const std::string& path : paths) {
    // The cue extension alone chooses the sheet path; every other file goes to ProbeMedia.
    if (cdaudio::HasCueExtension(path)) {
      std::unique_ptr<CueSheet> sheet;
      const bool ok = cdaudio::ParseCueSheet(path, sheet, cue_messages) == 0;
      if (!ok) err << cdaudio::CueParseErrorText(path, cue_error) << "\n";
      all_ok = all_ok && ok;
      if (as_json) {
        WriteSheetJson(json, path, *sheet, ok);
      } else {
        WriteSheetText(out, path, *sheet, ok);
      }
      // Each sheet is released right after it is written, whether or not parsing succeeded.
      cdaudio::FreeCueSheet(sheet);
      continue;
    }
    MediaInfo info;
    const bool ok = conversion::ProbeMedia(path, info);
    all_ok = all_ok && ok;
    if (as_json) {
      WriteMediaJson(json, info, ok);
    } else {
      WriteMediaText(out, info, ok);
    }
  }
  if (as_json) {
    json.EndArray();
    out << "\n";
  }
  return all_ok ? kExitOk : kExitFailure;
}


// The registration carries the same kOptions table the parser uses, and operands complete as file
// names.
const SubcommandRegistration kProbe({
    .name = "probe",
    .synopsis = "probe FILE... [--json]",
    .summary = help_text::kProbeSummary,
    .run = RunProbe,
    .check = Check,
    .options = kOptions,
    .operand_completion = CompletionKind::kFile,
});

}  // namespace
}  // namespace tonecast::cli
