/*
 * Keeps the converter's command line as a list of typed pieces: the program, runs of blanks, bare
 * words, values and quoted runs. The Append methods add pieces, and ReplaceOptionWord renames
 * words that came in as options. Arguments and Text read the same pieces, so what the child
 * receives and what people see come from one source. Adjacent non-blank pieces join into one
 * argument; only blank pieces split arguments.
 */
#include "app/conversion/ConverterCommandLine.h"

#include "app/platform/ProgramPaths.h"

namespace tonecast::conversion {
namespace {

bool IsSeparator(char character) { return character == ' ' || character == '\t'; }

}  // namespace

std::filesystem::path ConverterProgramPath() { return platform::ProgramFolder() / "xcoder"; }

ConverterCommandLine::ConverterCommandLine(const std::filesystem::path& program) {
  pieces_.push_back({PieceKind::kProgram, program.string()});
}

// The conversion frame puts the source in as one quoted piece and follows it with a blank, so
// later pieces start a new argument.
ConverterCommandLine ConverterCommandLine::ForConversion(const std::filesystem::path& program,
                                                         std::string_view source) {
  ConverterCommandLine line(program);
  line.AppendText(" -qmor -y ", false);
  line.AppendText(" -i ", false);
  line.AppendQuoted(source);
  line.AppendText(" ", false);
  return line;
}

// Unlike ForConversion, this ends right after the source, so the next piece must begin with a
// blank to start a new argument.
ConverterCommandLine ConverterCommandLine::ForRip(const std::filesystem::path& program, std::string_view source) {
  ConverterCommandLine line(program);
  line.AppendText(" -qmor -y -i ", false);
  line.AppendQuoted(source);
  return line;
}

void ConverterCommandLine::AppendText(std::string_view text, bool is_option) {
  // Splits into blanks, words and quoted runs: ab"c d"e gives word ab, quoted c d and word e,
  // which Arguments joins into the single argument abc de.
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t end = position;
    if (IsSeparator(text[position])) {
      while (end < text.size() && IsSeparator(text[end])) ++end;
      pieces_.push_back({PieceKind::kBlanks, std::string(text.substr(position, end - position)), is_option});
    } else if (text[position] == '"') {
      const std::size_t closing = text.find('"', position + 1);
      // An unclosed quote takes the rest of the text and is marked unclosed, so Text leaves it
      // open.
      const std::size_t value_end = closing == std::string_view::npos ? text.size() : closing;
      pieces_.push_back({PieceKind::kQuoted, std::string(text.substr(position + 1, value_end - position - 1)),
                         is_option, closing == std::string_view::npos});
      end = closing == std::string_view::npos ? text.size() : closing + 1;
    } else {
      while (end < text.size() && !IsSeparator(text[end]) && text[end] != '"') ++end;
      pieces_.push_back({PieceKind::kWord, std::string(text.substr(position, end - position)), is_option});
    }
    position = end;
  }
}

void ConverterCommandLine::AppendOptions(std::string_view text) { AppendText(text, true); }

void ConverterCommandLine::AppendConverterOptions(std::span<const config::PassedOption> options) {
  bool first = true;
  for (const config::PassedOption& option : options) {
    if (!first) pieces_.push_back({PieceKind::kBlanks, " ", true});
    first = false;
    // Each option is name, blank, quoted value, blank, so a value with blanks, or an empty value,
    // stays exactly one argument.
    pieces_.push_back({PieceKind::kWord, option.name, true});
    pieces_.push_back({PieceKind::kBlanks, " ", true});
    if (option.value) {
      AppendQuoted(*option.value);
      pieces_.push_back({PieceKind::kBlanks, " ", true});
    }
  }
}

void ConverterCommandLine::AppendOption(std::string_view name, std::string_view value, bool quoted) {
  pieces_.push_back({PieceKind::kBlanks, " ", true});
  pieces_.push_back({PieceKind::kWord, std::string(name), true});
  pieces_.push_back({PieceKind::kBlanks, " ", true});
  if (quoted || value.empty() || value.find_first_of(" \t\"") != std::string_view::npos) {
    AppendQuoted(value);
  } else {
    // A value piece is not marked as an option, so ReplaceOptionWord never renames a value that
    // happens to equal the word.
    pieces_.push_back({PieceKind::kValue, std::string(value), false});
  }
  pieces_.push_back({PieceKind::kBlanks, " ", true});
}

void ConverterCommandLine::AppendQuoted(std::string_view value) {
  // A quoted piece is never split, whatever it holds: a file name with blanks, quotes or leading
  // dashes stays one argument.
  pieces_.push_back({PieceKind::kQuoted, std::string(value), false});
}

void ConverterCommandLine::AppendOutput(std::string_view output) {
  // The blank ends any argument still open, so the output becomes an argument of its own.
  AppendText(" ", false);
  AppendQuoted(output);
}

void ConverterCommandLine::ReplaceOptionWord(std::string_view word, std::string_view replacement) {
  auto is_boundary = [this](std::size_t index) {
    return index >= pieces_.size() || pieces_[index].kind == PieceKind::kBlanks ||
           pieces_[index].kind == PieceKind::kProgram;
  };
  for (std::size_t index = 0; index < pieces_.size(); ++index) {
    Piece& piece = pieces_[index];
    // Only words from option text are candidates; values and quoted runs are never renamed.
    if (piece.kind != PieceKind::kWord || !piece.is_option || piece.text != word) continue;
    // Only a whole argument: -acodec"x" glued to a quoted run is left alone.
    if (index > 0 && !is_boundary(index - 1)) continue;
    // " -acodec x " becomes " -f x ", because blanks sit on both sides of the word.
    if (!is_boundary(index + 1)) continue;
    piece.text = replacement;
  }
}

std::vector<std::string> ConverterCommandLine::Arguments() const {
  std::vector<std::string> arguments;
  std::string current;
  bool in_argument = false;
  for (const Piece& piece : pieces_) {
    switch (piece.kind) {
      case PieceKind::kProgram:
        // The program is always an argument of its own, even with no blank after it.
        arguments.push_back(piece.text);
        break;
      case PieceKind::kBlanks:
        // Consecutive blank pieces push nothing more, so runs of blanks never make empty
        // arguments.
        if (in_argument) arguments.push_back(std::move(current));
        current.clear();
        in_argument = false;
        break;
      case PieceKind::kWord:
      case PieceKind::kValue:
      case PieceKind::kQuoted:
        current += piece.text;
        in_argument = true;  // "" alone is an empty argument
        break;
    }
  }
  if (in_argument) arguments.push_back(std::move(current));
  return arguments;
}

std::string ConverterCommandLine::Text() const {
  std::string text;
  for (const Piece& piece : pieces_) {
    switch (piece.kind) {
      case PieceKind::kProgram:
        if (piece.text.find_first_of(" \t\"") != std::string::npos) {
          // Only the program is quoted here, and only when it holds a blank, tab or double quote.
          text += '"' + piece.text + '"';
        } else {
          text += piece.text;
        }
        break;
      case PieceKind::kBlanks:
      case PieceKind::kWord:
      case PieceKind::kValue:
        text += piece.text;
        break;
      case PieceKind::kQuoted:
        text += '"' + piece.text;
        if (!piece.unclosed) text += '"';
        break;
    }
  }
  return text;
}

}  // namespace tonecast::conversion
