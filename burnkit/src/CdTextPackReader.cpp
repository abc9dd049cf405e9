#include "burnkit/src/CdTextPackReader.h"

namespace tonecast::burnkit::detail {
namespace {

constexpr size_t kPackBytes = 18;
constexpr size_t kTextBytes = 12;
constexpr size_t kMaxText = 160;
constexpr uint8_t kPackTitle = 0x80;
constexpr uint8_t kPackPerformer = 0x81;
constexpr uint8_t kPackIsrc = 0x8E;

std::string* FieldOf(CdTextEntry& entry, uint8_t type) {
  switch (type) {
    case kPackTitle: return &entry.title;
    case kPackPerformer: return &entry.performer;
    default: return &entry.isrc;
  }
}

}  // namespace

std::map<int, CdTextEntry> ReadCdTextStrings(const std::vector<uint8_t>& packs) {
  std::map<int, CdTextEntry> entries;
  for (const uint8_t type : {kPackTitle, kPackPerformer, kPackIsrc}) {
    // Pack byte 1: the track the first text starting in the pack belongs to; the
    // texts run on NUL-terminated from pack to pack, one per track.
    int track = -1;
    std::string text;
    const auto finish = [&](std::string* previous) {
      if (track < 0 || track > 99) return;
      std::string* field = FieldOf(entries[track], type);
      // A lone TAB repeats the text of the track before.
      *field = text == "\t" && previous != nullptr ? *previous : text;
      if (field->size() > kMaxText) field->resize(kMaxText);
    };
    std::string* previous = nullptr;
    for (size_t at = 0; at + kPackBytes <= packs.size(); at += kPackBytes) {
      const uint8_t* pack = packs.data() + at;
      const bool block0 = (pack[3] & 0x70) == 0;
      const bool doubleByte = (pack[3] & 0x80) != 0;
      if (pack[0] != type || !block0 || doubleByte) continue;
      if (track < 0) track = pack[1] & 0x7F;
      for (size_t i = 0; i < kTextBytes; ++i) {
        const char c = static_cast<char>(pack[4 + i]);
        if (c != '\0') {
          if (text.size() < kMaxText) text.push_back(c);
          continue;
        }
        finish(previous);
        previous = track >= 0 && track <= 99 ? FieldOf(entries[track], type) : nullptr;
        text.clear();
        ++track;
      }
    }
  }
  // Entries created only for their position, with nothing in them, say nothing.
  for (auto it = entries.begin(); it != entries.end();) {
    const CdTextEntry& entry = it->second;
    it = entry.title.empty() && entry.performer.empty() && entry.isrc.empty() ? entries.erase(it) : std::next(it);
  }
  return entries;
}

}  // namespace tonecast::burnkit::detail
