#include "app/cli/Subcommand.h"

#include <algorithm>
#include <ostream>

namespace tonecast::cli {
namespace {

// Function-local so that registrations from other translation units may run in
// any order during static initialisation.
std::vector<Subcommand>& Registry() {
  static std::vector<Subcommand> registry;
  return registry;
}

std::string OptionLabel(const OptionDescription& option) {
  std::string label(option.name);
  if (!option.value_name.empty()) label += " " + std::string(option.value_name);
  return label;
}

}  // namespace

SubcommandRegistration::SubcommandRegistration(const Subcommand& subcommand) {
  Registry().push_back(subcommand);
}

std::vector<Subcommand> AllSubcommands() {
  std::vector<Subcommand> sorted = Registry();
  std::sort(sorted.begin(), sorted.end(),
            [](const Subcommand& a, const Subcommand& b) { return a.name < b.name; });
  return sorted;
}

const Subcommand* FindSubcommand(std::string_view name) {
  for (const Subcommand& subcommand : Registry()) {
    if (subcommand.name == name) return &subcommand;
  }
  return nullptr;
}

void PrintHelp(std::ostream& out) {
  out << "Tonecast " TONECAST_VERSION " - convert, rip and burn audio\n\n"
      << "Usage: wavecast [COMMAND [ARGUMENTS...]]\n\n"
      << "Commands:\n";
  for (const Subcommand& subcommand : AllSubcommands()) {
    out << "  wavecast " << subcommand.synopsis << "\n      " << subcommand.summary << "\n";
  }
  out << "  wavecast help [COMMAND]\n      Show this help, or one command's help and options.\n"
      << "  wavecast --version\n      Show the version.\n";
}

void PrintSubcommandHelp(const Subcommand& subcommand, std::ostream& out) {
  out << "usage: wavecast " << subcommand.synopsis << "\n\n" << subcommand.summary << "\n";
  if (subcommand.options.empty()) return;
  std::size_t width = 0;
  for (const OptionDescription& option : subcommand.options) width = std::max(width, OptionLabel(option).size());
  out << "\nOptions:\n";
  for (const OptionDescription& option : subcommand.options) {
    const std::string label = OptionLabel(option);
    out << "  " << label << std::string(width - label.size() + 2, ' ') << option.help << "\n";
  }
  out << "  --help" << std::string(width > 4 ? width - 4 : 2, ' ') << "Show this help.\n";
}

}  // namespace tonecast::cli
