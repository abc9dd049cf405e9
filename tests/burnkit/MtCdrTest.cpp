// The buffered writer against a recorder that keeps what it is sent.
#include "burnkit/MtCdr.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/burnkit/BurnTestSupport.h"

namespace tonecast::burnkit {
namespace {

using namespace testing;

constexpr uint32_t kChunk = 22 * 2352;

TEST(MtCdr, AcceptsOneChunkPerWriteAndPosts27ForMore) {
  WriteRecorderHandle recorder;
  RecordingSink sink;
  CBurnerMtCdr writer;
  EXPECT_EQ(writer.Shutdown(), 0);  // not open
  ASSERT_EQ(writer.Open(recorder.recorder, -150, 2352, &sink), 1);
  EXPECT_EQ(writer.Open(recorder.recorder, 0, 2048, &sink), 1);  // already open: unchanged
  std::vector<uint8_t> data(kChunk + 1, 7);
  EXPECT_EQ(writer.Write(data.data(), kChunk), 1);
  EXPECT_EQ(sink.Count(kNotifyWriteTooLarge), 0);
  EXPECT_EQ(writer.Write(data.data(), kChunk + 1), 0);
  EXPECT_EQ(sink.Count(kNotifyWriteTooLarge), 1);
  EXPECT_EQ(writer.Write(nullptr, 10), 0);
  EXPECT_EQ(writer.Flush(), 1);
  EXPECT_EQ(writer.Shutdown(), 1);
  const auto calls = recorder->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].lba, -150);
  EXPECT_EQ(calls[0].blocks, 22);
  EXPECT_EQ(writer.NextLba(), -128);
}

TEST(MtCdr, FlushWritesTheLastPartialSectorWithASilentTail) {
  WriteRecorderHandle recorder;
  RecordingSink sink;
  CBurnerMtCdr writer;
  ASSERT_EQ(writer.Open(recorder.recorder, 0, 2352, &sink), 1);
  // Fill the start of the ring with non-zero bytes that go out as two chunks.
  std::vector<uint8_t> loud(kChunk, 0xAB);
  ASSERT_EQ(writer.Write(loud.data(), kChunk), 1);
  ASSERT_EQ(writer.Write(loud.data(), kChunk), 1);
  ASSERT_EQ(writer.Flush(), 1);
  // The ring starts over after a flush: 100 new bytes sit where 0xAB was.
  ASSERT_EQ(writer.SetTrack(44, 2352), 1);
  std::vector<uint8_t> quiet(100, 0x11);
  ASSERT_EQ(writer.Write(quiet.data(), 100), 1);
  ASSERT_EQ(writer.Flush(), 1);
  ASSERT_EQ(writer.Shutdown(), 1);
  const auto calls = recorder->Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].lba, 44);
  EXPECT_EQ(calls[2].blocks, 1);
  const auto bytes = recorder->Bytes();
  ASSERT_EQ(bytes.size(), 2 * kChunk + 2352);
  for (size_t i = 0; i < 2352; ++i) {
    ASSERT_EQ(bytes[2 * kChunk + i], i < 100 ? 0x11 : 0) << "byte " << i;
  }
  // Whole chunks are posted with 22 by the writer thread; flush pieces are sent with 0.
  int posted22 = 0, sent0 = 0;
  for (const Notice& n : sink.Notices()) {
    if (n.code != kNotifySectorsWritten) continue;
    posted22 += !n.sent && n.value == 22 ? 1 : 0;
    sent0 += n.sent && n.value == 0 ? 1 : 0;
  }
  EXPECT_EQ(posted22 + sent0, 3);
  EXPECT_GE(sent0, 1);
}

// Shutdown writes every whole chunk the writer was given before it ends;
// only Cancel drops them.
TEST(MtCdr, ShutdownWritesTheQueuedChunksFirst) {
  WriteRecorderHandle recorder;
  recorder->delay = std::chrono::milliseconds(5);
  RecordingSink sink;
  CBurnerMtCdr writer;
  ASSERT_EQ(writer.Open(recorder.recorder, 0, 2352, &sink), 1);
  std::vector<uint8_t> data(kChunk, 0x5A);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(writer.Write(data.data(), kChunk), 1);
  ASSERT_EQ(writer.Shutdown(), 1);
  EXPECT_EQ(recorder->Bytes().size(), 6 * kChunk);
  EXPECT_EQ(writer.NextLba(), 6 * 22);
}

// Pieces of odd sizes through more than one turn of the ring, with a writer slower
// than the producer, arrive whole, in order and at consecutive addresses.
TEST(MtCdr, StreamsInOrderAcrossTheRingsWrap) {
  for (const int32_t blockSize : {2352, 2048}) {
    WriteRecorderHandle recorder;
    recorder->delay = std::chrono::microseconds(50);
    RecordingSink sink;
    CBurnerMtCdr writer;
    ASSERT_EQ(writer.Open(recorder.recorder, 1000, blockSize, &sink), 1);
    const size_t chunk = static_cast<size_t>(blockSize) * 22;
    const std::vector<uint8_t> input = TestPcm(chunk * 300 + 777, static_cast<uint32_t>(blockSize));
    size_t offset = 0;
    for (size_t piece = 1; offset < input.size(); ++piece) {
      const size_t n = std::min(input.size() - offset, (piece * 7919) % chunk + 1);
      ASSERT_EQ(writer.Write(input.data() + offset, static_cast<uint32_t>(n)), 1);
      offset += n;
    }
    ASSERT_EQ(writer.Flush(), 1);
    ASSERT_EQ(writer.Shutdown(), 1);
    EXPECT_FALSE(recorder->HadGaps());
    std::vector<uint8_t> expected = input;
    expected.resize((input.size() + blockSize - 1) / blockSize * blockSize, 0);
    EXPECT_TRUE(recorder->Bytes() == expected) << "block size " << blockSize;
    const auto calls = recorder->Calls();
    EXPECT_EQ(calls.front().lba, 1000);
    EXPECT_EQ(writer.NextLba(), 1000 + static_cast<int32_t>(expected.size() / blockSize));
    EXPECT_EQ(writer.TotalBytes(), input.size());
  }
}

TEST(MtCdr, AFailedWriteStopsTheWriterForGood) {
  WriteRecorderHandle recorder;
  recorder->failAtLba = 50;
  RecordingSink sink;
  CBurnerMtCdr writer;
  ASSERT_EQ(writer.Open(recorder.recorder, 0, 2352, &sink), 1);
  std::vector<uint8_t> data(kChunk, 1);
  for (int i = 0; i < 5; ++i) writer.Write(data.data(), kChunk);
  EXPECT_EQ(writer.Flush(), 0);
  EXPECT_EQ(sink.Count(kNotifyWriteFailed), 1);
  EXPECT_TRUE(sink.Last(kNotifyWriteFailed)->sent);
  EXPECT_TRUE(writer.HasFailed());
  EXPECT_EQ(writer.Write(data.data(), 10), 0);
  EXPECT_EQ(writer.Flush(), 0);
  EXPECT_EQ(writer.FlushAndSync(), 0);
  EXPECT_EQ(recorder->syncs(), 0);
  EXPECT_EQ(writer.Shutdown(), 1);
  // Nothing was written after the failed command.
  EXPECT_EQ(recorder->Calls().back().lba, 44);
}

TEST(MtCdr, FlushAndCloseTrackClosesTheTrackItWasGiven) {
  WriteRecorderHandle recorder;
  CBurnerMtCdr writer;
  ASSERT_EQ(writer.Open(recorder.recorder, 0, 2048, nullptr), 1);
  std::vector<uint8_t> data(3000, 9);
  ASSERT_EQ(writer.Write(data.data(), 3000), 1);
  EXPECT_EQ(writer.FlushAndCloseTrack(3), 1);
  EXPECT_EQ(recorder->closedTrack(), 3);
  EXPECT_EQ(writer.FlushAndSync(), 1);
  EXPECT_EQ(recorder->syncs(), 1);
  EXPECT_EQ(recorder->Calls().back().blocks, 2);
}

// Writes, flushes and cancels at random points from the producer while the writer
// thread runs: the data that was flushed arrives intact, and nothing hangs. Run
// under ThreadSanitizer as part of the tsan suites.
TEST(MtCdr, RandomWritesFlushesAndCancelsStayConsistent) {
  std::mt19937 random(20261212);
  for (int round = 0; round < 24; ++round) {
    WriteRecorderHandle recorder;
    recorder->delay = std::chrono::microseconds(random() % 3 == 0 ? 200 : 0);
    RecordingSink sink;
    auto writer = std::make_unique<CBurnerMtCdr>();
    ASSERT_EQ(writer->Open(recorder.recorder, 0, 2352, &sink), 1);
    const int operations = 50 + static_cast<int>(random() % 400);
    const int cancelAt = random() % 2 == 0 ? static_cast<int>(random() % operations) : -1;
    std::vector<uint8_t> sent;
    bool cancelled = false;
    for (int op = 0; op < operations; ++op) {
      if (op == cancelAt) {
        writer->Cancel();
        cancelled = true;
      }
      const uint32_t what = random() % 10;
      if (what == 0) {
        const int32_t flushed = writer->Flush();
        EXPECT_EQ(flushed != 0, !cancelled);
        if (!cancelled) {
          sent.resize((sent.size() + 2351) / 2352 * 2352, 0);
          EXPECT_TRUE(recorder->Bytes() == sent) << "round " << round << " op " << op;
        }
      } else {
        const auto n = static_cast<uint32_t>(random() % kChunk + 1);
        const std::vector<uint8_t> piece = TestPcm(n, static_cast<uint32_t>(op + 1));
        const int32_t accepted = writer->Write(piece.data(), n);
        if (!cancelled) {
          ASSERT_EQ(accepted, 1);
          sent.insert(sent.end(), piece.begin(), piece.end());
        }
      }
    }
    if (random() % 2 == 0) {
      EXPECT_EQ(writer->Shutdown(), 1);
    }
    writer.reset();  // the destructor ends a writer that was not shut down
    EXPECT_FALSE(recorder->HadGaps());
  }
}

}  // namespace
}  // namespace tonecast::burnkit
