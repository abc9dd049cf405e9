// wavecast settings list | get NAME | set NAME VALUE
#include <ostream>
#include <string>

#include "app/cli/Subcommand.h"
#include "app/config/SettingsCatalogue.h"
#include "app/config/SettingsStore.h"

namespace tonecast::cli {
namespace {

using config::SettingDefinition;
using config::SettingKind;

std::string CurrentValue(const SettingDefinition& setting, std::string_view name) {
  const config::SettingsStore& store = config::SettingsStore::Default();
  if (setting.kind == SettingKind::kInteger) {
    return std::to_string(store.ReadInt(name, setting.integer_default));
  }
  return store.ReadString(name, config::TextDefault(setting));
}

int List(std::ostream& out) {
  for (const SettingDefinition& setting : config::AllSettings()) {
    out << setting.name << " = " << CurrentValue(setting, setting.name) << "\n";
  }
  // The server list: as many entries as addrcount says.
  const std::int32_t count = config::ReadIntSetting("addrcount");
  const SettingDefinition* entry = config::FindSetting("addr0");
  for (std::int32_t index = 0; index < count && index < 1000; ++index) {
    const std::string name = "addr" + std::to_string(index);
    out << name << " = " << CurrentValue(*entry, name) << "\n";
  }
  return kExitOk;
}

const SettingDefinition* Known(const std::string& name, std::ostream& err) {
  const SettingDefinition* setting = config::FindSetting(name);
  if (setting == nullptr) {
    err << "wavecast settings: unknown setting \"" << name << "\" (see wavecast settings list)\n";
  }
  return setting;
}

int Run(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && args[0] == "list") return List(out);
  if (args.size() == 2 && args[0] == "get") {
    const SettingDefinition* setting = Known(args[1], err);
    if (setting == nullptr) return kExitUsage;
    out << CurrentValue(*setting, args[1]) << "\n";
    return kExitOk;
  }
  if (args.size() == 3 && args[0] == "set") {
    const SettingDefinition* setting = Known(args[1], err);
    if (setting == nullptr) return kExitUsage;
    config::CheckedSettingValue checked = config::CheckSettingValue(*setting, args[2]);
    if (!checked.error.empty()) {
      err << "wavecast settings: \"" << args[2] << "\" does not fit " << args[1] << ", which takes "
          << checked.error << "\n";
      return kExitUsage;
    }
    const config::SettingsStore& store = config::SettingsStore::Default();
    const bool written = checked.integer ? store.WriteInt(args[1], *checked.integer)
                                         : store.WriteString(args[1], *checked.text);
    if (!written) {
      err << "wavecast settings: could not write " << args[1] << " to "
          << store.KeyFilePath().string() << "\n";
      return kExitFailure;
    }
    return kExitOk;
  }
  err << "usage: wavecast settings list | get NAME | set NAME VALUE\n";
  return kExitUsage;
}

const SubcommandRegistration registration({
    "settings",
    "settings list | get NAME | set NAME VALUE",
    "Show or change a setting (a value that does not fit its kind is refused).",
    Run,
    {},
    CompletionKind::kNone,
    "list get set",
});

}  // namespace
}  // namespace tonecast::cli
