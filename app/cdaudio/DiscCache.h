#pragma once
// The local disc-information cache: one INI file "<discid>.cddb" per disc in the
// local CDDB folder, and the batch file "CDDB_Batch.txt" of look-ups queued while
// no server answered. Every write replaces its file atomically.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/cdaudio/DiscInfo.h"

namespace tonecast::cdaudio {

inline constexpr std::string_view kBatchFileName = "CDDB_Batch.txt";
// A cache or batch file larger than this is not read.
inline constexpr std::size_t kMaxCacheFileBytes = 1 << 20;

enum class LineEnds { kWindows, kUnix };

// The "localcddb" setting's folder (its default when empty), created when missing.
std::filesystem::path LocalCddbFolder();

std::filesystem::path CacheFilePath(const std::filesystem::path& folder, uint32_t disc_id);

// Fills `info` from the disc's cache file; false (and `info` cleared) when there
// is none or it cannot be read. At most kMaxTitles titles whatever "Total" says.
bool ReadDiscCache(const std::filesystem::path& folder, uint32_t disc_id, DiscInfo& info);

enum class GenreDefault { kOther, kAsFound };
// Writes the names into the cache file (keys of an existing file not written are
// kept). An empty genre is written as "Other" unless kAsFound.
bool WriteDiscCache(const std::filesystem::path& folder, uint32_t disc_id, const DiscInfo& info,
                    GenreDefault genre_default = GenreDefault::kOther, LineEnds line_ends = LineEnds::kWindows);
// The same for a cache file named by a batch entry's id text: refused unless it is
// eight hexadecimal digits.
bool WriteDiscCacheForId(const std::filesystem::path& folder, std::string_view id_text, const DiscInfo& info,
                         GenreDefault genre_default);

// The entries of a batch file's text: each query string up to its "*"; blanks after
// a "*" are skipped; an entry without a closing "*" ends the list.
std::vector<std::string> ParseBatchEntries(std::string_view text);
std::vector<std::string> ReadBatchEntries(const std::filesystem::path& folder);
// Appends "query*" unless the file already holds that entry.
bool AppendBatchEntry(const std::filesystem::path& folder, std::string_view query_string);
// Replaces the batch file by the given entries (removes it when none are left).
bool RewriteBatchFile(const std::filesystem::path& folder, const std::vector<std::string>& entries);
// The disc id text of an entry (up to its first "+").
std::string BatchEntryId(std::string_view entry);

}  // namespace tonecast::cdaudio
