/*
 * Gives the ATIP geometry of each medium kind and keeps the session bookkeeping of the virtual
 * disc. Sessions enter sessions_ only as closed, so the open session's number is one past the last
 * closed one. NextSessionStart adds lead-out and lead-in lengths to the last lead-out to place the
 * next program area. Blank resets tracks, sessions, stored sectors, CD-TEXT and catalog together.
 */
#include "burnkit/src/VirtualDisc.h"

#include <algorithm>
#include <cstring>

#include "burnkit/src/AtomicFile.h"
#include "burnkit/src/SectorEncoder.h"

namespace tonecast::burnkit::detail {
namespace {

constexpr int32_t kFirstLeadOutSectors = 6750;  // 90 s after the first session
constexpr int32_t kLaterLeadOutSectors = 2250;  // 30 s after later ones
constexpr int32_t kLeadInSectors = 4500;        // 60 s before a later session

}  // namespace

DiscGeometry GeometryOf(MediumKind kind) {
  // ATIP values of real blanks: 74 min 97:26:66 / 74:45:00, 80 min 97:26:65 /
  // 79:59:74, CD-RW 80 min 97:32:23 / 79:59:74; the 8 cm 21 min blank ends its
  // lead-out range at 20:59:74.
  switch (kind) {
    case MediumKind::kCdr21:
      return {-11634, 94349};
    case MediumKind::kCdr74:
      return {-11634, 336225};
    case MediumKind::kCdr80:
      return {-11635, 359849};
    case MediumKind::kCdrw:
      return {-11077, 359849};
    case MediumKind::kCdrom:
    case MediumKind::kNone:
      break;
  }
  return {0, 0};
}

VirtualDisc::VirtualDisc(MediumKind kind, std::string workFolder)
    : kind_(kind), geometry_(GeometryOf(kind)), sectors_(std::move(workFolder)) {}

int VirtualDisc::DiscStatus() const {
  // A finalized disc or a CD-ROM reports complete, whatever its tracks.
  if (finalized_ || kind_ == MediumKind::kCdrom) {
    return 2;
  }
  return tracks_.empty() ? 0 : 1;
}

int VirtualDisc::LastSessionState() const {
  if (finalized_ || kind_ == MediumKind::kCdrom) {
    return 3;
  }
  const bool openSessionHasTracks =
      !tracks_.empty() && tracks_.back().session == OpenSessionNumber();
  return openSessionHasTracks ? 1 : 0;
}

int VirtualDisc::OpenSessionNumber() const {
  int closed = 0;
  for (const VirtualSession& session : sessions_) {
    if (session.closed) {
      closed = session.number;
    }
  }
  return closed + 1;
}

int32_t VirtualDisc::NextSessionStart() const {
  if (sessions_.empty()) {
    // The first session begins at -150, the pregap of track 1, which the sector store keeps at
    // offset 0.
    return -150;
  }
  const VirtualSession& last = sessions_.back();
  const int32_t leadOut = sessions_.size() == 1 ? kFirstLeadOutSectors : kLaterLeadOutSectors;
  // Example: one session whose lead-out starts at 20000 gives 20000 + 6750 + 4500 = 31250; once
  // there are two sessions the lead-out counts 2250.
  return last.leadOutStart + leadOut + kLeadInSectors;
}

void VirtualDisc::CloseSession(int32_t leadOutStart, bool finalize) {
  VirtualSession session;
  // The number is taken before the push, so the first CloseSession records session 1 and the next
  // one records 2.
  session.number = OpenSessionNumber();
  session.leadOutStart = leadOutStart;
  session.closed = true;
  sessions_.push_back(session);
  finalized_ = finalize;
}

void VirtualDisc::Blank() {
  tracks_.clear();
  sessions_.clear();
  // The work file is truncated, so earlier sectors read as zeros afterwards.
  sectors_.Clear();
  cdTextPacks_.clear();
  catalog_.clear();
  finalized_ = false;
}

}  // namespace tonecast::burnkit::detail
