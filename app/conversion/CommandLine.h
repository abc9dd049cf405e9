#pragma once
// What a process runner starts: the argument list the child receives, and the text
// shown for it in logs and messages. The text is never parsed to start anything, so
// a file name with quotes, blanks, leading dashes or line ends stays one argument.
#include <string>
#include <vector>

namespace tonecast::conversion {

struct CommandLine {
  std::vector<std::string> arguments;  // arguments[0] is the program
  std::string text;                    // for people only
};

// A command line whose text is the arguments joined by blanks, each one that is
// empty or holds a blank or a double quote put in double quotes.
CommandLine CommandLineFromArguments(std::vector<std::string> arguments);

// One argument for a POSIX shell: as it is when it holds only characters no shell
// treats specially, else in single quotes (a single quote inside becoming '\'').
std::string ShellQuoted(const std::string& argument);
// The arguments as one line a POSIX shell runs as the same argument list.
std::string ShellLine(const std::vector<std::string>& arguments);

}  // namespace tonecast::conversion
