/* Cue sheet grammar. A sheet is header lines, then tracks; every line ends with a
   line end, the last one included; empty lines are not allowed. */
%{
#include <new>
#include <string>

#include "app/cdaudio/CueParseState.h"
#include "app/cdaudio/CueText.h"

/* The parser's state stack starts at 200 entries and may double up to 10000. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
%}

%code requires {
#include <cstdint>
namespace tonecast::cdaudio::detail { struct CueParseState; }
typedef void* yyscan_t;
}

%code {
int cuesheet_lex(CUESHEET_STYPE* value, yyscan_t scanner);
void cuesheet_error(yyscan_t scanner, tonecast::cdaudio::detail::CueParseState* state,
                    const char* message);

namespace {

using tonecast::cdaudio::CueSheet;
using tonecast::cdaudio::CueTrack;
using tonecast::cdaudio::detail::CueParseState;

std::string Text(const CueParseState* state, int32_t index) {
  return tonecast::cdaudio::CutToCharacters(state->texts[static_cast<std::size_t>(index)],
                                            tonecast::cdaudio::kCueTextCharacters);
}

CueTrack& CurrentTrack(CueParseState* state) {
  return state->sheet->tracks[static_cast<std::size_t>(state->sheet->track_count)];
}

// A track is complete: count it, and double the array when it has filled up so that
// the next TRACK line always has a slot. False when the array could not grow (the
// old array and its capacity stay).
bool CompleteTrack(CueParseState* state) {
  CueSheet& sheet = *state->sheet;
  ++sheet.track_count;
  if (sheet.track_count < sheet.capacity) return true;
  try {
    sheet.tracks.resize(static_cast<std::size_t>(sheet.capacity) * 2);
    sheet.capacity *= 2;
    return true;
  } catch (const std::bad_alloc&) {
    *state->err << "Could not allocate memory for more tracks!\n";
    return false;
  } catch (const std::length_error&) {
    *state->err << "Could not allocate memory for more tracks!\n";
    return false;
  }
}

}  // namespace
}

%define api.pure full
%define api.prefix {cuesheet_}
%define api.token.prefix {CUE_}
%param {yyscan_t scanner}
%parse-param {tonecast::cdaudio::detail::CueParseState* state}

%union {
  int32_t number;
  int32_t text;  /* index into CueParseState::texts */
}

%token <number> NUMBER
%token <text> STRING
%token LINE_END PERFORMER FILE INDEX TRACK AUDIO TITLE ISRC CATALOG COLON

%%

cuesheet
  : header_lines tracks
  ;

header_lines
  : header_line
  | header_lines header_line
  ;

header_line
  : TITLE STRING LINE_END           { state->sheet->title = Text(state, $2); }
  | PERFORMER STRING LINE_END       { state->sheet->performer = Text(state, $2); }
  | FILE STRING STRING LINE_END {
      state->sheet->file_name = Text(state, $2);
      state->sheet->file_name_uncut = state->texts[static_cast<std::size_t>($2)];
      state->sheet->file_type = Text(state, $3);
    }
  | CATALOG NUMBER LINE_END
  | words LINE_END
  ;

/* Remarks and commands this program does not use. */
words
  : STRING
  | words STRING
  ;

tracks
  : track
  | tracks track
  ;

track
  : track_start track_lines {
      if (!CompleteTrack(state)) {
        state->failed = true;
        YYABORT;
      }
    }
  ;

track_start
  : TRACK NUMBER AUDIO LINE_END {
      CueTrack& track = CurrentTrack(state);
      track = CueTrack{};
      track.number = $2;
    }
  ;

track_lines
  : track_line
  | track_lines track_line
  ;

track_line
  : TITLE STRING LINE_END           { CurrentTrack(state).title = Text(state, $2); }
  | PERFORMER STRING LINE_END       { CurrentTrack(state).performer = Text(state, $2); }
  | ISRC STRING LINE_END
  | INDEX NUMBER NUMBER COLON NUMBER COLON NUMBER LINE_END {
      /* INDEX 01 of a track is where the previous one ends; the first track's is
         its start, which is always the start of the file here. */
      if ($2 == 1 && state->sheet->track_count > 0) {
        CueTrack& previous =
            state->sheet->tracks[static_cast<std::size_t>(state->sheet->track_count - 1)];
        previous.end_minute = $3;
        previous.end_second = $5;
        previous.end_frame = $7;
      }
    }
  | words LINE_END
  ;

%%

void cuesheet_error(yyscan_t, tonecast::cdaudio::detail::CueParseState* state,
                    const char* message) {
  const std::string_view text(message);
  const char* shown = text == "memory exhausted" ? "parser stack overflow" : "parse error";
  *state->err << "Parse error on line " << state->line << ": " << shown << "\n";
}
