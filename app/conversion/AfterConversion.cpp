#include "app/conversion/AfterConversion.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

#include "app/config/SettingsCatalogue.h"

extern char** environ;

namespace tonecast::conversion {
namespace {

struct ActionTextIds {
  uint32_t caption;
  uint32_t heading;
  uint32_t label;
};

std::optional<ActionTextIds> TextIdsFor(int action) {
  switch (action) {
    case 0: return ActionTextIds{250, 13102, 13106};
    case 1: return ActionTextIds{252, 13104, 13108};
    case 2: return ActionTextIds{251, 13103, 13107};
    case 3: return ActionTextIds{253, 13105, 13109};
    default: return std::nullopt;
  }
}

std::optional<platform::PowerAction> PowerActionFor(AfterConvertAction action) {
  switch (action) {
    case AfterConvertAction::kShutDown: return platform::PowerAction::kPowerOff;
    case AfterConvertAction::kStandby: return platform::PowerAction::kSuspend;
    case AfterConvertAction::kHibernate: return platform::PowerAction::kHibernate;
    default: return std::nullopt;
  }
}

void ShowOperationFailed(uint32_t code, config::UserPrompt& prompt) {
  char text[64];
  std::snprintf(text, sizeof text, "The operation failed with error 0x%.8X.", code);
  prompt.ShowMessage(text, config::MessageKind::kError);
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
  return 254;
}

std::optional<CountdownTexts> CountdownTextsFor(int action, const TextLookup& texts) {
  const std::optional<ActionTextIds> ids = TextIdsFor(action);
  if (!ids) return std::nullopt;
  return CountdownTexts{texts(ids->caption), texts(ids->heading), texts(ids->label)};
}

bool Countdown::Tick() {
  if (remaining_tenths_ > 0) --remaining_tenths_;
  return remaining_tenths_ == 0;
}

std::string Countdown::Display() const { return CountdownDisplay(remaining_tenths_); }

std::string CountdownDisplay(int remaining_tenths) {
  const int n = remaining_tenths < 0 ? 0 : remaining_tenths;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", n / 36000, (n / 10 % 3600) / 60, n / 10 % 60);
  return text;
}

EndOfRunSettings ReadEndOfRunSettings(const config::SettingsStore& store) {
  EndOfRunSettings settings;
  settings.play_sound = config::ReadIntSetting("playsound", store) == 1;
  settings.sound_path = config::ReadTextSetting("last_wavopenpath", store);
  settings.action = config::ReadIntSetting("afterconvert", store);
  return settings;
}

bool EnableShutdownPrivilege(bool enable, AfterConvertAction action, platform::PowerManager& power,
                             config::UserPrompt& prompt) {
  if (!enable) return true;  // logind holds no privilege of ours to give back
  const std::optional<platform::PowerAction> power_action = PowerActionFor(action);
  if (!power_action) return true;
  const platform::PowerResult allowed = power.CanDo(*power_action);
  if (allowed.ok) return true;
  ShowOperationFailed(allowed.error_code, prompt);
  return false;
}

EndOfRunOutcome HandleEndOfRun(const EndOfRunSettings& settings, EndOfRunFrontEnd& front_end,
                               platform::PowerManager& power, config::UserPrompt& prompt, const TextLookup& texts) {
  if (settings.play_sound && !settings.sound_path.empty()) front_end.PlaySoundAsync(settings.sound_path);
  if (settings.action == static_cast<int>(AfterConvertAction::kNothing)) return EndOfRunOutcome::kNothing;
  const std::optional<CountdownTexts> countdown_texts = CountdownTextsFor(settings.action, texts);
  if (!countdown_texts) {
    prompt.ShowMessage("abnormal completed action", config::MessageKind::kPlain);
    return EndOfRunOutcome::kUnknownAction;
  }
  const auto action = static_cast<AfterConvertAction>(settings.action);
  // A refusal is reported here; the action is still attempted, as logind may ask.
  EnableShutdownPrivilege(true, action, power, prompt);
  Countdown countdown;
  if (!front_end.RunCountdown(*countdown_texts, countdown)) return EndOfRunOutcome::kCancelled;
  if (action == AfterConvertAction::kCloseProgram) {
    front_end.CloseProgram();
    return EndOfRunOutcome::kActionDone;
  }
  const platform::PowerResult done = power.Do(*PowerActionFor(action));
  EnableShutdownPrivilege(false, action, power, prompt);
  if (!done.ok) {
    ShowOperationFailed(done.error_code, prompt);
    return EndOfRunOutcome::kActionFailed;
  }
  return EndOfRunOutcome::kActionDone;
}

bool OpenFolder(const std::filesystem::path& folder, config::UserPrompt& prompt,
                const std::vector<std::string>& opener) {
  bool opened = false;
  if (!opener.empty()) {
    std::vector<std::string> arguments = opener;
    arguments.push_back(folder.string());
    std::vector<char*> argv;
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
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
      int status = 0;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      opened = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
  }
  if (!opened) prompt.ShowMessage("Can't open folder \"" + folder.string() + "\"", config::MessageKind::kWarning);
  return opened;
}

}  // namespace tonecast::conversion
