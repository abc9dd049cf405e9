#pragma once
// The CDDB protocol client: "cddb query" and "cddb read" carried in HTTP/1.0 GET
// requests, one connection per request, the answer read with poll() until the
// terminator, the end of the stream, the time-out or the size bound.
//
// Messages for the look-up's response box are collected in Messages(); they come
// through the language layer.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/cdaudio/CddbAnswers.h"
#include "app/cdaudio/DiscToc.h"

namespace tonecast::cdaudio {

using CddbTexts = std::function<std::string(uint32_t id)>;

struct CddbSite {
  std::string host;
  uint16_t port = 80;
  std::string path = "/~cddb/cddb.cgi";
};

// "host & port" as the server settings store it (a missing or bad port is 80);
// nullopt for an empty host.
std::optional<CddbSite> ParseServerSetting(std::string_view setting);
// "host:port" as the command line takes it.
std::optional<CddbSite> ParseHostAndPort(std::string_view text);

// Bytes of a response at most; a longer one fails.
inline constexpr std::size_t kMaxResponseBytes = 1 << 20;
inline constexpr std::string_view kClientName = "MfcCDDB";
inline constexpr std::string_view kClientVersion = "1.14";

// Everything but letters, digits and "-._~" as %XX.
std::string PercentEncode(std::string_view text);
// "hello=user+host+client+version&proto=level", user and host percent-encoded.
std::string HelloString(std::string_view user, std::string_view host, int protocol_level);

class CddbClient {
 public:
  explicit CddbClient(CddbTexts texts);

  void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  // 4 (the default, Latin-1 answers) to 6 (UTF-8 answers).
  void SetProtocolLevel(int level) { protocol_level_ = level; }
  // Where a query that got no proper answer is queued; empty: nowhere.
  void SetBatchFolder(std::filesystem::path folder) { batch_folder_ = std::move(folder); }
  // The user and host names of the hello string (by default the system's).
  void SetIdentity(std::string user, std::string host);

  // Each returns true on success; on failure Messages() tells why.
  bool QueryByDisc(const CddbSite& site, std::span<const TocEntry> toc, QueryAnswer& answer);
  bool QueryByString(const CddbSite& site, std::string_view query_string, QueryAnswer& answer);
  bool Read(const CddbSite& site, const CddbMatch& match, CddbRecord& record);

  // The last raw response, HTTP header included (UTF-8).
  const std::string& LastResponse() const { return last_response_; }
  const std::string& Messages() const { return messages_; }
  int protocol_level() const { return protocol_level_; }

  // The request texts (for tests and logs).
  std::string QueryRequest(const CddbSite& site, std::string_view query_string) const;
  std::string ReadRequest(const CddbSite& site, const CddbMatch& match) const;

 private:
  enum class Command { kQuery, kRead };
  bool Exchange(const CddbSite& site, const std::string& request, Command command, std::string& body);
  bool Query(const CddbSite& site, std::string_view query_string, bool queue_on_failure, QueryAnswer& answer);
  void AddMessage(std::string_view text);
  std::string Text(uint32_t id) const { return texts_(id); }

  CddbTexts texts_;
  std::chrono::milliseconds timeout_{60000};
  int protocol_level_ = 4;
  std::filesystem::path batch_folder_;
  std::string user_;
  std::string host_name_;
  std::string last_response_;
  std::string messages_;
};

}  // namespace tonecast::cdaudio
