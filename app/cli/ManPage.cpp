/*
 * Generates the wavecast manual page in roff and a bash completion script, both built from the
 * subcommand registry (AllSubcommands) and the translated help texts, so a newly registered
 * subcommand or option shows up in both. Every text that goes into the page passes through Roff,
 * which stops man from reading it as markup. The completion script relies on each option's arity
 * to know whether the next word is a value, and on its completion kind to pick the bash completer
 * that fills that value in.
 */
#include "app/cli/ManPage.h"

#include <ostream>
#include <string>
#include <string_view>

#include "app/cli/HelpTextIds.h"
#include "app/cli/Subcommand.h"
#include "app/config/TextMarks.h"

namespace tonecast::cli {
namespace {

// roff: backslashes and dashes escaped, a control character at a line start defused.
std::string Roff(std::string_view text) {
  // The text is escaped byte by byte, so UTF-8 passes through unchanged. For example, "--full"
  // becomes "\-\-full", and a double quote becomes \(dq so it can sit inside the quoted arguments
  // of .SS and .BI.
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '"') {
      out += "\\(dq";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out.push_back(c);
    }
  }
  // Only the first character of the whole text is checked. A leading '.' or ''' gets \& in front
  // of it so that roff does not read the line as a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

}  // namespace

void WriteManPage(std::ostream& out) {
  using namespace help_text;
  // Each section heading is a .SH line holding the translated, escaped title.
  const auto heading = [&out](uint32_t id) { out << ".SH " << Roff(HelpText(id)) << "\n"; };
  // The coding line tells man which encoding the page's translated texts are in.
  out << "'\\\" -*- coding: UTF-8 -*-\n"
      << ".TH WAVECAST 1 \"\" \"Tonecast " TONECAST_VERSION "\" \"" << Roff(HelpText(kManSection)) << "\"\n";
  heading(kManName);
  out << "wavecast \\- " << Roff(HelpText(kProgramSummary)) << "\n";
  heading(kManSynopsis);
  // The synopsis is fixed roff: bold command words with italic placeholders. It does not come from
  // the registry.
  out << ".B wavecast\n.RI [ COMMAND \" [\" ARGUMENTS ...]]\n"
      << ".br\n.B wavecast help\n.RI [ COMMAND ]\n.br\n.B wavecast \\-\\-version\n";
  heading(kManDescription);
  // The help option's markup is filled in after Roff has run, so its \fB and \- reach the page as
  // markup instead of being escaped.
  out << config::FillTextMarks(Roff(HelpText(kManDescriptionText)), {"\\fB\\-\\-help\\fP"}) << "\n";
  heading(kManCommands);
  for (const Subcommand& subcommand : AllSubcommands()) {
    // Each subcommand gets a .SS subheading made from its synopsis, followed by its summary.
    out << ".SS \"wavecast " << Roff(subcommand.synopsis) << "\"\n" << Roff(HelpText(subcommand.summary)) << "\n";
    for (const OptionDescription& option : subcommand.options) {
      // The tag is the one line after .TP: the name bold, its value italic.
      if (option.value_name.empty()) {
        out << ".TP\n.B " << Roff(option.name) << "\n";
      } else {
        out << ".TP\n.BI \"" << Roff(option.name) << " \" \"" << Roff(option.value_name) << "\"\n";
      }
      out << Roff(HelpText(option.help)) << "\n";
    }
  }
  heading(kManExitStatus);
  out << Roff(HelpText(kManExitStatusText)) << "\n";
  heading(kManFiles);
  // These paths are literal text, and man shows the variables unexpanded.
  out << ".TP\n.I $XDG_CONFIG_HOME/Brightfen/Tonecast/settings.keys\n" << Roff(HelpText(kManSettingsFile)) << "\n"
      << ".TP\n.I $XDG_DATA_HOME/Tonecast/\n" << Roff(HelpText(kManDataFolder)) << "\n"
      << ".TP\n.I $XDG_CACHE_HOME/Tonecast/\n" << Roff(HelpText(kManCacheFolder)) << "\n";
}

void WriteBashCompletion(std::ostream& out) {
  // CompletionKind::kNone maps to ":", the shell's no-op, so an option that takes a value offers
  // no completion for it.
  const auto completer = [](CompletionKind kind) -> std::string_view {
    switch (kind) {
      case CompletionKind::kFile: return "_filedir";
      case CompletionKind::kFolder: return "_filedir -d";
      case CompletionKind::kNone: break;
    }
    return ":";
  };
  // At the first word, the script offers help, --version, --help and every subcommand name.
  out << "# bash completion for wavecast -*- shell-script -*-\n"
      << "_wavecast()\n{\n"
      << "    local cur prev words cword\n"
      << "    _init_completion || return\n"
      << "    if ((cword == 1)); then\n"
      << "        COMPREPLY=($(compgen -W 'help --version --help";
  for (const Subcommand& subcommand : AllSubcommands()) out << " " << subcommand.name;
  out << "' -- \"$cur\"))\n        return\n    fi\n"
      << "    case ${words[1]} in\n"
      << "        help)\n            ((cword == 2)) && COMPREPLY=($(compgen -W '";
  bool first = true;
  for (const Subcommand& subcommand : AllSubcommands()) {
    out << (first ? "" : " ") << subcommand.name;
    first = false;
  }
  out << "' -- \"$cur\"))\n            ;;\n";
  for (const Subcommand& subcommand : AllSubcommands()) {
    out << "        " << subcommand.name << ")\n";
    // A `case $prev` block is written only for subcommands that have options taking values; flags
    // never take a value, so they are left out of it.
    bool takes_values = false;
    for (const OptionDescription& option : subcommand.options) takes_values |= option.arity != OptionArity::kFlag;
    if (takes_values) {
      out << "            case $prev in\n";
      for (const OptionDescription& option : subcommand.options) {
        if (option.arity == OptionArity::kFlag) continue;
        out << "                " << option.name << ") " << completer(option.completion) << "; return ;;\n";
      }
      out << "            esac\n";
    }
    // A list option (--audio MEDIA...) goes on taking values after its first: the
    // last option word before the cursor decides.
    bool has_list = false;
    for (const OptionDescription& option : subcommand.options) {
      has_list |= option.arity == OptionArity::kList && option.completion != CompletionKind::kNone;
    }
    if (has_list) {
      // The loop walks back from the cursor to the nearest word that starts with '-', stopping
      // before the subcommand word. That option decides how the current word is completed, as long
      // as the current word is not itself an option.
      out << "            local i\n"
          << "            for ((i = cword - 1; i > 1; i--)); do [[ ${words[i]} == -* ]] && break; done\n"
          << "            if [[ $cur != -* ]]; then\n"
          << "                case ${words[i]} in\n";
      for (const OptionDescription& option : subcommand.options) {
        if (option.arity != OptionArity::kList || option.completion == CompletionKind::kNone) continue;
        out << "                    " << option.name << ") " << completer(option.completion) << "; return ;;\n";
      }
      out << "                esac\n            fi\n";
    }
    // A word that starts with '-' completes to --help or to any of the subcommand's option names.
    out << "            if [[ $cur == -* ]]; then\n                COMPREPLY=($(compgen -W '--help";
    for (const OptionDescription& option : subcommand.options) out << " " << option.name;
    out << "' -- \"$cur\"))\n";
    // Fixed operand words are offered only as the first word after the subcommand.
    if (!subcommand.operand_words.empty()) {
      out << "            elif ((cword == 2)); then\n                COMPREPLY=($(compgen -W '"
          << subcommand.operand_words << "' -- \"$cur\"))\n";
    }
    // Any later operand uses the subcommand's completer. Without one, no completion is offered.
    if (subcommand.operand_completion != CompletionKind::kNone) {
      out << "            else\n                " << completer(subcommand.operand_completion) << "\n";
    }
    out << "            fi\n            ;;\n";
  }
  // The `&&` registers _wavecast only if the function definition succeeded.
  out << "    esac\n} &&\n    complete -F _wavecast wavecast\n";
}

}  // namespace tonecast::cli
