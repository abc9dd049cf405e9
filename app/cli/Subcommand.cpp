/*
 * Keeps a registry of subcommands, filled by static SubcommandRegistration objects in other files,
 * and prints the general and per-command help from it. Registration only appends; AllSubcommands
 * returns a sorted copy for listing, and FindSubcommand searches the registry itself. All help
 * text goes through HelpText, so it comes out in whatever language LanguageManager::Shared() has
 * loaded when the printing runs.
 */
#include "app/cli/Subcommand.h"

#include <algorithm>
#include <ostream>

#include "app/cli/HelpTextIds.h"
#include "app/config/LanguageManager.h"

namespace tonecast::cli {
namespace {

// Function-local so that registrations from other translation units may run in
// any order during static initialisation.
std::vector<Subcommand>& Registry() {
  static std::vector<Subcommand> registry;
  return registry;
}

// Builds the option column entry: "--profile" with value name "NAME" gives "--profile NAME"; a
// flag with an empty value name gives just its name.
std::string OptionLabel(const OptionDescription& option) {
  std::string label(option.name);
  if (!option.value_name.empty()) label += " " + std::string(option.value_name);
  return label;
}

}  // namespace

// Appends only, with no duplicate check; registration order follows static initialisation, which
// is why listings sort a copy.
SubcommandRegistration::SubcommandRegistration(const Subcommand& subcommand) {
  Registry().push_back(subcommand);
}

std::vector<Subcommand> AllSubcommands() {
  // Sorts a copy, so the registry keeps registration order and pointers from FindSubcommand are
  // not moved by listing.
  std::vector<Subcommand> sorted = Registry();
  std::sort(sorted.begin(), sorted.end(),
            [](const Subcommand& a, const Subcommand& b) { return a.name < b.name; });
  return sorted;
}

// A linear scan that returns a pointer into the registry itself; if two entries share a name, the
// first registered wins, and an unknown name gives nullptr.
const Subcommand* FindSubcommand(std::string_view name) {
  for (const Subcommand& subcommand : Registry()) {
    if (subcommand.name == name) return &subcommand;
  }
  return nullptr;
}

std::string HelpText(uint32_t id) { return config::LanguageManager::Shared().GetString(id); }

void PrintHelp(std::ostream& out) {
  out << "Tonecast " TONECAST_VERSION " - " << HelpText(help_text::kProgramSummary) << "\n\n"
      << HelpText(help_text::kUsage) << " wavecast [COMMAND [ARGUMENTS...]]\n\n"
      << HelpText(help_text::kCommands) << "\n";
  // The registered commands come first, in name order; the help and --version lines after them are
  // fixed because main handles those itself.
  for (const Subcommand& subcommand : AllSubcommands()) {
    out << "  wavecast " << subcommand.synopsis << "\n      " << HelpText(subcommand.summary) << "\n";
  }
  out << "  wavecast help [COMMAND]\n      " << HelpText(help_text::kHelpCommand) << "\n"
      << "  wavecast --version\n      " << HelpText(help_text::kVersionCommand) << "\n";
}

void PrintSubcommandHelp(const Subcommand& subcommand, std::ostream& out) {
  out << HelpText(help_text::kUsage) << " wavecast " << subcommand.synopsis << "\n\n"
      << HelpText(subcommand.summary) << "\n";
  if (subcommand.options.empty()) return;
  std::size_t width = 0;
  // The widest label sets the column, so every help text starts two spaces after it: with
  // "--profile NAME" (14) as widest, "--json" gets 10 spaces.
  for (const OptionDescription& option : subcommand.options) width = std::max(width, OptionLabel(option).size());
  out << "\n" << HelpText(help_text::kOptions) << "\n";
  for (const OptionDescription& option : subcommand.options) {
    const std::string label = OptionLabel(option);
    out << "  " << label << std::string(width - label.size() + 2, ' ') << HelpText(option.help) << "\n";
  }
  // "--help" is six characters, so width - 4 spaces lines its text up with the rest: width 14
  // gives 10 spaces and 6 + 10 = 14 + 2.
  out << "  --help" << std::string(width > 4 ? width - 4 : 2, ' ') << HelpText(help_text::kHelpOption) << "\n";
}

}  // namespace tonecast::cli
