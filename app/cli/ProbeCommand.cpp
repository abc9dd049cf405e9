// wavecast probe FILE... [--json]: the media information of each file, and the
// tracks of each cue sheet, as the conversion list sees them.
#include <cstdio>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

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

std::string EndTime(const cdaudio::CueTrack& track) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", track.end_minute, track.end_second,
                track.end_frame);
  return text;
}

// A track's file and kind as every consumer reads them.
cdaudio::CueTrackInfo Describe(const std::string& path, const CueSheet& sheet, int32_t position) {
  cdaudio::CueTrackInfo info;
  cdaudio::DescribeCueTrack(path, sheet, position, info);
  return info;
}

std::string Duration(const MediaInfo& info) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%06d", info.hours, info.minutes, info.seconds,
                info.microseconds);
  return text;
}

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

void WriteMediaText(std::ostream& out, const MediaInfo& info, bool ok) {
  out << info.path << "\n";
  if (!ok) {
    out << "  Unknown file: " << info.probe_failure << "\n";
    return;
  }
  out << "  Duration: " << Duration(info) << "  Bit rate: " << info.bit_rate << "\n";
  const conversion::MediaTags& tags = info.tags;
  const std::pair<const char*, const std::string*> texts[] = {
      {"Title", &tags.title},         {"Author", &tags.author},   {"Album", &tags.album},
      {"Year", &tags.year},           {"Genre", &tags.genre},     {"Comment", &tags.comment},
      {"Copyright", &tags.copyright}, {"Composer", &tags.composer},
      {"Original artist", &tags.orig_artist}, {"URL", &tags.url}, {"Encoded by", &tags.encoded_by}};
  for (const auto& [name, text] : texts) {
    if (!text->empty()) out << "  " << name << ": " << *text << "\n";
  }
  if (tags.track != 0) out << "  Track: " << tags.track << "\n";
  for (const auto& video : info.video) {
    out << "  Video: " << video.description << ", " << video.width << "x" << video.height << ", "
        << video.frame_rate << " fps, " << video.bit_rate << " bit/s\n";
  }
  for (const auto& audio : info.audio) {
    out << "  Audio: " << audio.description << ", " << audio.channels << " channels, "
        << audio.sample_rate << " Hz, " << audio.bit_rate << " bit/s\n";
  }
  for (const auto& data : info.data) {
    out << "  Data: " << data.description << ", " << data.bit_rate << " bit/s\n";
  }
}

void WriteSheetText(std::ostream& out, const std::string& path, const CueSheet& sheet, bool ok) {
  out << path << "\n";
  if (!ok) {
    out << "  Not a readable cue sheet\n";
    return;
  }
  out << "  Title: " << sheet.title << "\n  Performer: " << sheet.performer << "\n  File: "
      << sheet.file_name_uncut << " (" << sheet.file_type << ")\n";
  for (int32_t i = 0; i < sheet.track_count; ++i) {
    const cdaudio::CueTrack& track = sheet.tracks[static_cast<std::size_t>(i)];
    out << "  " << cdaudio::MakeCueTrackSource(path, i + 1) << "  track " << track.number << "  "
        << track.title;
    if (!track.performer.empty()) out << " / " << track.performer;
    out << "  ends " << (track.end_minute + track.end_second + track.end_frame == 0
                             ? std::string("at the end of the file")
                             : EndTime(track));
    const cdaudio::CueTrackInfo info = Describe(path, sheet, i + 1);
    if (info.file_name != sheet.file_name_uncut) out << "  in " << info.file_name;
    if (!info.is_audio) out << "  data track (" << info.mode << ")";
    out << "\n";
  }
}

constexpr OptionDescription kOptions[] = {
    {"--json", "", help_text::kProbeJson},
};

std::string ParseOptions(std::span<const std::string> args, ParsedArguments& parsed) {
  if (std::string error = ParseArguments(kOptions, args, parsed); !error.empty()) return error;
  if (parsed.Operands().empty()) return MessageText(message_text::kProbeNeedsFile);
  return {};
}

std::string Check(std::span<const std::string> args) {
  ParsedArguments parsed;
  return ParseOptions(args, parsed);
}

int RunProbe(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  ParsedArguments parsed;
  if (const std::string error = ParseOptions(args, parsed); !error.empty()) {
    err << "wavecast probe: " << error << "\n";
    return kExitUsage;
  }
  const bool as_json = parsed.Has("--json");
  const std::vector<std::string>& paths = parsed.Operands();

  // The parser's remarks would mix with our output; its errors go to err.
  const cdaudio::CueMessages cue_messages{cdaudio::CueMessages::Discard().out, &err};
  JsonWriter json(out);
  if (as_json) json.BeginArray();
  bool all_ok = true;
  for (const std::string& path : paths) {
    if (cdaudio::HasCueExtension(path)) {
      std::unique_ptr<CueSheet> sheet;
      const bool ok = cdaudio::ParseCueSheet(path, sheet, cue_messages) == 0;
      all_ok = all_ok && ok;
      if (as_json) {
        WriteSheetJson(json, path, *sheet, ok);
      } else {
        WriteSheetText(out, path, *sheet, ok);
      }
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
