/*
 * Turns a conversion profile into the converter command line for one ripped CD track.
 * RipEncodingFromProfile reads the profile's text values into numbers with defaults.
 * BuildRipCommandLine then lays those numbers out by format as pre-formatted option strings and
 * adds the tags through the ConverterCommandLine.
 */
#include "app/cdaudio/RipCommandLine.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "app/conversion/ConversionCommand.h"
#include "app/conversion/ConverterCommandLine.h"

namespace tonecast::cdaudio {
namespace {

std::string Lower(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

// The number a value starts with, as atoi reads it ("2 (Stereo)" is 2, "100%" is
// 100); none when it starts with none.
std::optional<int> LeadingNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  int value = 0;
  // from_chars reads an optional minus sign and decimal digits and stops at the first other
  // character; text that starts with neither, such as "Auto", gives an error and so no number.
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  return value;
}

// Formats whose files the converter can tag.
bool HoldsTags(std::string_view format) {
  static constexpr std::array<std::string_view, 10> kTagged = {"mp3", "flac", "ogg", "m4a", "mp4",
                                                               "psp", "ape", "wma", "asf", "xwmv"};
  return std::find(kTagged.begin(), kTagged.end(), format) != kTagged.end();
}

void AppendTags(conversion::ConverterCommandLine& line, const RipTags& tags) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"-title", &tags.title}, {"-album", &tags.album}, {"-author", &tags.artist},
      {"-genre", &tags.genre}, {"-year", &tags.year}};
  // Appended in the order title, album, author, genre, year, with the artist going out as -author.
  for (const auto& [option, value] : fields) line.AppendOption(option, *value, true);
}

// " -NAME VALUE" with the blank after it when `trailing_blank`.
std::string NumberOption(std::string_view name, int value, bool trailing_blank) {
  return " -" + std::string(name) + " " + std::to_string(value) + (trailing_blank ? " " : "");
}

}  // namespace

RipEncoding RipEncodingFromProfile(const config::Profile& profile) {
  RipEncoding encoding;
  encoding.format = Lower(profile.GetFormat());
  encoding.extension = profile.GetExtName();
  encoding.codec = profile.GetValue("acodec");
  // Blanks and tabs are trimmed from both ends. An all-blank codec ends up empty, because
  // find_last_not_of then gives npos and npos + 1 is 0.
  encoding.codec.erase(0, encoding.codec.find_first_not_of(" \t"));
  encoding.codec.erase(encoding.codec.find_last_not_of(" \t") + 1);
  // Only a positive leading number is kept: "44100" gives 44100, while "Auto", an empty value or
  // "0" leave the rate unset and -ar out.
  if (const auto rate = LeadingNumber(profile.GetValue("ar")); rate && *rate > 0) encoding.sample_rate = rate;
  encoding.channels = LeadingNumber(profile.GetValue("ac")).value_or(0);
  const int bitrate = LeadingNumber(profile.GetValue("ab")).value_or(0);
  // A bitrate that is unreadable or zero falls back to 192.
  encoding.bitrate_kbps = bitrate == 0 ? 192 : bitrate;
  const std::string volume = profile.GetValue("vol_factor");
  // A blank value counts as 100 percent, while a value that does not start with a number counts as
  // 0.
  encoding.volume_factor = volume.find_first_not_of(" \t") == std::string::npos
                               ? 100
                               : LeadingNumber(volume).value_or(0);
  return encoding;
}

int RipVolumeArgument(int volume_factor) { return conversion::VolumeToArgument(volume_factor / 2); }

conversion::CommandLine BuildRipCommandLine(const std::filesystem::path& program, std::string_view source,
                                            const RipEncoding& encoding, const RipTags& tags,
                                            std::string_view output) {
  auto line = conversion::ConverterCommandLine::ForRip(program, source);
  // Only the bitrate and volume strings end with a blank, so 44100 Hz, two channels and 192 kbps
  // run together as " -ar 44100 -ac 2 -ab 192 " before the volume.
  const std::string rate = encoding.sample_rate ? NumberOption("ar", *encoding.sample_rate, false) : std::string();
  const std::string channels = NumberOption("ac", encoding.channels, false);
  const std::string bitrate = NumberOption("ab", encoding.bitrate_kbps, true);
  const std::string volume = NumberOption("vol", RipVolumeArgument(encoding.volume_factor), true);
  auto append_codec = [&] {
    if (!encoding.codec.empty()) line.AppendOption("-acodec", encoding.codec, false);
  };

  if (encoding.format == "mp3") {
    append_codec();
    AppendTags(line, tags);
    line.AppendOptions(" -id3v1 -id3v2 " + rate + channels + bitrate + volume);
  } else if (encoding.format == "flac") {
    // Flac always gets two channels and gets neither the codec nor the volume option.
    line.AppendOptions(" -f flac " + rate + " -ac 2 " + bitrate);
    AppendTags(line, tags);
  } else {
    append_codec();
    line.AppendOptions(rate + channels + bitrate + volume);
    if (HoldsTags(encoding.format)) AppendTags(line, tags);
  }
  // Compared without case: format "mp3" with extension "MP3" adds no -f, while format "ogg" with
  // extension "oga" adds -f ogg. Flac is left out because its own branch already named the format.
  if (encoding.format != "flac" && encoding.format != Lower(encoding.extension))
    line.AppendOption("-f", encoding.format, false);
  line.AppendOutput(output);
  return line.Build();
}

}  // namespace tonecast::cdaudio
