// The player library on SDL's disk audio driver: what it plays is written to a file
// at the pace of a real device, so the tests can check both timing and samples.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "player/avplay.h"
#include "tests/player/PlayerTestMedia.h"
#include "tests/support/DiscImage.h"

namespace tonecast::player::testing {
namespace {

using namespace std::chrono_literals;

// avp_run on a thread of its own, as the panel's worker runs it.
class Runner {
 public:
  // The thread starts here; done_ is declared before thread_, so it is initialised before the
  // thread can set it.
  Runner() : thread_([this] {
      avp_run();
      done_ = true;
    }) {}
  // Joins, so leaving a Runner's scope waits for avp_run to return; each test first stops playback
  // or waits for its end.
  ~Runner() {
    if (thread_.joinable()) thread_.join();
  }
  // Polls every 5 ms; a false result leaves the thread running.
  bool WaitDone(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    return done_;
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Polls the position every 5 ms and returns false once the limit passes first.
bool WaitForPosition(double at_least, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (avp_get_cur_pos() < at_least) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class PlayerTest : public ::testing::Test {
 protected:
  // The callback is cleared first, so no later run reaches a finished test's locals through it.
  void TearDown() override {
    avp_set_frame_callback(nullptr, nullptr);
    avp_deinit();
  }
};

// source is what avp_open takes, where a |N suffix on a cue sheet picks track N; length is the
// expected length in seconds.
struct Medium {
  const char* name;
  std::string source;
  double length;
};

// Each medium lasts 2 s: the cue track is track 2 of album.cue, which runs from 00:02:00 to
// 00:04:00 of a 6 s file.
std::vector<Medium> EveryKind() {
  const PlayerMedia& media = PlayerMedia::Get();
  return {{"wav", media / "tone.wav", 2.0},        {"mp3", media / "tone.mp3", 2.0},
          {"flac", media / "tone.flac", 2.0},      {"video", media / "clip.avi", 2.0},
          {"video without sound", media / "silent.avi", 2.0}, {"cue track", media / "album.cue|2", 2.0}};
}

TEST_F(PlayerTest, EveryKindOpensPlaysPausesSeeksAndEnds) {
  for (const Medium& medium : EveryKind()) {
    SCOPED_TRACE(medium.name);
    // In every test here, RouteAudioTo comes before avp_init.
    RouteAudioTo("kinds.raw");
    avp_init();
    ASSERT_NE(avp_open(medium.source.c_str()), 0) << avp_last_error();
    EXPECT_NEAR(avp_get_length(), medium.length, 0.1);
    EXPECT_DOUBLE_EQ(avp_get_cur_pos(), 0.0);
    {
      Runner runner;
      // Reaching 0.3 s shows that playback is running before it is paused.
      ASSERT_TRUE(WaitForPosition(0.3, 3000ms));
      avp_toggle_pause();
      // The 50 ms let the pause take hold before the position is sampled.
      std::this_thread::sleep_for(50ms);
      const double paused_at = avp_get_cur_pos();
      std::this_thread::sleep_for(300ms);
      EXPECT_NEAR(avp_get_cur_pos(), paused_at, 0.001) << "the clock runs while paused";

      // Seeking while paused lands on the target and stays paused.
      avp_set_cur_pos(1.2);
      std::this_thread::sleep_for(150ms);
      EXPECT_NEAR(avp_get_cur_pos(), 1.2, 0.05);
      avp_toggle_pause();
      const auto resumed = std::chrono::steady_clock::now();
      ASSERT_TRUE(WaitForPosition(1.4, 2000ms));
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - resumed).count();
      // The bound is the resume point plus the wall time since then, with 50 ms of slack: playback
      // may not outrun real time.
      EXPECT_LT(avp_get_cur_pos(), 1.2 + elapsed + 0.05) << "the position runs ahead of the clock";

      // The medium ends by itself; avp_run returns.
      ASSERT_TRUE(runner.WaitDone(3000ms));
      EXPECT_NEAR(avp_get_cur_pos(), medium.length, 0.25);
    }
    avp_stop();
    // Once stopped, nothing is open and the length reads 0.
    EXPECT_DOUBLE_EQ(avp_get_length(), 0.0);
    // Each kind gets its own avp_init and avp_deinit.
    avp_deinit();
  }
}

TEST_F(PlayerTest, SeekWhilePlayingMovesThePositionAtOnce) {
  RouteAudioTo("seek.raw");
  avp_init();
  ASSERT_NE(avp_open((PlayerMedia::Get() / "tone.flac").c_str()), 0);
  Runner runner;
  ASSERT_TRUE(WaitForPosition(0.2, 3000ms));
  // Forward, back, then forward again.
  for (double target : {1.5, 0.4, 1.0}) {
    avp_set_cur_pos(target);
    const auto asked = std::chrono::steady_clock::now();
    // Checked at once, with no wait: the seek moves the position at the call.
    EXPECT_NEAR(avp_get_cur_pos(), target, 0.05);
    // And it plays on from there, no faster than time passes.
    ASSERT_TRUE(WaitForPosition(target + 0.1, 2000ms));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_LT(avp_get_cur_pos(), target + elapsed + 0.05);
  }
  avp_stop();
  // avp_stop alone makes avp_run return.
  EXPECT_TRUE(runner.WaitDone(1000ms));
}

// The samples that reach the device are the source's own, gapless, from the seek
// target on: a 16-bit stereo WAV at 44.1 kHz needs no conversion at all.
TEST_F(PlayerTest, DeviceReceivesTheSourceSamplesFromTheSeekTarget) {
  const std::string source = PlayerMedia::Get() / "tone.wav";
  // Decoded to two channels, the layout the device gets.
  const std::vector<int16_t> decoded = DecodeS16(source, 2);
  for (double target : {0.0, 1.0}) {
    SCOPED_TRACE(target);
    const std::string output = RouteAudioTo("device.raw");
    avp_init();
    ASSERT_NE(avp_open(source.c_str()), 0);
    // Paused before the seek and the run, so nothing before the target reaches the device.
    avp_toggle_pause();
    avp_set_cur_pos(target);
    {
      Runner runner;
      // Gives avp_run 100 ms to start, paused, at the target.
      std::this_thread::sleep_for(100ms);
      avp_toggle_pause();
      // The Runner's scope ends here and joins the thread before avp_deinit.
      ASSERT_TRUE(runner.WaitDone(4000ms));
    }
    avp_deinit();  // closes the device: its file is complete
    const std::vector<int16_t> played = ReadS16(output);
    // Samples to drop are frames at 44.1 kHz times two channels: target 1.0 skips 44100 frames,
    // which is 88200 values.
    const auto skip = static_cast<std::size_t>(std::lround(target * 44100)) * 2;
    const std::vector<int16_t> expected(decoded.begin() + static_cast<long>(skip), decoded.end());
    // FindRun ignores the leading zeros of expected, so at is where its first non-zero value
    // landed.
    const long at = FindRun(played, expected);
    ASSERT_GE(at, 0) << "the source's samples are not in the output as one run";
    // Nothing but silence after the source's end.
    const auto leading_zeros = static_cast<long>(std::find_if(expected.begin(), expected.end(),
                                                              [](int16_t s) { return s != 0; }) -
                                                 expected.begin());
    // at minus the leading zeros is where the first value of expected landed; every value past its
    // end must be zero.
    EXPECT_EQ(NonZeroFrom(played, static_cast<std::size_t>(at - leading_zeros) + expected.size()), 0);
  }
}

TEST_F(PlayerTest, CueTrackPlaysOnlyItsStretchOfTheFile) {
  const std::vector<int16_t> album = DecodeS16(PlayerMedia::Get() / "album.wav", 1);
  const std::string output = RouteAudioTo("cue.raw");
  avp_init();
  ASSERT_NE(avp_open((PlayerMedia::Get() / "album.cue|2").c_str()), 0);
  {
    Runner runner;
    ASSERT_TRUE(runner.WaitDone(4000ms));
  }
  avp_deinit();
  // Mono audio may reach the device as mono or stereo; the disk driver takes mono.
  const std::vector<int16_t> played = ReadS16(output);
  // Track 2 is seconds 2 to 4 of the mono album, values 88200 to 176400.
  const std::vector<int16_t> track(album.begin() + 2 * 44100, album.begin() + 4 * 44100);
  const long at = FindRun(played, track);
  ASSERT_GE(at, 0);
  const std::size_t after = static_cast<std::size_t>(at) + track.size();
  EXPECT_EQ(NonZeroFrom(played, after), 0) << "the next track was played as well";
  // Nor did the previous track's end come first.
  const std::vector<int16_t> before(album.begin() + 2 * 44100 - 2000, album.begin() + 2 * 44100);
  EXPECT_LT(FindRun(played, before), 0);
}

// A track of a CD image plays as the disc holds it: from its pregap to the
// lead-out, and from the seek target on, read through the CD track reader.
TEST_F(PlayerTest, CdTrackPlaysTheDiscsSamplesFromTheSeekTarget) {
  const std::string image = CdImage();
  const std::vector<::tonecast::testing::ImageTrack> layout = ::tonecast::testing::ReadImageLayout(image);
  ASSERT_EQ(layout.size(), 2U);
  const ::tonecast::testing::ImageTrack& second = layout[1];
  ASSERT_GT(second.start, second.FileStart()) << "the recorder's gap is the second track's pregap";
  // The sectors are in the .bin beside the sheet: swapping the last three characters turns
  // disc.cue into disc.bin.
  const std::string bin = image.substr(0, image.size() - 3) + "bin";
  const std::string bytes = ::tonecast::testing::ReadFileBytes(bin);
  // A CD sector holds 2352 bytes, or 588 stereo 16-bit frames; 75 sectors make one second of 44100
  // frames.
  const auto track_bytes = static_cast<std::size_t>(second.end - second.FileStart()) * 2352;
  ASSERT_GE(bytes.size(), static_cast<std::size_t>(second.FileStart()) * 2352 + track_bytes);
  std::vector<int16_t> track(track_bytes / 2);
  // The expected samples are the track's raw sectors, from the pregap to the lead-out, copied as
  // int16 values.
  std::memcpy(track.data(), bytes.data() + second.FileStart() * 2352, track_bytes);

  // A TrackNN.cda name under the sheet's path addresses track NN of the image.
  const std::string source = image + "/Track02.cda";
  for (double target : {0.0, 2.5}) {
    SCOPED_TRACE(target);
    const std::string output = RouteAudioTo("cd.raw");
    avp_init();
    ASSERT_NE(avp_open(source.c_str()), 0) << avp_last_error();
    // Sectors divided by 75 give seconds, and the pregap counts toward the length.
    EXPECT_NEAR(avp_get_length(), static_cast<double>(second.end - second.FileStart()) / 75, 0.02);
    avp_toggle_pause();
    avp_set_cur_pos(target);
    {
      Runner runner;
      std::this_thread::sleep_for(100ms);
      avp_toggle_pause();
      ASSERT_TRUE(runner.WaitDone(6000ms));
    }
    avp_deinit();
    const std::vector<int16_t> played = ReadS16(output);
    const auto skip = static_cast<std::size_t>(std::lround(target * 44100)) * 2;
    const std::vector<int16_t> expected(track.begin() + static_cast<long>(skip), track.end());
    const long at = FindRun(played, expected);
    ASSERT_GE(at, 0) << "the track's samples are not in the output as one run";
    if (target > 0) {
      // Nothing of the disc before the target came first.
      const std::vector<int16_t> before(track.begin() + static_cast<long>(skip) - 2000,
                                        track.begin() + static_cast<long>(skip));
      EXPECT_LT(FindRun(played, before), 0);
    }
  }
}

TEST_F(PlayerTest, FramesArriveScaledIntoTheBox) {
  // Shared with the callback, which the player may call from avp_run's thread, hence the lock.
  struct Seen {
    std::mutex lock;
    int frames = 0;
    int width = 0;
    int height = 0;
    bool coloured = false;
  } seen;
  avp_set_frame_callback(
      [](void* context, const unsigned char* pixels, int width, int height, int stride) {
        auto* s = static_cast<Seen*>(context);
        std::lock_guard lock(s->lock);
        ++s->frames;
        s->width = width;
        s->height = height;
        for (int y = 0; y < height; ++y) {
          // Pixels are 4 bytes each and rows lie stride bytes apart; every fourth byte is skipped,
          // so only colour bytes set coloured.
          for (int x = 0; x < width * 4; ++x) s->coloured |= pixels[y * stride + x] != 0 && (x % 4) != 3;
        }
      },
      &seen);
  RouteAudioTo("frames.raw");
  // The 32 by 32 box is set before avp_init; the 64x48 clip scales to 32 wide, and 48 times 32/64
  // gives 24 high.
  avp_init_size(32, 32);
  avp_init();
  ASSERT_NE(avp_open((PlayerMedia::Get() / "clip.avi").c_str()), 0);
  {
    Runner runner;
    ASSERT_TRUE(runner.WaitDone(4000ms));
  }
  avp_stop();
  std::lock_guard lock(seen.lock);
  EXPECT_GE(seen.frames, 12) << "20 frames in 2 s, a few may be late";
  EXPECT_LE(seen.frames, 20);
  EXPECT_EQ(seen.width, 32);
  EXPECT_EQ(seen.height, 24);
  EXPECT_TRUE(seen.coloured);
}

TEST_F(PlayerTest, BadMediaIsRefusedWithItsReasonAndThePlayerStaysUsable) {
  const PlayerMedia& media = PlayerMedia::Get();
  std::ifstream wav(media / "tone.wav", std::ios::binary);
  // The file's first 40 bytes, cut before its header ends.
  std::string head(40, '\0');
  wav.read(head.data(), 40);
  const struct {
    const char* name;
    std::string source;
    int error;
  } cases[] = {
      {"missing", media / "nowhere.wav", AVP_ERROR_UNREADABLE},
      {"truncated header", media.Write("cut.wav", head), AVP_ERROR_NOT_MEDIA},
      {"text", media.Write("notes.mp3", "these are not the sounds you are looking for\n"), AVP_ERROR_NOT_MEDIA},
      {"empty", media.Write("empty.flac", ""), AVP_ERROR_NOT_MEDIA},
      {"track beyond the sheet", media / "album.cue|4", AVP_ERROR_NO_SUCH_TRACK},
      {"missing sheet", media / "none.cue|1", AVP_ERROR_CUE_SHEET},
      {"sheet without its audio", media.Write("lost.cue", "FILE \"gone.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n") + "|1",
       AVP_ERROR_CUE_AUDIO_MISSING},
      {"CD track beyond the disc", CdImage() + "/Track03.cda", AVP_ERROR_NO_SUCH_TRACK},
      {"missing CD image", media / "nodisc.cue/Track01.cda", AVP_ERROR_UNREADABLE},
      {"data track", media.Write("data.cue", "FILE \"album.wav\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                         "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n") + "|1",
       AVP_ERROR_DATA_TRACK},
  };
  RouteAudioTo("bad.raw");
  // Before avp_init, an open fails with its own reason.
  EXPECT_EQ(avp_open((media / "tone.wav").c_str()), 0);
  EXPECT_EQ(avp_last_error(), AVP_ERROR_NOT_INITIALISED);
  avp_init();
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    EXPECT_EQ(avp_open(bad.source.c_str()), 0);
    EXPECT_EQ(avp_last_error(), bad.error);
    EXPECT_DOUBLE_EQ(avp_get_length(), 0.0);
    avp_run();  // nothing open: returns at once
    // Pause and seek with nothing open must leave the player usable for the next case.
    avp_toggle_pause();
    avp_set_cur_pos(1);
  }
  // A file cut in the middle plays what it has and ends.
  std::ifstream mp3(media / "tone.mp3", std::ios::binary);
  // 8000 bytes of a 128 kbit/s file, at 16000 bytes a second, is about half a second of sound.
  std::string half(8000, '\0');
  mp3.read(half.data(), static_cast<std::streamsize>(half.size()));
  ASSERT_NE(avp_open(media.Write("half.mp3", half).c_str()), 0);
  {
    Runner runner;
    EXPECT_TRUE(runner.WaitDone(4000ms));
  }
  ASSERT_NE(avp_open((media / "tone.wav").c_str()), 0);
  // A good open resets the last error.
  EXPECT_EQ(avp_last_error(), AVP_OK);
}

// Stops at every moment of a playback's life: before avp_run starts, while it
// starts, while it plays and while paused. Run under the sanitizers this shows
// leaks and races of the open/stop cycle.
TEST_F(PlayerTest, HundredOpenStopCyclesEndCleanly) {
  RouteAudioTo("cycles.raw");
  avp_init();
  // Picked by cycle % 4: a WAV, a video, a cue track and a CD track in turn.
  const std::string sources[] = {PlayerMedia::Get() / "tone.wav", PlayerMedia::Get() / "clip.avi",
                                 PlayerMedia::Get() / "album.cue|3", CdImage() + "/Track01.cda"};
  int frames = 0;
  // A frame callback is set so that the video cycles deliver frames.
  avp_set_frame_callback([](void* context, const unsigned char*, int, int, int) { ++*static_cast<int*>(context); },
                         &frames);
  for (int cycle = 0; cycle < 100; ++cycle) {
    ASSERT_NE(avp_open(sources[cycle % 4].c_str()), 0) << cycle;
    {
      Runner runner;
      // The stop lands 0 to 18 ms after the start, in 3 ms steps, so it meets avp_run at different
      // points.
      std::this_thread::sleep_for(std::chrono::milliseconds(cycle % 7 * 3));
      // Pauses on cycles 1, 5, 9 and so on, which always play the video source.
      if (cycle % 4 == 1) avp_toggle_pause();
      // Seeks on cycles 2, 7, 12 and so on.
      if (cycle % 5 == 2) avp_set_cur_pos(0.5);
      avp_stop();
      ASSERT_TRUE(runner.WaitDone(2000ms)) << "avp_run did not return after avp_stop, cycle " << cycle;
    }
    // After avp_stop the position is back at 0.
    EXPECT_DOUBLE_EQ(avp_get_cur_pos(), 0.0);
  }
}

TEST_F(PlayerTest, SoundPlaysBesideThePreview) {
  const std::string source = PlayerMedia::Get() / "tone.wav";
  const std::string sound_output = RouteAudioTo("sound.raw");
  // RouteAudioTo switches to preview.raw only after this call, and the test expects the sound in
  // sound.raw.
  ASSERT_NE(avp_play_sound(source.c_str()), 0);  // needs no avp_init
  RouteAudioTo("preview.raw");
  avp_init();
  ASSERT_NE(avp_open((PlayerMedia::Get() / "tone.flac").c_str()), 0);
  Runner runner;
  ASSERT_TRUE(runner.WaitDone(4000ms));
  // Gives the sound, which started first, more time to reach its file.
  std::this_thread::sleep_for(300ms);
  // A file with no sound is refused as not media.
  EXPECT_EQ(avp_play_sound((PlayerMedia::Get() / "silent.avi").c_str()), 0);
  EXPECT_EQ(avp_last_error(), AVP_ERROR_NOT_MEDIA);
  avp_deinit();
  EXPECT_GE(FindRun(ReadS16(sound_output), DecodeS16(source, 2)), 0);
}

// The sound that ships as the default of "last_wavopenpath" is a sound the
// library plays, from its first sample to its last.
TEST_F(PlayerTest, TheShippedNotificationSoundPlays) {
  const std::filesystem::path shipped = std::filesystem::path(TONECAST_PROGRAM_DIR_BUILT) / "wav" / "hint1.wav";
  ASSERT_TRUE(std::filesystem::exists(shipped));
  const std::string copy = PlayerMedia::Get() / "hint1.wav";  // decoding writes beside the file
  std::filesystem::copy_file(shipped, copy, std::filesystem::copy_options::overwrite_existing);
  const std::vector<int16_t> expected = DecodeS16(copy, 2);
  // Two channels at 44.1 kHz make 79380 values in 0.9 s, so more than 44100 non-zero values means
  // most of it is sound.
  ASSERT_GT(NonZeroFrom(expected, 0), 44100);  // most of its 0.9 s is sound
  const std::string output = RouteAudioTo("hint.raw");
  ASSERT_NE(avp_play_sound(copy.c_str()), 0);
  const auto end = std::chrono::steady_clock::now() + 5s;
  // avp_play_sound may return before the sound is written, so the output is reread every 50 ms for
  // up to 5 s.
  while (FindRun(ReadS16(output), expected) < 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_GE(FindRun(ReadS16(output), expected), 0);
}

}  // namespace
}  // namespace tonecast::player::testing
