// Video in asf/xwmv outputs: the video options, the -vhook chain and whole
// conversions checked with ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <algorithm>

#include "xcoder/CommandLine.h"
#include "xcoder/FrameHooks.h"
#include "tests/xcoder/XcoderTestSupport.h"

namespace tonecast::xcoder::testing {
namespace {

// Each case is wrapped in a minimal "-i in.avi … out.wmv" line, so only the one video option
// decides whether the parse succeeds.
TEST(XcoderVideoOptions, ValuesAreReadOrRefused) {
  struct Case {
    std::vector<std::string> options;
    bool accepted;
  };
  // Named sizes and "Auto" pass, as do fractional and decimal rates; the refused values mark
  // limits the parser holds, such as a crop of 3 beside an accepted 8 and a seven-digit colour.
  const std::vector<Case> cases = {
      {{"-s", "352x288 (cif)"}, true}, {{"-s", "qcif"}, true},  {{"-s", "Auto"}, true},   {{"-s", "351x288"}, false},
      {{"-s", "0x0"}, false},          {{"-s", "99999x2"}, false}, {{"-r", "30000/1001"}, true}, {{"-r", "0"}, false},
      {{"-r", "12.5"}, true},          {{"-r", "5000"}, false},  {{"-aspect", "16:9"}, true}, {{"-aspect", "x"}, false},
      {{"-b", "800"}, true},           {{"-b", "-5"}, false},    {{"-croptop", "8"}, true},  {{"-croptop", "3"}, false},
      {{"-padcolor", "FF8000"}, true}, {{"-padcolor", "GG"}, false}, {{"-padcolor", "1234567"}, false},
  };
  for (const auto& test : cases) {
    std::vector<std::string> arguments = {"-i", "in.avi"};
    arguments.insert(arguments.end(), test.options.begin(), test.options.end());
    arguments.push_back("out.wmv");
    // Streams the option and its value so a failing case names itself.
    EXPECT_EQ(ParseCommandLine(arguments).request.has_value(), test.accepted) << test.options[0] << " " << test.options[1];
  }
  // One line with every video option: "WMV2" must come back lowercased, "30000/1001" kept as
  // numerator and denominator, -b 800 scaled to 800000 bit/s, and "0x102030" read like the bare
  // hex accepted above.
  const auto request = ParseCommandLine(std::vector<std::string>{
      "-i", "in.avi", "-vcodec", "WMV2", "-s", "352x288 (cif)", "-r", "30000/1001", "-b", "800", "-aspect", "4:3",
      "-cropleft", "8", "-padbottom", "16", "-padcolor", "0x102030", "-deinterlace", "-vhook", "framefx effect=5",
      "out.wmv"}).request;
  ASSERT_TRUE(request);
  const VideoRequest& video = request->video;
  EXPECT_EQ(video.codec, "wmv2");
  EXPECT_EQ(video.width, 352);
  EXPECT_EQ(video.height, 288);
  EXPECT_EQ(video.rate_num, 30000);
  EXPECT_EQ(video.rate_den, 1001);
  EXPECT_EQ(video.bitrate_bps, 800000);
  EXPECT_EQ(video.aspect_num, 4);
  EXPECT_EQ(video.aspect_den, 3);
  EXPECT_EQ(video.crop_left, 8);
  EXPECT_EQ(video.pad_bottom, 16);
  EXPECT_EQ(video.pad_colour, 0x102030u);
  EXPECT_TRUE(video.deinterlace);
  // The -vhook text is kept whole here; splitting it into hooks is ParseHookChain's job.
  EXPECT_EQ(video.hooks, "framefx effect=5");
  EXPECT_TRUE(video.wanted());
}

TEST(XcoderVideoOptions, HookChainsAreCheckedBeforeAnythingIsLoaded) {
  std::vector<HookSpec> hooks;
  std::string error;
  // The path and the font name both contain spaces and must still come back whole.
  ASSERT_TRUE(ParseHookChain("framefx effect=5 brightness=10 contrast=0 saturation=0 | "
                             "captionfx file=/my films/film.srt mode=7 alpha=60 font=Times New Roman size=24 color=0xFFFFFF",
                             hooks, error))
      << error;
  ASSERT_EQ(hooks.size(), 2u);
  EXPECT_EQ(hooks[0].library, "framefx");
  EXPECT_EQ(hooks[0].settings.at("brightness"), "10");
  EXPECT_EQ(hooks[1].settings.at("file"), "/my films/film.srt") << "a value runs up to the next NAME=";
  EXPECT_EQ(hooks[1].settings.at("font"), "Times New Roman");
  // The vector held two hooks before this call, so an empty chain must clear it rather than leave
  // old entries.
  EXPECT_TRUE(ParseHookChain("", hooks, error));
  EXPECT_TRUE(hooks.empty());

  struct Refused {
    std::string chain, message;
  };
  // Each chain must fail with an error containing the given fragment; matching a substring leaves
  // the message free to carry more context. The last two cases cross the limits: nine hooks
  // against eight, and 5000 characters against 4096.
  for (const auto& test : std::vector<Refused>{
           {"blurfx x=1", "unknown filter library \"blurfx\""},
           {"framefx effect=18", "bad value \"18\" for effect (0 to 17)"},
           {"framefx effect=", "bad value \"\" for effect"},
           {"framefx colour=1", "unknown setting \"colour\""},
           {"framefx effect", "expected NAME=VALUE"},
           {"captionfx mode=3", "file=SUBTITLES.srt is missing"},
           {"captionfx file=a.srt color=red", "bad value \"red\" for color (0xRRGGBB)"},
           {"framefx | | weavefix", "an empty hook"},
           {"weavefix | weavefix | weavefix | weavefix | weavefix | weavefix | weavefix | weavefix | weavefix",
            "more than 8 hooks"},
           {std::string(5000, 'a'), "longer than 4096"},
       }) {
    // hooks and error are reused across cases; only the error text is checked after a failure, not
    // what hooks holds.
    EXPECT_FALSE(ParseHookChain(test.chain, hooks, error)) << test.chain;
    EXPECT_NE(error.find(test.message), std::string::npos) << error;
  }
}

// A dark grey clip with a tone, 320x240 at 25 frames a second, stored losslessly.
class XcoderVideoOutput : public ::testing::Test {
 protected:
  // Built once for the suite and shared by every test, while each test writes only into its own
  // outputs_ folder; the static folder is dropped in TearDownTestSuite.
  static void SetUpTestSuite() {
    sources_ = std::make_unique<ScratchFolder>();
    const auto made = RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x202020:s=320x240:d=2:r=25",
                                  "-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=44100", "-c:v", "ffv1",
                                  "-c:a", "pcm_s16le", Source("clip.mkv")});
    // Without this clip every video test would fail on its first run, so the suite stops here with
    // ffmpeg's stderr.
    ASSERT_EQ(made.exit_code, 0) << made.err;
    MakeTone(Source("tone.wav"), 0.5, 44100, 2);
    // The single cue runs from 0.5 s to 1.8 s, with CRLF line ends; the checks at 1.0 s and 1.95 s
    // rely on those times.
    std::ofstream(Source("film.srt")) << "1\r\n00:00:00,500 --> 00:00:01,800\r\nHello there\r\n";
  }
  static void TearDownTestSuite() { sources_.reset(); }
  static std::string Source(const std::string& name) { return sources_->Path(name); }

  // "codec,width,height,display aspect,rate" of the first video stream.
  static std::string ProbeVideo(const std::string& path) {
    // csv=p=0 prints the values comma-separated with no section name, for example
    // "wmv2,160,120,4:3,15/1", and prints nothing when there is no video stream.
    const auto probe = RunProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                   "stream=codec_name,width,height,r_frame_rate,display_aspect_ratio", "-of", "csv=p=0", path});
    std::string text = probe.out;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // The luma of the picture shown at `seconds`, row by row.
  static std::vector<uint8_t> Luma(const std::string& path, double seconds) {
    // The frame is decoded next to the video as one byte per pixel, so a 160x120 picture gives
    // 19200 bytes.
    const std::string raw = path + ".gray";
    const auto decoded = RunProcess({"ffmpeg", "-v", "error", "-y", "-ss", std::to_string(seconds), "-i", path,
                                     "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", raw});
    EXPECT_EQ(decoded.exit_code, 0) << decoded.err;
    // If decoding failed the file is missing and ReadBytes returns an empty vector, which the
    // callers' size checks then catch.
    return ReadBytes(raw);
  }

  ScratchFolder outputs_;
  static std::unique_ptr<ScratchFolder> sources_;
};
std::unique_ptr<ScratchFolder> XcoderVideoOutput::sources_;

// Scans rows [first_row, end_row) of a row-major luma buffer, indexing y * width + x; the caller
// must keep end_row * width within the buffer's size.
int CountBelow(const std::vector<uint8_t>& luma, int width, int first_row, int end_row, int threshold) {
  int count = 0;
  for (int y = first_row; y < end_row; ++y)
    for (int x = 0; x < width; ++x) count += luma[static_cast<size_t>(y * width + x)] < threshold;
  return count;
}

TEST_F(XcoderVideoOutput, EffectAndCaptionAreBurnedInAtTheAskedSizeAndRate) {
  const std::string filtered = outputs_.Path("filtered.wmv");
  // Negative turns the dark grey light; the black caption then stands out at the bottom centre.
  const auto run = RunXcoder(Source("clip.mkv"),
                             {"-vcodec", "wmv2", "-s", "160x120", "-r", "15", "-b", "800", "-vhook",
                              "framefx effect=5 | captionfx file=" + Source("film.srt") + " mode=5 color=0x000000 size=24"},
                             filtered);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // 160x120 probes with a display aspect of 4:3, and -r 15 shows as 15/1; the audio stream is
  // encoded as wmav2.
  EXPECT_EQ(ProbeVideo(filtered), "wmv2,160,120,4:3,15/1");
  EXPECT_EQ(ProbeValue(filtered, "stream=codec_name"), "wmav2");

  const auto luma = Luma(filtered, 1.0);
  ASSERT_EQ(luma.size(), 160u * 120u);
  // The source luma is 32, so its negative is 255 − 32 + 1 = 224, allowed ±8.
  EXPECT_NEAR(luma[10 * 160 + 10], 255 - 32 + 1, 8) << "the negative of the dark grey";
  // A threshold of 100 separates the black caption from the light negative near 224; rows 0–59 are
  // the top half and rows 60–119 the bottom half.
  EXPECT_EQ(CountBelow(luma, 160, 0, 60, 100), 0) << "no caption in the top half";
  EXPECT_GT(CountBelow(luma, 160, 60, 120, 100), 20) << "caption pixels in the bottom half";
  // Outside the subtitle's time the frame carries the effect alone.
  EXPECT_EQ(CountBelow(Luma(filtered, 1.95), 160, 0, 120, 100), 0);

  const std::string plain = outputs_.Path("plain.wmv");
  const auto unfiltered = RunXcoder(Source("clip.mkv"), {"-vcodec", "wmv2", "-s", "160x120", "-r", "15"}, plain);
  ASSERT_EQ(unfiltered.exit_code, 0) << unfiltered.err;
  const auto plain_luma = Luma(plain, 1.0);
  ASSERT_EQ(plain_luma.size(), 160u * 120u);
  // Every pixel must stay within 3 of the source's 32, so nothing was drawn on the frame.
  for (uint8_t value : plain_luma) ASSERT_NEAR(value, 32, 3) << "without filters the picture is the source's";
}

TEST_F(XcoderVideoOutput, CropPadAspectAndDeinterlaceShapeThePicture) {
  const std::string output = outputs_.Path("shaped.wmv");
  const auto run = RunXcoder(Source("clip.mkv"),
                             {"-vcodec", "msmpeg4", "-deinterlace", "-croptop", "20", "-cropbottom", "20", "-padleft",
                              "16", "-padright", "16", "-padcolor", "FFFFFF", "-aspect", "16:9"},
                             output);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // 320x240 cropped by 20 at top and bottom gives height 200, and padded by 16 on each side gives
  // width 352; the explicit 16:9 sets the display aspect, and the rate stays at the source's 25.
  EXPECT_EQ(ProbeVideo(output), "msmpeg4v3,352,200,16:9,25/1");
  const auto luma = Luma(output, 0.5);
  ASSERT_EQ(luma.size(), 352u * 200u);
  // Column 2 of row 100 lies inside the 16-pixel left pad; column 176 is the horizontal middle of
  // 352.
  EXPECT_GT(luma[100 * 352 + 2], 200) << "white padding on the left";
  EXPECT_NEAR(luma[100 * 352 + 176], 32, 4) << "the picture in the middle";
}

TEST_F(XcoderVideoOutput, BadHooksFailWithOneErrorAndNoOutput) {
  const std::string output = outputs_.Path("bad.wmv");
  // The first hook breaks the effect range, and the second names a subtitle file that was never
  // created.
  for (const std::string& hook : std::vector<std::string>{"framefx effect=99", "captionfx file=" + Source("missing.srt")}) {
    const auto run = RunXcoder(Source("clip.mkv"), {"-vcodec", "wmv2", "-vhook", hook}, output);
    EXPECT_EQ(run.exit_code, 1) << hook;
    // stderr must start with the "|Error>>> " prefix and hold exactly one line, and the fresh
    // outputs_ folder must stay empty.
    EXPECT_EQ(run.err.rfind("|Error>>> ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(outputs_.Names().empty()) << hook;
  }
}

TEST_F(XcoderVideoOutput, SourcesWithoutVideoAndOutputsWithoutCodecStayAudioOnly) {
  const std::string from_tone = outputs_.Path("tone.wmv");
  const auto run = RunXcoder(Source("tone.wav"), {"-vcodec", "wmv2"}, from_tone);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Asking for wmv2 from an audio-only source still exits 0, but warns "no video stream" on
  // stderr.
  EXPECT_NE(run.err.find("no video stream"), std::string::npos) << run.err;
  EXPECT_EQ(ProbeVideo(from_tone), "");

  const std::string without_codec = outputs_.Path("nocodec.wmv");
  // -s without -vcodec gives no video stream; the output keeps only its wmav2 audio.
  ASSERT_EQ(RunXcoder(Source("clip.mkv"), {"-s", "160x120"}, without_codec).exit_code, 0);
  EXPECT_EQ(ProbeVideo(without_codec), "");
  EXPECT_EQ(ProbeValue(without_codec, "stream=codec_name"), "wmav2");

  // The program adds -vn to wma jobs: no video, and nothing to warn about.
  const std::string wma = outputs_.Path("plain.wma");
  const auto audio_only = RunXcoder(Source("clip.mkv"), {"-vn"}, wma);
  ASSERT_EQ(audio_only.exit_code, 0) << audio_only.err;
  // With -vn the run must print nothing at all, not even the missing-video warning.
  EXPECT_EQ(audio_only.err, "");
  EXPECT_EQ(ProbeVideo(wma), "");
}

}  // namespace
}  // namespace tonecast::xcoder::testing
