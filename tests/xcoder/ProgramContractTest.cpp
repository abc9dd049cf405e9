// The program's side of the contract, built with the program's own code: its
// converter option table, its argument builder and its command-line frame. Every
// command line it makes must mean to the converter what the program meant.
#include <gtest/gtest.h>

#include <variant>

#include "app/config/ArgumentBuilder.h"
#include "app/config/ConverterOptionTable.h"
#include "app/config/Profile.h"
#include "app/conversion/ConverterCommandLine.h"
#include "xcoder/CommandLine.h"
#include "xcoder/OptionTable.h"
#include "xcoder/OutputFormats.h"
#include "xcoder/VideoConversion.h"

namespace tonecast::xcoder {
namespace {

using config::ProfileParameter;
using conversion::ConverterCommandLine;

// The size check comes first so that a table drifting from its declared count fails before any row
// is looked up; then each row name must be known to the converter's own lookup with matching
// arity.
TEST(XcoderProgramContract, EveryOptionOfTheProgramsTableIsAcceptedWithItsArity) {
  const auto table = config::ConverterOptionTable();
  ASSERT_EQ(table.size(), config::kConverterOptionCount);
  for (const auto& row : table) {
    const OptionSpec* spec = FindOption(row.name);
    ASSERT_NE(spec, nullptr) << row.name;
    // A row flagged OPTF_SWITCH takes no value and must map to OptionArity::Switch; a row without
    // the flag must map to any other arity.
    const bool is_switch = (row.flags & config::OPTF_SWITCH) != 0;
    EXPECT_EQ(spec->arity == OptionArity::Switch, is_switch) << row.name;
  }
}

// The default is looked up while name is still intact, because the next line moves name into the
// parameter.
ProfileParameter Parameter(std::string name, std::string value) {
  ProfileParameter parameter;
  parameter.default_value = std::string(config::OptionDefault(name));
  parameter.name = std::move(name);
  parameter.value = std::move(value);
  return parameter;
}

// What a profile frame adds after the profile's arguments, as the scheduler does.
struct ProfileFrame {
  std::string format;
  std::string extension;
  std::string ac_value;  // the profile's "ac", framed again for aac outputs
};

// Mirrors the scheduler's order: profile options, the flac rename, volume, -f when format and
// extension differ, a second -ac for aac, -vn for wma/m4a/mp4, then the output. The program word
// is dropped, so the result is exactly what ParseCommandLine takes.
std::vector<std::string> ConversionJobArguments(const std::vector<ProfileParameter>& parameters,
                                                const ProfileFrame& frame, int volume, const std::string& output) {
  auto line = ConverterCommandLine::ForConversion("/opt/tonecast/xcoder", "/music/My \"Best\" Song.flac");
  line.AppendConverterOptions(config::BuildArgumentsFrom(parameters).options);
  // Compares the last four characters, so "/out/a.flac" qualifies and the profile's "-acodec flac"
  // reaches the converter as "-f flac".
  if (output.size() >= 4 && output.substr(output.size() - 4) == "flac") line.ReplaceOptionWord("-acodec", "-f");
  // The doubled and trailing blanks must not become empty arguments; every volume check below
  // reads the passed number back, such as 362.
  line.AppendOptions(" -vol  " + std::to_string(volume) + "  ");
  if (frame.format != frame.extension) line.AppendOption("-f", frame.format, false);
  // Appended after the profile's own -ac, so the converter has to let the later value win.
  if (frame.extension == "aac") line.AppendOption("-ac", frame.ac_value, true);
  if (frame.extension == "wma" || frame.extension == "m4a" || frame.extension == "mp4") line.AppendOptions(" -vn ");
  line.AppendOutput(output);
  auto arguments = line.Arguments();
  arguments.erase(arguments.begin());  // the program
  return arguments;
}

// A refused line fails the test without stopping it, and the empty request lets the remaining
// checks still report their own mismatches.
ConversionRequest Parse(const std::vector<std::string>& arguments) {
  const auto outcome = ParseCommandLine(arguments);
  EXPECT_TRUE(outcome.request) << outcome.error;
  return outcome.request.value_or(ConversionRequest{});
}

// A refused plan comes back as "error: ..." so the failing comparison shows the converter's
// message instead of a bare mismatch.
std::string Planned(const ConversionRequest& request) {
  const auto plan = PlanOutput(request);
  if (const auto* error = std::get_if<std::string>(&plan)) return "error: " + *error;
  return std::string(std::get<OutputPlan>(plan).format->name) + "/" + std::get<OutputPlan>(plan).encoder;
}

// Returns the first match in tag order; "<unset>" keeps a missing tag apart from one set to an
// empty string.
std::string Tag(const ConversionRequest& request, TagField field) {
  for (const auto& [tag, value] : request.tags)
    if (tag == field) return value;
  return "<unset>";
}

TEST(XcoderProgramContract, ConversionJobs) {
  // An MP3 profile with tags, video rows and every kind of value.
  const std::vector<ProfileParameter> mp3 = {
      Parameter("t", "Full"),         Parameter("ss", "00:00:01.5"),  Parameter("title", "Say \"Hi\""),
      Parameter("author", "The Band"), Parameter("genre", "Rock"),    Parameter("id3v1", "true"),
      Parameter("id3v2", "yes"),      Parameter("standard", "PAL"),   Parameter("s", "352x288 (cif)"),
      Parameter("vcodec", "mpeg4"),   Parameter("acodec", ""),        Parameter("ab", "192"),
      Parameter("ar", "44100"),       Parameter("ac", "2 (Stereo)"),  Parameter("vol_factor", "150%")};
  auto request = Parse(ConversionJobArguments(mp3, {"mp3", "mp3", ""}, 362, "/out/Say Hi.mp3"));
  EXPECT_EQ(request.source, "/music/My \"Best\" Song.flac");
  EXPECT_EQ(request.output, "/out/Say Hi.mp3");
  EXPECT_EQ(Planned(request), "mp3/libmp3lame");
  // "00:00:01.5" reads as 1.5 s, that is 1,500,000 µs; "t" set to "Full" leaves the duration at 0.
  EXPECT_EQ(request.start_us, 1'500'000);
  EXPECT_EQ(request.duration_us, 0);
  // "ab" is in kbit/s, so 192 becomes 192 × 1000 = 192000 bit/s; "2 (Stereo)" reads as 2 channels.
  EXPECT_EQ(request.bitrate_bps, 192000);
  EXPECT_EQ(request.sample_rate, 44100);
  EXPECT_EQ(request.channels, 2);
  EXPECT_EQ(request.volume, 362);
  EXPECT_EQ(Tag(request, TagField::Title), "Say \"Hi\"");
  EXPECT_EQ(Tag(request, TagField::Author), "The Band");
  EXPECT_EQ(Tag(request, TagField::Genre), "Rock");
  EXPECT_TRUE(request.want_id3v1);
  EXPECT_TRUE(request.want_id3v2);
  EXPECT_TRUE(request.ignored_options.empty());
  // The profile's video rows reach the converter as given options, in their order, and are not
  // counted as ignored.
  EXPECT_EQ(request.video.given, (std::vector<std::string>{"-s", "-vcodec"}));
  EXPECT_EQ(request.video.width, 352);
  EXPECT_EQ(request.video.height, 288);
  EXPECT_FALSE(IsVideoOutput(request, std::get<OutputPlan>(PlanOutput(request)))) << "an mp3 file carries no video";

  // FLAC: the frame turns the profile's -acodec into -f.
  const std::vector<ProfileParameter> flac = {Parameter("acodec", "flac"), Parameter("ab", "Auto"),
                                              Parameter("ar", "48000")};
  request = Parse(ConversionJobArguments(flac, {"flac", "flac", ""}, 256, "/out/a.flac"));
  EXPECT_EQ(Planned(request), "flac/flac");
  EXPECT_EQ(request.sample_rate, 48000);
  // A bitrate of "Auto" comes through as 0 bit/s.
  EXPECT_EQ(request.bitrate_bps, 0);

  // AAC: the frame passes -ac again, after the profile's own.
  const std::vector<ProfileParameter> aac = {Parameter("ab", "128"), Parameter("ac", "2 (Stereo)")};
  request = Parse(ConversionJobArguments(aac, {"aac", "aac", "1 (Mono)"}, 128, "/out/a.aac"));
  EXPECT_EQ(Planned(request), "aac/aac");
  // The profile said "2 (Stereo)" but the frame's later "1 (Mono)" wins, giving 1 channel.
  EXPECT_EQ(request.channels, 1);
  EXPECT_EQ(request.volume, 128);

  // WMA: a format that differs from the extension, and -vn.
  request = Parse(ConversionJobArguments({Parameter("ab", "96")}, {"asf", "wma", ""}, 256, "/out/a.wma"));
  // Format "asf" differs from extension "wma", so -f asf is added, and the wma extension also adds
  // -vn; 96 kbit/s becomes 96000.
  EXPECT_EQ(Planned(request), "asf/wmav2");
  EXPECT_EQ(request.bitrate_bps, 96000);

  // PSP: the scheduler fills in the title; the output is an .mp4 file.
  request = Parse(ConversionJobArguments({Parameter("title", "Song")}, {"psp", "mp4", ""}, 256, "/out/Song.mp4"));
  // Format "psp" differs from "mp4", adding -f psp; the mp4 extension also adds -vn.
  EXPECT_EQ(Planned(request), "psp/aac");
  EXPECT_EQ(Tag(request, TagField::Title), "Song");

  // CD creation's temporary WAV: a WAV profile, then -vn, to the burn folder.
  request = Parse(ConversionJobArguments({Parameter("ar", "44100"), Parameter("ac", "2 (Stereo)")},
                                         {"wav", "wav", ""}, 512, "/tmp/Tonecast/burn/track01.wav"));
  // Format and extension are both "wav", so no -f is added and the plan rests on the request
  // alone.
  EXPECT_EQ(Planned(request), "wav/pcm_s16le");
  EXPECT_EQ(request.volume, 512);
}

// The ripper hands over one ready-made options string with no profile or frame; the program word
// is dropped as in ConversionJobArguments.
std::vector<std::string> RipArguments(const std::string& options, const std::string& output) {
  auto line = ConverterCommandLine::ForRip("xcoder", "/dev/sr0 track 03.wav");
  line.AppendOptions(options);
  line.AppendOutput(output);
  auto arguments = line.Arguments();
  arguments.erase(arguments.begin());
  return arguments;
}

TEST(XcoderProgramContract, RipperCommandLines) {
  // The literal is split after "\x0B" because a hex escape takes every hex digit that follows, so
  // "\x0B3" would be one character; the checks below expect these bytes to come back as double
  // quotes.
  auto request = Parse(RipArguments(
      " -acodec mp3 -title \"Track \x0B" "3\x0B\"  -album \"Live\"  -author \"Band\"  -genre \"Rock\"  -year \"1999\" "
      " -id3v1 -id3v2  -ar 44100 -ac 2 -ab 192  -vol 256 ",
      "/rip/03 Track.mp3"));
  EXPECT_EQ(request.source, "/dev/sr0 track 03.wav");
  EXPECT_EQ(Planned(request), "mp3/libmp3lame");
  EXPECT_EQ(Tag(request, TagField::Title), "Track \"3\"");
  EXPECT_EQ(Tag(request, TagField::Year), "1999");
  EXPECT_EQ(request.sample_rate, 44100);
  EXPECT_EQ(request.channels, 2);
  EXPECT_EQ(request.bitrate_bps, 192000);

  // "-ar 0" passes through as a sample rate of 0, and -f flac alone chooses the flac plan.
  request = Parse(RipArguments(" -f flac  -ar 0 -ac 2  -ab 0 ", "/rip/03.flac"));
  EXPECT_EQ(Planned(request), "flac/flac");
  EXPECT_EQ(request.sample_rate, 0);
  EXPECT_EQ(request.channels, 2);

  // "-ac 0" gives 0 channels, and the vorbis codec with a .ogg output plans as ogg/libvorbis.
  request = Parse(RipArguments(" -acodec vorbis  -ar 0 -ac 0  -ab 0  -vol 128 ", "/rip/03.ogg"));
  EXPECT_EQ(Planned(request), "ogg/libvorbis");
  EXPECT_EQ(request.channels, 0);
  EXPECT_EQ(request.volume, 128);
}

}  // namespace
}  // namespace tonecast::xcoder
