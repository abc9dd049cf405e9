/*
 * Turns argument lists into text. CommandLineFromArguments keeps the list for the child and joins
 * a display text from it, while ShellQuoted and ShellLine build a line that a POSIX shell splits
 * back into the same arguments.
 */
#include "app/conversion/CommandLine.h"

#include <string_view>

namespace tonecast::conversion {

CommandLine CommandLineFromArguments(std::vector<std::string> arguments) {
  CommandLine command;
  for (const std::string& argument : arguments) {
    if (!command.text.empty()) command.text += ' ';
    // {"xcoder", "my song.mp3", ""} gives xcoder "my song.mp3" "", so blanks and empty arguments
    // stay visible.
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

std::string ShellQuoted(const std::string& argument) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+./:,@%";
  // An empty argument is never plain, so it becomes '' and is not lost.
  const bool plain = !argument.empty() && argument.find_first_not_of(kPlain) == std::string::npos;
  if (plain) return argument;
  std::string quoted = "'";
  for (char c : argument) {
    if (c == '\'') {
      // Closes the quote, adds an escaped quote and reopens: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

std::string ShellLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += ShellQuoted(argument);
  }
  return line;
}

}  // namespace tonecast::conversion
