// The write speed a burn asks for, from the drive's GET PERFORMANCE write speeds.
#include <gtest/gtest.h>

#include "burnkit/BurnHelper.h"
#include "burnkit/ByteOrder.h"
#include "tests/burnkit/BurnTestSupport.h"
#include "tests/burnkit/ScriptedTransport.h"

namespace tonecast::burnkit {
namespace {

using namespace testing;

// A GET PERFORMANCE reply (type 3) listing write speeds in kB/s.
ScriptedReply WriteSpeedsReply(const std::vector<uint32_t>& speeds) {
  std::vector<uint8_t> reply(8 + 16 * speeds.size(), 0);
  IntTo4Byte(static_cast<int32_t>(4 + 16 * speeds.size()), reply.data());
  for (size_t i = 0; i < speeds.size(); ++i) {
    IntTo4Byte(static_cast<int32_t>(speeds[i]), reply.data() + 8 + 16 * i + 12);
  }
  return ScriptedReply::Data(reply);
}

TEST(SpeedChoice, RequestedSpeedIsKeptOnlyWithinWhatTheDriveReports) {
  struct Case {
    std::vector<uint32_t> speeds;  // kB/s; empty: none reported
    int32_t requested;
    int32_t chosen;
  };
  const std::vector<Case> cases = {
      {{}, 0, 48},
      {{}, 16, 48},
      {{7056}, 60, 40},
      {{7056}, 0, 40},
      {{7056, 1411}, 8, 8},
      {{7056, 1411}, 40, 40},
      {{7056, 1411}, -3, 40},
      {{1411, 7056}, 0, 40},  // the fastest need not come first
  };
  for (const Case& c : cases) {
    auto log = std::make_shared<TransportLog>();
    if (!c.speeds.empty()) {
      // The first request reads the header and one descriptor, the second all of them.
      if (c.speeds.size() > 1) log->replies.push_back(WriteSpeedsReply(c.speeds));
      log->replies.push_back(WriteSpeedsReply(c.speeds));
    }
    CBurnerScsi scsi;
    ASSERT_EQ(scsi.InitWithTransport('X', std::make_unique<ScriptedTransport>(log)), S_OK);
    WriteRecorderHandle recorder;
    recorder->scsi = &scsi;
    EXPECT_EQ(CBurnHelper::ChooseSpeed(recorder.recorder, c.requested), c.chosen)
        << c.speeds.size() << " speeds, asked " << c.requested;
  }
}

}  // namespace
}  // namespace tonecast::burnkit
