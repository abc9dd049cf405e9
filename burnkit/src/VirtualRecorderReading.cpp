// The virtual recorder's answers about the medium: READ TOC/PMA/ATIP, disc and
// track information, capacity, READ CD (MMC-5 layouts).
#include "burnkit/ByteOrder.h"
#include "burnkit/src/SectorEncoder.h"
#include "burnkit/src/VirtualRecorder.h"
#include "burnkit/src/VirtualReplies.h"

namespace tonecast::burnkit::detail {
namespace {

// One session as the table of contents shows it: its number, its first and last track numbers, and
// the address where its lead-out begins.
struct SessionView {
  int number = 0;
  int firstTrack = 0;
  int lastTrack = 0;
  int32_t leadOut = 0;
};

// Sessions that have tracks: the closed ones, and an open one holding closed tracks
// (a drive reads those from the PMA).
std::vector<SessionView> VisibleSessions(const VirtualDisc& disc) {
  // Tracks are taken in disc order, so a new view starts each time the session number changes.
  // Until a closed session overrides it, the lead-out is the end of the session's last track.
  // Example: tracks 1–2 in closed session 1 with leadOutStart X, and track 3 (ending at 30000) in
  // open session 2, give {1,1,2,X} and {2,3,3,30000}.
  std::vector<SessionView> sessions;
  for (const VirtualTrack& track : disc.tracks()) {
    if (sessions.empty() || sessions.back().number != track.session) {
      sessions.push_back({track.session, track.number, track.number, track.End()});
    }
    sessions.back().lastTrack = track.number;
    sessions.back().leadOut = track.End();
  }
  for (const VirtualSession& closed : disc.sessions()) {
    for (SessionView& view : sessions) {
      if (view.number == closed.number) view.leadOut = closed.leadOutStart;
    }
  }
  return sessions;
}

// Both forms fill four bytes: MSF puts a zero reserved byte before the three bytes from LbaToMsf,
// and LBA is big-endian.
void PutAddress(uint8_t* out, int32_t lba, bool msf) {
  if (msf) {
    out[0] = 0;
    LbaToMsf(lba, out + 1);
  } else {
    Put32(out, static_cast<uint32_t>(lba));
  }
}

// Puts ADR 1 in the high nibble and the track's control in the low nibble, so control 04h gives
// 14h.
uint8_t AdrControl(uint8_t control) { return static_cast<uint8_t>(0x10 | (control & 0x0F)); }

// Any Mode 2 track makes the disc type 20h in both the full TOC's A0 entry and the disc
// information.
bool HasMode2Track(const VirtualDisc& disc) {
  for (const VirtualTrack& track : disc.tracks()) {
    if (track.dataMode == 2) return true;
  }
  return false;
}

}  // namespace

// While the last track still belongs to the open session, the next pregap follows it directly. On
// a blank disc, or after the last session is closed, the next pregap starts at the next session's
// start.
int32_t VirtualRecorder::NextPregapStart() const {
  const std::vector<VirtualTrack>& tracks = disc_.tracks();
  if (!tracks.empty() && tracks.back().session == disc_.OpenSessionNumber()) {
    return tracks.back().End();
  }
  return disc_.NextSessionStart();
}

// An open TAO track keeps growing, so the next data goes at its end. Otherwise data begins after a
// 150-sector pregap, so a pregap at 0 gives 150.
int32_t VirtualRecorder::NextTrackStart() const {
  if (taoTrackOpen_) {
    return taoTrack_.End();
  }
  return NextPregapStart() + 150;
}

ScsiReply VirtualRecorder::ReadCapacity(const SCSICMD& command) {
  ScsiReply ready = CheckReady();
  if (ready.result != S_OK) return ready;
  // Stays 0 on a disc with no tracks, so READ CAPACITY then reports sector 0. The block length is
  // always 2048.
  int32_t last = 0;
  for (const VirtualTrack& track : disc_.tracks()) {
    last = std::max(last, track.End() - 1);
  }
  std::vector<uint8_t> data(8, 0);
  Put32(&data[0], static_cast<uint32_t>(last));
  Put32(&data[4], 2048);
  return DataReply(command, data);
}

ScsiReply VirtualRecorder::ReadToc(const SCSICMD& command) {
  ScsiReply ready = CheckReady();
  if (ready.result != S_OK) return ready;
  // CDB byte 2's low nibble selects the format, byte 1 bit 1 asks for MSF addresses, and byte 6
  // names the starting track or session.
  const int format = command.cdb[2] & 0x0F;
  const bool msf = (command.cdb[1] & 0x02) != 0;
  const int trackOrSession = command.cdb[6];
  std::vector<uint8_t> data(4, 0);

  if (format == 4) {  // ATIP
    if (!disc_.recordable()) return InvalidCdbField();
    data.resize(28, 0);
    data[4] = 0x50;  // indicative target writing power
    data[6] = static_cast<uint8_t>(0x80 | (disc_.erasable() ? 0x40 : 0x00));
    LbaToMsf(disc_.geometry().leadInStart, &data[8]);
    LbaToMsf(disc_.geometry().lastLeadOut, &data[12]);
    // The length field counts the bytes after itself: 28 - 2 = 26.
    Put16(&data[0], static_cast<uint32_t>(data.size() - 2));
    return DataReply(command, data);
  }

  const std::vector<SessionView> sessions = VisibleSessions(disc_);
  // Because this check passes only when some track exists, tracks.front() and tracks.back() below
  // are safe to use.
  if (sessions.empty()) {
    return InvalidCdbField();  // a blank disc has no table of contents
  }
  const std::vector<VirtualTrack>& tracks = disc_.tracks();
  // Track AAh asks only for the lead-out. Any other value lists the tracks numbered at or above
  // it, so 0 lists them all. The lead-out entry uses the last visible session's lead-out and the
  // last track's control.
  if (format == 0) {
    const int last = tracks.back().number;
    if (trackOrSession > last && trackOrSession != 0xAA) return InvalidCdbField();
    data[2] = static_cast<uint8_t>(tracks.front().number);
    data[3] = static_cast<uint8_t>(last);
    for (const VirtualTrack& track : tracks) {
      if (trackOrSession == 0xAA || track.number < trackOrSession) continue;
      uint8_t descriptor[8] = {0, AdrControl(track.control), static_cast<uint8_t>(track.number)};
      PutAddress(descriptor + 4, track.start, msf);
      data.insert(data.end(), descriptor, descriptor + 8);
    }
    uint8_t leadOut[8] = {0, AdrControl(tracks.back().control), 0xAA};
    PutAddress(leadOut + 4, sessions.back().leadOut, msf);
    data.insert(data.end(), leadOut, leadOut + 8);
  } else if (format == 1) {
    const SessionView& last = sessions.back();
    // Indexing by number - 1 relies on track numbers running 1, 2, 3… in vector order.
    const VirtualTrack& first = tracks[static_cast<size_t>(last.firstTrack - 1)];
    data[2] = 1;
    data[3] = static_cast<uint8_t>(last.number);
    uint8_t descriptor[8] = {0, AdrControl(first.control), static_cast<uint8_t>(first.number)};
    PutAddress(descriptor + 4, first.start, msf);
    data.insert(data.end(), descriptor, descriptor + 8);
  } else if (format == 2) {
    // Each descriptor is 11 bytes: session, ADR/control, TNO 0, point, ATIME (bytes 4–6), a zero
    // byte, then PMIN/PSEC/PFRAME. Sessions below a nonzero requested number are skipped. Each
    // session gets A0 (first track and disc type), A1 (last track), A2 (lead-out MSF) and one
    // entry per track.
    data[2] = 1;
    data[3] = static_cast<uint8_t>(sessions.back().number);
    const uint8_t discType = HasMode2Track(disc_) ? 0x20 : 0x00;
    auto add = [&data](int session, uint8_t control, uint8_t point, int32_t atime, uint8_t pm,
                       uint8_t ps, uint8_t pf) {
      uint8_t descriptor[11] = {static_cast<uint8_t>(session), AdrControl(control), 0, point};
      // INT32_MIN means no ATIME, which leaves bytes 4–6 zero. Only the B0 entry passes a real
      // address.
      if (atime != INT32_MIN) LbaToMsf(atime, descriptor + 4);
      descriptor[8] = pm;
      descriptor[9] = ps;
      descriptor[10] = pf;
      data.insert(data.end(), descriptor, descriptor + 11);
    };
    for (const SessionView& session : sessions) {
      if (trackOrSession != 0 && session.number < trackOrSession) continue;
      const uint8_t control = tracks[static_cast<size_t>(session.firstTrack - 1)].control;
      add(session.number, control, 0xA0, INT32_MIN, static_cast<uint8_t>(session.firstTrack),
          discType, 0);
      add(session.number, control, 0xA1, INT32_MIN, static_cast<uint8_t>(session.lastTrack), 0, 0);
      uint8_t msfOut[3];
      LbaToMsf(session.leadOut, msfOut);
      add(session.number, control, 0xA2, INT32_MIN, msfOut[0], msfOut[1], msfOut[2]);
      for (int number = session.firstTrack; number <= session.lastTrack; ++number) {
        const VirtualTrack& track = tracks[static_cast<size_t>(number - 1)];
        LbaToMsf(track.start, msfOut);
        add(session.number, track.control, static_cast<uint8_t>(number), INT32_MIN, msfOut[0],
            msfOut[1], msfOut[2]);
      }
      // Only the last session of a disc that can still be written gets B0. Its ATIME is where the
      // next pregap would start.
      const bool appendable = !disc_.finalized() && disc_.recordable();
      if (appendable && session.number == sessions.back().number) {
        // B0: start of the next possible program area; P-MSF: last possible lead-out.
        uint8_t lastLeadOut[3];
        LbaToMsf(disc_.geometry().lastLeadOut, lastLeadOut);
        add(session.number, 0x04, 0xB0, NextPregapStart(), lastLeadOut[0], lastLeadOut[1],
            lastLeadOut[2]);
      }
    }
  } else {
    return InvalidCdbField();
  }
  Put16(&data[0], static_cast<uint32_t>(data.size() - 2));
  return DataReply(command, data);
}

ScsiReply VirtualRecorder::ReadDiscInformation(const SCSICMD& command) {
  ScsiReply ready = CheckReady();
  if (ready.result != S_OK) return ready;
  std::vector<uint8_t> data(34, 0);
  // 34 bytes in all, so 32 follow the length field.
  Put16(&data[0], 32);
  const int status = disc_.DiscStatus();
  // Erasable goes in bit 4, the last session's state in bits 2–3, and disc status in bits 0–1 (2
  // means complete).
  data[2] = static_cast<uint8_t>((disc_.erasable() ? 0x10 : 0) | (disc_.LastSessionState() << 2) |
                                 status);
  data[3] = 1;
  const std::vector<VirtualTrack>& tracks = disc_.tracks();
  const int closedSessions = static_cast<int>(disc_.sessions().size());
  int sessions = 0;
  int firstInLast = 0;
  int lastInLast = 0;
  // On a complete disc, the session count is the last track's session. First and last track in the
  // last session are the first track carrying that session and the last track; an empty track list
  // gives 1 for each.
  if (status == 2) {
    sessions = tracks.empty() ? 1 : tracks.back().session;
    lastInLast = tracks.empty() ? 1 : tracks.back().number;
    firstInLast = lastInLast;
    for (const VirtualTrack& track : tracks) {
      if (track.session == sessions) {
        firstInLast = track.number;
        break;
      }
    }
  } else {
    // The open session holds the incomplete (invisible) track.
    sessions = closedSessions + 1;
    // The invisible track is numbered one past the recorded tracks. It is also the first in the
    // open session unless a closed track already belongs to that session. Example: 2 closed
    // sessions, 5 tracks, track 5 in session 3 → sessions 3, first 5, last 6.
    const int invisible = static_cast<int>(tracks.size()) + 1;
    lastInLast = invisible;
    firstInLast = invisible;
    for (const VirtualTrack& track : tracks) {
      if (track.session == sessions) {
        firstInLast = track.number;
        break;
      }
    }
  }
  data[4] = static_cast<uint8_t>(sessions);
  data[5] = static_cast<uint8_t>(firstInLast);
  data[6] = static_cast<uint8_t>(lastInLast);
  data[7] = 0x20;  // unrestricted use
  data[8] = HasMode2Track(disc_) ? 0x20 : 0x00;
  if (status == 2 || !disc_.recordable()) {
    // Bytes 16–23 (last session's lead-in start and last possible lead-out start) are all FFh when
    // nothing more can be written.
    std::fill(data.begin() + 16, data.begin() + 24, 0xFF);
  } else {
    // The first session's lead-in is where the ATIP puts it; a later one follows the
    // previous session's lead-out.
    const int32_t leadIn = disc_.sessions().empty() ? disc_.geometry().leadInStart
                                                    : disc_.NextSessionStart() - 4500;
    // Each MSF field follows a reserved zero byte, at 16 and 20.
    LbaToMsf(leadIn, &data[17]);
    LbaToMsf(disc_.geometry().lastLeadOut, &data[21]);
  }
  return DataReply(command, data);
}

ScsiReply VirtualRecorder::ReadTrackInformation(const SCSICMD& command) {
  ScsiReply ready = CheckReady();
  if (ready.result != S_OK) return ready;
  // Address type 1 looks up by track number and 0 by LBA. Session numbers (type 2) are refused.
  const int addressType = command.cdb[1] & 0x03;
  const uint32_t value = Be32(command.cdb + 2);
  const std::vector<VirtualTrack>& tracks = disc_.tracks();
  const bool appendable = disc_.recordable() && !disc_.finalized();
  const VirtualTrack* found = nullptr;
  bool invisible = false;
  if (addressType == 1) {
    // FFh or one past the last track means the invisible track, which exists only while the disc
    // is appendable.
    if (value == 0xFF || (appendable && value == tracks.size() + 1)) {
      invisible = appendable;
      if (!invisible) return InvalidCdbField();
    } else if (value >= 1 && value <= tracks.size()) {
      found = &tracks[value - 1];
    } else {
      return InvalidCdbField();
    }
  } else if (addressType == 0) {
    const auto lba = static_cast<int32_t>(value);
    for (const VirtualTrack& track : tracks) {
      // There is no break, so if several tracks cover the address, the last one wins. The range
      // includes each track's pregap.
      if (lba >= track.pregapStart && lba < track.End()) found = &track;
    }
    if (found == nullptr) {
      // Addresses in the gap between a track's end and the next pregap start are refused.
      if (appendable && lba >= NextPregapStart()) {
        invisible = true;
      } else {
        return InvalidCdbField();
      }
    }
  } else {
    return InvalidCdbField();
  }
  std::vector<uint8_t> data(36, 0);
  Put16(&data[0], 34);
  if (invisible) {
    // Track size is the free space plus what the open track already holds. Example: an open track
    // started at 150 with 1000 sectors written gives nextWritable 1150. With lastLeadOut 359849,
    // free is 358699 and size is 359699. Free is clamped at 0.
    const int32_t start = taoTrackOpen_ ? taoTrack_.start : NextTrackStart();
    const int32_t nextWritable = NextTrackStart();
    const int32_t free = std::max(0, disc_.geometry().lastLeadOut - nextWritable);
    data[2] = static_cast<uint8_t>(tracks.size() + 1);
    data[3] = static_cast<uint8_t>(disc_.OpenSessionNumber());
    data[5] = taoTrackOpen_ ? taoTrack_.control : 0x04;
    // Opening a TAO track clears the blank bit (40h). The low nibble 0Fh leaves the data mode
    // unknown.
    data[6] = static_cast<uint8_t>((taoTrackOpen_ ? 0x00 : 0x40) | 0x0F);  // blank, mode unknown
    data[7] = 0x01;  // next writable address valid
    Put32(&data[8], static_cast<uint32_t>(start));
    Put32(&data[12], static_cast<uint32_t>(nextWritable));
    Put32(&data[16], static_cast<uint32_t>(free));
    Put32(&data[24], static_cast<uint32_t>(free + (nextWritable - start)));
    Put32(&data[28], static_cast<uint32_t>(nextWritable - 1));
  } else {
    data[2] = static_cast<uint8_t>(found->number);
    data[3] = static_cast<uint8_t>(found->session);
    data[5] = found->control;
    data[6] = static_cast<uint8_t>(found->dataMode == 0 ? 0x00 : found->dataMode);
    Put32(&data[8], static_cast<uint32_t>(found->start));
    // A recorded track reports zero free blocks and its length as the track size.
    Put32(&data[24], static_cast<uint32_t>(found->length));
    Put32(&data[28], static_cast<uint32_t>(found->End() - 1));
  }
  return DataReply(command, data);
}

ScsiReply VirtualRecorder::ReadCd(const SCSICMD& command) {
  ScsiReply ready = CheckReady();
  if (ready.result != S_OK) return ready;
  const auto lba = static_cast<int32_t>(Be32(command.cdb + 2));
  const uint32_t count = Be24(command.cdb + 6);
  // CDB byte 1 bits 2–4 give the expected sector type: 1 requires audio, 2 and above require a
  // data track, and 0 accepts any.
  const int expected = (command.cdb[1] >> 2) & 0x07;
  const uint8_t fields = command.cdb[9];
  // F8h returns the whole raw sector, 10h returns user data only, and 00h returns nothing while
  // still checking every sector.
  if (fields != 0xF8 && fields != 0x10 && fields != 0x00) {
    return InvalidCdbField();
  }
  // This caps the reply at 1000 × 2352 = 2,352,000 bytes.
  if (count > 1000) {
    return InvalidCdbField();
  }
  std::vector<uint8_t> data;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t address = lba + static_cast<int32_t>(i);
    const VirtualTrack* track = nullptr;
    for (const VirtualTrack& candidate : disc_.tracks()) {
      // The pregap counts as part of the track, so pregap sectors can be read here but not with
      // READ(10).
      if (address >= candidate.pregapStart && address < candidate.End()) track = &candidate;
    }
    if (track == nullptr) {
      // A failure at any sector discards the sectors already gathered.
      return LbaOutOfRange();
    }
    if ((expected == 1 && track->dataMode != 0) || (expected >= 2 && track->dataMode == 0)) {
      return Check(kIllegalRequest, 0x64, 0x00);  // illegal mode for this track
    }
    uint8_t raw[kRawSectorSize];
    disc_.ReadSector(address, raw);
    const size_t first = data.size();
    // Audio has no header, so user data for audio is the full raw sector. Mode 1 gives 2048 bytes
    // and Mode 2 gives 2336, both starting after the 16-byte sync and header.
    if (fields == 0xF8 || (fields == 0x10 && track->dataMode == 0)) {
      data.insert(data.end(), raw, raw + kRawSectorSize);
    } else if (fields == 0x10) {
      const int size = track->dataMode == 1 ? 2048 : 2336;
      data.insert(data.end(), raw + 16, raw + 16 + size);
    }
    // first marks this sector's first byte in the reply, so the flip lands on the planted sector
    // even in a multi-sector read.
    FlipIfPlanted(address, &data, first);
  }
  return DataReply(command, data);
}

ScsiReply VirtualRecorder::ReadData(const SCSICMD& command) {
  ScsiReply ready = CheckReady();
  if (ready.result != S_OK) return ready;
  const auto lba = static_cast<int32_t>(Be32(command.cdb + 2));
  // READ(10) takes its transfer length from CDB bytes 7–8.
  const uint32_t count = Be16(command.cdb + 7);
  if (count > 1000) return InvalidCdbField();
  constexpr int kUserBytes = 2048;
  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(count) * kUserBytes);
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t address = lba + static_cast<int32_t>(i);
    const VirtualTrack* track = nullptr;
    for (const VirtualTrack& candidate : disc_.tracks()) {
      if (address >= candidate.start && address < candidate.End()) track = &candidate;
    }
    if (track == nullptr) return LbaOutOfRange();
    uint8_t raw[kRawSectorSize];
    disc_.ReadSector(address, raw);
    // User data lies after the header (Mode 1) or after header and subheader
    // (Mode 2 Form 1); audio and Form 2 sectors have no 2048-byte form.
    const bool form2 = track->dataMode == 2 && (raw[18] & 0x20) != 0;
    if (track->dataMode == 0 || form2) return Check(kIllegalRequest, 0x64, 0x00);
    // Mode 2 Form 1 data starts at 24: the 16-byte sync and header plus the 8-byte subheader.
    const uint8_t* user = raw + (track->dataMode == 1 ? 16 : 24);
    const size_t first = data.size();
    data.insert(data.end(), user, user + kUserBytes);
    FlipIfPlanted(address, &data, first);
  }
  return DataReply(command, data);
}

void VirtualRecorder::FlipIfPlanted(int32_t address, std::vector<uint8_t>* data, size_t first) const {
  // A planted fault: what is read back differs from what was written.
  if (options_.hasFlipRead && address == options_.flipReadLba && first < data->size()) (*data)[first] ^= 0xFF;
}

}  // namespace tonecast::burnkit::detail
