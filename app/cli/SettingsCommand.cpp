// wavecast settings list | get NAME | set NAME VALUE
#include <ostream>
#include <string>

#include "app/cli/HelpTextIds.h"
#include "app/cli/MessageText.h"
#include "app/cli/MessageTextIds.h"
#include "app/cli/Subcommand.h"
#include "app/config/SettingsCatalogue.h"
#include "app/config/SettingsStore.h"

namespace tonecast::cli {
namespace {

using config::SettingDefinition;
using config::SettingKind;

// The name is passed separately from the definition so that entries such as addr3 can be read with
// the addr0 definition. Integer settings fall back to integer_default; every other kind uses the
// text default.
std::string CurrentValue(const SettingDefinition& setting, std::string_view name) {
  const config::SettingsStore& store = config::SettingsStore::Default();
  if (setting.kind == SettingKind::kInteger) {
    return std::to_string(store.ReadInt(name, setting.integer_default));
  }
  return store.ReadString(name, config::TextDefault(setting));
}

// Prints every catalogued setting, then the numbered server entries, one "name = value" line each.
int List(std::ostream& out) {
  for (const SettingDefinition& setting : config::AllSettings()) {
    out << setting.name << " = " << CurrentValue(setting, setting.name) << "\n";
  }
  // The server list: as many entries as addrcount says.
  const std::int32_t count = config::ReadIntSetting("addrcount");
  const SettingDefinition* entry = config::FindSetting("addr0");
  // A zero or negative addrcount prints no entries, and the 1000 cap bounds the loop whatever
  // count is stored; each addrN is read with addr0's definition.
  for (std::int32_t index = 0; index < count && index < 1000; ++index) {
    const std::string name = "addr" + std::to_string(index);
    out << name << " = " << CurrentValue(*entry, name) << "\n";
  }
  return kExitOk;
}

// What a setting takes, said after "which takes".
std::string WhatItTakes(const SettingDefinition& setting, config::SettingValueFault fault) {
  using config::SettingValueFault;
  // Text faults are reported before any numeric bound; only otherwise is the setting described as
  // a whole number.
  if (fault == SettingValueFault::kTextTooLong) {
    return MessageText(message_text::kTakesTextUpTo, {std::to_string(config::kMaxSettingTextBytes - 1)});
  }
  if (fault == SettingValueFault::kTextWithNul) return MessageText(message_text::kTakesTextWithoutNul);
  const std::optional<std::int32_t> minimum = config::SettingMinimum(setting);
  const std::optional<std::int32_t> maximum = config::SettingMaximum(setting);
  // With minimum 0 and maximum 10 the range text gets "0" and "10"; a setting with only a maximum
  // falls through to the plain whole-number text.
  if (minimum && maximum) {
    return MessageText(message_text::kTakesWholeNumberRange, {std::to_string(*minimum), std::to_string(*maximum)});
  }
  if (minimum) return MessageText(message_text::kTakesWholeNumberAtLeast, {std::to_string(*minimum)});
  return MessageText(message_text::kTakesWholeNumber);
}

// For an unknown name it writes the refusal to err and returns nullptr, and both callers turn that
// into kExitUsage.
const SettingDefinition* Known(const std::string& name, std::ostream& err) {
  const SettingDefinition* setting = config::FindSetting(name);
  if (setting == nullptr) {
    err << "wavecast settings: " << MessageText(message_text::kNoSuchSetting, {Quoted(name)}) << "\n";
  }
  return setting;
}

// Parsed by hand: the command takes no options, and a value to set may itself
// begin with a dash (a negative number, a text), which an option parser would
// take for an option.
std::string Check(std::span<const std::string> args) {
  // "list" alone, "get" with one name or "set" with a name and a value; "get" with no name or
  // "list extra" yields the usage line.
  const bool fits = (args.size() == 1 && args[0] == "list") || (args.size() == 2 && args[0] == "get") ||
                    (args.size() == 3 && args[0] == "set");
  return fits ? std::string() : HelpText(help_text::kUsage) + " wavecast settings list | get NAME | set NAME VALUE";
}

int Run(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  // Run checks first, so the later reads of args[1] and args[2] are within the sizes Check
  // allowed.
  if (const std::string error = Check(args); !error.empty()) {
    err << error << "\n";
    return kExitUsage;
  }
  if (args[0] == "list") return List(out);
  if (args[0] == "get") {
    const SettingDefinition* setting = Known(args[1], err);
    if (setting == nullptr) return kExitUsage;
    out << CurrentValue(*setting, args[1]) << "\n";
    return kExitOk;
  }
  // set NAME VALUE
  const SettingDefinition* setting = Known(args[1], err);
  if (setting == nullptr) return kExitUsage;
  // The value is checked against the definition before anything is written; any fault other than
  // kNone is a usage error naming the value, the setting and what it takes.
  config::CheckedSettingValue checked = config::CheckSettingValue(*setting, args[2]);
  if (checked.fault != config::SettingValueFault::kNone) {
    err << "wavecast settings: "
        << MessageText(message_text::kSettingDoesNotFit, {Quoted(args[2]), args[1], WhatItTakes(*setting, checked.fault)})
        << "\n";
    return kExitUsage;
  }
  const config::SettingsStore& store = config::SettingsStore::Default();
  // An integer result is written as an integer; otherwise the checked text is written.
  const bool written =
      checked.integer ? store.WriteInt(args[1], *checked.integer) : store.WriteString(args[1], *checked.text);
  // A failed write is a failure of the work, not of the command line, so it exits with
  // kExitFailure and names the key file.
  if (!written) {
    err << "wavecast settings: "
        << MessageText(message_text::kSettingNotWritten, {args[1], store.KeyFilePath().string()}) << "\n";
    return kExitFailure;
  }
  return kExitOk;
}

// There are no options; operand_words gives the completion the three command words.
const SubcommandRegistration registration({
    .name = "settings",
    .synopsis = "settings list | get NAME | set NAME VALUE",
    .summary = help_text::kSettingsSummary,
    .run = Run,
    .check = Check,
    .operand_words = "list get set",
});

}  // namespace
}  // namespace tonecast::cli
