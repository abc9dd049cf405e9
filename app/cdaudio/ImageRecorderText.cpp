#include "app/cdaudio/ImageRecorderText.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "app/cdaudio/BurnTextIds.h"
#include "app/config/LanguageManager.h"
#include "app/config/TextMarks.h"

namespace tonecast::cdaudio {
namespace {

std::string Text(uint32_t id, std::initializer_list<std::string_view> values = {}) {
  return config::FillTextMarks(config::LanguageManager::Shared().GetString(id), values);
}

std::string ImageLoadFaultText(const burnkit::ImageRecorderRefusal& refusal) {
  const std::string_view file = refusal.subject;
  const std::string_view detail = refusal.detail;
  const std::string number = std::to_string(refusal.number);
  switch (refusal.loadFault) {
    case burnkit::kImageLoadCannotOpen: return Text(burn_text::kImageLoadCannotOpen, {file});
    case burnkit::kImageLoadSheetTooLarge: return Text(burn_text::kImageLoadSheetTooLarge, {file});
    case burnkit::kImageLoadLineTooLong: return Text(burn_text::kImageLoadLineTooLong, {file, number});
    case burnkit::kImageLoadSeveralFiles: return Text(burn_text::kImageLoadSeveralFiles, {file, number});
    case burnkit::kImageLoadFileNotBinary: return Text(burn_text::kImageLoadFileNotBinary, {file, number});
    case burnkit::kImageLoadBadTrackLine: return Text(burn_text::kImageLoadBadTrackLine, {file, number});
    case burnkit::kImageLoadTrackNotRaw: return Text(burn_text::kImageLoadTrackNotRaw, {file, number, detail});
    case burnkit::kImageLoadBeforeTrack: return Text(burn_text::kImageLoadBeforeTrack, {file, number, detail});
    case burnkit::kImageLoadBadTime: return Text(burn_text::kImageLoadBadTime, {file, number, detail});
    case burnkit::kImageLoadBadSession: return Text(burn_text::kImageLoadBadSession, {file, number});
    case burnkit::kImageLoadBadLeadOut: return Text(burn_text::kImageLoadBadLeadOut, {file, number});
    case burnkit::kImageLoadNoFileOrTrack: return Text(burn_text::kImageLoadNoFileOrTrack, {file});
    case burnkit::kImageLoadBinTooLarge: return Text(burn_text::kImageLoadBinTooLarge, {file});
    case burnkit::kImageLoadNoIndex01: return Text(burn_text::kImageLoadNoIndex01, {file, number});
    case burnkit::kImageLoadAddressesDecrease: return Text(burn_text::kImageLoadAddressesDecrease, {file});
    case burnkit::kImageLoadEmptyTrack: return Text(burn_text::kImageLoadEmptyTrack, {file, number});
    case burnkit::kImageLoadPregapsTooLong: return Text(burn_text::kImageLoadPregapsTooLong, {file});
    case burnkit::kImageLoadCannotRead: return Text(burn_text::kImageLoadCannotRead, {file});
    case burnkit::kImageLoadWorkFile: return Text(burn_text::kImageLoadWorkFile, {file, detail});
    default: return std::string(file);
  }
}

}  // namespace

std::string ImageRecorderRefusalText(const burnkit::ImageRecorderRefusal& refusal) {
  const std::string_view subject = refusal.subject;
  switch (refusal.fault) {
    case burnkit::kImageRecorderAdded: return {};
    case burnkit::kImageSpecMissing: return Text(burn_text::kImageSpecMissing);
    case burnkit::kImageSpecNotImage: return Text(burn_text::kImageSpecNotImage);
    case burnkit::kImageSpecNotCue: return Text(burn_text::kImageSpecNotCue, {subject});
    case burnkit::kImageSpecTwoMedia: return Text(burn_text::kImageSpecTwoMedia, {subject});
    case burnkit::kImageSpecBadCount: return Text(burn_text::kImageSpecBadCount, {subject});
    case burnkit::kImageSpecSwapNotBlank: return Text(burn_text::kImageSpecSwapNotBlank, {subject});
    case burnkit::kImageSpecBadSector:
      return Text(burn_text::kImageSpecBadSector, {subject.substr(0, subject.find('=')), subject});
    case burnkit::kImageSpecUnknownOption: {
      const std::string quoted = "\"" + std::string(subject) + "\"";
      return Text(burn_text::kImageSpecUnknownOption, {quoted});
    }
    case burnkit::kImageSpecLoadNeedsMedium: return Text(burn_text::kImageSpecLoadNeedsMedium, {subject});
    case burnkit::kImageOutOfMemory: return Text(burn_text::kImageOutOfMemory, {subject});
    case burnkit::kImageUnreadable: return ImageLoadFaultText(refusal);
    default: return std::string(subject);
  }
}

}  // namespace tonecast::cdaudio
