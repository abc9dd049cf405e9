/*
 * Builds the texts shown while a burn waits for a usable disc, and runs that wait.
 * WaitForUsableDisc shows the texts, ejects the disc and then loops. Each pass asks the view for a
 * choice, waiting up to 2 seconds, then reads the recorder's disc information. Only when that
 * changed, or the user asked to retry, does it wait for the drive, re-check the disc with
 * CheckDiscForBurn and show fresh texts. The wait ends on a usable disc, an agreed erase, a
 * cancel, or an ignore or delete choice offered to the user.
 */
#include "app/cdaudio/DiscWaiting.h"

#include <cstdio>
#include <cstring>

#include "app/cdaudio/BurnTextIds.h"
#include "app/cdaudio/DiscCheck.h"

namespace tonecast::cdaudio {

namespace {

// The wait for the user's choice on each pass, which also serves as the loop's re-check period.
constexpr auto kRecheckInterval = std::chrono::milliseconds(2000);
constexpr int32_t kReadyWaitMs = 1500;

// Binary megabytes: 1048576 bytes give "1.00 MB".
std::string Megabytes(double bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f MB", bytes / (1024.0 * 1024.0));
  return text;
}

// Two failed reads count as the same; two successful ones compare the length and every byte of the
// data array.
bool SameInformation(const burnkit::DiscInformation& a, bool a_read, const burnkit::DiscInformation& b, bool b_read) {
  if (a_read != b_read) return false;
  if (!a_read) return true;
  return a.length == b.length && std::memcmp(a.data, b.data, sizeof a.data) == 0;
}

}  // namespace

DiscWaitingTexts MakeWaitingTexts(const DiscWaitRequest& request, const conversion::TextLookup& texts) {
  DiscWaitingTexts shown;
  shown.caption = texts(burn_text::kWaitingCaption);
  // '?' stands for the drive letter when there is no recorder.
  const char letter = request.recorder != nullptr ? request.recorder->GetDriveLetter() : '?';
  shown.drive = std::string("[") + letter + "] " +
                (request.device_name.empty() ? texts(burn_text::kDriveUnknown) : request.device_name);
  shown.title = shown.drive + " - " + texts(burn_text::kWaitingForDisc);
  shown.reason = texts(WaitingReasonTextId(request.reason));
  // 2352 bytes per sector: 1000 sectors give 2352000 bytes, shown as "2.24 MB".
  shown.data_size = Megabytes(static_cast<double>(request.sectors_needed) * 2352);
  // The profile stays -1 when there is no recorder or its query fails, and that -1 still goes to
  // DiscProfileTextId.
  int32_t profile = -1;
  int32_t status = 0;
  int32_t capacity = 0;
  if (request.recorder != nullptr) {
    if (request.recorder->GetCurrentProfile(&profile) != burnkit::S_OK) profile = -1;
    if (request.recorder->GetDiscState(&status, &capacity) != burnkit::S_OK) capacity = 0;
  }
  shown.disc_type = texts(DiscProfileTextId(profile));
  // Free space is counted in 2048-byte sectors; a negative capacity, or a failed state read, shows
  // as 0.
  shown.free_space = Megabytes(static_cast<double>(capacity < 0 ? 0 : capacity) * 2048);
  return shown;
}

WaitOutcome WaitForUsableDisc(const DiscWaitRequest& request, DiscWaitingView& view, config::UserPrompt& prompt,
                              const conversion::TextLookup& texts, bool* erase_agreed) {
  burnkit::ICdRecorder* recorder = request.recorder;
  // Reset first, so every exit except an agreed erase leaves it false.
  if (erase_agreed != nullptr) *erase_agreed = false;
  DiscWaitRequest current = request;
  view.ShowWaiting(MakeWaitingTexts(current, texts), request.ignore_shown);
  if (recorder != nullptr) recorder->Eject();
  burnkit::DiscInformation last{};
  // The baseline is read right after the eject, so only a later change, such as the user inserting
  // a disc, triggers a re-check.
  bool last_read = recorder != nullptr && recorder->GetDiscInformation(&last) == burnkit::S_OK;
  for (;;) {
    bool retry = false;
    switch (view.PollChoice(kRecheckInterval)) {
      case WaitChoice::kRetry:
        retry = true;
        if (recorder != nullptr) recorder->LoadTray();
        break;
      case WaitChoice::kIgnore:
        // Ignore and delete end the wait only when the view was told those choices are shown;
        // otherwise the pass goes on to the disc check.
        if (request.ignore_shown) return WaitOutcome::kIgnore;
        break;
      case WaitChoice::kDeleteFiles:
        if (request.ignore_shown) return WaitOutcome::kDeleteFiles;
        break;
      case WaitChoice::kCancel:
        if (recorder != nullptr) recorder->Unlock();
        return WaitOutcome::kCancelled;
      case WaitChoice::kNone:
        break;
    }
    // Without a recorder, only a choice can end the wait.
    if (recorder == nullptr) continue;
    burnkit::DiscInformation now{};
    const bool now_read = recorder->GetDiscInformation(&now) == burnkit::S_OK;
    // A retry forces the re-check even when the disc information did not change.
    if (!retry && SameInformation(now, now_read, last, last_read)) continue;
    last = now;
    last_read = now_read;
    // The result of the ready wait is not checked; the disc check that follows decides.
    recorder->WaitReady(kReadyWaitMs);
    current.reason = CheckDiscForBurn(recorder, request.sectors_needed);
    view.ShowWaiting(MakeWaitingTexts(current, texts), request.ignore_shown);
    if (current.reason == kDiscUsable) return WaitOutcome::kDiscReady;
    // Only a rewritable disc that holds data leads to a question; a "no" falls through to the
    // eject like any other unusable disc.
    if (current.reason == kDiscRewritableNotEmpty &&
        prompt.AskYesNo(texts(burn_text::kAskEraseDisc), config::MessageKind::kWarning)) {
      if (erase_agreed != nullptr) *erase_agreed = true;
      return WaitOutcome::kDiscReady;
    }
    recorder->Eject();
    // The ejected tray reads differently; the next change is the user's.
    last_read = recorder->GetDiscInformation(&last) == burnkit::S_OK;
  }
}

}  // namespace tonecast::cdaudio
