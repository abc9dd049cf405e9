/*
 * Parses text answers of a CDDB server: the three-digit status, the match list of a query and a
 * full xmcd record from a read. ParseXmcdRecord walks the lines once, in the order xmcd sets: the
 * header comments with frame offsets, disc length, revision and submitting client, then DISCID,
 * DTITLE, the optional DYEAR and DGENRE, TTITLE lines, EXTD, EXTT and PLAYORDER. A header out of
 * that order yields nullopt, while later sections that are absent are simply left empty. Lists are
 * capped at fixed sizes. Latin1ToUtf8 re-encodes single-byte text as UTF-8.
 */
#include "app/cdaudio/CddbAnswers.h"

#include <limits>

namespace tonecast::cdaudio {
namespace {

constexpr std::size_t kMaxFrameOffsets = 100;
constexpr std::size_t kMaxListEntries = 1000;

// Lines end at "\n" with a trailing "\r" dropped; text ending in "\n" gives no empty last line,
// but an empty line in the middle is kept.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// As atoi reads: leading white space, a sign, digits; saturated to 32 bits.
int32_t LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t number = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    number = number * 10 + (text[i] - '0');
    // Digits beyond the 32-bit range stop the read: "99999999999" gives 2147483647, and with a
    // minus sign -2147483647.
    if (number > std::numeric_limits<int32_t>::max()) {
      number = std::numeric_limits<int32_t>::max();
      break;
    }
  }
  return static_cast<int32_t>(negative ? -number : number);
}

// Leading hexadecimal digits; nullopt when there are none or more than eight.
std::optional<uint32_t> LeadingHex(std::string_view text) {
  uint32_t value = 0;
  std::size_t digits = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) break;
    // Nine or more leading hex digits reject the text rather than wrapping the 32-bit value.
    if (++digits > 8) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  if (digits == 0) return std::nullopt;
  return value;
}

bool IsComment(std::string_view line) { return !line.empty() && line.front() == '#'; }

// The text of a comment line: what follows "#", trimmed; empty when one character or less.
std::string_view CommentText(std::string_view line) {
  std::string_view text = Trim(line.substr(1));
  // Example: "# xmcd" gives "xmcd"; "#" and "# a" give empty, which the offsets loop reads as the
  // end of its list.
  return text.size() <= 1 ? std::string_view{} : text;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::string replaced;
  std::size_t start = 0;
  // Searching resumes after each replacement, so the inserted text is never searched again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
    replaced.append(text, start, at - start);
    replaced += to;
    start = at + from.size();
  }
  replaced.append(text, start, std::string::npos);
  text = std::move(replaced);
}

struct DataLine {
  std::string key;
  std::string value;
};

std::optional<DataLine> SplitDataLine(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  // Only the first "=" splits, so a value may itself contain "=".
  DataLine data{std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))};
  ReplaceAll(data.value, "\\n", "\n");
  ReplaceAll(data.value, "\\t", "\t");
  // Escapes are undone in this order: "\n", then "\t", then a doubled backslash.
  ReplaceAll(data.value, "\\\\", "\\");
  return data;
}

void SplitArtistTitle(std::string_view text, std::string& artist, std::string& title) {
  const std::size_t slash = text.find('/');
  // No slash: the whole text is the title and the artist is cleared. With a slash, both sides are
  // trimmed: "Band / Album" gives "Band" and "Album".
  if (slash == std::string_view::npos) {
    artist.clear();
    title = std::string(Trim(text));
    return;
  }
  artist = std::string(Trim(text.substr(0, slash)));
  title = std::string(Trim(text.substr(slash + 1)));
}

}  // namespace

int CddbStatus(std::string_view text) {
  // The status is the first three characters, all digits: "210 Found" gives 210; "21" or "2x0 ..."
  // give -1.
  if (text.size() < 3) return -1;
  int status = 0;
  for (int i = 0; i < 3; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    status = status * 10 + (text[i] - '0');
  }
  return status;
}

std::optional<CddbMatch> ParseMatchLine(std::string_view line) {
  // Only the first line is read.
  line = line.substr(0, line.find_first_of("\r\n"));
  const std::size_t category_end = line.find(' ');
  if (category_end == 0 || category_end == std::string_view::npos) return std::nullopt;
  CddbMatch match;
  match.category = std::string(line.substr(0, category_end));
  std::string_view rest = line.substr(category_end);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const std::size_t id_end = rest.find(' ');
  if (id_end == std::string_view::npos) return std::nullopt;
  const std::string_view id_text = rest.substr(0, id_end);
  const std::optional<uint32_t> id = LeadingHex(id_text);
  // Beside the hex check, the id field as a whole may not run past eight characters.
  if (!id || id_text.size() > 8) return std::nullopt;
  match.disc_id = *id;
  rest.remove_prefix(id_end);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  // An id with nothing after it is no match; example "rock 12345678 Band / Album" gives category
  // "rock", the id, artist "Band" and title "Album".
  if (rest.empty()) return std::nullopt;
  SplitArtistTitle(rest, match.artist, match.title);
  return match;
}

QueryAnswer ParseQueryAnswer(std::string_view body) {
  QueryAnswer answer;
  answer.status = CddbStatus(body);
  if (answer.status == 200) {
    // The single match follows "200 " on the status line, so fewer than six characters leave
    // nothing to parse.
    if (body.size() < 6) return answer;
    if (std::optional<CddbMatch> match = ParseMatchLine(body.substr(4))) {
      answer.matches.push_back(*match);
      // The raw match text is kept beside the parsed match, cut at the line end.
      answer.match_lines.emplace_back(body.substr(4, body.substr(4).find_first_of("\r\n")));
    }
  } else if (answer.status >= 210 && answer.status <= 219) {
    // A 210..219 answer lists one match per line after the status line; lines that do not parse
    // are skipped, and at most kMaxListEntries matches are kept.
    const std::vector<std::string_view> lines = SplitLines(body);
    for (std::size_t i = 1; i < lines.size() && answer.matches.size() < kMaxListEntries; ++i) {
      if (std::optional<CddbMatch> match = ParseMatchLine(lines[i])) {
        answer.matches.push_back(*match);
        answer.match_lines.emplace_back(lines[i]);
      }
    }
  }
  return answer;
}

std::optional<CddbRecord> ParseXmcdRecord(std::string_view body, uint32_t requested_id) {
  const int status = CddbStatus(body);
  if (status < 210 || status > 219) return std::nullopt;
  const std::vector<std::string_view> lines = SplitLines(body);
  std::size_t at = 1;
  auto more = [&] { return at < lines.size(); };
  CddbRecord record;

  // The line after the status must be a comment mentioning "xmcd", or the body is not a record.
  if (!more() || !IsComment(lines[at]) || !Contains(CommentText(lines[at]), "xmcd")) return std::nullopt;
  ++at;
  // Comment lines up to the frame offsets; anything else before them is not xmcd.
  for (;; ++at) {
    if (!more() || !IsComment(lines[at])) return std::nullopt;
    if (Contains(CommentText(lines[at]), "Track frame offsets:")) break;
  }
  for (++at; more() && IsComment(lines[at]); ++at) {
    const std::string_view text = CommentText(lines[at]);
    if (text.empty()) break;
    // Offsets beyond kMaxFrameOffsets are still walked over but not stored.
    if (record.frame_offsets.size() < kMaxFrameOffsets) record.frame_offsets.push_back(LeadingNumber(text));
  }
  for (;; ++at) {
    if (!more() || !IsComment(lines[at])) return std::nullopt;
    const std::string_view text = CommentText(lines[at]);
    if (!Contains(text, "Disc length:")) continue;
    if (text.size() < 13) return std::nullopt;
    // 13 is the length of "Disc length: ", so the number after the label is read.
    record.disc_length = LeadingNumber(text.substr(13));
    break;
  }
  for (++at;; ++at) {
    if (!more() || !IsComment(lines[at])) return std::nullopt;
    const std::string_view text = CommentText(lines[at]);
    if (Contains(text, "Revision:")) {
      // 9 skips "Revision:"; a comment shorter than 11 characters records revision 0.
      record.revision = text.size() < 11 ? 0 : LeadingNumber(text.substr(9));
      continue;
    }
    if (!Contains(text, "Submitted via:")) continue;
    if (text.size() < 14) return std::nullopt;
    std::vector<std::string_view> words;
    // 14 skips "Submitted via:"; the first two words are the client name and version, an optional
    // third the comment, and anything after is ignored.
    std::string_view rest = text.substr(14);
    while (!rest.empty() && words.size() < 3) {
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
      const std::size_t end = rest.find_first_of(" \t");
      if (!rest.empty()) words.push_back(rest.substr(0, end));
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    if (words.size() < 2) return std::nullopt;
    record.client_name = std::string(words[0]);
    record.client_version = std::string(words[1]);
    if (words.size() > 2) record.client_comment = std::string(words[2]);
    break;
  }
  while (more() && !Contains(lines[at], "DISCID=")) ++at;
  if (!more()) return std::nullopt;
  std::optional<DataLine> data = SplitDataLine(lines[at++]);
  if (!data || data->key != "DISCID" || data->value.size() < 8) return std::nullopt;
  // Only the first eight characters of the value are read as the hex id.
  const std::optional<uint32_t> id = LeadingHex(std::string_view(data->value).substr(0, 8));
  if (!id) return std::nullopt;
  record.disc_id = *id;

  if (!more()) return std::nullopt;
  data = SplitDataLine(lines[at++]);
  if (!data || data->key != "DTITLE") return std::nullopt;
  std::string disc_title = data->value;
  // A DTITLE continued on one further DTITLE line is joined before splitting into artist and
  // title.
  if (more()) {
    std::optional<DataLine> next = SplitDataLine(lines[at]);
    if (next && next->key == "DTITLE") {
      disc_title += next->value;
      ++at;
    }
  }
  SplitArtistTitle(disc_title, record.artist, record.title);
  // Level 5 and later put the year and genre between the title and the tracks.
  for (; more(); ++at) {
    std::optional<DataLine> next = SplitDataLine(lines[at]);
    if (!next || (next->key != "DYEAR" && next->key != "DGENRE")) break;
    (next->key == "DYEAR" ? record.year : record.genre) = std::string(Trim(next->value));
  }

  int previous_number = -1;
  // Consecutive lines with the same TTITLE number join into one title, so a long title split over
  // lines is rebuilt.
  for (; more() && Contains(lines[at], "TTITLE"); ++at) {
    data = SplitDataLine(lines[at]);
    if (!data) return std::nullopt;
    const std::size_t key_at = data->key.find("TTITLE");
    if (key_at == std::string::npos) return std::nullopt;  // "TTITLE" only in the value
    const int32_t number = LeadingNumber(std::string_view(data->key).substr(key_at + 6));
    if (number == previous_number && !record.track_titles.empty()) {
      record.track_titles[static_cast<std::size_t>(number)] += data->value;
      continue;
    }
    previous_number = -1;
    // Titles belong to their TTITLE number (the TOC position); a number out of
    // range is dropped.
    if (number < 0 || static_cast<std::size_t>(number) >= kMaxRecordTitles) continue;
    if (record.track_titles.size() <= static_cast<std::size_t>(number)) {
      // Titles are placed by number, so a gap leaves empty titles before the next one.
      record.track_titles.resize(static_cast<std::size_t>(number) + 1);
    }
    record.track_titles[static_cast<std::size_t>(number)] += data->value;
    previous_number = number;
  }

  std::string extended;
  for (; more() && Contains(lines[at], "EXTD="); ++at) {
    data = SplitDataLine(lines[at]);
    if (data) extended += data->value;
  }
  // The joined EXTD value is split back into lines at the newlines its escapes produced.
  for (std::string_view rest = extended; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    if (record.extended_data.size() < kMaxListEntries) record.extended_data.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }

  std::string previous_key;
  for (; more() && Contains(lines[at], "EXTT"); ++at) {
    data = SplitDataLine(lines[at]);
    if (!data) continue;
    // A new EXTT key starts a new entry; a repeat of the previous key continues it.
    if (data->key != previous_key || record.extended_track_data.empty()) {
      if (record.extended_track_data.size() >= kMaxListEntries) continue;
      record.extended_track_data.push_back(data->value);
      previous_key = data->key;
    } else {
      record.extended_track_data.back() += data->value;
    }
  }

  if (more()) {
    data = SplitDataLine(lines[at]);
    if (data && data->key == "PLAYORDER") {
      for (std::string_view rest = data->value; !rest.empty();) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        // Blank items between commas are skipped; each other item is read with LeadingNumber.
        if (!Trim(item).empty() && record.play_order.size() < kMaxListEntries) {
          record.play_order.push_back(LeadingNumber(item));
        }
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
      }
    }
  }
  // The returned record always carries the requested id, whatever the DISCID line said.
  if (record.disc_id != requested_id) record.disc_id = requested_id;
  return record;
}

std::string Latin1ToUtf8(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8.push_back(c);
    } else {
      // Each byte from 0x80 up becomes two bytes: 0xE9 gives 0xC3 0xA9.
      utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return utf8;
}

}  // namespace tonecast::cdaudio
