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

void PrintHelp(std::ostream& out) {
  out << "Tonecast " TONECAST_VERSION " - convert, rip and burn audio\n\n"
      << "Usage: wavecast [COMMAND [ARGUMENTS...]]\n\n"
      << "Commands:\n";
  for (const Subcommand& subcommand : AllSubcommands()) {
    out << "  wavecast " << subcommand.synopsis << "\n      " << subcommand.summary << "\n";
  }
  out << "  wavecast help\n      Show this help.\n";
}

}  // namespace tonecast::cli
