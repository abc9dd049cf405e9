// wavecast profiles [--json] | profiles show NAME
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

#include "app/cli/ArgumentParser.h"
#include "app/cli/HelpTextIds.h"
#include "app/cli/MessageText.h"
#include "app/cli/MessageTextIds.h"
#include "app/cli/Subcommand.h"
#include "app/config/ConverterOptionTable.h"
#include "app/config/LanguageManager.h"
#include "app/config/ProfileList.h"
#include "app/config/ProfileLookup.h"
#include "app/config/SettingsStore.h"
#include "app/platform/ProgramPaths.h"

namespace tonecast::cli {
namespace {

// The lines that describe the -vhook value.
constexpr uint32_t kVideoFilterHelpFirst = 32000;
// The range is inclusive, so Show prints ids 32000 through 32003, four lines, in that order.
constexpr uint32_t kVideoFilterHelpLast = 32003;

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out.push_back(c);
        }
    }
  }
  return out + "\"";
}

// Control bytes (the 0x0B that stands for a quote) shown readably.
std::string Printable(std::string_view text) {
  std::string out;
  // Bytes from 0x20 up, UTF-8 included, are kept as they are, while a byte 0x01 becomes the four
  // characters \x01.
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Builds the list from the default settings and the program folder and waits until it has loaded,
// so Count is final before the loop. In JSON each profile takes its own line, a comma comes before
// every one but the first, and an empty list prints "[]".
int List(bool json, std::ostream& out) {
  config::ProfileList list(config::SettingsStore::Default(), platform::ProgramFolder());
  list.StartLoading();
  list.WaitUntilLoaded();
  if (json) out << "[";
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const config::FileProfile* profile = list.At(i);
    if (json) {
      out << (i == 0 ? "\n" : ",\n") << "  {\"display\": " << JsonString(config::DisplayText(*profile))
          << ", \"name\": " << JsonString(profile->GetName()) << ", \"path\": " << JsonString(profile->GetPath())
          << ", \"format\": " << JsonString(profile->GetFormat()) << ", \"ext\": " << JsonString(profile->GetExtName())
          << ", \"system\": " << (profile->IsSysProfile() ? "true" : "false") << "}";
    } else {
      out << config::DisplayText(*profile);
      // Only user profiles carry the mark; system profiles show their display text alone.
      if (!profile->IsSysProfile()) out << "  " << MessageText(message_text::kUserProfileMark);
      out << "\n";
    }
  }
  if (json) out << (list.Count() == 0 ? "]\n" : "\n]\n");
  return kExitOk;
}

int Show(const std::string& name, std::ostream& out, std::ostream& err) {
  // An unknown name is a failure of the run, not of usage, so it returns kExitFailure.
  std::unique_ptr<config::FileProfile> profile = config::FindProfile(name, platform::ProgramFolder());
  if (profile == nullptr) {
    err << "wavecast profiles: " << MessageText(message_text::kNoProfile, {Quoted(name)}) << "\n";
    return kExitFailure;
  }
  using namespace message_text;
  // The values start in one column, after the longest label of the language in use.
  const uint32_t labels[] = {kProfileLabel, kShortNameLabel, kFormatLabel,     kExtensionLabel,
                             kSystemLabel,  kPathLabel,      kParametersLabel, kArgumentsLabel};
  std::size_t width = 0;
  // One more than the widest label leaves at least one blank; with labels of 4 and 10 code points
  // the width is 11, and "Path" gets seven blanks.
  for (uint32_t label : labels) width = std::max(width, TextWidth(MessageText(label)) + 1);
  const auto line = [&](uint32_t label, std::string_view value) {
    out << PaddedText(MessageText(label), width) << value << "\n";
  };
  line(kProfileLabel, config::DisplayText(*profile));
  line(kShortNameLabel, profile->GetShortName());
  line(kFormatLabel, profile->GetFormat());
  line(kExtensionLabel, profile->GetExtName());
  line(kSystemLabel, MessageText(profile->IsSysProfile() ? kYes : kNo));
  line(kPathLabel, profile->GetPath());
  // The parameters heading stands alone and unpadded. Each parameter is indented below it as name
  // = "value" with its default, plus read-only and a preset count when they apply.
  out << MessageText(kParametersLabel) << "\n";
  for (const config::ProfileParameter& parameter : profile->Parameters()) {
    out << "  " << parameter.name << " = " << Quoted(parameter.value) << "  ("
        << MessageText(kParameterDefault, {Quoted(parameter.default_value)});
    if ((parameter.flags & config::PARAMF_READONLY) != 0) out << ", " << MessageText(kParameterReadOnly);
    if (!parameter.presets.empty()) out << ", " << MessageText(kParameterPresets, {std::to_string(parameter.presets.size())});
    out << ")\n";
  }
  line(kArgumentsLabel, Printable(profile->BuildArguments()));
  // Profiles that can carry video take filter hooks: say how they are written.
  const std::string format = profile->GetFormat();
  // Profiles in the asf or xwmv format, and any profile with a parameter named vhook, get the
  // filter-hook help lines.
  bool has_video_rows = format == "asf" || format == "xwmv";
  for (const config::ProfileParameter& parameter : profile->Parameters()) has_video_rows |= parameter.name == "vhook";
  if (has_video_rows) {
    for (uint32_t id = kVideoFilterHelpFirst; id <= kVideoFilterHelpLast; ++id)
      out << config::LanguageManager::Shared().GetString(id) << "\n";
  }
  return kExitOk;
}

constexpr OptionDescription kOptions[] = {
    {"--json", "", help_text::kProfilesJson},
};

// Either the list ([--json]) or one profile (show NAME).
std::string ParseOptions(std::span<const std::string> args, ParsedArguments& parsed) {
  if (std::string error = ParseArguments(kOptions, args, parsed); !error.empty()) return error;
  const std::vector<std::string>& operands = parsed.Operands();
  if (operands.empty()) return {};
  if (operands[0] != "show") return MessageText(message_text::kUnexpectedArgument, {Quoted(operands[0])});
  if (operands.size() == 1) return MessageText(message_text::kShowNeedsProfile);
  if (operands.size() > 2) return MessageText(message_text::kUnexpectedArgument, {Quoted(operands[2])});
  if (parsed.Has("--json")) return MessageText(message_text::kJsonListsProfiles);
  return {};
}

std::string Check(std::span<const std::string> args) {
  ParsedArguments parsed;
  return ParseOptions(args, parsed);
}

// Parses again instead of relying on Check. An error prints the message and a usage line and exits
// kExitUsage; otherwise no operands means List, and operands[1] is the NAME after show.
int Run(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  ParsedArguments parsed;
  const std::string error = ParseOptions(args, parsed);
  const std::vector<std::string>& operands = parsed.Operands();
  if (error.empty() && operands.empty()) return List(parsed.Has("--json"), out);
  if (error.empty()) return Show(operands[1], out, err);
  err << "wavecast profiles: " << error << "\n"
      << HelpText(help_text::kUsage) << " wavecast profiles [--json] | profiles show NAME\n";
  return kExitUsage;
}


// operand_words offers "show" as the word to complete after profiles.
const SubcommandRegistration registration({
    .name = "profiles",
    .synopsis = "profiles [--json] | profiles show NAME",
    .summary = help_text::kProfilesSummary,
    .run = Run,
    .check = Check,
    .options = kOptions,
    .operand_words = "show",
});

}  // namespace
}  // namespace tonecast::cli
