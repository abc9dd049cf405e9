// Our CDDB disc ids against libdiscid's freedb id and libcddb's, for TOCs of
// several shapes.
#include <cddb/cddb.h>
#include <discid/discid.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/cdaudio/CddbClient.h"
#include "app/cdaudio/DiscId.h"
#include "tests/cdaudio/LoopbackCddbServer.h"

namespace tonecast::cdaudio {
namespace {

// One disc layout to compare: track starts and lead-out as logical sector numbers, before the
// lead-in offset is added.
struct PeerToc {
  const char* what;
  std::vector<int32_t> starts;  // track start LSNs
  int32_t leadout;
};

std::vector<PeerToc> Tocs() {
  std::vector<PeerToc> tocs = {
      {"mixed mode, data first", {0, 11400, 30211, 52000}, 190234},
      {"enhanced, data last", {0, 15000, 40050, 80000}, 120400},
      {"single track", {0}, 245678},
      {"odd first start", {182, 20000}, 33333},
  };
  PeerToc ninety_nine{"99 tracks", {}, 0};
  // The starts step by 2917 plus a jitter of (i % 7) × 13, which is at most 78, so they keep
  // rising. The last start is 98 × 2917 = 285866, and the lead-out at 99 × 2917 + 400 = 289183
  // follows it.
  for (int i = 0; i < 99; ++i) ninety_nine.starts.push_back(i * 2917 + (i % 7) * 13);
  ninety_nine.leadout = 99 * 2917 + 400;
  tocs.push_back(ninety_nine);
  return tocs;
}

std::vector<TocEntry> Positions(const PeerToc& toc) {
  // The lead-out goes last, after every track start, in the list that ComputeDiscId and
  // QueryString receive.
  std::vector<TocEntry> positions;
  for (int32_t lsn : toc.starts) positions.push_back(EntryOfLsn(lsn));
  positions.push_back(EntryOfLsn(toc.leadout));
  return positions;
}

TEST(DiscIdPeer, AgreesWithLibdiscid) {
  for (const PeerToc& toc : Tocs()) {
    // libdiscid takes offsets[0] as the lead-out and offsets[1..n] as the tracks, all in absolute
    // frames, hence the lead-in added to each LSN.
    std::vector<int> offsets = {toc.leadout + kLeadInFrames};
    for (int32_t lsn : toc.starts) offsets.push_back(lsn + kLeadInFrames);
    DiscId* disc = discid_new();
    // Tracks are numbered from 1 up to the number of starts.
    ASSERT_TRUE(discid_put(disc, 1, static_cast<int>(toc.starts.size()), offsets.data())) << toc.what;
    EXPECT_EQ(DiscIdText(ComputeDiscId(Positions(toc))), discid_get_freedb_id(disc)) << toc.what;
    discid_free(disc);
  }
}

TEST(DiscIdPeer, AgreesWithLibcddb) {
  for (const PeerToc& toc : Tocs()) {
    cddb_disc_t* disc = cddb_disc_new();
    // libcddb takes the disc length in whole seconds; the integer division drops the leftover
    // frames.
    cddb_disc_set_length(disc, static_cast<unsigned>((toc.leadout + kLeadInFrames) / kFramesPerSecond));
    for (int32_t lsn : toc.starts) {
      cddb_track_t* track = cddb_track_new();
      cddb_track_set_frame_offset(track, lsn + kLeadInFrames);
      cddb_disc_add_track(disc, track);
    }
    cddb_disc_calc_discid(disc);
    EXPECT_EQ(ComputeDiscId(Positions(toc)), cddb_disc_get_discid(disc)) << toc.what;
    cddb_disc_destroy(disc);
  }
}

// What libcddb's client puts between "cmd=" and "&hello" of its query request.
std::string LibcddbQueryCommand(const PeerToc& toc) {
  // Every request gets a "no match" reply, so the query ends after one round trip and the server
  // keeps the request text for inspection.
  testing::LoopbackCddbServer server([](const std::string&) {
    return testing::HttpReply("202 No match found\r\n");
  });
  cddb_conn_t* connection = cddb_new();
  cddb_set_server_name(connection, "127.0.0.1");
  cddb_set_server_port(connection, server.port());
  cddb_http_enable(connection);
  cddb_set_http_path_query(connection, "/~cddb/cddb.cgi");
  // With the cache off, libcddb sends the query to the server instead of answering it from stored
  // results.
  cddb_cache_disable(connection);
  cddb_disc_t* disc = cddb_disc_new();
  cddb_disc_set_length(disc, static_cast<unsigned>((toc.leadout + kLeadInFrames) / kFramesPerSecond));
  for (int32_t lsn : toc.starts) {
    cddb_track_t* track = cddb_track_new();
    cddb_track_set_frame_offset(track, lsn + kLeadInFrames);
    cddb_disc_add_track(disc, track);
  }
  cddb_query(connection, disc);
  cddb_disc_destroy(disc);
  cddb_destroy(connection);
  const std::vector<std::string> requests = server.requests();
  // An empty result makes the ASSERT_FALSE in the query test fail. A request without the markers
  // is returned whole, so a mismatch shows its text.
  if (requests.empty()) return {};
  const std::size_t from = requests[0].find("cmd=");
  const std::size_t to = requests[0].find("&hello");
  if (from == std::string::npos || to == std::string::npos) return requests[0];
  return requests[0].substr(from, to - from);
}

// The "+"-separated fields of a command; libcddb doubles the "+" before the length.
std::vector<std::string> Fields(std::string_view command) {
  std::vector<std::string> fields;
  // Empty pieces are dropped, so "a++b" gives {"a", "b"} and libcddb's doubled '+' leaves no empty
  // field. The loop runs until from passes the end, so a last field with no '+' after it is still
  // taken.
  for (std::size_t from = 0; from <= command.size();) {
    const std::size_t to = std::min(command.find('+', from), command.size());
    if (to > from) fields.emplace_back(command.substr(from, to - from));
    from = to + 1;
  }
  return fields;
}

TEST(DiscIdPeer, QueryRequestAgreesWithLibcddb) {
  for (const PeerToc& toc : Tocs()) {
    // Only the part between "cmd=" and "&hello" is compared, so the fixed site here need not match
    // the loopback server's port.
    const std::string ours = CddbClient([](uint32_t) { return std::string(); })
                                 .QueryRequest(CddbSite{"127.0.0.1", 80}, QueryString(Positions(toc)));
    const std::string command = LibcddbQueryCommand(toc);
    ASSERT_FALSE(command.empty()) << toc.what;
    const std::size_t from = ours.find("cmd=");
    EXPECT_EQ(Fields(std::string_view(ours).substr(from, ours.find("&hello") - from)), Fields(command)) << toc.what;
  }
}

}  // namespace
}  // namespace tonecast::cdaudio
