#pragma once
// The converter's command line: the program, " -qmor -y ", -i and the source, the
// options, and the output path last. It is built as an argument list for starting the
// converter and, alongside, as the text that logs and messages show, with every blank
// and quote where the frame puts them. Option text (a profile's arguments, " -vol
// 256 " and the like) is split into arguments at blanks; a double-quoted run is one
// argument without its quotes. File names are always single arguments, whatever
// characters they hold.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

  // Option text: blanks and tabs separate arguments; a double-quoted run belongs to
  // its argument without the quotes (an unclosed quote runs to the end); backslashes
  // are ordinary characters. The text is shown exactly as given.
  void AppendOptions(std::string_view text);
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
  enum class PieceKind { kProgram, kBlanks, kWord, kQuoted };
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
