#include "app/cdaudio/CompilationCdText.h"

#include <algorithm>

#include "burnkit/CdText.h"

namespace tonecast::cdaudio {

namespace {

bool AllBlank(const std::vector<std::string>& texts) {
  // True for an empty list too, so a text with no rows at all counts as blank.
  return std::all_of(texts.begin(), texts.end(), [](const std::string& text) { return text.empty(); });
}

void FillRows(std::vector<std::string>* texts, const std::vector<std::string>& fallback) {
  // Rows past the fallback's end are kept as they are; rows the fallback has and this text lacks
  // are added empty and then filled.
  if (texts->size() < fallback.size()) texts->resize(fallback.size());
  for (size_t row = 0; row < fallback.size(); ++row) {
    if ((*texts)[row].empty()) (*texts)[row] = fallback[row];
  }
}

// Tags can be any length; a CD-TEXT field is kept to what a line of titles may
// hold, cut between characters.
std::string Capped(std::string text) {
  constexpr size_t kMaxTagBytes = 160;
  if (text.size() <= kMaxTagBytes) return text;
  size_t end = kMaxTagBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// The value every entry shares; empty when one lacks it or two differ.
std::string Shared(const std::vector<std::string>& values) {
  if (values.empty() || values.front().empty()) return {};
  for (const std::string& value : values) {
    // {"A", "A", ""} gives "" because the third value differs; an empty first value ends the
    // search at once.
    if (value != values.front()) return {};
  }
  return values.front();
}

}  // namespace

bool CompilationText::Empty() const {
  return title.empty() && performer.empty() && AllBlank(track_titles) && AllBlank(track_performers);
}

void CompilationText::FillMissingFrom(const CompilationText& fallback) {
  if (title.empty()) title = fallback.title;
  if (performer.empty()) performer = fallback.performer;
  FillRows(&track_titles, fallback.track_titles);
  FillRows(&track_performers, fallback.track_performers);
}

CompilationText TextFromEntryTags(conversion::JobList& jobs) {
  CompilationText text;
  std::vector<std::string> albums;
  const conversion::JobList::LockedRows rows = jobs.LockRows();
  for (int row = 0; row < rows.Count(); ++row) {
    const conversion::MediaTags& tags = rows.JobAt(row).media.tags;
    text.track_titles.push_back(Capped(tags.title));
    text.track_performers.push_back(Capped(tags.author));
    albums.push_back(Capped(tags.album));
  }
  text.title = Shared(albums);
  // The disc performer is compared on the capped authors, so two authors that differ only past 160
  // bytes count as the same.
  text.performer = Shared(text.track_performers);
  return text;
}

bool EncodeCompilationText(const CompilationText& text, const std::vector<int>& rows,
                           burnkit::CdTextEncoder* encoder) {
  using namespace burnkit;
  // Track number 0 carries the disc's own title and performer.
  encoder->SetLanguage(0, CdTextLanguageCode("English"));
  encoder->SetTrackCount(static_cast<int32_t>(rows.size()));
  if (!text.title.empty()) encoder->SetText(0, kPackTitle, 0, text.title);
  if (!text.performer.empty()) encoder->SetText(0, kPackPerformer, 0, text.performer);
  for (size_t track = 0; track < rows.size(); ++track) {
    // rows {4, 1} makes row 4 track 1 and row 1 track 2; a row beyond the text's vectors gets no
    // text.
    const auto row = static_cast<size_t>(rows[track]);
    const auto number = static_cast<int32_t>(track + 1);
    if (row < text.track_titles.size() && !text.track_titles[row].empty()) {
      encoder->SetText(0, kPackTitle, number, text.track_titles[row]);
    }
    if (row < text.track_performers.size() && !text.track_performers[row].empty() &&
        text.track_performers[row] != text.performer) {
      encoder->SetText(0, kPackPerformer, number, text.track_performers[row]);
    }
  }
  return encoder->Encode() == 0;
}

}  // namespace tonecast::cdaudio
