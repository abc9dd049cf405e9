#include "app/cdaudio/ImageRecorderText.h"

#include <string_view>

#include "app/cdaudio/BurnTextIds.h"
#include "app/config/LanguageManager.h"
#include "app/config/TextMarks.h"

namespace tonecast::cdaudio {

std::string ImageRecorderRefusalText(const burnkit::ImageRecorderRefusal& refusal) {
  const std::string_view subject = refusal.subject;
  const auto text = [&](uint32_t id, std::initializer_list<std::string_view> values = {}) {
    return config::FillTextMarks(config::LanguageManager::Shared().GetString(id), values);
  };
  switch (refusal.fault) {
    case burnkit::kImageRecorderAdded: return {};
    case burnkit::kImageSpecMissing: return text(burn_text::kImageSpecMissing);
    case burnkit::kImageSpecNotImage: return text(burn_text::kImageSpecNotImage);
    case burnkit::kImageSpecNotCue: return text(burn_text::kImageSpecNotCue, {subject});
    case burnkit::kImageSpecTwoMedia: return text(burn_text::kImageSpecTwoMedia, {subject});
    case burnkit::kImageSpecBadCount: return text(burn_text::kImageSpecBadCount, {subject});
    case burnkit::kImageSpecSwapNotBlank: return text(burn_text::kImageSpecSwapNotBlank, {subject});
    case burnkit::kImageSpecBadSector:
      return text(burn_text::kImageSpecBadSector, {subject.substr(0, subject.find('=')), subject});
    case burnkit::kImageSpecUnknownOption: {
      const std::string quoted = "\"" + std::string(subject) + "\"";
      return text(burn_text::kImageSpecUnknownOption, {quoted});
    }
    case burnkit::kImageSpecLoadNeedsMedium: return text(burn_text::kImageSpecLoadNeedsMedium, {subject});
    case burnkit::kImageOutOfMemory: return text(burn_text::kImageOutOfMemory, {subject});
    default: return std::string(subject);
  }
}

}  // namespace tonecast::cdaudio
