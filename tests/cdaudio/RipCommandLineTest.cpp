// The converter command line of a ripped track, per format, from a profile.
#include "app/cdaudio/RipCommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/config/MemoryProfile.h"

namespace tonecast::cdaudio {
namespace {

using testing::MemoryProfile;
using testing::Param;

MemoryProfile Profile(std::string format, std::string ext, std::string codec, std::string rate, std::string channels,
                      std::string bitrate, std::string volume) {
  return MemoryProfile({Param("acodec", "", codec), Param("ar", "", rate), Param("ac", "", channels),
                        Param("ab", "Auto", bitrate), Param("vol_factor", "100%", volume)},
                       std::move(format), std::move(ext));
}

const RipTags kTags{"Back \"in\" Black", "Back in Black", "AC/DC", "Rock", "1980"};

TEST(RipCommandLine, EachFormatGetsItsOwnOptions) {
  struct Case {
    MemoryProfile profile;
    std::string text;
  };
  const std::string frame = "xcoder -qmor -y -i \"/dev/sr0/Track01.cda\"";
  const std::string tags =
      " -title \"Back \"in\" Black\"  -album \"Back in Black\"  -author \"AC/DC\"  -genre \"Rock\"  -year \"1980\" ";
  const std::vector<Case> cases = {
      {Profile("MP3", "mp3", "mp3", "44100", "2 (Stereo)", "192", "100%"),
       frame + " -acodec mp3 " + tags + " -id3v1 -id3v2  -ar 44100 -ac 2 -ab 192  -vol 256  \"/out/01.mp3\""},
      // FLAC: always two channels, no codec and no volume.
      {Profile("flac", "flac", "flac", "48000", "1 (Mono)", "Auto", "200%"),
       frame + " -f flac  -ar 48000 -ac 2  -ab 192 " + tags + " \"/out/01.flac\""},
      // No codec: no -acodec (else "-ar" would be read as the codec); Auto rate: no -ar.
      {Profile("ogg", "ogg", "", "Auto", "2", "128", "150%"),
       frame + " -ac 2 -ab 128  -vol 362 " + tags + " \"/out/01.ogg\""},
      // A format that holds no tags; an empty volume factor counts as 100 %.
      {Profile("wav", "wav", "pcm_s16le", "", "2", "0", ""),
       frame + " -acodec pcm_s16le  -ac 2 -ab 192  -vol 256  \"/out/01.wav\""},
      // The file is named by the extension; the format is passed when it differs.
      {Profile("xwmv", "wmv", "wmav2", "44100", "2", "160", "50%"),
       frame + " -acodec wmav2  -ar 44100 -ac 2 -ab 160  -vol 181 " + tags + " -f xwmv  \"/out/01.wmv\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile.GetFormat());
    const RipEncoding encoding = RipEncodingFromProfile(c.profile);
    const std::string output = "/out/01." + c.profile.GetExtName();
    const auto line = BuildRipCommandLine("xcoder", "/dev/sr0/Track01.cda", encoding, kTags, output);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.arguments.back(), output);
  }
}

TEST(RipCommandLine, TagsAndNamesStayWholeArguments) {
  const RipEncoding encoding = RipEncodingFromProfile(Profile("mp3", "mp3", "mp3", "", "2", "", ""));
  const auto line = BuildRipCommandLine("xcoder", "/img/my disc.cue/Track02.cda", encoding, kTags,
                                        "/out/-rf \"x\".mp3");
  const std::vector<std::string> expected = {
      "xcoder", "-qmor", "-y", "-i", "/img/my disc.cue/Track02.cda", "-acodec", "mp3",
      "-title", "Back \"in\" Black", "-album", "Back in Black", "-author", "AC/DC", "-genre", "Rock",
      "-year", "1980", "-id3v1", "-id3v2", "-ac", "2", "-ab", "192", "-vol", "256", "/out/-rf \"x\".mp3"};
  EXPECT_EQ(line.arguments, expected);

  // A codec or format from a profile file is one argument, whatever it holds.
  RipEncoding odd = encoding;
  odd.codec = "mp3 -f wav";
  odd.format = "ogg -y";
  const auto oddLine = BuildRipCommandLine("xcoder", "/dev/sr0|1", odd, kTags, "/out/1.mp3");
  for (const char* whole : {"mp3 -f wav", "ogg -y"}) {
    EXPECT_NE(std::find(oddLine.arguments.begin(), oddLine.arguments.end(), whole), oddLine.arguments.end())
        << oddLine.text;
  }
}

TEST(RipCommandLine, VolumeFactorIsHalvedBeforeTheVolumeCurve) {
  const std::vector<std::pair<int, int>> cases = {{100, 256}, {200, 512}, {0, 128}, {150, 362}, {151, 362}};
  for (const auto& [factor, argument] : cases) EXPECT_EQ(RipVolumeArgument(factor), argument) << factor;
}

}  // namespace
}  // namespace tonecast::cdaudio
