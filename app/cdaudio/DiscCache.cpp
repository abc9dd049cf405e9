/*
 * Keeps a local cache of disc names as "<disc id>.cddb" files, each an INI text with a CDINFO
 * section for album data and a MUSIC section for "TrackNN" titles and "Total". Reads and writes
 * both go through the config::ini line helpers. A write keeps every line of an existing file that
 * it does not set, then replaces the file atomically in the chosen line-end style. The same folder
 * holds a batch file of pending queries, each ended by '*'. Entries can be appended once each,
 * read back, rewritten, or removed by rewriting an empty list.
 */
#include "app/cdaudio/DiscCache.h"

#include <cstdio>

#include "app/cdaudio/DiscId.h"
#include "app/config/IniDocument.h"
#include "app/config/SettingsCatalogue.h"
#include "app/platform/AtomicFile.h"

namespace tonecast::cdaudio {
namespace {

constexpr std::string_view kInfoSection = "CDINFO";
constexpr std::string_view kMusicSection = "MUSIC";

// The cache is read through the INI document's rules, which cut lines at CR LF; a
// file written with Unix line ends is brought to that form first.
std::vector<std::string> CacheLines(std::string_view text) {
  std::string windows;
  windows.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Adds a CR only before a lone LF: "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) windows += '\r';
    windows += text[i];
  }
  return config::ini::SplitLines(windows);
}

// A missing section or key reads as an empty string.
std::string ValueIn(const std::vector<std::string>& lines, std::string_view section, std::string_view key) {
  const std::optional<std::size_t> header = config::ini::FindSection(lines, section);
  if (!header) return {};
  const std::optional<std::size_t> line = config::ini::FindKey(lines, *header, key);
  return line ? config::ini::ValueOf(lines[*line]) : std::string();
}

// Names come from servers and users: a line break in one would make a line of its own.
std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

bool IsDiscIdText(std::string_view text) {
  // Exactly eight hex digits, in either case; nothing else can reach the file name.
  return text.size() == 8 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

bool WriteCacheFile(const std::filesystem::path& file, const DiscInfo& info, GenreDefault genre_default,
                    LineEnds line_ends) {
  std::vector<std::string> lines;
  // When nothing is read, the write starts from an empty file.
  if (std::optional<std::string> old = platform::ReadWholeFile(file, kMaxCacheFileBytes)) lines = CacheLines(*old);
  // An empty genre becomes "Other" only when kOther is asked for.
  const std::string genre = info.genre.empty() && genre_default == GenreDefault::kOther ? "Other" : info.genre;
  // A new key goes right below its section header: keys are set from the last so
  // that a new file reads in the usual order.
  config::ini::SetKey(lines, kInfoSection, "YEAR", OneLine(info.year));
  config::ini::SetKey(lines, kInfoSection, "GENRE", OneLine(genre));
  config::ini::SetKey(lines, kInfoSection, "ALBUM", OneLine(info.album));
  config::ini::SetKey(lines, kInfoSection, "ARITIST", OneLine(info.artist));
  // Counting down with i-- > 0 handles zero titles. Three titles set Track02, Track01 and Track00
  // in that order; numbers above 99 take three digits.
  for (std::size_t i = info.titles.size(); i-- > 0;) {
    char key[32];
    std::snprintf(key, sizeof key, "Track%02zu", i);
    config::ini::SetKey(lines, kMusicSection, key, OneLine(info.titles[i]));
  }
  config::ini::SetKey(lines, kMusicSection, "Total", std::to_string(info.titles.size()));
  const std::string_view end = line_ends == LineEnds::kUnix ? "\n" : "\r\n";
  const std::string text = config::ini::JoinLines(lines, end);
  std::error_code ignored;
  // A failure here is left for ReplaceFileAtomically to report.
  std::filesystem::create_directories(file.parent_path(), ignored);
  return platform::ReplaceFileAtomically(file, text);
}

std::filesystem::path BatchFilePath(const std::filesystem::path& folder) { return folder / kBatchFileName; }

std::string BatchText(const std::vector<std::string>& entries) {
  std::string text;
  // {"a", "b"} becomes "a*b*".
  for (const std::string& entry : entries) (text += entry) += '*';
  return text;
}

}  // namespace

std::filesystem::path LocalCddbFolder() {
  const std::filesystem::path folder = config::ReadTextSetting("localcddb");
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

std::filesystem::path CacheFilePath(const std::filesystem::path& folder, uint32_t disc_id) {
  return folder / (DiscIdText(disc_id) + ".cddb");
}

bool ReadDiscCache(const std::filesystem::path& folder, uint32_t disc_id, DiscInfo& info) {
  // Cleared first, so a false return leaves info empty.
  info.Clear();
  const std::optional<std::string> text = platform::ReadWholeFile(CacheFilePath(folder, disc_id), kMaxCacheFileBytes);
  if (!text) return false;
  const std::vector<std::string> lines = CacheLines(*text);
  info.SetNames(ValueIn(lines, kInfoSection, "ARITIST"), ValueIn(lines, kInfoSection, "ALBUM"),
                ValueIn(lines, kInfoSection, "YEAR"), ValueIn(lines, kInfoSection, "GENRE"));
  const int32_t total = config::ini::ParseIniInt(ValueIn(lines, kMusicSection, "Total"));
  // The record holds kMaxTitles titles; a larger Total reads only those.
  const int32_t count = std::min<int32_t>(total, static_cast<int32_t>(kMaxTitles));
  for (int32_t i = 0; i < count; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "Track%02d", i);
    // A missing TrackNN key adds an empty title, so later titles keep their positions.
    info.AddTitle(ValueIn(lines, kMusicSection, key));
  }
  return true;
}

bool WriteDiscCache(const std::filesystem::path& folder, uint32_t disc_id, const DiscInfo& info,
                    GenreDefault genre_default, LineEnds line_ends) {
  return WriteCacheFile(CacheFilePath(folder, disc_id), info, genre_default, line_ends);
}

bool WriteDiscCacheForId(const std::filesystem::path& folder, std::string_view id_text, const DiscInfo& info,
                         GenreDefault genre_default) {
  if (!IsDiscIdText(id_text)) return false;
  // The ID text is used as given, with its case kept, and the file is always written with Windows
  // line ends.
  return WriteCacheFile(folder / (std::string(id_text) + ".cddb"), info, genre_default, LineEnds::kWindows);
}

// Entries end at '*', and blanks before each entry are dropped. Empty entries and text after the
// last '*' are dropped too: " a*\r\nb**c" gives {"a", "b"}.
std::vector<std::string> ParseBatchEntries(std::string_view text) {
  std::vector<std::string> entries;
  auto skip_blanks = [&text] {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                             text.front() == '\n')) {
      text.remove_prefix(1);
    }
  };
  skip_blanks();
  while (!text.empty()) {
    const std::size_t star = text.find('*');
    if (star == std::string_view::npos) break;
    if (star > 0) entries.emplace_back(text.substr(0, star));
    text.remove_prefix(star + 1);
    skip_blanks();
  }
  return entries;
}

std::vector<std::string> ReadBatchEntries(const std::filesystem::path& folder) {
  const std::optional<std::string> text = platform::ReadWholeFile(BatchFilePath(folder), kMaxCacheFileBytes);
  return text ? ParseBatchEntries(*text) : std::vector<std::string>{};
}

bool AppendBatchEntry(const std::filesystem::path& folder, std::string_view query_string) {
  // '*' ends an entry in the file, so a query that contains one, or an empty query, is refused.
  if (query_string.empty() || query_string.find('*') != std::string_view::npos) return false;
  const std::filesystem::path file = BatchFilePath(folder);
  std::error_code error;
  const bool exists = std::filesystem::exists(file, error);
  std::optional<std::string> old = platform::ReadWholeFile(file, kMaxCacheFileBytes);
  // A batch file we cannot read is left alone rather than replaced.
  if (error || (exists && !old)) return false;
  std::string text = old.value_or(std::string());
  for (const std::string& entry : ParseBatchEntries(text)) {
    // A duplicate reports success without writing.
    if (entry == query_string) return true;
  }
  (text += query_string) += '*';
  std::filesystem::create_directories(folder, error);
  return platform::ReplaceFileAtomically(file, text);
}

bool RewriteBatchFile(const std::filesystem::path& folder, const std::vector<std::string>& entries) {
  const std::filesystem::path file = BatchFilePath(folder);
  if (entries.empty()) {
    std::error_code error;
    std::filesystem::remove(file, error);
    // Removing a file that does not exist sets no error, so an empty list with no batch file
    // succeeds.
    return !error;
  }
  return platform::ReplaceFileAtomically(file, BatchText(entries));
}

// The text before the first '+', or the whole entry if it has none: "abcd1234+10+150" gives
// "abcd1234".
std::string BatchEntryId(std::string_view entry) { return std::string(entry.substr(0, entry.find('+'))); }

}  // namespace tonecast::cdaudio
