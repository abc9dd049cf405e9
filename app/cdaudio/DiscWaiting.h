#pragma once
// Waiting for a usable disc: the disc is ejected, the texts tell why and what is
// in the drive, and every 2 seconds the disc information is read again; when it
// changed, the disc is checked once more. A usable disc ends the wait, a rewritable
// one that holds data ends it when the user agrees to erase it, any other is
// ejected again. The front end shows the texts and brings the user's choice.
#include <chrono>
#include <cstdint>
#include <string>

#include "app/config/UserPrompt.h"
#include "app/conversion/JobRowText.h"
#include "burnkit/CdRecorder.h"

namespace tonecast::cdaudio {

struct DiscWaitingTexts {
  std::string caption;    // "Disc waiting..."
  std::string title;      // the drive text and "Waiting for disc"
  std::string drive;      // "[E] device name" or "[E] Unknown"
  std::string reason;     // why the disc cannot be used
  std::string data_size;  // "%.2f MB" of the compilation
  std::string disc_type;  // "CD-R", "(Empty)", ...
  std::string free_space; // "%.2f MB" free on the disc
};

// kRetry: close the tray and check the disc now (a front end without a tray
// watch, such as the command line on a terminal).
enum class WaitChoice { kNone, kIgnore, kDeleteFiles, kCancel, kRetry };

class DiscWaitingView {
 public:
  virtual ~DiscWaitingView() = default;
  // The texts, first and whenever a re-check changed them.
  virtual void ShowWaiting(const DiscWaitingTexts& texts, bool ignore_shown) = 0;
  // Waits up to `wait` for the user's choice; kNone when none came.
  virtual WaitChoice PollChoice(std::chrono::milliseconds wait) = 0;
};

enum class WaitOutcome { kDiscReady, kIgnore, kDeleteFiles, kCancelled };

struct DiscWaitRequest {
  burnkit::ICdRecorder* recorder = nullptr;
  int32_t reason = 0;          // the disc check's result that made us wait
  int32_t sectors_needed = 0;  // for the check and the data size
  bool ignore_shown = false;
  std::string device_name;     // empty: unknown
};

// Runs the wait. `erase_agreed` is set when the wait ended on a rewritable disc
// the user agreed to erase. On kCancelled the drive is unlocked.
WaitOutcome WaitForUsableDisc(const DiscWaitRequest& request, DiscWaitingView& view, config::UserPrompt& prompt,
                              const conversion::TextLookup& texts, bool* erase_agreed);

// The texts for a recorder and a check result.
DiscWaitingTexts MakeWaitingTexts(const DiscWaitRequest& request, const conversion::TextLookup& texts);

}  // namespace tonecast::cdaudio
