#pragma once
// Parsers of what a CDDB server answers: the matches of a "cddb query" and the xmcd
// record of a "cddb read". Both take the body (the text after the HTTP header) as
// untrusted input: every step is bounded and a malformed answer simply fails.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::cdaudio {

struct CddbMatch {
  std::string category;
  uint32_t disc_id = 0;
  std::string artist;
  std::string title;
};

struct CddbRecord {
  std::vector<int32_t> frame_offsets;
  int32_t disc_length = 0;
  int32_t revision = 0;
  std::string client_name;
  std::string client_version;
  std::string client_comment;
  uint32_t disc_id = 0;
  std::string artist;
  std::string title;
  std::string year;   // DYEAR (protocol level 5 and later)
  std::string genre;  // DGENRE (protocol level 5 and later)
  std::vector<std::string> track_titles;  // by TTITLE number, at most kMaxRecordTitles
  std::vector<std::string> extended_data;
  std::vector<std::string> extended_track_data;
  std::vector<int32_t> play_order;
};

inline constexpr std::size_t kMaxRecordTitles = 99;

// The number in the first three characters; -1 when the text is shorter or they
// are not digits.
int CddbStatus(std::string_view text);

// "category discid artist / title"; nullopt when the three parts are not there.
std::optional<CddbMatch> ParseMatchLine(std::string_view line);

struct QueryAnswer {
  int status = -1;
  std::vector<CddbMatch> matches;
  std::vector<std::string> match_lines;  // the raw lines of the matches that parsed
  bool ok() const { return !matches.empty(); }
};
// 200: one exact match; 210-219: a list; anything else (202: no match) has none.
QueryAnswer ParseQueryAnswer(std::string_view body);

// The record, or nullopt when the answer does not follow the xmcd format. A record
// naming another disc id than `requested_id` gets the requested one.
std::optional<CddbRecord> ParseXmcdRecord(std::string_view body, uint32_t requested_id);

// ISO-8859-1 text as UTF-8 (answers below protocol level 6 are Latin-1).
std::string Latin1ToUtf8(std::string_view text);

}  // namespace tonecast::cdaudio
