#pragma once
// A transport that records every command and answers from a script: each reply is
// either GOOD with data bytes, or CHECK CONDITION with sense key/ASC/ASCQ. Without a
// scripted reply a command succeeds and returns zeroed data.
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "burnkit/BurnerScsi.h"

namespace tonecast::burnkit::testing {

struct RecordedCommand {
  std::vector<uint8_t> cdb;
  ScsiDirection direction;
  int32_t length;
  int32_t timeoutSeconds;
  std::vector<uint8_t> dataOut;
};

struct ScriptedReply {
  bool good = true;
  std::vector<uint8_t> data;
  uint8_t key = 0, asc = 0, ascq = 0;
  bool withSense = true;      // a failure with CHECK CONDITION and sense data
  int32_t senseLength = 18;   // as the transport reports it
  static ScriptedReply Data(std::vector<uint8_t> bytes) { return {true, std::move(bytes)}; }
  static ScriptedReply Sense(uint8_t key, uint8_t asc, uint8_t ascq, int32_t length = 18) {
    return {false, {}, key, asc, ascq, true, length};
  }
  // A failure that brings no sense (a transport error, a busy target).
  static ScriptedReply NoSense() { return {false, {}, 0, 0, 0, false, 0}; }
};

struct TransportLog {
  std::vector<RecordedCommand> commands;
  std::deque<ScriptedReply> replies;
  int opens = 0;
  int closes = 0;
  bool refuseOpen = false;
};

class ScriptedTransport final : public ScsiTransport {
 public:
  explicit ScriptedTransport(std::shared_ptr<TransportLog> log) : log_(std::move(log)) {}
  int32_t Open() override {
    if (log_->refuseOpen) return E_FAIL;
    ++log_->opens;
    open_ = true;
    return S_OK;
  }
  void Close() override {
    if (open_) ++log_->closes;
    open_ = false;
  }
  bool IsOpen() const override { return open_; }
  ScsiReply Execute(const SCSICMD& command, int32_t timeoutSeconds) override {
    RecordedCommand recorded{{command.cdb, command.cdb + command.cdbLength},
                             DirectionOf(command), command.length, timeoutSeconds, {}};
    if (recorded.direction == ScsiDirection::kOut && command.buffer != nullptr) {
      recorded.dataOut.assign(command.buffer, command.buffer + command.length);
    }
    log_->commands.push_back(recorded);
    ScriptedReply reply;
    if (!log_->replies.empty()) {
      reply = log_->replies.front();
      log_->replies.pop_front();
    }
    ScsiReply out;
    if (!reply.good && !reply.withSense) {
      out.result = E_FAIL;
      return out;
    }
    if (!reply.good) {
      out.result = E_FAIL;
      out.checkCondition = true;
      out.sense.bytes[0] = 0x70;
      out.sense.bytes[2] = reply.key;
      out.sense.bytes[7] = 10;
      out.sense.bytes[12] = reply.asc;
      out.sense.bytes[13] = reply.ascq;
      out.senseLength = reply.senseLength;
      return out;
    }
    if (recorded.direction == ScsiDirection::kIn && command.buffer != nullptr) {
      std::memset(command.buffer, 0, static_cast<size_t>(command.length));
      std::memcpy(command.buffer, reply.data.data(),
                  std::min(reply.data.size(), static_cast<size_t>(command.length)));
    }
    out.result = S_OK;
    return out;
  }

 private:
  std::shared_ptr<TransportLog> log_;
  bool open_ = false;
};

// A CBurnerScsi on a scripted transport, with the log kept for the test.
struct ScriptedDrive {
  std::shared_ptr<TransportLog> log = std::make_shared<TransportLog>();
  CBurnerScsi scsi;
  explicit ScriptedDrive(uint8_t lun = 0) {
    scsi.InitWithTransport('D', std::make_unique<ScriptedTransport>(log), lun);
  }
};

}  // namespace tonecast::burnkit::testing
