#pragma once
// Subcommands of wavecast. Each subcommand's file defines one static
// SubcommandRegistration; main() dispatches on the first argument. The
// registration is the subcommand's one description: it drives `help COMMAND`,
// `COMMAND --help`, the man page, the bash completion and the parser
// (ParseArguments, ArgumentParser.h). Summaries and option help are text ids of
// the language layer.
#include <cstdint>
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

enum class OptionArity {
  kFlag,      // --json
  kValue,     // --profile NAME (the last one given wins)
  kRepeated,  // --set NAME=VALUE, as often as wanted
  kList,      // --audio MEDIA...: every argument up to the next option; may be repeated
};

// What the shell completes a value or an operand with.
enum class CompletionKind { kNone, kFile, kFolder };

struct OptionDescription {
  std::string_view name;        // "--profile"
  std::string_view value_name;  // "NAME|FILE"; empty for a flag
  uint32_t help = 0;            // text id
  OptionArity arity = OptionArity::kFlag;
  CompletionKind completion = CompletionKind::kNone;
};

struct Subcommand {
  std::string_view name;     // first argument, e.g. "settings"
  std::string_view synopsis; // one line for the help, e.g. "settings list|get NAME|set NAME VALUE"
  uint32_t summary;          // text id: what it does
  // args excludes the program and the subcommand name.
  int (*run)(std::span<const std::string> args, std::ostream& out, std::ostream& err);
  // The same parsing as run, and nothing else: empty when run would take the
  // arguments, else why not.
  std::string (*check)(std::span<const std::string> args);
  std::span<const OptionDescription> options = {};
  // What the operands are (files, folders, words such as "list get set").
  CompletionKind operand_completion = CompletionKind::kNone;
  std::string_view operand_words = {};
};

class SubcommandRegistration {
 public:
  explicit SubcommandRegistration(const Subcommand& subcommand);
};

// Registered subcommands, sorted by name.
std::vector<Subcommand> AllSubcommands();
const Subcommand* FindSubcommand(std::string_view name);

// Help texts in the language of the language layer (LanguageManager::Shared()).
std::string HelpText(uint32_t id);
void PrintHelp(std::ostream& out);
// The help of one subcommand: synopsis, summary and options.
void PrintSubcommandHelp(const Subcommand& subcommand, std::ostream& out);

}  // namespace tonecast::cli
