// The CDDB client and look-up against a loopback server: every way a server can
// answer ends as it should, in bounded time and memory.
#include "app/cdaudio/CddbClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>

#include "app/cdaudio/CddbLookup.h"
#include "app/cdaudio/DiscCache.h"
#include "app/cdaudio/DiscId.h"
#include "app/config/BuiltinStrings.h"
#include "tests/cdaudio/CddbRecords.h"
#include "app/cdaudio/DiscLoader.h"
#include "tests/cdaudio/CueTestFiles.h"
#include "tests/cdaudio/DiscImageFiles.h"
#include "tests/cdaudio/LoopbackCddbServer.h"

namespace tonecast::cdaudio {
namespace {

using testing::HttpReply;
using testing::LoopbackCddbServer;
using testing::ServerReply;

// Wraps config::BuiltinText as the std::string text source that CddbLookup and LookUpLoadedDisc
// take. The expected status lines and the prompt question in these tests are texts it returns.
std::string Builtin(uint32_t id) { return std::string(config::BuiltinText(id)); }

// A UserPrompt that answers from fixed fields and records what it was asked. AskYesNo returns yes
// and ChooseOne returns answer, so a test sets these before a look-up and inspects lists and
// questions afterwards.
class ScriptedChooser : public config::UserPrompt {
 public:
  // The index ChooseOne returns for every list it is shown; 0 picks the first item.
  std::size_t answer = 0;
  bool yes = false;
  // One entry per ChooseOne call, holding the items shown. An empty vector means no choice was
  // ever offered.
  std::vector<std::vector<std::string>> lists;
  std::vector<std::string> questions;
  bool AskYesNo(std::string_view text, config::MessageKind) override {
    questions.emplace_back(text);
    return yes;
  }
  // Messages shown to the user are dropped; the tests read the client's Messages() instead.
  void ShowMessage(std::string_view, config::MessageKind) override {}
  std::size_t ChooseOne(std::string_view, std::span<const std::string> items) override {
    lists.emplace_back(items.begin(), items.end());
    return answer;
  }
};

// Records what a look-up reports: every status line in the order shown. Only the latest response
// is kept, because ShowResponse overwrites it.
class RecordingReport : public LookupReport {
 public:
  std::vector<std::string> statuses;
  std::string response;
  void ShowStatus(std::string_view text) override { statuses.emplace_back(text); }
  void ShowResponse(std::string_view text) override { response = text; }
};

// The disc of the examples: tracks at 00:02:00, 04:42:52, 08:55:25; lead-out 45:32:10.
const std::vector<TocEntry> kToc = {{0, 2, 0}, {4, 42, 52}, {8, 55, 25}, {45, 32, 10}};

// The loopback handlers answer by this test: a request holding "cmd=cddb+read" fetches one record,
// and any other request is treated as the query.
bool IsRead(const std::string& request) { return request.find("cmd=cddb+read") != std::string::npos; }

class CddbLookupTest : public ::testing::Test {
 protected:
  // Points a look-up at the loopback server with the given time-out and protocol level, keeping
  // records and the batch file in the scratch folder. The identity set here goes into the hello
  // part of every request. The tests expect "a b&c" to appear percent-encoded as a%20b%26c.
  CddbLookup MakeLookup(uint16_t port, int timeout_ms = 1000, int level = 4) {
    LookupSettings settings;
    settings.site = {"127.0.0.1", port};
    settings.timeout = std::chrono::milliseconds(timeout_ms);
    settings.protocol_level = level;
    settings.cddb_folder = folder_.path();
    CddbLookup lookup(settings, Builtin, chooser_, report_);
    lookup.client().SetIdentity("a b&c", "host");
    return lookup;
  }
  // Entries still queued in the batch file of the scratch folder; empty means nothing was queued.
  std::vector<std::string> Batch() const { return ReadBatchEntries(folder_.path()); }

  testing::ScratchFolder folder_;
  ScriptedChooser chooser_;
  RecordingReport report_;
};

// A 200 answer is an exact match, so the record is read without any choice being offered. Besides
// the parsed fields, the test checks both status lines, that the raw record becomes the shown
// response, the exact bytes of both HTTP/1.0 GET requests including the Host header with its port,
// and that nothing is queued.
TEST_F(CddbLookupTest, ExactMatchIsReadWithProperRequests) {
  LoopbackCddbServer server([](const std::string& request) {
    return IsRead(request) ? HttpReply(testing::XmcdRecord() + ".\r\n")
                           : HttpReply("200 rock 7a0aa30b The Artist / The Album\r\n");
  });
  CddbLookup lookup = MakeLookup(server.port());
  DiscInfo info;
  ASSERT_TRUE(lookup.LookupDisc(kToc, info)) << report_.response;
  EXPECT_EQ(info.album, "The Album");
  EXPECT_EQ(info.year, "1999");
  EXPECT_EQ(info.TrackCount(), 3);
  EXPECT_TRUE(chooser_.lists.empty());
  EXPECT_EQ(report_.statuses, (std::vector<std::string>{"Query CD's Info", "Get all track's name"}));
  EXPECT_NE(report_.response.find("DTITLE=The Artist"), std::string::npos);

  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string port = std::to_string(server.port());
  EXPECT_EQ(requests[0], "GET /~cddb/cddb.cgi?cmd=cddb+query+" + QueryString(kToc) +
                             "&hello=a%20b%26c+host+MfcCDDB+1.14&proto=4 HTTP/1.0\r\nHost: 127.0.0.1:" + port +
                             "\r\n\r\n");
  EXPECT_EQ(requests[1], "GET /~cddb/cddb.cgi?cmd=cddb+read+rock+7a0aa30b&hello=a%20b%26c+host+MfcCDDB+1.14&proto=4 "
                         "HTTP/1.0\r\nHost: 127.0.0.1:" + port + "\r\n\r\n");
  EXPECT_TRUE(Batch().empty());
}

// A 211 answer lists matches until the "." line, and a line that is not "category id title"
// ("garbage") is left out. With three valid lines and answer set to 1, the chooser sees three
// items and the read asks for the second one, jazz 00000002.
TEST_F(CddbLookupTest, ChooserListsTheParsedMatchesAndTheChosenOneIsRead) {
  LoopbackCddbServer server([](const std::string& request) {
    if (IsRead(request)) return HttpReply(testing::XmcdRecord() + ".\r\n");
    return HttpReply("211 Found inexact matches\r\nrock 00000001 A / One\r\ngarbage\r\njazz 00000002 B / Two\r\n"
                     "blues 00000003 C / Three\r\n.\r\n");
  });
  chooser_.answer = 1;
  CddbLookup lookup = MakeLookup(server.port());
  DiscInfo info;
  ASSERT_TRUE(lookup.LookupDisc(kToc, info)) << report_.response;
  ASSERT_EQ(chooser_.lists.size(), 1u);
  EXPECT_EQ(chooser_.lists[0], (std::vector<std::string>{"rock 00000001 A / One", "jazz 00000002 B / Two",
                                                         "blues 00000003 C / Three"}));
  // The last request is the read; the "&" after the id makes sure the whole id was sent and not
  // just a prefix of it.
  EXPECT_NE(server.requests().back().find("cmd=cddb+read+jazz+00000002&"), std::string::npos);
  EXPECT_EQ(info.genre, "Progressive");  // EXTD names the genre; without it the category stays
}

// A 202 answer ends the look-up after the single query: no read, no choice, and nothing queued,
// because the server did answer.
TEST_F(CddbLookupTest, NoMatchEndsWithoutChooserOrQueue) {
  LoopbackCddbServer server([](const std::string&) { return HttpReply("202 No match for disc ID 7a0aa30b.\r\n"); });
  CddbLookup lookup = MakeLookup(server.port());
  DiscInfo info;
  EXPECT_FALSE(lookup.LookupDisc(kToc, info));
  EXPECT_TRUE(chooser_.lists.empty());
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(Batch().empty());
  EXPECT_NE(report_.response.find("202 No match"), std::string::npos);
}

// Four broken servers: silent, dripping bytes, flooding, and closing right after the 211 line.
// Each must make LookupDisc fail within 4 s while keeping LastResponse within kMaxResponseBytes.
// The last case's message is empty, which find always matches.
TEST_F(CddbLookupTest, UnansweredQueriesTimeOutInBoundedTimeAndAreQueuedOnce) {
  struct Case {
    ServerReply reply;
    std::string message;
  };
  const std::string header = "HTTP/1.0 200 OK\r\n\r\n";
  // 10u << 20 is 10,485,760 bytes, so the flood is far above what the client keeps.
  const std::vector<Case> cases = {
      {{ServerReply::Kind::kSilent, "", 0}, "Error:TimeOut"},
      {{ServerReply::Kind::kDrip, header + "211 matches follow\r\nrock 00000001 A / B\r\n", 0}, "Error:TimeOut"},
      {{ServerReply::Kind::kFlood, header + "211 matches follow\r\n", 10u << 20}, "larger than the client accepts"},
      {{ServerReply::Kind::kText, header + "211 matches follow\r\n", 0}, ""},  // closed before any match
  };
  for (const Case& c : cases) {
    // A fresh server per case. The handler captures c by reference, and c outlives the server
    // inside this loop body.
    LoopbackCddbServer server([&](const std::string&) { return c.reply; });
    // A byte a second never leaves the line quiet for the 1.5 s time-out: the bound
    // on the whole answer ends it.
    CddbLookup lookup = MakeLookup(server.port(), 1500);
    DiscInfo info;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(lookup.LookupDisc(kToc, info));
    // Four seconds leaves room above the 1.5 s time-out but fails a client that would wait out the
    // dripping server.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_NE(lookup.client().Messages().find(c.message), std::string::npos) << lookup.client().Messages();
    // Even the flood leaves no more than kMaxResponseBytes in LastResponse.
    EXPECT_LE(lookup.client().LastResponse().size(), kMaxResponseBytes);
  }
  // The closed-early answer is judged like any other: no match, not queued again.
  EXPECT_EQ(Batch(), (std::vector<std::string>{QueryString(kToc)}));
  // The raw file must hold the one entry followed by "*", with nothing repeated.
  std::ifstream file(folder_.path() / kBatchFileName);
  std::string text((std::istreambuf_iterator<char>(file)), {});
  EXPECT_EQ(text, QueryString(kToc) + "*");
}

// A 210 read answer with only the header and DISCID, and no titles, fails the look-up with the
// message checked below.
TEST_F(CddbLookupTest, MalformedRecordFailsTheRead) {
  LoopbackCddbServer server([](const std::string& request) {
    return IsRead(request) ? HttpReply("210 rock 7a0aa30b\r\n# xmcd\r\nDISCID=7a0aa30b\r\n.\r\n")
                           : HttpReply("200 rock 7a0aa30b A / B\r\n");
  });
  CddbLookup lookup = MakeLookup(server.port());
  DiscInfo info;
  EXPECT_FALSE(lookup.LookupDisc(kToc, info));
  EXPECT_NE(lookup.client().Messages().find("CDDB server did not respond correctly to the stat command"),
            std::string::npos);
}

// At level 4 the server sends the title in its one-byte form, and at level 6 as UTF-8. Both must
// come out as the same UTF-8 title, and each query must carry its level as "&proto=N ". The
// replace swaps the 7 bytes of "Opening", which is TTITLE0.
TEST_F(CddbLookupTest, AnswersAreLatin1BelowLevelSixAndUtf8At) {
  const std::string record = testing::XmcdRecord();
  for (int level : {4, 6}) {
    std::string named = record;
    named.replace(named.find("Opening"), 7, level == 4 ? "Caf\xE9" : "Caf\xC3\xA9");
    LoopbackCddbServer server([&](const std::string& request) {
      return IsRead(request) ? HttpReply(named + ".\r\n") : HttpReply("200 rock 7a0aa30b A / B\r\n");
    });
    CddbLookup lookup = MakeLookup(server.port(), 1000, level);
    DiscInfo info;
    ASSERT_TRUE(lookup.LookupDisc(kToc, info)) << level;
    EXPECT_EQ(info.titles[0], "Caf\xC3\xA9") << level;
    EXPECT_NE(server.requests()[0].find("&proto=" + std::to_string(level) + " "), std::string::npos);
  }
}

// Three entries are queued and the server answers the second with no match. RunBatch reads the
// first, writes its record file and cache, and stops at the second, so the third is never asked
// for. The second and third stay in the file in their order.
TEST_F(CddbLookupTest, BatchStopsAtTheFirstFailureAndKeepsWhatIsLeft) {
  const std::vector<std::string> entries = {"0a000101+1+150+12", "0b000202+1+150+13", "0c000303+1+150+14"};
  for (const std::string& entry : entries) ASSERT_TRUE(AppendBatchEntry(folder_.path(), entry));
  LoopbackCddbServer server([](const std::string& request) {
    if (request.find("0b000202") != std::string::npos) return HttpReply("202 No match\r\n");
    if (IsRead(request)) return HttpReply(testing::XmcdRecord() + ".\r\n");
    return HttpReply("200 rock 0a000101 A / B\r\n");
  });
  CddbLookup lookup = MakeLookup(server.port());
  const CddbLookup::BatchOutcome outcome = lookup.RunBatch();
  EXPECT_EQ(outcome.answered, 1);
  EXPECT_EQ(outcome.remaining, 2);
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / "0a000101.cddb"));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "0c000303.cddb"));
  EXPECT_EQ(Batch(), (std::vector<std::string>{entries[1], entries[2]}));
  DiscInfo cached;
  ASSERT_TRUE(ReadDiscCache(folder_.path(), 0x0a000101, cached));
  EXPECT_EQ(cached.album, "The Album");
}

// DiscPollTimers that schedule nothing, so LoadDrive works without timed polling.
class NoTimers : public DiscPollTimers {
 public:
  void ArmLoadTimer(std::chrono::milliseconds) override {}
  void CancelLoadTimer() override {}
};

// The image holds a first track flagged false and two flagged true, and the model shows two rows,
// one per audio track. The TITLE lines of the record must land on those rows by TOC position.
TEST_F(CddbLookupTest, RipPanelLookUpTitlesTheRowsOrSaysUnknown) {
  const std::string image =
      testing::WriteDiscImage(folder_.path(), "disc", {{false, 3000}, {true, 20000}, {true, 15000}}).string();
  RipTrackModel model;
  NoTimers timers;
  DiscLoader loader(model, timers);
  loader.SetDrives({{'D', image, true}});
  ASSERT_TRUE(loader.LoadDrive(0));
  ASSERT_EQ(model.RowCount(), 2);

  // Atomic because the test thread writes the flag that the server's handler reads.
  std::atomic<bool> unknown_disc{false};
  LoopbackCddbServer server([&](const std::string& request) {
    if (unknown_disc) return HttpReply("202 No match\r\n");
    return IsRead(request) ? HttpReply(testing::XmcdRecord() + ".\r\n") : HttpReply("200 rock 7a0aa30b A / B\r\n");
  });
  LookupSettings settings;
  settings.site = {"127.0.0.1", server.port()};
  settings.timeout = std::chrono::milliseconds(1000);
  settings.cddb_folder = folder_.path() / "cddb";

  // Passing true makes the look-up ask first; answering no returns false before any request
  // reaches the server.
  EXPECT_FALSE(LookUpLoadedDisc(loader, settings, Builtin, chooser_, report_, true, LineEnds::kWindows));
  EXPECT_EQ(chooser_.questions, (std::vector<std::string>{"read cddb may cause the name you renamed unusable,continue?"}));
  EXPECT_TRUE(server.requests().empty());

  // Answered yes, the look-up runs and caches the record under settings.cddb_folder, keyed by the
  // loaded disc's id.
  chooser_.yes = true;
  ASSERT_TRUE(LookUpLoadedDisc(loader, settings, Builtin, chooser_, report_, true, LineEnds::kWindows));
  // TTITLE1 and TTITLE2 belong to TOC positions 1 and 2: the audio tracks after the data track.
  EXPECT_EQ(model.CellText(0, RipColumn::kTitle), "Middle\tPart");
  // The two continued TTITLE2 lines "Closing " and "Time" are joined into one title.
  EXPECT_EQ(model.CellText(1, RipColumn::kTitle), "Closing Time");
  DiscInfo cached;
  ASSERT_TRUE(ReadDiscCache(settings.cddb_folder, loader.View().disc_id, cached));
  EXPECT_EQ(cached.album, "The Album");

  // With no match and false passed, the look-up fails and the loaded names fall back to "unknown
  // artist" and "unknown album".
  unknown_disc = true;
  EXPECT_FALSE(LookUpLoadedDisc(loader, settings, Builtin, chooser_, report_, false, LineEnds::kWindows));
  EXPECT_EQ(loader.View().names.artist, "unknown artist");
  EXPECT_EQ(loader.View().names.album, "unknown album");
}

// ParseServerSetting splits "host & port": a port that is not a number falls back to 80, and an
// empty host is refused. ParseHostAndPort splits at ':' and refuses a port above 65535.
// PercentEncode writes space, &, + and / as %XX with capitals, and each byte of a multi-byte UTF-8
// character the same way.
TEST(CddbSettings, ServerTextsGiveHostAndPort) {
  const std::optional<CddbSite> site = ParseServerSetting("gnudb.gnudb.org & 8880");
  ASSERT_TRUE(site.has_value());
  EXPECT_EQ(site->host, "gnudb.gnudb.org");
  EXPECT_EQ(site->port, 8880);
  EXPECT_EQ(ParseServerSetting("example.org & x")->port, 80);
  EXPECT_FALSE(ParseServerSetting(" & 80").has_value());
  EXPECT_EQ(ParseHostAndPort("127.0.0.1:8080")->port, 8080);
  EXPECT_FALSE(ParseHostAndPort("host:99999").has_value());
  EXPECT_EQ(PercentEncode("a b&c+d/é"), "a%20b%26c%2Bd%2F%C3%A9");
}

}  // namespace
}  // namespace tonecast::cdaudio
