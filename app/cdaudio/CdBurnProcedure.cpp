/*
 * Drives one CD burn from the first check to the last eject. Start checks the recorder, the entry
 * count and the disc on the caller's thread, then a worker thread runs Run: encode the list into a
 * temporary folder, gather the outputs as audio tracks or as a data disc's item tree, then per
 * copy obtain a disc, burn it and ask what comes next, and finally remove the temporary files and
 * unlock the drive. NotificationReplies answers burnkit's questions and turns its notices into
 * status lines, progress and one failure text per copy. Flags read across threads are atomics;
 * outcome_ and the failure text are guarded by message_lock.
 */
#include "app/cdaudio/CdBurnProcedure.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

#include "app/cdaudio/BurnTextIds.h"
#include "app/cdaudio/CdTrackEncoder.h"
#include "app/cdaudio/DataDiscTree.h"
#include "app/cdaudio/DiscCheck.h"
#include "app/config/TextMarks.h"
#include "app/conversion/ConversionCommand.h"
#include "app/conversion/EncodingThread.h"
#include "burnkit/AudioTrack.h"
#include "burnkit/BurnVerify.h"
#include "burnkit/IsoImage.h"

namespace tonecast::cdaudio {

using burnkit::track_file_t;
using config::MessageKind;
using conversion::Job;
using conversion::JobStatus;

namespace {

// An audio CD holds at most 99 tracks; CheckAtStart refuses a longer audio list.
constexpr int kMaxAudioTracks = 99;
// Milliseconds ObtainDiscForCopy waits for the drive after loading the tray.
constexpr int32_t kLoadWaitMs = 15000;

}  // namespace

// The replies to the burn's notifications, and what they tell about one copy.
// Send and Post come from the procedure's thread and the writer thread: every
// field is atomic or guarded by the procedure's message_lock.
class CdBurnProcedure::NotificationReplies final : public burnkit::IBurnNotifySink {
 public:
  // Built fresh on the stack by BurnOneCopy for each copy, so the flags and failure text start
  // clear; the owner outlives it.
  explicit NotificationReplies(CdBurnProcedure& owner) : owner_(owner) {}

  // Questions expect 1 for yes and 0 for no; any code not handled here is passed to Post and
  // answered 0.
  int32_t Send(int32_t code, int64_t value, const char* text) override {
    using namespace burnkit;
    switch (code) {
      // Answers 1 when a stop was requested, otherwise 0.
      case kNotifyMayContinue: return owner_.stop_requested_.load() ? 1 : 0;
      case kNotifyAskErase:
        // Asked once: a disc the user already agreed to erase is not asked about again.
        if (owner_.erase_agreed_.load()) return 1;
        if (owner_.prompt_.AskYesNo(owner_.Text(burn_text::kAskEraseDisc), MessageKind::kWarning)) {
          owner_.erase_agreed_ = true;
          return 1;
        }
        return 0;
      // Unlike the erase question, these two are asked every time they come.
      case kNotifyInsertDisc:
        return owner_.prompt_.AskYesNo(owner_.Text(burn_text::kAskInsertDisc), MessageKind::kWarning) ? 1 : 0;
      case kNotifyDiscTooSmall:
        return owner_.prompt_.AskYesNo(owner_.Text(burn_text::kAskOtherDiscTooSmall), MessageKind::kWarning) ? 1
                                                                                                             : 0;
      default:
        Post(code, value, text);
        return 0;
    }
  }

  void Post(int32_t code, int64_t value, const char* text) override {
    using namespace burnkit;
    switch (code) {
      // A copy begins: copies_done_ at this moment picks which copy's share the bar starts from.
      case kNotifyTotalSectors:
        owner_.progress_.CopyStarts(owner_.copies_done_.load(), value);
        owner_.events_.Progress(owner_.progress_.Percent());
        break;
      case kNotifySectorsWritten: {
        const int before = owner_.progress_.Percent();
        owner_.progress_.SectorsWritten(value);
        // The bar moves only when the position passes the next whole number.
        if (owner_.progress_.Percent() != before) owner_.events_.Progress(owner_.progress_.Percent());
        break;
      }
      // Kept for Completed, which needs this value to be 1.
      case kNotifySessionEnded:
        session_result_ = static_cast<int>(value);
        break;
      case kNotifyCheckingDisc: owner_.ShowStatus(owner_.Text(burn_text::kCheckingDiscNotice)); break;
      case kNotifyEraseStarts: owner_.ShowStatus(owner_.Text(burn_text::kErasingDisc)); break;
      case kNotifyEraseEnded: owner_.ShowStatus(owner_.Text(burn_text::kErasingCompleted)); break;
      case kNotifyCannotErase: owner_.ShowStatus(owner_.Text(burn_text::kDiscNotEmpty)); break;
      case kNotifyCancelled: cancelled_ = true; break;
      case kNotifyWritingStarts: owner_.ShowStatus(owner_.Text(burn_text::kBurnStarting)); break;
      case kNotifyDataPregapStarts: owner_.ShowStatus(owner_.Text(burn_text::kWritingLeadIn)); break;
      case kNotifyDataPregapWritten: owner_.ShowStatus(owner_.Text(burn_text::kWritingData)); break;
      case kNotifySessionCompleted:
        completed_ = true;
        owner_.ShowStatus(owner_.Text(burn_text::kClosingData));
        break;
      case kNotifyAudioTracksStart: owner_.ShowStatus(owner_.Text(burn_text::kWritingAudioTracks)); break;
      case kNotifyAudioTrackStarts:
        owner_.ShowStatus(
            config::FillTextMarks(owner_.Text(burn_text::kWritingAudioTrackN), {std::to_string(value)}));
        break;
      case kNotifyAllTracksWritten:
        owner_.ShowStatus(owner_.Text(burn_text::kClosingAudioTrack));
        break;
      // Recorded apart from the message, since Completed alone would not catch a failed write.
      case kNotifyWriteFailed:
        write_failed_ = true;
        Failure(burn_text::kWriteCommandFailed);
        break;
      // The value picks between the changed-size and the unusable text; a null text fills the mark
      // with an empty string.
      case kNotifyTrackFileUnopenable:
        Failure(config::FillTextMarks(owner_.Text(value == kTrackFileChangedSize ? burn_text::kTrackFileChangedSize
                                                                                 : burn_text::kTrackFileUnusable),
                                      {text != nullptr ? text : ""}));
        break;
      // The value names the stop reason: a too-small disc and an unusable track or unsupported
      // data track get their own texts, anything else the general one.
      case kNotifyUnexpectedFailure:
        if (value == kStopDiscTooSmall) {
          Failure(burn_text::kDiscTooSmall);
        } else if (value == kStopTrackUnusable || value == kStopDataTrackUnsupported) {
          Failure(burn_text::kBurnNotStarted);
        } else {
          Failure(burn_text::kUnexpectedFailure);
        }
        break;
      case kNotifyDiscStateUnreadable: Failure(burn_text::kDiscStateUnreadable); break;
      case kNotifyWriterTimeout: Failure(burn_text::kWriterTimeout); break;
      case kNotifyWriteParamsRejected: Failure(burn_text::kWriteParamsRejected); break;
      case kNotifyCloseSessionFailed: Failure(burn_text::kCloseSessionFailed); break;
      case kNotifyNextAddressNotFound: Failure(burn_text::kCloseSessionFailed); break;
      case kNotifyCueSheetRejected: Failure(burn_text::kCueSheetRejected); break;
      default: break;
    }
  }

  bool Cancelled() const { return cancelled_.load(); }
  bool WriteFailed() const { return write_failed_.load(); }
  // Both a completed-session notice and a session result of 1 are needed; session_result_ starts
  // at -1, so a session that never reports its end counts as not completed.
  bool Completed() const { return completed_.load() && session_result_.load() == 1; }
  // The first failure told during the copy; empty when none.
  std::string FailureMessage() const {
    std::lock_guard lock(owner_.message_lock);
    return failure_;
  }

 private:
  void Failure(uint32_t id) { Failure(owner_.Text(id)); }
  // Only the first failure of a copy is kept; later ones, often results of the first, are dropped.
  void Failure(const std::string& message) {
    std::lock_guard lock(owner_.message_lock);
    if (failure_.empty()) failure_ = message;
  }

  CdBurnProcedure& owner_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> write_failed_{false};
  std::atomic<bool> completed_{false};
  std::atomic<int> session_result_{-1};
  std::string failure_;  // guarded by owner_.message_lock
};

// progress_ reads choices_.copies after the move, so choices_ has to stay declared before
// progress_.
CdBurnProcedure::CdBurnProcedure(CdCreatorList& list, CdBurnChoices choices, config::UserPrompt& prompt,
                                 DiscWaitingView& waiting, CdBurnEvents& events, conversion::TextLookup texts)
    : list_(list),
      choices_(std::move(choices)),
      prompt_(prompt),
      waiting_(waiting),
      events_(events),
      texts_(std::move(texts)),
      progress_(choices_.copies) {}

// Stops first so the join below does not wait out a whole encoding or burn; the worker uses this
// object and must end before its members go.
CdBurnProcedure::~CdBurnProcedure() {
  StopNow();
  Wait();
}

CdBurnOutcome CdBurnProcedure::Outcome() const {
  std::lock_guard lock(message_lock);
  return outcome_;
}

// The lock is released before the message box, so the writer thread's notifications that need
// message_lock are not held up while the user reads it.
void CdBurnProcedure::Fail(const std::string& message) {
  {
    std::lock_guard lock(message_lock);
    outcome_.failures.push_back(message);
  }
  prompt_.ShowMessage(message, MessageKind::kError);
}

// The agreement to erase belonged to the disc going out.
void CdBurnProcedure::Eject() {
  ShowStatus(Text(burn_text::kEjectingDisc));
  choices_.recorder->Eject();
  erase_agreed_ = false;  // another disc comes next
}

// Returns false when a burn is running or a check fails; on success the poll hold taken here moves
// into the worker.
bool CdBurnProcedure::Start() {
  if (busy_.load()) return false;
  // The checks below already ask the drive, here on the caller's thread; the same
  // hold passes to the run, so that no poll pass slips in between.
  MediaPollPause::Hold poll_paused(choices_.poll_pause);
  if (!CheckAtStart()) return false;
  {
    // Every known entry is set waiting again, so a repeated burn encodes all of them anew; entries
    // of unknown files keep their status.
    const conversion::JobList::LockedRows rows = list_.Jobs().LockRows();
    for (int row = 0; row < rows.Count(); ++row) {
      Job& job = rows.JobAt(row);
      if (job.status != JobStatus::kUnknownFile) job.status = JobStatus::kWaiting;
    }
  }
  // The view is told after the list lock is released.
  for (int row = 0; row < list_.Count(); ++row) events_.EntryChanged(row);
  events_.Progress(0);
  ShowStatus("");
  // These are reset before busy_ turns true and before the worker exists, so the new run sees no
  // stop or count from the last.
  copies_done_ = 0;
  stop_requested_ = false;
  busy_ = true;
  Wait();  // the worker of an earlier burn has ended (the procedure was not busy)
  // mutable lets the lambda move its captured hold on into Run.
  worker_ = std::thread([this, hold = std::move(poll_paused)]() mutable { Run(std::move(hold)); });
  return true;
}

// Refuses with a message and returns false for no recorder, nothing to burn or too many audio
// tracks; otherwise settles the disc question unless a source sits in the recorder.
bool CdBurnProcedure::CheckAtStart() {
  if (choices_.recorder == nullptr) {
    prompt_.ShowMessage(Text(burn_text::kNoRecorder), MessageKind::kError);
    return false;
  }
  const int count = list_.Count();
  // Nothing to burn means no entries and no data tree.
  const bool nothing = count == 0 && choices_.data_tree == nullptr;
  if (nothing || (choices_.kind == CompilationKind::kAudioCd && count > kMaxAudioTracks)) {
    prompt_.ShowMessage(Text(burn_text::kTrackCountOutOfRange), MessageKind::kError);
    return false;
  }
  int32_t sectors = 0;
  // A data disc compilation's size is known only once its entries are encoded.
  if (count > 0 && choices_.kind == CompilationKind::kAudioCd) {
    sectors = burnkit::CountAudioSector(static_cast<int32_t>(list_.TotalSeconds()));
  }
  if (choices_.data_tree != nullptr) {
    // A length of 0 or 0xFFFFFFFF adds nothing to the estimate; a partial last sector is dropped
    // by the division.
    const uint32_t bytes = burnkit::CountISOLength(choices_.data_tree);
    if (bytes != 0 && bytes != 0xFFFFFFFFu) sectors += static_cast<int32_t>(bytes / burnkit::kIsoSectorBytes);
  }
  skip_disc_check_ = false;
  erase_agreed_ = false;
  // The disc in the drive is a source: it is checked per copy, once it went out.
  source_on_recorder_ = AnySourceOnRecorderDrive();
  // Neither the disc check nor the drive lock happens here; ObtainDiscForCopy does both once the
  // source is out.
  if (source_on_recorder_) return true;
  const int32_t checked = CheckDiscForBurn(choices_.recorder, SectorsNeededOnDisc(sectors));
  // If the user declines erasing, the else branch below runs, since the disc is still not usable,
  // and the wait view takes over.
  if (checked == kDiscRewritableNotEmpty &&
      prompt_.AskYesNo(Text(burn_text::kAskEraseDisc), MessageKind::kWarning)) {
    erase_agreed_ = true;
  } else if (checked != kDiscUsable) {
    DiscWaitRequest request{choices_.recorder, checked, SectorsNeededOnDisc(sectors), true, choices_.device_name};
    bool agreed = false;
    // Cancel records a stop with the reason's text; ignore or delete accept whatever disc is in
    // the drive later; a ready disc carries over whether the user agreed to erase it.
    switch (WaitForUsableDisc(request, waiting_, prompt_, texts_, &agreed)) {
      case WaitOutcome::kCancelled:
        {
          std::lock_guard lock(message_lock);
          outcome_.stopped = true;
          outcome_.failures.push_back(Text(WaitingReasonTextId(checked)));
        }
        return false;
      case WaitOutcome::kIgnore:
      case WaitOutcome::kDeleteFiles:
        skip_disc_check_ = true;
        break;
      case WaitOutcome::kDiscReady:
        erase_agreed_ = agreed;
        break;
    }
  }
  // drive_locked_ tells Run and AfterCopy that an unlock is owed.
  if (!skip_disc_check_) {
    choices_.recorder->Lock();
    drive_locked_ = true;
  }
  return true;
}

bool CdBurnProcedure::AnySourceOnRecorderDrive() {
  const conversion::JobList::LockedRows rows = list_.Jobs().LockRows();
  for (int row = 0; row < rows.Count(); ++row) {
    if (SourceOnRecorderDrive(rows.JobAt(row).source_path, choices_.recorder)) return true;
  }
  return false;
}

// mkdtemp replaces the X's in pattern in place, so the string's buffer must be writable. The error
// code is not looked at: is_directory and mkdtemp decide. On failure temp_folder_ is cleared, so
// RemoveTemporaryFiles removes no folder.
bool CdBurnProcedure::PrepareTemporaryFolder() {
  std::error_code error;
  std::filesystem::create_directories(choices_.burn_temp, error);
  std::string pattern = (choices_.burn_temp / "burn-XXXXXX").string();
  if (std::filesystem::is_directory(choices_.burn_temp, error) && ::mkdtemp(pattern.data()) != nullptr) {
    temp_folder_ = pattern;
    return true;
  }
  temp_folder_.clear();
  return false;
}

// Runs on the worker thread and always ends by clearing busy_ and calling Ended, whichever step
// failed or stopped.
void CdBurnProcedure::Run(MediaPollPause::Hold poll_paused) {
  // With no entries only the data tree is burned, and no temporary folder is made.
  const bool encode = list_.Count() > 0;
  const bool data_compilation = encode && choices_.kind == CompilationKind::kDataDisc;
  data_tree_ = choices_.data_tree;
  std::vector<track_file_t> tracks;
  bool go_on = true;
  if (encode) {
    // Waiting entries are marked aborted so the list does not show them as still queued.
    if (!PrepareTemporaryFolder()) {
      const conversion::JobList::LockedRows rows = list_.Jobs().LockRows();
      for (int row = 0; row < rows.Count(); ++row) {
        if (rows.JobAt(row).status == JobStatus::kWaiting) rows.JobAt(row).status = JobStatus::kAborted;
      }
      Fail(Text(burn_text::kTempFolderFailed));
      go_on = false;
    }
    if (go_on) {
      ShowStatus(Text(burn_text::kEncodingCompilation));
      EncodeOptions options{temp_folder_, choices_.converter, choices_.working_directory, choices_.encoder_threads,
                            !data_compilation};
      CdTrackEncoder encoder(list_.Jobs(), options);
      // encoder_ is published first and stop_requested_ read after, so a StopNow that came before
      // the encoder was visible still stops it.
      encoder_ = &encoder;
      encoding_ = true;
      if (stop_requested_) encoder.Stop();
      // Called per progress step: moves the bar within the encoding share and refreshes every row.
      encoder.Run([&] {
        progress_.EncodingDone(encoder.SecondsDone(), encoder.SecondsTotal());
        events_.Progress(progress_.Percent());
        for (int row = 0; row < list_.Count(); ++row) events_.EntryChanged(row);
      });
      encoding_ = false;
      encoder_ = nullptr;
      {
        const conversion::JobList::LockedRows rows = list_.Jobs().LockRows();
        for (int row = 0; row < rows.Count(); ++row) {
          // Every written output is recorded for removal, including those of failed entries.
          if (!rows.JobAt(row).output_path.empty()) temporary_files_.emplace_back(rows.JobAt(row).output_path);
        }
      }
      // Everything is read: the source disc makes room for a blank one.
      if (!stop_requested_ && source_on_recorder_) Eject();
      std::vector<int> rows;
      go_on = !stop_requested_ && CollectResults(&tracks, &rows, data_compilation);
      for (int row = 0; row < list_.Count(); ++row) events_.EntryChanged(row);
      if (go_on && data_compilation) go_on = BuildEncodedTree(tracks);
      if (data_compilation) tracks.clear();  // their files are the data disc's, not tracks
      // CD-Text is built only for an audio burn, from the rows that became tracks, in track order.
      cd_text_ = go_on && !data_compilation && choices_.cd_text_for_rows ? choices_.cd_text_for_rows(rows) : nullptr;
      track_gaps_.clear();
      if (go_on && !data_compilation) {
        bool sheet_gaps = false;
        for (const int row : rows) {
          const bool given = static_cast<size_t>(row) < choices_.entry_gaps.size() &&
                             choices_.entry_gaps[static_cast<size_t>(row)].has_value();
          sheet_gaps = sheet_gaps || given;
          // Without a sheet gap a track gets gap_seconds × 75 sectors of pregap (75 sectors per
          // second): 2 seconds give 150.
          track_gaps_.push_back(given ? *choices_.entry_gaps[static_cast<size_t>(row)]
                                      : burnkit::track_gap_t{0, choices_.gap_seconds * 75, 0});
        }
        // If no track had a sheet gap, the list is emptied and burnkit is given no per-track gaps.
        if (!sheet_gaps) track_gaps_.clear();
      }
    }
  }
  if (go_on && !stop_requested_) {
    {
      std::lock_guard lock(message_lock);
      outcome_.started = true;
    }
    std::vector<int32_t> sectors;
    for (const track_file_t& track : tracks) sectors.push_back(burnkit::CheckFileSectors(track.path));
    int32_t session = tracks.empty() ? 0 : AudioSessionSectors(sectors, choices_.gap_seconds);
    if (!track_gaps_.empty() && session > 0) {
      // Sheet gaps: the files, and the silence put between them.
      int64_t total = 0;
      // Silence before the first track is not added, only the gaps between files.
      for (size_t i = 0; i < sectors.size(); ++i) total += sectors[i] + (i > 0 ? track_gaps_[i].silenceSectors : 0);
      // Capped at INT32_MAX less kSessionRoomSectors, so adding that many sectors still fits in
      // int32_t.
      session = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX - kSessionRoomSectors));
    }
    if (data_tree_ != nullptr) {
      const uint32_t bytes = burnkit::CountISOLength(data_tree_);
      if (bytes != 0 && bytes != 0xFFFFFFFFu) session += static_cast<int32_t>(bytes / burnkit::kIsoSectorBytes) + 1;
    }
    const int copies = std::max(choices_.copies, 1);
    bool end_copies = false;
    // copies_done_ rises after each burn, so AfterCopy is told whether this was the last copy;
    // AfterCopy can end the loop early through end_copies.
    while (!stop_requested_ && !end_copies && copies_done_.load() < copies) {
      if (!ObtainDiscForCopy(SectorsNeededOnDisc(session))) break;
      const CopyResult result = BurnOneCopy(tracks);
      copies_done_ += 1;
      AfterCopy(result, copies_done_.load() >= copies, &end_copies);
    }
  }
  if (stop_requested_) {
    std::lock_guard lock(message_lock);
    outcome_.stopped = true;
  }
  // The item tree goes before the files it names.
  data_tree_ = nullptr;
  encoded_tree_.reset();
  RemoveTemporaryFiles();
  // exchange makes the unlock happen once, even when AfterCopy already unlocked.
  if (drive_locked_.exchange(false)) choices_.recorder->Unlock();
  skip_disc_check_ = false;
  poll_paused = MediaPollPause::Hold();  // the poll may read the new disc from here on
  ShowStatus("");
  events_.Progress(0);
  // busy_ falls before Ended, so a Start made in answer to Ended is accepted.
  busy_ = false;
  events_.Ended();
}

// Fails the whole burn when no entry encoded; when some failed, the user decides whether to go on,
// and No counts as a stop.
bool CdBurnProcedure::CollectResults(std::vector<track_file_t>* tracks, std::vector<int>* track_rows,
                                     bool data_files) {
  int failed = 0;
  int encoded = 0;
  {
    const conversion::JobList::LockedRows rows = list_.Jobs().LockRows();
    for (int row = 0; row < rows.Count(); ++row) {
      Job& job = rows.JobAt(row);
      if (job.status != JobStatus::kCompleted) {
        ++failed;
        continue;
      }
      const std::string& path = job.output_path;
      // Only audio outputs are checked; a data disc takes files of any size.
      if (!data_files && burnkit::CheckFileSectors(path.c_str()) <= 0) {
        // A converter that wrote a header and no audio: refused here, clearly.
        job.status = JobStatus::kFailed;
        ++failed;
        std::lock_guard lock(message_lock);
        outcome_.failures.push_back(config::FillTextMarks(Text(burn_text::kTemporaryFileEmpty), {job.source_path}));
        continue;
      }
      // Zeroed first, so copying at most size-1 bytes keeps a terminator even when a long path is
      // cut.
      track_file_t track{};
      std::strncpy(track.path, path.c_str(), sizeof track.path - 1);
      const std::string name = std::filesystem::path(path).filename().string();
      std::strncpy(track.displayText, name.c_str(), sizeof track.displayText - 1);
      tracks->push_back(track);
      track_rows->push_back(row);
      ++encoded;
    }
  }
  if (encoded == 0) {
    Fail(Text(burn_text::kAllEncodesFailed));
    return false;
  }
  if (failed > 0 && !prompt_.AskYesNo(Text(burn_text::kAskContinueAfterFailedEncodes), MessageKind::kQuestion)) {
    std::lock_guard lock(message_lock);
    outcome_.stopped = true;
    return false;
  }
  return true;
}

// On success data_tree_ points into encoded_tree_, which owns the tree; Run clears data_tree_
// before resetting it.
bool CdBurnProcedure::BuildEncodedTree(const std::vector<track_file_t>& files) {
  std::vector<std::filesystem::path> paths;
  for (const track_file_t& file : files) paths.emplace_back(file.path);
  std::string error;
  std::vector<std::string> notes;
  encoded_tree_ = DataDiscTree::Build(paths, choices_.data_label, &error, &notes);
  const uint32_t bytes = encoded_tree_ != nullptr ? burnkit::CountISOLength(encoded_tree_.get()) : 0;
  if (encoded_tree_ == nullptr || bytes == 0 || bytes == 0xFFFFFFFFu) {
    // The builder's error, when it gave one, is appended in parentheses.
    Fail(Text(burn_text::kBurnNotStarted) + (error.empty() ? "" : " (" + error + ")"));
    encoded_tree_.reset();
    return false;
  }
  data_tree_ = encoded_tree_.get();
  return true;
}

// Returns true when the disc in the drive may be written; false on a stop or a cancelled wait, the
// latter recorded in outcome_.
bool CdBurnProcedure::ObtainDiscForCopy(int sectors_needed) {
  if (stop_requested_) return false;
  ShowStatus(Text(burn_text::kCheckingDiscStatus));
  // The disc of the last copy went out; the next one comes in with the tray.
  choices_.recorder->LoadTray();
  choices_.recorder->WaitReady(kLoadWaitMs);
  const int32_t checked = CheckDiscForBurn(choices_.recorder, sectors_needed);
  if (checked == kDiscUsable) return true;
  // A skipped check accepts any disc except a rewritable one holding data, which still needs
  // consent to be erased.
  if (skip_disc_check_ && checked != kDiscRewritableNotEmpty) return true;
  // A rewritable disc that holds data is asked about as at the start, once.
  if (checked == kDiscRewritableNotEmpty) {
    if (erase_agreed_.load()) return true;
    if (prompt_.AskYesNo(Text(burn_text::kAskEraseDisc), MessageKind::kWarning)) {
      erase_agreed_ = true;
      return true;
    }
  }
  // The drive is unlocked before ejecting, so the tray can open.
  if (drive_locked_.exchange(false)) choices_.recorder->Unlock();
  Eject();
  ShowStatus(Text(burn_text::kWaitingDisc));
  DiscWaitRequest request{choices_.recorder, checked, sectors_needed, false, choices_.device_name};
  bool agreed = false;
  if (WaitForUsableDisc(request, waiting_, prompt_, texts_, &agreed) == WaitOutcome::kCancelled) {
    std::lock_guard lock(message_lock);
    outcome_.stopped = true;
    outcome_.failures.push_back(Text(WaitingReasonTextId(checked)));
    return false;
  }
  // The wait ends on a usable disc, or on one the user agreed to erase.
  erase_agreed_ = agreed;
  return true;
}

// Locks the drive and burns one copy; the result tells AfterCopy whether it was stopped,
// cancelled, failed or written, then verified when verify is chosen.
CdBurnProcedure::CopyResult CdBurnProcedure::BurnOneCopy(const std::vector<track_file_t>& tracks) {
  choices_.recorder->Lock();
  drive_locked_ = true;
  ShowStatus(Text(burn_text::kBurnDiscStarting));
  NotificationReplies replies(*this);
  burnkit::CBurnHelper helper;
  helper.SetCdText(cd_text_);
  helper.SetTrackGaps(track_gaps_.empty() ? nullptr : track_gaps_.data());
  // The data track is compared with what was streamed: an image made again would
  // carry other dates.
  burnkit::WrittenDataDigest written_data;
  // The digest is filled while the data track streams and read back by VerifyDataTrack.
  if (choices_.verify && data_tree_ != nullptr) helper.SetDataDigest(&written_data);
  int32_t disc_type = burnkit::kDiscAudio;
  if (data_tree_ != nullptr) disc_type = tracks.empty() ? burnkit::kDiscData : burnkit::kDiscCdExtra;
  stopped_during_burn_ = false;
  // A burn with no audio tracks counts as a data burn, which AskAndStop refuses to stop.
  burning_data_ = tracks.empty();
  // Set last, so StopNow cancels a write only once Burn is about to run.
  burning_ = true;
  const int32_t burned = helper.Burn(&replies, choices_.recorder, data_tree_, choices_.speed, disc_type,
                                     temp_folder_.empty() ? nullptr : temp_folder_.c_str(), tracks.data(),
                                     static_cast<int32_t>(tracks.size()), choices_.gap_seconds);
  burning_ = false;
  // A stop during the burn, or a cancel after a requested stop, is a stop by the user; a cancel
  // alone comes from the burn itself.
  if (stopped_during_burn_.load() || (stop_requested_.load() && replies.Cancelled())) {
    return CopyResult::kStoppedDuringBurn;
  }
  if (replies.Cancelled()) return CopyResult::kCancelled;
  std::string failure = replies.FailureMessage();
  // All four must hold: Burn returned 0, its last result is 1, the session closed with result 1,
  // and no write failed.
  const bool succeeded = burned == 0 && helper.LastResult() == 1 && replies.Completed() && !replies.WriteFailed();
  if (!succeeded) {
    // Without a reported failure, a nonzero return means the burn never started, otherwise it
    // ended incomplete.
    if (failure.empty()) failure = Text(burned != 0 ? burn_text::kBurnNotStarted : burn_text::kBurnIncomplete);
    Fail(failure);
    return CopyResult::kFailed;
  }
  if (choices_.verify) {
    ShowStatus(Text(burn_text::kVerifying));
    burnkit::VerifyReport report{burnkit::kVerifyEqual, 0, 0};
    if (!tracks.empty()) {
      // A CD-Extra's audio session always has 2-second pregaps.
      const int32_t gap = disc_type == burnkit::kDiscCdExtra ? 2 : choices_.gap_seconds;
      burnkit::VerifyAudioTracks(choices_.recorder, tracks.data(), static_cast<int32_t>(tracks.size()), gap,
                                 track_gaps_.empty() ? nullptr : track_gaps_.data(), &replies, &report);
    }
    if (report.result == burnkit::kVerifyEqual && data_tree_ != nullptr) {
      // The data track follows a CD-Extra's audio tracks; on a data disc it is the first.
      const auto track = static_cast<int32_t>(disc_type == burnkit::kDiscCdExtra ? tracks.size() + 1 : 1);
      burnkit::VerifyDataTrack(choices_.recorder, &written_data, track, &replies, &report);
    }
    switch (report.result) {
      case burnkit::kVerifyEqual: ShowStatus(Text(burn_text::kVerified)); break;
      case burnkit::kVerifyStopped: return CopyResult::kStoppedDuringBurn;
      case burnkit::kVerifyDiffers:
        Fail(config::FillTextMarks(Text(burn_text::kVerifyDiffers),
                                   {std::to_string(report.sector), std::to_string(report.track)}));
        return CopyResult::kFailed;
      default:
        Fail(config::FillTextMarks(Text(burn_text::kVerifyUnreadable),
                                   {std::to_string(report.sector), std::to_string(report.track)}));
        return CopyResult::kFailed;
    }
  }
  return CopyResult::kSucceeded;
}

// Asks before unlocking, so the disc stays locked while a question is open; each branch unlocks
// once through the lambda.
void CdBurnProcedure::AfterCopy(CopyResult result, bool last_copy, bool* end_copies) {
  const auto unlock = [this] {
    if (drive_locked_.exchange(false)) choices_.recorder->Unlock();
  };
  switch (result) {
    case CopyResult::kStoppedDuringBurn:
    case CopyResult::kCancelled: {
      const bool eject = prompt_.AskYesNo(Text(burn_text::kAskEjectAfterCancel), MessageKind::kQuestion);
      unlock();
      if (eject) Eject();
      *end_copies = true;
      std::lock_guard lock(message_lock);
      outcome_.stopped = true;
      return;
    }
    case CopyResult::kFailed: {
      {
        std::lock_guard lock(message_lock);
        outcome_.copies_failed += 1;
      }
      ShowStatus(Text(burn_text::kWriteFailedStatus));
      const bool eject = prompt_.AskYesNo(Text(burn_text::kAskEjectAfterWriteFailure), MessageKind::kQuestion);
      unlock();
      // Not the last copy: the disc goes out for the next one whatever the answer, and No ends the
      // copies.
      if (!last_copy) {
        // With copies left the disc goes out either way; No ends the copies.
        Eject();
        if (!eject) *end_copies = true;
      } else if (eject) {
        Eject();
      }
      return;
    }
    case CopyResult::kSucceeded: {
      {
        std::lock_guard lock(message_lock);
        outcome_.copies_burned += 1;
      }
      if (last_copy) {
        ShowStatus(Text(burn_text::kBurnSuccessfulStatus));
        const bool eject = prompt_.AskYesNo(Text(burn_text::kAskEjectAfterSuccess), MessageKind::kQuestion);
        unlock();
        if (eject) Eject();
        return;
      }
      // Between copies the disc always goes out; No to another copy only ends the loop.
      ShowStatus(Text(burn_text::kWaitingToBurnNext));
      if (!prompt_.AskYesNo(Text(burn_text::kAskBurnAnother), MessageKind::kPlain)) *end_copies = true;
      unlock();
      Eject();
      return;
    }
  }
}

// Removal errors go into error and are not looked at, so a file that cannot be removed does not
// stop the rest.
void CdBurnProcedure::RemoveTemporaryFiles() {
  std::error_code error;
  for (const std::filesystem::path& file : temporary_files_) {
    std::filesystem::remove(file, error);
    conversion::RemovePartialOutputs(file.string());
  }
  temporary_files_.clear();
  // The folder was made for this burn alone; anything left in it is ours too
  // (only the converter and burnkit's image builder write there).
  if (!temp_folder_.empty()) {
    std::filesystem::remove_all(temp_folder_, error);
    temp_folder_.clear();
  }
}

// May be called from any thread; the flag is set first, so the worker sees it at its next check
// even if neither the encoder nor a write is running yet.
void CdBurnProcedure::StopNow() {
  stop_requested_ = true;
  if (CdTrackEncoder* encoder = encoder_.load()) encoder->Stop();
  if (burning_.load()) {
    stopped_during_burn_ = true;
    // A WRITE waiting out "long write in progress" would hold the stop up for a minute.
    choices_.recorder->CancelWrite();
  }
}

// Returns whether a stop was made. A running data burn cannot be stopped; between encoding and
// burning, as while waiting for a disc, it stops without asking.
bool CdBurnProcedure::AskAndStop() {
  if (!busy_.load()) return false;
  if (encoding_.load()) {
    if (!prompt_.AskYesNo(Text(conversion::text_id::kAskStopEncoding), MessageKind::kQuestion)) return false;
    StopNow();
    return true;
  }
  if (burning_.load()) {
    if (burning_data_.load()) {
      prompt_.ShowMessage(Text(burn_text::kCannotStopDataBurn), MessageKind::kWarning);
      return false;
    }
    if (!prompt_.AskYesNo(Text(burn_text::kAskStopAudioBurn), MessageKind::kWarning)) return false;
    StopNow();
    return true;
  }
  StopNow();
  return true;
}

// Joins the worker when one has run; a second call does nothing.
void CdBurnProcedure::Wait() {
  if (worker_.joinable()) worker_.join();
}

}  // namespace tonecast::cdaudio
