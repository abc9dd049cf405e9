/*
 * Carries CDDB "query" and "read" commands to a server as HTTP/1.0 GET requests and collects the
 * answer body for the parsers in CddbAnswers. Query and Read build a request, hand it to Exchange,
 * which opens one TCP connection per request, sends it and reads until the terminator, the end of
 * the stream, a time-out or the size bound, then strip the HTTP header. Every failure appends a
 * localized text to messages_, and the raw response, in UTF-8, stays in last_response_ for the
 * caller to show. A query that gets no answer can be queued in the batch file for a later retry.
 */
#include "app/cdaudio/CddbClient.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "app/cdaudio/CdAudioTexts.h"
#include "app/cdaudio/DiscCache.h"
#include "app/cdaudio/DiscId.h"
#include "app/config/TextMarks.h"
#include "app/platform/TcpConnection.h"

namespace tonecast::cdaudio {
namespace {

constexpr std::string_view kTerminator = "\r\n.\r\n";
constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::size_t kGrowthStep = 4096;

// getpwuid_r fills the caller's buffer; when the entry does not fit in 4096 bytes or the user is
// unknown, the empty result makes HelloString send "unknown". The name is cut to 260 characters.
std::string SystemUserName() {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return std::string(found->pw_name).substr(0, 260);
  }
  return {};
}

std::string SystemHostName() {
  char name[261] = {};
  // The array is zeroed and one byte is held back, so the name stays NUL-terminated even when
  // gethostname truncates it.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// Without a blank line after the header there is no body, and the parsers get an empty text to
// reject.
std::string BodyOf(const std::string& response) {
  const std::size_t end = response.find(kHeaderEnd);
  return end == std::string::npos ? std::string() : response.substr(end + kHeaderEnd.size());
}

}  // namespace

// " x & 8880 " gives host "x" and port 8880. from_chars stops at the first non-digit, so trailing
// text after the port is ignored here; a port of 0, above 65535 or with no digits leaves the
// default 80.
std::optional<CddbSite> ParseServerSetting(std::string_view setting) {
  const std::size_t separator = setting.find(" & ");
  std::string_view host = setting.substr(0, separator);
  while (!host.empty() && host.back() == ' ') host.remove_suffix(1);
  while (!host.empty() && host.front() == ' ') host.remove_prefix(1);
  if (host.empty()) return std::nullopt;
  CddbSite site;
  site.host = std::string(host);
  if (separator != std::string_view::npos) {
    std::string_view port = setting.substr(separator + 3);
    while (!port.empty() && port.front() == ' ') port.remove_prefix(1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (error == std::errc() && value > 0 && value <= 65535) site.port = static_cast<uint16_t>(value);
  }
  return site;
}

std::optional<CddbSite> ParseHostAndPort(std::string_view text) {
  // The last colon splits, and the port must be digits to the end: "x:80a" and ":80" give nullopt.
  // Text without any colon falls back to the "host & port" form.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return ParseServerSetting(text);
  unsigned value = 0;
  const std::string_view port = text.substr(colon + 1);
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (colon == 0 || error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) {
    return std::nullopt;
  }
  return CddbSite{std::string(text.substr(0, colon)), static_cast<uint16_t>(value)};
}

// Keeps the RFC 3986 unreserved characters; each other byte becomes two upper-case hex digits of
// its high and low nibble, so a space gives "%20" and byte 0xE9 gives "%E9".
std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

// The fields are joined by "+", which the query string reads as spaces.
std::string HelloString(std::string_view user, std::string_view host, int protocol_level) {
  // Servers refuse an empty field; "unknown" stands in for a name we cannot learn.
  return "hello=" + PercentEncode(user.empty() ? "unknown" : user) + "+" +
         PercentEncode(host.empty() ? "unknown" : host) + "+" + std::string(kClientName) + "+" +
         std::string(kClientVersion) + "&proto=" + std::to_string(protocol_level);
}

CddbClient::CddbClient(CddbTexts texts)
    : texts_(std::move(texts)), user_(SystemUserName()), host_name_(SystemHostName()) {}

void CddbClient::SetIdentity(std::string user, std::string host) {
  user_ = std::move(user);
  host_name_ = std::move(host);
}

void CddbClient::AddMessage(std::string_view text) { messages_ += text; }

namespace {

std::string RequestFor(const CddbSite& site, const std::string& command_and_hello) {
  // HTTP/1.0 without a Host header fails on servers that share an address.
  std::string host = site.host;
  // The port is named in the Host header only when it is not the HTTP default.
  if (site.port != 80) host += ":" + std::to_string(site.port);
  return "GET " + site.path + "?" + command_and_hello + " HTTP/1.0\r\nHost: " + host + "\r\n\r\n";
}

}  // namespace

// The query string goes in unencoded; Query admits only hex digits and "+" before calling this.
std::string CddbClient::QueryRequest(const CddbSite& site, std::string_view query_string) const {
  return RequestFor(site, "cmd=cddb+query+" + std::string(query_string) + "&" +
                              HelloString(user_, host_name_, protocol_level_));
}

std::string CddbClient::ReadRequest(const CddbSite& site, const CddbMatch& match) const {
  return RequestFor(site, "cmd=cddb+read+" + PercentEncode(match.category) + "+" + DiscIdText(match.disc_id) + "&" +
                              HelloString(user_, host_name_, protocol_level_));
}

// Returns true with the header-stripped body, or false after adding a message; last_response_ is
// set whenever a read was attempted after sending.
bool CddbClient::Exchange(const CddbSite& site, const std::string& request, Command command, std::string& body) {
  using Clock = std::chrono::steady_clock;
  const bool query = command == Command::kQuery;
  platform::TcpConnection connection;
  const platform::TcpConnection::Connected connected = connection.Connect(site.host, site.port, timeout_);
  // A socket that could not be created and a connection that could not be made give different
  // messages; only the query messages carry the error number and its text.
  if (connected == platform::TcpConnection::Connected::kNoSocket) {
    if (query) {
      AddMessage(config::FillTextMarks(Text(text_id::kQuerySocketFailed),
                                  {std::to_string(connection.error()), platform::ErrorText(connection.error())}));
    } else {
      AddMessage(Text(text_id::kReadSocketFailed));
    }
    return false;
  }
  if (connected != platform::TcpConnection::Connected::kYes) {
    AddMessage(config::FillTextMarks(Text(text_id::kCannotConnect), {site.host}));
    return false;
  }
  if (!connection.SendAll(request)) {
    if (query) {
      AddMessage(config::FillTextMarks(Text(text_id::kQuerySendFailed),
                                  {std::to_string(connection.error()), platform::ErrorText(connection.error())}));
    } else {
      AddMessage(Text(text_id::kReadSendFailed));
    }
    return false;
  }

  // The answer ends with the terminator, or (for a query whose status says it is
  // one line) with the status, or with the end of the stream. Silence longer than
  // the time-out fails, and so does an answer that dribbles in beyond twice the
  // time-out or grows beyond the size bound.
  std::string response;
  const Clock::time_point started = Clock::now();
  Clock::time_point last_activity = started;
  bool complete = false;
  bool timed_out = false;
  bool too_large = false;
  bool stream_ended = false;
  while (!complete) {
    const Clock::time_point now = Clock::now();
    const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_activity);
    const auto total = std::chrono::duration_cast<std::chrono::milliseconds>(now - started);
    // With the default 60000 ms time-out, 60 s without data or 120 s in all end the read.
    if (quiet >= timeout_ || total >= 2 * timeout_) {
      timed_out = true;
      break;
    }
    // The wait is the smaller of the two budgets left: after 10 s of quiet and 115 s in all it is
    // min(50 s, 5 s) = 5 s, so neither limit is overshot.
    const auto wait = std::min(timeout_ - quiet, 2 * timeout_ - total);
    const platform::TcpConnection::Wait ready = connection.WaitReadable(wait);
    if (ready == platform::TcpConnection::Wait::kFailed) break;
    // A wait that ran out loops back so the clocks above decide whether to give up.
    if (ready == platform::TcpConnection::Wait::kTimedOut) continue;
    char buffer[kGrowthStep];
    const std::ptrdiff_t received = connection.Receive(buffer, sizeof buffer);
    // A result of -2 goes back to waiting; any other negative result ends the read without an
    // answer.
    if (received == -2) continue;
    if (received < 0) break;
    if (received == 0) {
      stream_ended = true;
      break;
    }
    last_activity = Clock::now();
    // The bound is checked before appending, so response never holds more than kMaxResponseBytes.
    if (response.size() + static_cast<std::size_t>(received) > kMaxResponseBytes) {
      too_large = true;
      break;
    }
    // Only the new bytes (and the few before them) can complete the terminator.
    const std::size_t search_from = response.size() >= kTerminator.size() ? response.size() - kTerminator.size() + 1 : 0;
    // search_from was taken before the append: with 10 bytes held and the 5-byte terminator it is
    // 6, so a terminator that began in the last four old bytes is still found.
    response.append(buffer, static_cast<std::size_t>(received));
    if (query) {
      const std::size_t header_end = response.find(kHeaderEnd);
      // The status is read only once its three digits after the header have arrived.
      if (header_end != std::string::npos && response.size() >= header_end + kHeaderEnd.size() + 3) {
        const int status = CddbStatus(std::string_view(response).substr(header_end + kHeaderEnd.size()));
        // Only 210 to 219 announce a list ending with the terminator; 200, 202 and error statuses
        // are one line, so the query is complete without waiting for a terminator that never
        // comes.
        if (status < 210 || status > 219) complete = true;
      }
    }
    const std::size_t terminator = response.find(kTerminator, search_from);
    if (terminator != std::string::npos) {
      // Cutting at the terminator drops it and anything after it, so the body ends with the last
      // data line.
      response.resize(terminator);
      complete = true;
    }
  }
  if (!complete && stream_ended) {
    // A server that closes without the terminator line may still have sent a whole
    // answer; the parser judges what arrived.
    complete = response.find(kHeaderEnd) != std::string::npos;
  }
  // Levels below 6 answer in Latin-1; the header is converted too, and the body is taken from the
  // converted text so the parsers always see UTF-8.
  last_response_ = protocol_level_ >= 6 ? response : Latin1ToUtf8(response);
  if (timed_out) AddMessage(Text(text_id::kTimeOut));
  if (too_large) AddMessage(Text(text_id::kResponseTooLarge));
  // A time-out or an oversized answer also leaves complete false, so their message is followed by
  // the no-answer message.
  if (!complete) {
    AddMessage(Text(query ? text_id::kQueryNoAnswer : text_id::kReadNoAnswer));
    return false;
  }
  body = BodyOf(last_response_);
  return true;
}

bool CddbClient::Query(const CddbSite& site, std::string_view query_string, bool queue_on_failure,
                       QueryAnswer& answer) {
  // Reset first, so a failed call never leaves a previous answer behind.
  answer = QueryAnswer{};
  // A stored query string goes into the request line as it is: only the characters
  // a query string is made of may pass.
  if (query_string.empty() || query_string.find_first_not_of("0123456789abcdefABCDEF+") != std::string_view::npos) {
    AddMessage(Text(text_id::kQueryNoAnswer));
    return false;
  }
  std::string body;
  if (!Exchange(site, QueryRequest(site, query_string), Command::kQuery, body)) {
    // Only a failed exchange is queued; a server that answered with no usable match is not.
    if (queue_on_failure && !batch_folder_.empty()) AppendBatchEntry(batch_folder_, query_string);
    return false;
  }
  answer = ParseQueryAnswer(body);
  // Success needs at least one parsed match: a 200 whose line does not parse fails like a 202.
  return answer.ok();
}

bool CddbClient::QueryByDisc(const CddbSite& site, std::span<const TocEntry> toc, QueryAnswer& answer) {
  // Only a look-up by disc queues, so a queued string that fails again is not appended a second
  // time.
  return Query(site, QueryString(toc), true, answer);
}

bool CddbClient::QueryByString(const CddbSite& site, std::string_view query_string, QueryAnswer& answer) {
  return Query(site, query_string, false, answer);
}

bool CddbClient::Read(const CddbSite& site, const CddbMatch& match, CddbRecord& record) {
  std::string body;
  if (!Exchange(site, ReadRequest(site, match), Command::kRead, body)) return false;
  // The match's id is passed so the record carries the id that was asked for.
  std::optional<CddbRecord> parsed = ParseXmcdRecord(body, match.disc_id);
  if (!parsed) {
    AddMessage(Text(text_id::kReadNoAnswer));
    return false;
  }
  record = std::move(*parsed);
  return true;
}

}  // namespace tonecast::cdaudio
