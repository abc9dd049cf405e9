#pragma once
// One CDDB look-up as the look-up dialog runs it on its worker thread: query, let
// the user choose among several matches, read the chosen one and fill DiscInfo;
// and the batch look-up that works off the queued queries.
#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/cdaudio/CddbClient.h"
#include "app/cdaudio/DiscCache.h"
#include "app/cdaudio/DiscInfo.h"
#include "app/cdaudio/DiscToc.h"
#include "app/config/UserPrompt.h"

namespace tonecast::cdaudio {

// What the look-up dialog shows: the status line and the response box.
class LookupReport {
 public:
  virtual ~LookupReport() = default;
  virtual void ShowStatus(std::string_view /*text*/) {}
  virtual void ShowResponse(std::string_view /*text*/) {}
};

struct LookupSettings {
  CddbSite site;
  std::chrono::milliseconds timeout{20000};
  int protocol_level = 4;
  std::filesystem::path cddb_folder;  // cache files and the batch file
};

// From the settings: "remotecddb" (the default server when empty), "timeout",
// "cddb_protocol_level" and "localcddb" (created when missing).
LookupSettings LookupSettingsFromStore();

// The server list the address dialog edits: "addr0".."addr<addrcount-1>"; an empty
// list shows the default server.
std::vector<std::string> CddbServerEntries();

// Names from a record and the match it was read for: year "Unknown" unless the
// record gives one, genre the category unless an EXTD line names one.
DiscInfo DiscInfoFromRecord(const CddbRecord& record, const CddbMatch& match);

class CddbLookup {
 public:
  CddbLookup(const LookupSettings& settings, CddbTexts texts, config::UserPrompt& prompt, LookupReport& report);

  // A look-up of the disc with this position list. A query without a proper
  // answer is queued in the batch file.
  bool LookupDisc(std::span<const TocEntry> toc, DiscInfo& info);
  // A look-up of a queued query string.
  bool LookupQueued(std::string_view query_string, DiscInfo& info);

  struct BatchOutcome {
    int answered = 0;
    int remaining = 0;
  };
  // Works off the batch file: each answered entry is written to the cache file of
  // its id; the first failure stops, and the file keeps the entries not answered.
  BatchOutcome RunBatch();

  CddbClient& client() { return client_; }
  const CddbMatch& chosen_match() const { return chosen_; }

 private:
  bool ChooseAndRead(const QueryAnswer& answer, DiscInfo& info);
  void ShowResponse();

  LookupSettings settings_;
  CddbTexts texts_;
  config::UserPrompt& prompt_;
  LookupReport& report_;
  CddbClient client_;
  CddbMatch chosen_;
};

class DiscLoader;

// The rip panel's CDDB button on the loaded disc: asks first when the user has
// edited the names (No ends it), looks the disc up, and on success gives the rows
// their titles and writes the cache (an empty genre becomes "Other"); otherwise
// the artist and album read "unknown artist" and "unknown album". True when names
// were found.
bool LookUpLoadedDisc(DiscLoader& loader, const LookupSettings& settings, CddbTexts texts,
                      config::UserPrompt& prompt, LookupReport& report, bool names_edited, LineEnds line_ends);

}  // namespace tonecast::cdaudio
