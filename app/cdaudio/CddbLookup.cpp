/*
 * Runs a CDDB look-up on top of CddbClient: settings from the store, a query, a choice among
 * several matches through the user prompt, a read, and the conversion of the record into DiscInfo.
 * Each client step is followed by ShowResponse, which passes the accumulated messages and the last
 * raw response to the report. RunBatch replays queued query strings and writes each answer to the
 * cache; LookUpLoadedDisc reads the loaded disc's position list, runs the look-up and sets the
 * loader's names either way.
 */
#include "app/cdaudio/CddbLookup.h"

#include <algorithm>

#include "app/cdaudio/CdAudioTexts.h"
#include "app/cdaudio/DiscCache.h"
#include "app/cdaudio/DiscId.h"
#include "app/cdaudio/DiscLoader.h"
#include "app/config/SettingsCatalogue.h"

namespace tonecast::cdaudio {
namespace {

constexpr std::string_view kUnknownYear = "Unknown";

// The run of digits from the first digit of a line: "YEAR: 1999 ID3G: 17" gives "1999".
std::string YearDigits(std::string_view line) {
  // A line with no digit gives an empty text, which the caller ignores.
  const std::size_t first = line.find_first_of("0123456789");
  if (first == std::string_view::npos) return {};
  const std::size_t end = line.find_first_not_of("0123456789", first);
  return std::string(line.substr(first, end == std::string_view::npos ? std::string_view::npos : end - first));
}

}  // namespace

LookupSettings LookupSettingsFromStore() {
  LookupSettings settings;
  std::string server = config::ReadTextSetting("remotecddb");
  std::optional<CddbSite> site = ParseServerSetting(server);
  // An empty stored server falls back to the default one.
  if (!site) site = ParseServerSetting(config::kDefaultCddbServer);
  settings.site = *site;
  // A timeout setting of zero or below becomes one second; the protocol level is forced into 4 to
  // 6, so 7 gives 6.
  settings.timeout = std::chrono::seconds(std::max(1, config::ReadIntSetting("timeout")));
  settings.protocol_level = std::clamp(config::ReadIntSetting("cddb_protocol_level"), 4, 6);
  settings.cddb_folder = LocalCddbFolder();
  return settings;
}

std::vector<std::string> CddbServerEntries() {
  std::vector<std::string> entries;
  const int32_t count = config::ReadIntSetting("addrcount");
  // The stored count is trusted only up to 1000 entries; a count of zero or below, or all-empty
  // entries, leaves the default server.
  for (int32_t i = 0; i < count && i < 1000; ++i) {
    std::string entry = config::ReadTextSetting("addr" + std::to_string(i));
    if (!entry.empty()) entries.push_back(std::move(entry));
  }
  if (entries.empty()) entries.emplace_back(config::kDefaultCddbServer);
  return entries;
}

DiscInfo DiscInfoFromRecord(const CddbRecord& record, const CddbMatch& match) {
  std::string year(kUnknownYear);
  std::string genre = match.category;
  // Later EXTD lines override earlier ones for both year and genre; DYEAR, when present, overrides
  // them all.
  for (const std::string& line : record.extended_data) {
    if (line.find("YEAR") != std::string::npos) {
      // A line without digits, or a later line without YEAR, keeps the year found.
      if (std::string digits = YearDigits(line); !digits.empty()) year = digits;
    }
    // The genre is taken from the ninth character on, whatever the first eight are.
    if (line.find("GENRE") != std::string::npos && line.size() > 8) genre = line.substr(8);
  }
  if (!record.year.empty()) year = record.year;
  DiscInfo info;
  info.SetNames(record.artist, record.title, year, genre);
  for (const std::string& title : record.track_titles) info.AddTitle(title);
  return info;
}

CddbLookup::CddbLookup(const LookupSettings& settings, CddbTexts texts, config::UserPrompt& prompt,
                       LookupReport& report)
    : settings_(settings), texts_(texts), prompt_(prompt), report_(report), client_(std::move(texts)) {
  client_.SetTimeout(settings.timeout);
  client_.SetProtocolLevel(settings.protocol_level);
  client_.SetBatchFolder(settings.cddb_folder);
}

void CddbLookup::ShowResponse() {
  std::string text = client_.Messages();
  if (!client_.LastResponse().empty()) {
    // The raw response starts on its own line below the messages.
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += client_.LastResponse();
  }
  report_.ShowResponse(text);
}

bool CddbLookup::LookupDisc(std::span<const TocEntry> toc, DiscInfo& info) {
  report_.ShowStatus(texts_(text_id::kQueryingDisc));
  QueryAnswer answer;
  const bool found = client_.QueryByDisc(settings_.site, toc, answer);
  ShowResponse();
  // The read runs only after a query with at least one parsed match, which ChooseAndRead relies on
  // when it takes matches[chosen].
  return found && ChooseAndRead(answer, info);
}

bool CddbLookup::LookupQueued(std::string_view query_string, DiscInfo& info) {
  report_.ShowStatus(texts_(text_id::kQueryingDisc));
  QueryAnswer answer;
  const bool found = client_.QueryByString(settings_.site, query_string, answer);
  ShowResponse();
  return found && ChooseAndRead(answer, info);
}

bool CddbLookup::ChooseAndRead(const QueryAnswer& answer, DiscInfo& info) {
  // The chooser lists only the matches that parsed, so the index chosen is the
  // index read.
  std::size_t chosen = 0;
  // With one match no one is asked; an index out of range from the prompt reads the first match.
  if (answer.match_lines.size() > 1) {
    chosen = prompt_.ChooseOne(texts_(text_id::kChooserCaption), answer.match_lines);
    if (chosen >= answer.matches.size()) chosen = 0;
  }
  chosen_ = answer.matches[chosen];
  report_.ShowStatus(texts_(text_id::kReadingTitles));
  CddbRecord record;
  const bool read = client_.Read(settings_.site, chosen_, record);
  ShowResponse();
  if (!read) return false;
  info = DiscInfoFromRecord(record, chosen_);
  return true;
}

CddbLookup::BatchOutcome CddbLookup::RunBatch() {
  std::vector<std::string> entries = ReadBatchEntries(settings_.cddb_folder);
  BatchOutcome outcome;
  std::size_t done = 0;
  for (; done < entries.size(); ++done) {
    DiscInfo info;
    // The first failed entry stops the batch, so it and all later entries stay queued.
    if (!LookupQueued(entries[done], info)) break;
    // Batch answers are cached under the entry's own id with the genre as found, unlike
    // LookUpLoadedDisc, which defaults it to "Other".
    WriteDiscCacheForId(settings_.cddb_folder, BatchEntryId(entries[done]), info, GenreDefault::kAsFound);
    ++outcome.answered;
  }
  // The file is rewritten only when at least one entry was answered; it then keeps the entries
  // from the failed one on.
  if (done > 0) {
    RewriteBatchFile(settings_.cddb_folder, std::vector<std::string>(entries.begin() + static_cast<std::ptrdiff_t>(done),
                                                                     entries.end()));
  }
  outcome.remaining = static_cast<int>(entries.size() - done);
  return outcome;
}

bool LookUpLoadedDisc(DiscLoader& loader, const LookupSettings& settings, CddbTexts texts,
                      config::UserPrompt& prompt, LookupReport& report, bool names_edited, LineEnds line_ends) {
  if (names_edited && !prompt.AskYesNo(texts(text_id::kRenamedNamesQuestion), config::MessageKind::kQuestion)) {
    return false;
  }
  const DiscPanelView view = loader.View();
  std::vector<TocEntry> toc;
  DiscInfo found;
  bool ok = false;
  if (!view.no_disc && view.current_root.size() > 1) {
    // The device is the root without its last character.
    const std::string device = view.current_root.substr(0, view.current_root.size() - 1);
    if (ReadMciToc(device, toc)) {
      std::error_code ignored;
      // A folder that cannot be created does not stop the look-up.
      std::filesystem::create_directories(settings.cddb_folder, ignored);
      CddbLookup lookup(settings, texts, prompt, report);
      // A record without any track title counts as a failure.
      ok = lookup.LookupDisc(toc, found) && found.TrackCount() > 0;
    }
  }
  if (!ok) {
    // Only artist and album change; the rest of the shown names is kept.
    DiscInfo unknown = view.names;
    unknown.artist = texts(text_id::kUnknownArtist);
    unknown.album = texts(text_id::kUnknownAlbum);
    loader.SetNames(unknown);
    return false;
  }
  if (found.genre.empty()) found.genre = "Other";
  loader.SetNames(found);
  // The cache is keyed by the id computed from the same position list that was queried.
  WriteDiscCache(settings.cddb_folder, ComputeDiscId(toc), found, GenreDefault::kOther, line_ends);
  return true;
}

}  // namespace tonecast::cdaudio
