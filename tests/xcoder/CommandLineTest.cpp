// The converter's parser against every form of command line the program
// builds: conversion jobs, CD ripping and the temporary encode of CD creation.
#include <gtest/gtest.h>

#include <variant>

#include "xcoder/CommandLine.h"
#include "xcoder/OutputFormats.h"

namespace tonecast::xcoder {
namespace {

// On a refused command line this records a non-fatal failure carrying the parser's error and
// returns a default request, so the calling test goes on and its own checks then fail instead of
// reading an empty optional.
ConversionRequest ParseOk(std::vector<std::string> arguments) {
  auto outcome = ParseCommandLine(arguments);
  EXPECT_TRUE(outcome.request) << outcome.error;
  return outcome.request.value_or(ConversionRequest{});
}

// Returns the first entry for the field, or "<unset>" so a missing tag differs from an empty
// value; the repeated -title test therefore passes only when the parser keeps one entry per field.
std::string TagOf(const ConversionRequest& request, TagField field) {
  for (const auto& [tag, value] : request.tags)
    if (tag == field) return value;
  return "<unset>";
}

// Reduces both outcomes of PlanOutput to one string, "format/encoder" or "error: message", so a
// single comparison covers success and refusal.
std::string PlannedEncoder(const ConversionRequest& request) {
  const auto plan = PlanOutput(request);
  if (const auto* error = std::get_if<std::string>(&plan)) return "error: " + *error;
  const auto& ok = std::get<OutputPlan>(plan);
  return std::string(ok.format->name) + "/" + ok.encoder;
}

// One command line as the program builds it, with the values it must parse to; 0 in bitrate, rate
// or channels means the encoder chooses, and volume reads 256 when -vol is absent, as the flac
// ripper case shows.
struct ContractCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string format_and_encoder;
  int64_t bitrate_bps;
  int sample_rate;
  int channels;
  int volume;
};

class BuiltCommandLines : public ::testing::TestWithParam<ContractCase> {};

// Every case uses the same source with a space in its path and -y, so those two fields are checked
// here once instead of per case.
TEST_P(BuiltCommandLines, ParseAsTheProgramMeansThem) {
  const auto& c = GetParam();
  SCOPED_TRACE(c.what);
  const ConversionRequest request = ParseOk(c.arguments);
  EXPECT_EQ(request.source, "/music/in put.flac");
  EXPECT_TRUE(request.overwrite);
  EXPECT_EQ(PlannedEncoder(request), c.format_and_encoder);
  EXPECT_EQ(request.bitrate_bps, c.bitrate_bps);
  EXPECT_EQ(request.sample_rate, c.sample_rate);
  EXPECT_EQ(request.channels, c.channels);
  EXPECT_EQ(request.volume, c.volume);
}

// Worked values: "-ab 192" gives 192000 bps (kilobits times 1000); "-ac 2 (stereo)" takes its
// leading number; a repeated -ac keeps the last; empty values and "auto" read as 0; "\"128\""
// loses its quotes; -f names the container even against the file's extension.
INSTANTIATE_TEST_SUITE_P(
    Xcoder, BuiltCommandLines,
    ::testing::Values(
        ContractCase{"conversion job, mp3 profile with tags and trailing ID3 switches",
                     {"-qmor", "-y", "-i", "/music/in put.flac", "-ab", "192", "-ar", "44100", "-ac", "2 (stereo)",
                      "-title", "Song", "-author", "Band", "-vol", "256", "-id3v1", "-id3v2", "/out/Song.mp3"},
                     "mp3/libmp3lame", 192000, 44100, 2, 256},
        ContractCase{"conversion job to aac: -ac given twice, the frame's copy last",
                     {"-qmor", "-y", "-i", "/music/in put.flac", "-ac", "1 (mono)", "-vol", "362", "-ac", "2 (stereo)",
                      "/out/a.aac"},
                     "aac/aac", 0, 0, 2, 362},
        ContractCase{"conversion job to flac: -f stands where -acodec was",
                     {"-qmor", "-y", "-i", "/music/in put.flac", "-f", "flac", "-vol", "256", "/out/a.flac"},
                     "flac/flac", 0, 0, 0, 256},
        ContractCase{"conversion job to m4a: trailing -vn",
                     {"-qmor", "-y", "-i", "/music/in put.flac", "-ab", "128", "-vol", "256", "-vn", "/out/a.m4a"},
                     "m4a/aac", 128000, 0, 0, 256},
        ContractCase{"profile format differs from its extension: -f wins",
                     {"-qmor", "-y", "-i", "/music/in put.flac", "-vol", "256", "-f", "asf", "/out/a.wma"},
                     "asf/wmav2", 0, 0, 0, 256},
        ContractCase{"psp format",
                     {"-qmor", "-y", "-i", "/music/in put.flac", "-title", "in put", "-vol", "256", "-f", "psp", "-vn",
                      "/out/a.mp4"},
                     "psp/aac", 0, 0, 0, 256},
        ContractCase{"ripper, mp3",
                     {"-qmor", "-y", "-i", "/music/in put.flac", "-acodec", "mp3", "-title", "T", "-album", "A",
                      "-author", "B", "-genre", "Rock", "-year", "1999", "-id3v1", "-id3v2", "-ar", "44100", "-ac", "2",
                      "-ab", "160", "-vol", "256", "/rip/01.mp3"},
                     "mp3/libmp3lame", 160000, 44100, 2, 256},
        ContractCase{"ripper, flac: no codec, no volume",
                     {"-qmor", "-y", "-i", "/music/in put.flac", "-f", "flac", "-ar", "44100", "-ac", "2", "-ab", "0",
                      "/rip/01.flac"},
                     "flac/flac", 0, 44100, 2, 256},
        ContractCase{"ripper with zeros: the encoder's own choice",
                     {"-qmor", "-y", "-i", "/music/in put.flac", "-acodec", "ac3", "-ar", "0", "-ac", "0", "-ab", "0",
                      "-vol", "128", "/rip/01.ac3"},
                     "ac3/ac3", 0, 0, 0, 128},
        ContractCase{"ripper with empty values",
                     {"-qmor", "-y", "-i", "/music/in put.flac", "-acodec", "", "-ar", "", "-ac", "", "-ab", "",
                      "-vol", "256", "/rip/01.ogg"},
                     "ogg/libvorbis", 0, 0, 0, 256},
        ContractCase{"CD creation's temporary WAV",
                     {"-qmor", "-y", "-i", "/music/in put.flac", "-ab", "auto", "-vol", "512", "-f", "wav", "-vn",
                      "/tmp/Tonecast/track01.wav"},
                     "wav/pcm_s16le", 0, 0, 0, 512},
        ContractCase{"values that kept the quotes of a textual command line",
                     {"-qmor", "-y", "-i", "/music/in put.flac", "-ab", "\"128\"", "-ac", "\"2 (stereo)\"", "-vol", "256",
                      "/out/a.mp2"},
                     "mp2/mp2", 128000, 0, 2, 256}));

// 0x0B stands for a double quote inside a tag value; the second -title replaces the first;
// "-origaritist" is the option's spelling as the parser accepts it and fills OriginalArtist; the
// URL passes through untouched.
TEST(XcoderCommandLine, TagValuesKeepCaseAndTurn0x0BIntoQuotes) {
  const auto request = ParseOk({"-i", "in.wav", "-title", "Say \x0BHi\x0B", "-origaritist", "Old ONE", "-title",
                                "Last \x0BWins\x0B", "-url", "http://x/?a=1", "out.mp3"});
  EXPECT_EQ(TagOf(request, TagField::Title), "Last \"Wins\"");
  EXPECT_EQ(TagOf(request, TagField::OriginalArtist), "Old ONE");
  EXPECT_EQ(TagOf(request, TagField::Url), "http://x/?a=1");
  EXPECT_EQ(TagOf(request, TagField::Album), "<unset>");
}

// The argument after -i is the source and the last argument is the output, whole, even when it
// starts with a dash or holds quotes and spaces.
TEST(XcoderCommandLine, PathsStayWholeWhateverTheyHold) {
  const auto request = ParseOk({"-i", "-odd name \"x\".wav", "-vol", "256", "-dash-first.mp3"});
  EXPECT_EQ(request.source, "-odd name \"x\".wav");
  EXPECT_EQ(request.output, "-dash-first.mp3");
}

// -standard alone is reported as ignored; -s, given twice, appears once in video.given, and
// -threads, -track and -bitexact reach their own fields.
TEST(XcoderCommandLine, RemainingOptionsAreAcceptedAndListedOnceAsIgnored) {
  const auto request = ParseOk({"-i", "in.wav", "-s", "352x288 (cif)", "-vcodec", "mpeg4", "-deinterlace", "-r", "25",
                                "-s", "cif", "-standard", "pal", "-threads", "2", "-track", "1", "-bitexact", "out.mp3"});
  EXPECT_EQ(request.ignored_options, (std::vector<std::string>{"-standard"}));
  // Video options are kept for a video output, and listed once for a warning elsewhere.
  EXPECT_EQ(request.video.given, (std::vector<std::string>{"-s", "-vcodec", "-deinterlace", "-r"}));
  EXPECT_EQ(request.threads, 2);
  EXPECT_EQ(request.audio_track, 1);
  EXPECT_TRUE(request.bitexact);
}

// "00:01:02.5" is 62.5 s, i.e. 62,500,000 microseconds; "90.25" is read as plain seconds.
TEST(XcoderCommandLine, StartAndDurationUseTheProfileDurationForms) {
  const auto request = ParseOk({"-i", "in.wav", "-ss", "00:01:02.5", "-t", "90.25", "out.mp3"});
  EXPECT_EQ(request.start_us, 62'500'000);
  EXPECT_EQ(request.duration_us, 90'250'000);
}

// "Full" means 0; at most six fraction digits ("1.1234567" refused); minutes must stay below 60
// ("00:61:00" refused); a bare "1." and exponents are refused; a value too large to hold gives
// nullopt; this function accepts "-2", and the parser refuses a negative -t separately.
TEST(XcoderCommandLine, DurationForms) {
  const std::vector<std::pair<std::string, std::optional<int64_t>>> cases = {
      {"Full", 0},          {"0", 0},          {"12", 12'000'000},          {"01:00:00", 3'600'000'000},
      {"00:00:01.000001", 1'000'001},          {"1.5", 1'500'000},          {"-2", -2'000'000},
      {"00:61:00", std::nullopt},              {"1:2", std::nullopt},       {"abc", std::nullopt},
      {"1.1234567", std::nullopt},             {"", std::nullopt},          {"1.", std::nullopt},
      {"99999999999999999999", std::nullopt},  {"1e3", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseDurationMicroseconds(text), expected) << text;
}

// Each case must give no request and an error containing the message; option names match
// case-sensitively, so "-Title" is unknown, and a missing value is told apart from a bad one.
TEST(XcoderCommandLine, RefusesWhatItCannotUse) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-i", "in.wav", "-bogus", "out.mp3"}, "unknown option -bogus"},
      {{"-i", "in.wav", "-Title", "x", "out.mp3"}, "unknown option -Title"},
      {{"-i", "in.wav", "-ab", "out.mp3"}, "option -ab needs a value"},
      {{"-i", "in.wav", "-ab", "fast", "out.mp3"}, "bad value \"fast\" for -ab"},
      {{"-i", "in.wav", "-ab", "99999", "out.mp3"}, "bad value \"99999\" for -ab"},
      {{"-i", "in.wav", "-ar", "12", "out.mp3"}, "bad value \"12\" for -ar"},
      {{"-i", "in.wav", "-ar", "44100x", "out.mp3"}, "bad value \"44100x\" for -ar"},
      {{"-i", "in.wav", "-ac", "9", "out.mp3"}, "bad value \"9\" for -ac"},
      {{"-i", "in.wav", "-ac", "two", "out.mp3"}, "bad value \"two\" for -ac"},
      {{"-i", "in.wav", "-vol", "-1", "out.mp3"}, "bad value \"-1\" for -vol"},
      {{"-i", "in.wav", "-vol", "loud", "out.mp3"}, "bad value \"loud\" for -vol"},
      {{"-i", "in.wav", "-ss", "1:2", "out.mp3"}, "bad value \"1:2\" for -ss"},
      {{"-i", "in.wav", "-t", "-5", "out.mp3"}, "bad value \"-5\" for -t"},
      {{"-i", "in.wav", "-f", "", "out.mp3"}, "bad value \"\" for -f"},
      {{"-vol", "256", "out.mp3"}, "no source given"},
      {{"-i", "in.wav", "stray", "out.mp3"}, "unexpected argument \"stray\""},
      {{}, "no source and no output given"},
  };
  // Matching by find lets the parser's error carry more text around the expected message.
  for (const auto& [arguments, message] : cases) {
    const auto outcome = ParseCommandLine(arguments);
    EXPECT_FALSE(outcome.request) << message;
    EXPECT_NE(outcome.error.find(message), std::string::npos) << outcome.error;
  }
}

// Extensions match regardless of case (x.MP3, x.APE); -f overrides the extension; -acodec picks
// the encoder within the format and is refused when the format cannot hold it; an unknown
// extension or a missing one gives no format.
TEST(XcoderOutputFormats, ResolveFromFormatOrExtensionOrRefuse) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-i", "a", "x.MP3"}, "mp3/libmp3lame"},
      {{"-i", "a", "x.wmv"}, "xwmv/wmav2"},
      {{"-i", "a", "-f", "xwmv", "x.wmv"}, "xwmv/wmav2"},
      {{"-i", "a", "-f", "au", "x.snd"}, "au/pcm_s16be"},
      {{"-i", "a", "-acodec", "pcm_u8", "x.wav"}, "wav/pcm_u8"},
      {{"-i", "a", "-acodec", "pcm_mulaw", "x.au"}, "au/pcm_mulaw"},
      {{"-i", "a", "-f", "APE", "x.ape"}, "ape/ape"},
      {{"-i", "a", "x.APE"}, "ape/ape"},
      {{"-i", "a", "-acodec", "mp3", "x.ape"}, "error: a ape file cannot hold libmp3lame"},
      {{"-i", "a", "x.xyz"}, "error: cannot tell the output format"},
      {{"-i", "a", "noextension"}, "error: cannot tell the output format"},
      {{"-i", "a", "-f", "matroska", "x.mka"}, "error: unknown output format"},
      {{"-i", "a", "-acodec", "nonesuch", "x.mp3"}, "error: unknown audio codec"},
      {{"-i", "a", "-acodec", "mpeg4", "x.mp3"}, "error: unknown audio codec"},
      {{"-i", "a", "-acodec", "copy", "x.mp3"}, "error: -acodec copy is not supported"},
      {{"-i", "a", "-acodec", "mp2", "x.au"}, "error: a au file cannot hold mp2"},
  };
  for (const auto& [arguments, expected] : cases) {
    const auto request = ParseOk(arguments);
    // Only a prefix of the expected length is compared, so error messages may continue with detail
    // after the expected words.
    EXPECT_EQ(PlannedEncoder(request).substr(0, expected.size()), expected) << arguments.back();
  }
}

}  // namespace
}  // namespace tonecast::xcoder
