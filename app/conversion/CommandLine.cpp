#include "app/conversion/CommandLine.h"

namespace tonecast::conversion {

CommandLine CommandLineFromArguments(std::vector<std::string> arguments) {
  CommandLine command;
  for (const std::string& argument : arguments) {
    if (!command.text.empty()) command.text += ' ';
    const bool needs_quotes =
        argument.empty() || argument.find_first_of(" \t\"") != std::string::npos;
    if (needs_quotes) {
      command.text += '"';
      command.text += argument;
      command.text += '"';
    } else {
      command.text += argument;
    }
  }
  command.arguments = std::move(arguments);
  return command;
}

}  // namespace tonecast::conversion
