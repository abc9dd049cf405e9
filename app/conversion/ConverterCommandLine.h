#pragma once
// The converter's command line: the program, " -qmor -y ", -i and the source, the
// options, and the output path last. It is built as an argument list for starting the
// converter and, alongside, as the text that logs and messages show, with every blank
// and quote where the frame puts them. A profile's options, option values and file
// names are always whole arguments, whatever characters they hold; only the frame's
// own fixed option text (" -vol  256 " and the like) is split at blanks.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/ArgumentBuilder.h"
#include "app/conversion/CommandLine.h"

namespace tonecast::conversion {

// The converter beside the program: <program folder>/xcoder.
std::filesystem::path ConverterProgramPath();

class ConverterCommandLine {
 public:
  // Conversion and CD-creation frame: program, " -qmor -y ", " -i ", the quoted
  // source, " ".
  static ConverterCommandLine ForConversion(const std::filesystem::path& program, std::string_view source);
  // CD-rip frame: program, " -qmor -y -i ", the quoted source.
  static ConverterCommandLine ForRip(const std::filesystem::path& program, std::string_view source);

  // The frame's own fixed option text, never a value from a profile, a file or the
  // user: blanks and tabs separate arguments; a double-quoted run belongs to its
  // argument without the quotes (an unclosed quote runs to the end); backslashes are
  // ordinary characters. The text is shown exactly as given.
  void AppendOptions(std::string_view text);
  // A profile's options, shown as ArgumentTextOf shows them.
  void AppendConverterOptions(std::span<const config::PassedOption> options);
  // An option and its value, each one argument, shown as " -name value " (the
  // value in double quotes when `quoted` or when it holds a blank or a quote).
  void AppendOption(std::string_view name, std::string_view value, bool quoted);
  // One argument, shown in double quotes.
  void AppendQuoted(std::string_view value);
  // Replaces every option argument that is exactly `word`, unquoted and on its own
  // (as "-acodec" becomes "-f" for FLAC); file names and quoted values stay as they are.
  void ReplaceOptionWord(std::string_view word, std::string_view replacement);
  // A blank and the quoted output path: the last argument.
  void AppendOutput(std::string_view output);

  std::vector<std::string> Arguments() const;
  std::string Text() const;
  CommandLine Build() const { return CommandLine{Arguments(), Text()}; }

 private:
  // kValue: an option value shown without quotes, one argument whatever it holds.
  enum class PieceKind { kProgram, kBlanks, kWord, kValue, kQuoted };
  struct Piece {
    PieceKind kind;
    std::string text;        // for kQuoted the value without its quotes
    bool is_option = false;  // came from AppendOptions
    bool unclosed = false;   // a kQuoted run whose closing quote never came
  };

  explicit ConverterCommandLine(const std::filesystem::path& program);
  void AppendText(std::string_view text, bool is_option);

  std::vector<Piece> pieces_;
};

}  // namespace tonecast::conversion
