#pragma once
// Subcommands of wavecast. Each subcommand's file defines one static
// SubcommandRegistration; main() dispatches on the first argument.
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::cli {

// Exit codes shared by every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the work failed (file unreadable, probe failed, ...)
inline constexpr int kExitUsage = 2;    // the command line or a value was refused

struct Subcommand {
  std::string_view name;     // first argument, e.g. "settings"
  std::string_view synopsis; // one line for the help, e.g. "settings list|get NAME|set NAME VALUE"
  std::string_view summary;  // what it does, one line
  // args excludes the program and the subcommand name.
  int (*run)(std::span<const std::string> args, std::ostream& out, std::ostream& err);
};

class SubcommandRegistration {
 public:
  explicit SubcommandRegistration(const Subcommand& subcommand);
};

// Registered subcommands, sorted by name.
std::vector<Subcommand> AllSubcommands();

void PrintHelp(std::ostream& out);

}  // namespace tonecast::cli
