#pragma once
// The CD creator's burn, without a GUI: the Burn button's checks, the temporary
// encode of every entry, the collection of the results, the copies loop around
// CBurnHelper::Burn with its questions and status texts, the waiting for a usable
// disc, verification after each copy, and the removal of every temporary file.
// The desktop panel and `wavecast burn` both drive this class; they differ only in
// the prompt, the waiting view and the events they hand in.
//
// Threads: Start runs on the front end's thread; the procedure runs on a worker
// thread of its own (Run may also be called directly); the burn's notifications
// come from that worker and from burnkit's writer thread. Stop* may come from any
// thread. Shared flags are atomic; the progress has its own lock (BurnProgress.h);
// the failure message is guarded by message_lock.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/cdaudio/BurnProgress.h"
#include "app/cdaudio/CdCreatorList.h"
#include "app/cdaudio/DiscWaiting.h"
#include "app/cdaudio/RecorderMediaPoll.h"
#include "app/config/UserPrompt.h"
#include "app/conversion/JobRowText.h"
#include "burnkit/BurnHelper.h"
#include "burnkit/CdRecorder.h"

namespace tonecast::burnkit {
class CdTextEncoder;
class ITree;
}  // namespace tonecast::burnkit

namespace tonecast::cdaudio {

// The panel's disc kinds (its list index); not burnkit's DiscType.
enum class CompilationKind { kAudioCd = 0, kDataDisc = 1 };

struct CdBurnChoices {
  burnkit::ICdRecorder* recorder = nullptr;
  std::string device_name;          // shown while waiting for a disc
  CompilationKind kind = CompilationKind::kAudioCd;
  int copies = 1;
  int speed = -1;                   // -1: the fastest
  int gap_seconds = 2;
  bool verify = false;
  // A data disc's item tree; with an audio compilation as well it makes a
  // CD-Extra. Must outlive the burn. For a data disc compilation (kDataDisc with
  // entries) the tree is made from the encoded entries instead, with this label.
  burnkit::ITree* data_tree = nullptr;
  std::string data_label = "CDROM";
  // The CD-TEXT of an audio CD, asked for once the tracks are known: `rows` are
  // the entries (0-based) that became tracks 1, 2, ... The encoder must outlive the
  // burn; null: none.
  std::function<burnkit::CdTextEncoder*(const std::vector<int>& rows)> cd_text_for_rows;
  // The pregap of an entry as a cue sheet of one file per track places it (by row;
  // missing or empty: gap_seconds of silence).
  std::vector<std::optional<burnkit::track_gap_t>> entry_gaps;
  int encoder_threads = 1;          // "max_running_processes"
  std::filesystem::path burn_temp;  // "burntemp": the burn's own folder is made in it
  std::filesystem::path converter;  // empty: xcoder beside the program
  std::filesystem::path working_directory;
  // The front end's media poll stays off the recorder while the procedure runs
  // (null: no poll to pause). Must outlive the burn.
  MediaPollPause* poll_pause = nullptr;
};

// What the front end is told besides questions and messages. Calls come from the
// procedure's thread and the writer thread; they must return quickly.
class CdBurnEvents {
 public:
  virtual ~CdBurnEvents() = default;
  virtual void Status(const std::string& /*text*/) {}
  virtual void Progress(int /*percent*/) {}
  // An entry's status changed (its row is to be refreshed).
  virtual void EntryChanged(int /*row*/) {}
  // The burn procedure has ended (the panel's end message).
  virtual void Ended() {}
};

struct CdBurnOutcome {
  int copies_burned = 0;     // copies whose session completed (and verified, when asked)
  int copies_failed = 0;
  bool stopped = false;      // by the user, or a question answered so
  bool started = false;      // the procedure got as far as burning
  std::vector<std::string> failures;  // every failure message shown, in order
};

class CdBurnProcedure {
 public:
  CdBurnProcedure(CdCreatorList& list, CdBurnChoices choices, config::UserPrompt& prompt,
                  DiscWaitingView& waiting, CdBurnEvents& events, conversion::TextLookup texts);
  ~CdBurnProcedure();
  CdBurnProcedure(const CdBurnProcedure&) = delete;
  CdBurnProcedure& operator=(const CdBurnProcedure&) = delete;

  // The Burn button: checks the recorder, the entry count (1 to 99 for an audio
  // CD) and the disc, locks the drive, queues the entries and starts the procedure
  // on its worker. False (with the reason told) when nothing was started.
  bool Start();
  // Waits for the worker to end.
  void Wait();
  bool Busy() const { return busy_.load(); }

  // Stop as the desktop's Stop command does: asks first (while encoding, while
  // burning an audio CD), refuses for a data disc. False when nothing was stopped.
  bool AskAndStop();
  // Stop without asking (Ctrl+C on the command line): any stage, any disc.
  void StopNow();

  int Percent() const { return progress_.Percent(); }
  CdBurnOutcome Outcome() const;

 private:
  class NotificationReplies;
  enum class CopyResult { kSucceeded, kFailed, kCancelled, kStoppedDuringBurn };

  // The procedure on Start's worker, holding the poll's pause Start took.
  void Run(MediaPollPause::Hold poll_paused);
  bool CheckAtStart();
  bool AnySourceOnRecorderDrive();
  bool PrepareTemporaryFolder();
  // The encoded entries' files (as track records), in row order; data_files: they
  // are a data disc's files, not audio tracks.
  bool CollectResults(std::vector<burnkit::track_file_t>* tracks, std::vector<int>* rows, bool data_files);
  bool BuildEncodedTree(const std::vector<burnkit::track_file_t>& files);
  CopyResult BurnOneCopy(const std::vector<burnkit::track_file_t>& tracks);
  bool ObtainDiscForCopy(int sectors_needed);
  void AfterCopy(CopyResult result, bool last_copy, bool* end_copies);
  void RemoveTemporaryFiles();
  void Fail(const std::string& message);
  std::string Text(uint32_t id) const { return texts_(id); }
  void ShowStatus(const std::string& text) { events_.Status(text); }
  void Eject();

  CdCreatorList& list_;
  const CdBurnChoices choices_;
  config::UserPrompt& prompt_;
  DiscWaitingView& waiting_;
  CdBurnEvents& events_;
  const conversion::TextLookup texts_;
  BurnProgress progress_;

  std::atomic<bool> busy_{false};
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> encoding_{false};
  std::atomic<bool> burning_{false};
  std::atomic<bool> burning_data_{false};  // the copy being burned is a data disc
  std::atomic<bool> stopped_during_burn_{false};
  std::atomic<bool> skip_disc_check_{false};
  std::atomic<bool> erase_agreed_{false};  // the disc in the drive may be erased
  std::atomic<bool> drive_locked_{false};
  // An entry is read from the recorder's own drive: its disc stays in until every
  // entry is encoded, then goes out for a blank one.
  std::atomic<bool> source_on_recorder_{false};
  std::atomic<int> copies_done_{0};
  std::atomic<class CdTrackEncoder*> encoder_{nullptr};

  std::filesystem::path temp_folder_;  // the burn's own folder (procedure thread only)
  std::vector<std::filesystem::path> temporary_files_;  // procedure thread only
  burnkit::CdTextEncoder* cd_text_ = nullptr;           // procedure thread only
  burnkit::ITree* data_tree_ = nullptr;                  // procedure thread only
  std::vector<burnkit::track_gap_t> track_gaps_;         // procedure thread only; empty: uniform
  std::unique_ptr<burnkit::ITree> encoded_tree_;         // procedure thread only

  mutable std::mutex message_lock;
  CdBurnOutcome outcome_;  // guarded by message_lock

  std::thread worker_;
};

}  // namespace tonecast::cdaudio
