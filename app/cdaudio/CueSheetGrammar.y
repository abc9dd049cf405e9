/* Cue sheet grammar. A sheet is header lines, then tracks; every line ends with a
   line end (the scanner supplies a missing last one); empty lines, remarks and
   unknown commands may come anywhere. */
%{
#include <new>
#include <string>
#include <string_view>

#include "app/cdaudio/CueParseState.h"
#include "app/cdaudio/CueText.h"

/* The parser's state stack starts at 200 entries and may double up to 10000. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
%}

%code requires {
#include <cstdint>
namespace tonecast::cdaudio::detail {
struct CueParseState;
// A time on the parser's value stack, which holds plain data only.
struct CueTimeValue {
  int32_t minute, second, frame;
};
}
typedef void* yyscan_t;
}

%code {
int cuesheet_lex(CUESHEET_STYPE* value, yyscan_t scanner);
void cuesheet_error(yyscan_t scanner, tonecast::cdaudio::detail::CueParseState* state,
                    const char* message);

namespace {

using tonecast::cdaudio::CueFile;
using tonecast::cdaudio::CueSheet;
using tonecast::cdaudio::CueTime;
using tonecast::cdaudio::CueTrack;
using tonecast::cdaudio::detail::CueParseState;

const std::string& WholeText(const CueParseState* state, int32_t index) {
  return state->texts[static_cast<std::size_t>(index)];
}

std::string Text(const CueParseState* state, int32_t index) {
  return tonecast::cdaudio::CutToBytes(WholeText(state, index), tonecast::cdaudio::kCueTextMaxBytes);
}

CueTime ToTime(tonecast::cdaudio::detail::CueTimeValue value) {
  return CueTime{value.minute, value.second, value.frame};
}

CueTrack& CurrentTrack(CueParseState* state) {
  return state->sheet->tracks[static_cast<std::size_t>(state->sheet->track_count)];
}

void AddFile(CueParseState* state, int32_t name, int32_t type) {
  CueSheet& sheet = *state->sheet;
  sheet.files.push_back(CueFile{WholeText(state, name), Text(state, type)});
  state->current_file = static_cast<int32_t>(sheet.files.size() - 1);
}

uint32_t FlagOf(const std::string& word) {
  if (word == "DCP") return tonecast::cdaudio::kCueFlagDigitalCopyPermitted;
  if (word == "4CH") return tonecast::cdaudio::kCueFlagFourChannels;
  if (word == "PRE") return tonecast::cdaudio::kCueFlagPreEmphasis;
  if (word == "SCMS") return tonecast::cdaudio::kCueFlagSerialCopyManagement;
  return 0;  // flags of other writers mean nothing to a player or a burn
}

void StartTrack(CueParseState* state, int32_t number, const std::string& mode) {
  CueTrack& track = CurrentTrack(state);
  track = CueTrack{};
  track.number = number;
  track.mode = mode;
  track.is_audio = mode == "AUDIO";
  track.file_index = state->current_file;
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
    Fail(*state, tonecast::cdaudio::CueParseFault::kMoreTracksUnallocated);
    return false;
  } catch (const std::length_error&) {
    Fail(*state, tonecast::cdaudio::CueParseFault::kMoreTracksUnallocated);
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
  tonecast::cdaudio::detail::CueTimeValue time;
  uint32_t flags;
}

%token <number> NUMBER
%token <text> STRING DATA_MODE REM
%token LINE_END PERFORMER FILE INDEX TRACK AUDIO TITLE ISRC CATALOG COLON
%token SONGWRITER CDTEXTFILE FLAGS PREGAP POSTGAP
%type <time> time
%type <flags> flag_words

%%

cuesheet
  : header_lines tracks
  | tracks
  ;

header_lines
  : header_line
  | header_lines header_line
  ;

header_line
  : TITLE STRING LINE_END           { state->sheet->title = Text(state, $2); }
  | PERFORMER STRING LINE_END       { state->sheet->performer = Text(state, $2); }
  | SONGWRITER STRING LINE_END      { state->sheet->songwriter = Text(state, $2); }
  | FILE STRING STRING LINE_END {
      state->sheet->file_name = Text(state, $2);
      state->sheet->file_name_uncut = WholeText(state, $2);
      state->sheet->file_type = Text(state, $3);
      AddFile(state, $2, $3);
    }
  | CATALOG NUMBER LINE_END
  | CDTEXTFILE STRING LINE_END      { state->sheet->cdtext_file = WholeText(state, $2); }
  | FLAGS flag_words LINE_END
  | common_line
  ;

/* Lines allowed anywhere. The forms of SONGWRITER, CDTEXTFILE, PREGAP and POSTGAP
   here are the ones sheets once held as lines of words; they say nothing we use. */
common_line
  : remark LINE_END
  | words LINE_END
  | LINE_END
  | SONGWRITER LINE_END
  | SONGWRITER STRING more LINE_END
  | CDTEXTFILE LINE_END
  | CDTEXTFILE STRING more LINE_END
  | PREGAP optional_words LINE_END
  | POSTGAP optional_words LINE_END
  ;

remark
  : REM                             { tonecast::cdaudio::detail::KeepRemark(*state, WholeText(state, $1)); }
  | remark more_item
  ;

/* Commands this program does not use: a word, then words, numbers and colons. */
words
  : STRING
  | STRING more
  ;

optional_words
  : %empty
  | words
  ;

more
  : more_item
  | more more_item
  ;

more_item
  : STRING
  | NUMBER
  | COLON
  ;

time
  : NUMBER COLON NUMBER COLON NUMBER { $$ = {$1, $3, $5}; }
  ;

flag_words
  : %empty                          { $$ = 0; }
  | flag_words STRING               { $$ = $1 | FlagOf(WholeText(state, $2)); }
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
  : TRACK NUMBER AUDIO LINE_END     { StartTrack(state, $2, "AUDIO"); }
  | TRACK NUMBER DATA_MODE LINE_END { StartTrack(state, $2, WholeText(state, $3)); }
  ;

track_lines
  : track_line
  | track_lines track_line
  ;

track_line
  : TITLE STRING LINE_END           { CurrentTrack(state).title = Text(state, $2); }
  | PERFORMER STRING LINE_END       { CurrentTrack(state).performer = Text(state, $2); }
  | SONGWRITER STRING LINE_END      { CurrentTrack(state).songwriter = Text(state, $2); }
  | ISRC STRING LINE_END            { CurrentTrack(state).isrc = Text(state, $2); }
  | CDTEXTFILE STRING LINE_END
  | FLAGS flag_words LINE_END       { CurrentTrack(state).flags = $2; }
  | INDEX NUMBER time LINE_END {
      CueTrack& track = CurrentTrack(state);
      if ($2 == 1) {
        track.index01 = ToTime($3);
        track.file_index = state->current_file;
      } else if ($2 == 0) {
        track.index00 = ToTime($3);
        track.index00_file_index = state->current_file;
      }
    }
  | PREGAP time LINE_END            { CurrentTrack(state).pregap = ToTime($2); }
  | POSTGAP time LINE_END           { CurrentTrack(state).postgap = ToTime($2); }
  /* One file per track: the next file is named inside the track list. */
  | FILE STRING STRING LINE_END     { AddFile(state, $2, $3); }
  | common_line
  ;

%%

void cuesheet_error(yyscan_t, tonecast::cdaudio::detail::CueParseState* state,
                    const char* message) {
  // Bison says "memory exhausted" when its stack would outgrow YYMAXDEPTH.
  if (std::string_view(message) == "memory exhausted") {
    Fail(*state, tonecast::cdaudio::CueParseFault::kTooDeep);
  } else {
    Fail(*state, tonecast::cdaudio::CueParseFault::kSyntax);
  }
}
