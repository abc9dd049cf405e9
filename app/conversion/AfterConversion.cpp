/*
 * HandleEndOfRun plays the optional sound and maps the stored action number to its countdown
 * texts. It then asks the power manager whether the action is allowed, lets the front end run the
 * cancellable countdown, and then either closes the program or asks the power manager to power
 * off, suspend or hibernate. Failures reach the user through UserPrompt, with texts from the
 * TextLookup. OpenFolder starts an opener process on a folder and reaps it on a detached thread.
 */
#include "app/conversion/AfterConversion.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

#include "app/config/SettingsCatalogue.h"

extern char** environ;

namespace tonecast::conversion {
namespace {

struct ActionTextIds {
  uint32_t caption;
  uint32_t heading;
  uint32_t label;
};

// Action numbers 0..3 follow AfterConvertAction order, and each caption id is the id
// AfterConvertMenuTextId gives the same action; any other number, kNothing (4) included, has no
// countdown.
std::optional<ActionTextIds> TextIdsFor(int action) {
  switch (action) {
    case 0: return ActionTextIds{250, 13102, 13106};
    case 1: return ActionTextIds{252, 13104, 13108};
    case 2: return ActionTextIds{251, 13103, 13107};
    case 3: return ActionTextIds{253, 13105, 13109};
    default: return std::nullopt;
  }
}

// Only the three power actions map to a PowerAction; kCloseProgram and kNothing get none, which
// lets EnableShutdownPrivilege answer true for them.
std::optional<platform::PowerAction> PowerActionFor(AfterConvertAction action) {
  switch (action) {
    case AfterConvertAction::kShutDown: return platform::PowerAction::kPowerOff;
    case AfterConvertAction::kStandby: return platform::PowerAction::kSuspend;
    case AfterConvertAction::kHibernate: return platform::PowerAction::kHibernate;
    default: return std::nullopt;
  }
}

// Only the first occurrence is replaced; a text without the marker comes back unchanged.
std::string ReplaceFirst(std::string text, std::string_view marker, std::string_view value) {
  if (const std::size_t at = text.find(marker); at != std::string::npos) text.replace(at, marker.size(), value);
  return text;
}

void ShowOperationFailed(uint32_t code, config::UserPrompt& prompt, const TextLookup& texts) {
  char number[16];
  // Eight upper-case hex digits, zero-padded: code 5 shows as "0x00000005".
  std::snprintf(number, sizeof number, "0x%.8X", code);
  prompt.ShowCaptionedMessage(texts(end_of_run_text::kErrorCaption),
                              ReplaceFirst(texts(end_of_run_text::kOperationFailed), "%1", number),
                              config::MessageKind::kError);
}

}  // namespace

uint32_t AfterConvertMenuTextId(AfterConvertAction action) {
  switch (action) {
    case AfterConvertAction::kShutDown: return 250;
    case AfterConvertAction::kStandby: return 252;
    case AfterConvertAction::kHibernate: return 251;
    case AfterConvertAction::kCloseProgram: return 253;
    case AfterConvertAction::kNothing: return 254;
  }
  // Reached by a value cast from an int outside the enumerators.
  return 254;
}

std::optional<CountdownTexts> CountdownTextsFor(int action, const TextLookup& texts) {
  const std::optional<ActionTextIds> ids = TextIdsFor(action);
  if (!ids) return std::nullopt;
  return CountdownTexts{texts(ids->caption), texts(ids->heading), texts(ids->label)};
}

bool Countdown::Tick() {
  // Stops at zero, so once the time has run out every further tick answers true again.
  if (remaining_tenths_ > 0) --remaining_tenths_;
  return remaining_tenths_ == 0;
}

std::string Countdown::Display() const { return CountdownDisplay(remaining_tenths_); }

std::string CountdownDisplay(int remaining_tenths) {
  const int n = remaining_tenths < 0 ? 0 : remaining_tenths;
  char text[32];
  // Hours, minutes and seconds, with the tenths dropped: the starting 300 shows "00:00:30", and
  // 295 shows "00:00:29".
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", n / 36000, (n / 10 % 3600) / 60, n / 10 % 60);
  return text;
}

EndOfRunSettings ReadEndOfRunSettings(const config::SettingsStore& store) {
  EndOfRunSettings settings;
  // Only a stored 1 turns the sound on.
  settings.play_sound = config::ReadIntSetting("playsound", store) == 1;
  settings.sound_path = config::ReadTextSetting("last_wavopenpath", store);
  settings.action = config::ReadIntSetting("afterconvert", store);
  return settings;
}

bool EnableShutdownPrivilege(bool enable, AfterConvertAction action, platform::PowerManager& power,
                             config::UserPrompt& prompt, const TextLookup& texts) {
  if (!enable) return true;  // logind holds no privilege of ours to give back
  const std::optional<platform::PowerAction> power_action = PowerActionFor(action);
  // Closing the program or doing nothing needs no permission.
  if (!power_action) return true;
  const platform::PowerResult allowed = power.CanDo(*power_action);
  if (allowed.ok) return true;
  ShowOperationFailed(allowed.error_code, prompt, texts);
  return false;
}

EndOfRunOutcome HandleEndOfRun(const EndOfRunSettings& settings, EndOfRunFrontEnd& front_end,
                               platform::PowerManager& power, config::UserPrompt& prompt, const TextLookup& texts) {
  std::string sound_problem;
  // The sound starts before any countdown and is not waited for; an empty path skips it without a
  // message.
  if (settings.play_sound && !settings.sound_path.empty()) {
    if (const std::string reason = front_end.PlaySoundAsync(settings.sound_path); !reason.empty()) {
      sound_problem = ReplaceFirst(texts(end_of_run_text::kSoundNotPlayed), "%s", settings.sound_path) + "\n" + reason;
    }
  }
  // A silent sound is said, but only where the program goes on: it must not hold up
  // a countdown that nobody may be watching.
  const auto finish = [&](EndOfRunOutcome outcome) {
    if (!sound_problem.empty() && outcome != EndOfRunOutcome::kActionDone) {
      prompt.ShowMessage(sound_problem, config::MessageKind::kWarning);
    }
    return outcome;
  };
  // kNothing is checked first, because CountdownTextsFor has no texts for it and would report an
  // abnormal action.
  if (settings.action == static_cast<int>(AfterConvertAction::kNothing)) return finish(EndOfRunOutcome::kNothing);
  const std::optional<CountdownTexts> countdown_texts = CountdownTextsFor(settings.action, texts);
  if (!countdown_texts) {
    prompt.ShowMessage(texts(end_of_run_text::kAbnormalAction), config::MessageKind::kPlain);
    return finish(EndOfRunOutcome::kUnknownAction);
  }
  // From here settings.action is 0..3, the only range TextIdsFor accepts.
  const auto action = static_cast<AfterConvertAction>(settings.action);
  // A refusal is reported here; the action is still attempted, as logind may ask.
  EnableShutdownPrivilege(true, action, power, prompt, texts);
  Countdown countdown;
  if (!front_end.RunCountdown(*countdown_texts, countdown)) return finish(EndOfRunOutcome::kCancelled);
  // Closing the program has no power action, so it must return before the power call below
  // dereferences PowerActionFor.
  if (action == AfterConvertAction::kCloseProgram) {
    front_end.CloseProgram();
    return finish(EndOfRunOutcome::kActionDone);
  }
  // Only shutdown, standby and hibernate reach this line, so the optional always holds a value.
  const platform::PowerResult done = power.Do(*PowerActionFor(action));
  EnableShutdownPrivilege(false, action, power, prompt, texts);
  if (!done.ok) {
    ShowOperationFailed(done.error_code, prompt, texts);
    return finish(EndOfRunOutcome::kActionFailed);
  }
  return finish(EndOfRunOutcome::kActionDone);
}

bool OpenFolder(const std::filesystem::path& folder, config::UserPrompt& prompt, const TextLookup& texts,
                const std::vector<std::string>& opener) {
  bool opened = false;
  std::error_code error;
  // An empty opener, or a path that is not a directory, skips the spawn and falls through to the
  // message below.
  if (!opener.empty() && std::filesystem::is_directory(folder, error)) {
    std::vector<std::string> arguments = opener;
    arguments.push_back(folder.string());
    std::vector<char*> argv;
    // argv points into `arguments`, which must outlive the posix_spawnp call below.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The file manager it starts may outlive us and write to its output: /dev/null,
    // never a pipe that nobody reads.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    // posix_spawnp searches PATH when argv[0] holds no slash; any nonzero result counts as not
    // opened and shows the message.
    opened = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (opened) {
      // The opener may take its time (or stay, as some do until the file manager
      // closes): the caller, often the GUI thread, does not wait for it. A thread of
      // its own reaps it, touching nothing but the child's id.
      std::thread([child] {
        int status = 0;
        // Retries only when a signal interrupts the wait; the child's status is read and dropped.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    }
  }
  if (!opened) {
    prompt.ShowMessage(texts(end_of_run_text::kCannotOpenFolder) + " \"" + folder.string() + "\"",
                       config::MessageKind::kWarning);
  }
  return opened;
}

}  // namespace tonecast::conversion
