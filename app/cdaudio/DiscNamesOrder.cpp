/*
 * Picks where a disc's names come from and reads one of those sources. NamesOrder turns the
 * setting into one of six fixed source orders. FirstNames walks that order, calls each reader that
 * is set, and returns the first result that carries an artist, an album or a non-empty title.
 * ReadCdTextNames is such a reader: it opens the drive or cue image under the libcdio lock and
 * collects the disc-wide CD-TEXT fields and one title per TOC track.
 */
#include "app/cdaudio/DiscNamesOrder.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>

#include <memory>

#include "app/cdaudio/DiscToc.h"

namespace tonecast::cdaudio {
namespace {

// Only the artist, the album and the titles count, so a result holding just other fields, such as
// a genre, counts as having no names.
bool HasNames(const DiscInfo& info) {
  if (!info.artist.empty() || !info.album.empty()) return true;
  for (const std::string& title : info.titles) {
    if (!title.empty()) return true;
  }
  return false;
}

}  // namespace

std::array<NamesSource, 3> NamesOrder(int cddborder) {
  using enum NamesSource;
  static constexpr std::array<std::array<NamesSource, 3>, 6> kOrders = {{
      {kLocal, kRemote, kCdText},
      {kLocal, kCdText, kRemote},
      {kRemote, kLocal, kCdText},
      {kRemote, kCdText, kLocal},
      {kCdText, kLocal, kRemote},
      {kCdText, kRemote, kLocal},
  }};
  // The range check comes before the cast, so the index is always 0..5; for example, -1 or 7 both
  // give Local-Remote-CD-Text.
  return kOrders[static_cast<std::size_t>(cddborder >= 0 && cddborder < 6 ? cddborder : 0)];
}

std::optional<DiscInfo> FirstNames(int cddborder, const NamesSources& sources) {
  for (NamesSource source : NamesOrder(cddborder)) {
    const auto& read = source == NamesSource::kLocal    ? sources.local
                       : source == NamesSource::kRemote ? sources.remote
                                                        : sources.cd_text;
    // An empty std::function is skipped rather than called, which would throw
    // std::bad_function_call.
    if (!read) continue;
    std::optional<DiscInfo> names = read();
    // A source that answers with names that are all empty does not stop the search; the next
    // source in order is tried.
    if (names && HasNames(*names)) return names;
  }
  return std::nullopt;
}

std::optional<DiscInfo> ReadCdTextNames(const std::string& source) {
  // The lock is declared before the handle so the handle is destroyed first, while the library is
  // still locked.
  const auto library = LockDiscLibrary();
  // Only an all-lowercase or all-uppercase ".cue" ending, with at least one character before it,
  // selects the cue-sheet opener; anything else is opened as a device.
  const bool image = source.size() > 4 && (source.ends_with(".cue") || source.ends_with(".CUE"));
  std::unique_ptr<CdIo_t, void (*)(CdIo_t*)> cdio(
      image ? cdio_open_cue(source.c_str()) : cdio_open(source.c_str(), DRIVER_DEVICE), cdio_destroy);
  if (!cdio) return std::nullopt;
  cdtext_t* text = cdio_get_cdtext(cdio.get());
  if (text == nullptr) return std::nullopt;
  // A field libcdio does not have comes back as null and is turned into an empty string, so a
  // missing field does not stop the read.
  auto field = [text](cdtext_field_t which, track_t track) {
    const char* value = cdtext_get_const(text, which, track);
    return std::string(value != nullptr ? value : "");
  };
  DiscInfo info;
  // Track 0 holds the disc-wide CD-TEXT fields.
  info.SetNames(field(CDTEXT_FIELD_PERFORMER, 0), field(CDTEXT_FIELD_TITLE, 0), "", field(CDTEXT_FIELD_GENRE, 0));
  const track_t first = cdio_get_first_track_num(cdio.get());
  const track_t last = cdio_get_last_track_num(cdio.get());
  // With an unusable first or last track number, no titles are added, but the album fields read
  // above can still make a result.
  if (first != CDIO_INVALID_TRACK && last != CDIO_INVALID_TRACK && first >= 1) {
    // Titles are appended in TOC order; the cap at 99 also ends the loop before the track counter
    // could wrap.
    for (track_t track = first; track <= last && track <= 99; ++track) info.AddTitle(field(CDTEXT_FIELD_TITLE, track));
  }
  if (!HasNames(info)) return std::nullopt;
  return info;
}

}  // namespace tonecast::cdaudio
