/*
 * Checks ProbeMedia, which fills a MediaInfo from a source string and returns whether the source
 * could be read. Sources are the ffmpeg fixtures, broken and non-media files, cue sheet tracks
 * written as the sheet path, "|" and a position, and Track files inside a disc image. Every result
 * keeps the given path. On failure, duration, bit rate, tags and streams end up zero or empty,
 * whatever they held before. One test probes from several threads at once.
 */
#include "app/conversion/MediaProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/cdaudio/CueTestFiles.h"
#include "tests/cdaudio/DiscImageFiles.h"
#include "tests/conversion/MediaFixtures.h"

extern "C" {
#include <libavutil/log.h>
}

namespace tonecast::conversion {
namespace {

using testing::MediaFolder;

class MediaProbe : public ::testing::Test {
 protected:
  // Silences libav's own logging for the suite, since many sources here are meant to fail.
  static void SetUpTestSuite() { av_log_set_level(AV_LOG_QUIET); }
  // The first Get in a test program builds every fixture, so the first test here pays for running
  // ffmpeg.
  const MediaFolder& media = MediaFolder::Get();
};

TEST_F(MediaProbe, WaveFileGivesTagsDurationAndComputedPcmBitRate) {
  MediaInfo info;
  ASSERT_TRUE(ProbeMedia(media / "tone.wav", info));
  EXPECT_EQ(info.path, media / "tone.wav");
  EXPECT_EQ(info.hours, 0);
  EXPECT_EQ(info.minutes, 0);
  EXPECT_EQ(info.seconds, 2);
  EXPECT_EQ(info.microseconds, 0);
  // The container's overall rate only has to exceed 1.4 Mbit/s; the stream rate below is checked
  // exactly.
  EXPECT_GT(info.bit_rate, 1'400'000);
  EXPECT_EQ(info.tags.title, "Sine Song");
  EXPECT_EQ(info.tags.author, "Tone Maker");
  EXPECT_EQ(info.tags.album, "Test Tones");
  EXPECT_EQ(info.tags.year, "1999");
  // The track tag "3/12" yields just the track number 3.
  EXPECT_EQ(info.tags.track, 3);
  EXPECT_EQ(info.tags.genre, "Test");
  EXPECT_EQ(info.tags.copyright, "(c) nobody");
  EXPECT_EQ(info.tags.comment, "made in a test");
  EXPECT_EQ(info.tags.timestamp, "");
  ASSERT_EQ(info.audio.size(), 1u);
  EXPECT_EQ(info.audio[0].description, "pcm_s16le");
  EXPECT_EQ(info.audio[0].channels, 2);
  EXPECT_EQ(info.audio[0].sample_rate, 44100);
  // This rate is worked out from the PCM layout: 2 channels × 44100 Hz × 16 bits = 1,411,200
  // bit/s.
  EXPECT_EQ(info.audio[0].bit_rate, 2 * 44100 * 16);
  EXPECT_TRUE(info.video.empty());
  EXPECT_TRUE(info.data.empty());
}

TEST_F(MediaProbe, DescriptionsAndStreamFields) {
  MediaInfo mp3, mp2, ogg, avi;
  ASSERT_TRUE(ProbeMedia(media / "tone.mp3", mp3));
  ASSERT_TRUE(ProbeMedia(media / "tone.mp2", mp2));
  ASSERT_TRUE(ProbeMedia(media / "tone.ogg", ogg));
  ASSERT_TRUE(ProbeMedia(media / "clip.avi", avi));

  ASSERT_EQ(mp3.audio.size(), 1u);
  // Only the first three characters are compared, so any detail after the codec name is allowed.
  EXPECT_EQ(mp3.audio[0].description.substr(0, 3), "mp3");
  EXPECT_EQ(mp3.audio[0].bit_rate, 64000);
  EXPECT_EQ(mp3.tags.year, "");  // 2150 is beyond 2100
  EXPECT_EQ(mp3.tags.composer, "Writer");

  ASSERT_EQ(mp2.audio.size(), 1u);
  EXPECT_EQ(mp2.audio[0].description, "mp2");

  // Vorbis comments sit on the stream, not the container.
  EXPECT_EQ(ogg.tags.title, "Ogg Title");
  EXPECT_EQ(ogg.tags.author, "Ogg Artist");
  ASSERT_EQ(ogg.audio.size(), 1u);
  EXPECT_EQ(ogg.audio[0].description, "vorbis");

  ASSERT_EQ(avi.video.size(), 1u);
  EXPECT_EQ(avi.video[0].description, "rawvideo, yuv420p");
  EXPECT_EQ(avi.video[0].width, 32);
  EXPECT_EQ(avi.video[0].height, 24);
  EXPECT_FLOAT_EQ(avi.video[0].frame_rate, 10.0f);
  ASSERT_EQ(avi.audio.size(), 1u);
  EXPECT_EQ(avi.audio[0].description, "pcm_u8");
  // One channel × 44100 Hz × 8 bits gives 352,800 bit/s.
  EXPECT_EQ(avi.audio[0].bit_rate, 1 * 44100 * 8);
  EXPECT_EQ(avi.seconds, 1);
}

// Empty, truncated, random, text, playlist, missing, folder and concat sources must all fail. The
// title set beforehand shows that a failed probe clears what the MediaInfo held.
TEST_F(MediaProbe, BadFilesAreUnknownAndLeaveZeros) {
  std::string truncated_wav;
  {
    std::ifstream wav(media / "tone.wav", std::ios::binary);
    truncated_wav.resize(30);
    wav.read(truncated_wav.data(), 30);
  }
  std::string junk(4096, '\0');
  // A fixed arithmetic fill writes the same non-media bytes on every run.
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919 + 13) % 251);
  const std::vector<std::string> sources = {
      media.Write("empty.wav", "").string(),
      media.Write("truncated.wav", truncated_wav).string(),
      media.Write("junk.mp3", junk).string(),
      media.Write("notes.txt", "Shopping list\nmilk\neggs\n").string(),
      media.Write("list.m3u", "#EXTM3U\nhttp://127.0.0.1:9/x.mp3\n").string(),
      media / "does-not-exist.wav",
      media.path().string(),  // a folder
      "concat:" + (media / "tone.wav") + "|" + (media / "tone.wav"),
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    MediaInfo info;
    info.tags.title = "left over";
    EXPECT_FALSE(ProbeMedia(source, info));
    EXPECT_EQ(info.path, source);
    EXPECT_EQ(info.DurationMicroseconds(), 0);
    EXPECT_EQ(info.bit_rate, 0);
    EXPECT_EQ(info.tags.title, "");
    EXPECT_TRUE(info.audio.empty());
    EXPECT_TRUE(info.video.empty());
  }
}

// Tracks start at 0, 4 and 9 s on the 12 s file, so they last 4, 5 and 3 s. The sheet names the
// audio file in a different letter case from the one on disk. A track's PERFORMER replaces the
// sheet's for that track only, and the sheet's TITLE becomes the album.
TEST_F(MediaProbe, CueTrackIsProbedThroughItsAudioFile) {
  const auto sheet = media.Write("album.cue",
                                 "TITLE \"Cue Album\"\nPERFORMER \"Sheet Band\"\n"
                                 "FILE \"whole album.WAV\" WAVE\n"
                                 "TRACK 01 AUDIO\nTITLE \"One\"\nINDEX 01 00:00:00\n"
                                 "TRACK 02 AUDIO\nTITLE \"Two\"\nPERFORMER \"Guest\"\nINDEX 01 00:04:00\n"
                                 "TRACK 03 AUDIO\nTITLE \"Three\"\nINDEX 01 00:09:00\n");
  struct Case {
    int position;
    int64_t duration_us;
    std::string title;
    std::string author;
  };
  for (const Case& c : {Case{1, 4'000'000, "One", "Sheet Band"}, Case{2, 5'000'000, "Two", "Guest"},
                        Case{3, 3'000'000, "Three", "Sheet Band"}}) {
    SCOPED_TRACE(c.position);
    const std::string source = sheet.string() + "|" + std::to_string(c.position);
    MediaInfo info;
    ASSERT_TRUE(ProbeMedia(source, info));
    EXPECT_EQ(info.path, source);
    EXPECT_EQ(info.DurationMicroseconds(), c.duration_us);
    EXPECT_EQ(info.tags.title, c.title);
    EXPECT_EQ(info.tags.author, c.author);
    EXPECT_EQ(info.tags.album, "Cue Album");
    EXPECT_EQ(info.tags.track, c.position);
    ASSERT_EQ(info.audio.size(), 1u);
    EXPECT_EQ(info.audio[0].description, "pcm_s16le");
  }
  MediaInfo beyond;
  // Both a position past the last track and a sheet whose audio file is absent fail, but the path
  // is still set.
  EXPECT_FALSE(ProbeMedia(sheet.string() + "|4", beyond));

  const auto orphan = media.Write("orphan.cue",
                                  "FILE \"gone.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  MediaInfo missing;
  EXPECT_FALSE(ProbeMedia(orphan.string() + "|1", missing));
  EXPECT_EQ(missing.path, orphan.string() + "|1");
}

// Four threads each probe a good file and a missing file ten times. Any mismatch increments the
// atomic counter, so one check after the joins covers them all.
TEST_F(MediaProbe, ProbesOnSeveralThreadsAtOnce) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        MediaInfo wav, bad;
        if (!ProbeMedia(media / "tone.wav", wav) || wav.seconds != 2) ++wrong;
        if (ProbeMedia(media / "does-not-exist.wav", bad)) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(MediaProbe, CdTracksOfAnImageAreProbedFromItsTableOfContents) {
  cdaudio::testing::ScratchFolder folder;
  const std::string image =
      cdaudio::testing::WriteDiscImage(folder.path(), "disc", {{true, 300}, {true, 450}, {false, 300}}).string();
  MediaInfo info;
  ASSERT_TRUE(ProbeMedia(image + "/Track02.cda", info));
  // Track 2 was written with 450, which matches the expected 6 s at 75 CD sectors a second; the
  // track number comes from the file name.
  EXPECT_EQ(info.DurationMicroseconds(), 6'000'000);
  ASSERT_EQ(info.audio.size(), 1U);
  EXPECT_EQ(info.audio[0].description, "cdda");
  EXPECT_EQ(info.audio[0].channels, 2);
  EXPECT_EQ(info.audio[0].sample_rate, 44100);
  EXPECT_EQ(info.tags.track, 2);
  EXPECT_FALSE(ProbeMedia(image + "/Track03.cda", info)) << "a data track";
  EXPECT_FALSE(ProbeMedia(image + "/Track09.cda", info));
}

}  // namespace
}  // namespace tonecast::conversion
