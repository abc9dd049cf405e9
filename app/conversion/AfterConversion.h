#pragma once
// What happens when a conversion run ends: a sound if asked for, then the action
// chosen in "afterconvert" (shut down, standby, hibernate, close the program, or
// nothing), each announced by a 30-second countdown the user can cancel. Also the
// output panel's Open folder.
//
// The countdown's timing and texts live here; a front end only shows them
// (CountdownPresenter) and plays the sound (EndOfRunFrontEnd).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/config/SettingsStore.h"
#include "app/config/UserPrompt.h"
#include "app/conversion/JobRowText.h"
#include "app/platform/LogindPower.h"

namespace tonecast::conversion {

enum class AfterConvertAction : int {
  kShutDown = 0,
  kStandby = 1,
  kHibernate = 2,
  kCloseProgram = 3,  // "Kill me"
  kNothing = 4,
};

// String ids of the texts of this file.
namespace end_of_run_text {
inline constexpr uint32_t kErrorCaption = 35700;
inline constexpr uint32_t kOperationFailed = 35701;  // %1: the error code
inline constexpr uint32_t kAbnormalAction = 35702;
inline constexpr uint32_t kCannotOpenFolder = 35703;
inline constexpr uint32_t kCannotOpen = 35704;  // a file, as "Can't open folder" a folder
inline constexpr uint32_t kSoundNotPlayed = 35707;  // %s: the sound file
}  // namespace end_of_run_text

// The menu text of each action (string ids 250..254), in menu order 0..4.
uint32_t AfterConvertMenuTextId(AfterConvertAction action);

struct CountdownTexts {
  std::string caption;
  std::string heading;
  std::string label;
};

// The countdown texts of an action; none for kNothing and unknown values.
std::optional<CountdownTexts> CountdownTextsFor(int action, const TextLookup& texts);

// The countdown's clock: tenths of a second left, one tick every 100 ms.
class Countdown {
 public:
  static constexpr int kStartTenths = 300;
  static constexpr int kTickMilliseconds = 100;
  // The dialog's background, RGB(230, 241, 252).
  static constexpr uint32_t kBackgroundColour = 16576998;

  int RemainingTenths() const { return remaining_tenths_; }
  // One tick; true when the time has run out (the dialog closes as with OK).
  bool Tick();
  // "%02d:%02d:%02d" of the time left.
  std::string Display() const;

 private:
  int remaining_tenths_ = kStartTenths;
};

std::string CountdownDisplay(int remaining_tenths);

// The front end's part of the end of a run.
class EndOfRunFrontEnd {
 public:
  virtual ~EndOfRunFrontEnd() = default;
  // Starts the file playing without waiting for it to end. Empty when it plays;
  // otherwise why it cannot, as a text for the user (no sound output, no such file).
  virtual std::string PlaySoundAsync(const std::string& path) = 0;
  // Shows the countdown modally, ticking `countdown` every kTickMilliseconds; true
  // when it ends with OK or runs out, false on Cancel.
  virtual bool RunCountdown(const CountdownTexts& texts, Countdown& countdown) = 0;
  // Closes the program through its normal close path.
  virtual void CloseProgram() = 0;
};

struct EndOfRunSettings {
  bool play_sound = false;   // "playsound"
  std::string sound_path;    // "last_wavopenpath"
  int action = 4;            // "afterconvert"
};

EndOfRunSettings ReadEndOfRunSettings(const config::SettingsStore& store = config::SettingsStore::Default());

enum class EndOfRunOutcome {
  kNothing,       // no action chosen
  kCancelled,     // the countdown was cancelled
  kActionDone,    // the action was carried out (or asked of logind)
  kActionFailed,  // logind refused or could not be reached; a message was shown
  kUnknownAction, // "abnormal completed action"
};

// The end-of-run handler. The caller has already reset the run's jobs-started flag.
// A sound that cannot be played is reported, unless the action went ahead.
EndOfRunOutcome HandleEndOfRun(const EndOfRunSettings& settings, EndOfRunFrontEnd& front_end,
                               platform::PowerManager& power, config::UserPrompt& prompt, const TextLookup& texts);

// The privilege check of a power action: asks logind whether the action is allowed;
// a refusal shows "The operation failed with error 0x%.8X." under the caption
// "Error" and answers false. Disabling, and actions that need no privilege, answer
// true at once.
bool EnableShutdownPrivilege(bool enable, AfterConvertAction action, platform::PowerManager& power,
                             config::UserPrompt& prompt, const TextLookup& texts);

// Opens the folder in the desktop's file manager through `opener` (xdg-open) from
// an argument list, without waiting for the opener to end. A folder that is not
// there, or an opener that cannot be started, shows "Can't open folder" and the
// folder in double quotes, and answers false.
bool OpenFolder(const std::filesystem::path& folder, config::UserPrompt& prompt, const TextLookup& texts,
                const std::vector<std::string>& opener = {"xdg-open"});

}  // namespace tonecast::conversion
