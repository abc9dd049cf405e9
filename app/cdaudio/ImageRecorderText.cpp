/*
 * Turns an image recorder refusal from the burning library into a translated message for the user.
 * The top-level fault picks a message that uses at most the refusal's subject. A fault of
 * kImageUnreadable hands the whole refusal to ImageLoadFaultText, which picks by the load fault
 * and fills in the file, the number and the loader's detail. Fault values with no case of their
 * own fall back to the raw subject text, untranslated.
 */
#include "app/cdaudio/ImageRecorderText.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "app/cdaudio/BurnTextIds.h"
#include "app/config/TranslatedText.h"

namespace tonecast::cdaudio {
namespace {

// The file always comes first in the arguments, and the number comes before the detail when a
// message takes both; kImageLoadWorkFile is the one message that takes the detail without the
// number.
std::string ImageLoadFaultText(const burnkit::ImageRecorderRefusal& refusal) {
  const std::string_view file = refusal.subject;
  const std::string_view detail = refusal.detail;
  // Formatted once as decimal text, so a number of 12 becomes "12", even for the faults whose
  // message does not use it.
  const std::string number = std::to_string(refusal.number);
  switch (refusal.loadFault) {
    case burnkit::kImageLoadCannotOpen: return config::TranslatedText(burn_text::kImageLoadCannotOpen, {file});
    case burnkit::kImageLoadSheetTooLarge: return config::TranslatedText(burn_text::kImageLoadSheetTooLarge, {file});
    case burnkit::kImageLoadLineTooLong: return config::TranslatedText(burn_text::kImageLoadLineTooLong, {file, number});
    case burnkit::kImageLoadSeveralFiles: return config::TranslatedText(burn_text::kImageLoadSeveralFiles, {file, number});
    case burnkit::kImageLoadFileNotBinary: return config::TranslatedText(burn_text::kImageLoadFileNotBinary, {file, number});
    case burnkit::kImageLoadBadTrackLine: return config::TranslatedText(burn_text::kImageLoadBadTrackLine, {file, number});
    case burnkit::kImageLoadTrackNotRaw: return config::TranslatedText(burn_text::kImageLoadTrackNotRaw, {file, number, detail});
    case burnkit::kImageLoadBeforeTrack: return config::TranslatedText(burn_text::kImageLoadBeforeTrack, {file, number, detail});
    case burnkit::kImageLoadBadTime: return config::TranslatedText(burn_text::kImageLoadBadTime, {file, number, detail});
    case burnkit::kImageLoadBadSession: return config::TranslatedText(burn_text::kImageLoadBadSession, {file, number});
    case burnkit::kImageLoadBadLeadOut: return config::TranslatedText(burn_text::kImageLoadBadLeadOut, {file, number});
    case burnkit::kImageLoadNoFileOrTrack: return config::TranslatedText(burn_text::kImageLoadNoFileOrTrack, {file});
    case burnkit::kImageLoadBinTooLarge: return config::TranslatedText(burn_text::kImageLoadBinTooLarge, {file});
    case burnkit::kImageLoadNoIndex01: return config::TranslatedText(burn_text::kImageLoadNoIndex01, {file, number});
    case burnkit::kImageLoadAddressesDecrease: return config::TranslatedText(burn_text::kImageLoadAddressesDecrease, {file});
    case burnkit::kImageLoadEmptyTrack: return config::TranslatedText(burn_text::kImageLoadEmptyTrack, {file, number});
    case burnkit::kImageLoadPregapsTooLong: return config::TranslatedText(burn_text::kImageLoadPregapsTooLong, {file});
    case burnkit::kImageLoadCannotRead: return config::TranslatedText(burn_text::kImageLoadCannotRead, {file});
    case burnkit::kImageLoadWorkFile: return config::TranslatedText(burn_text::kImageLoadWorkFile, {file, detail});
    // A load fault without a message of its own shows just the file named in the subject.
    default: return std::string(file);
  }
}

}  // namespace

std::string ImageRecorderRefusalText(const burnkit::ImageRecorderRefusal& refusal) {
  const std::string_view subject = refusal.subject;
  switch (refusal.fault) {
    case burnkit::kImageRecorderAdded: return {};
    case burnkit::kImageSpecMissing: return config::TranslatedText(burn_text::kImageSpecMissing);
    case burnkit::kImageSpecNotImage: return config::TranslatedText(burn_text::kImageSpecNotImage);
    case burnkit::kImageSpecNotCue: return config::TranslatedText(burn_text::kImageSpecNotCue, {subject});
    case burnkit::kImageSpecTwoMedia: return config::TranslatedText(burn_text::kImageSpecTwoMedia, {subject});
    case burnkit::kImageSpecBadCount: return config::TranslatedText(burn_text::kImageSpecBadCount, {subject});
    case burnkit::kImageSpecSwapNotBlank: return config::TranslatedText(burn_text::kImageSpecSwapNotBlank, {subject});
    case burnkit::kImageSpecBadSector:
      // The first argument is the subject up to its first '=' and the second is the whole subject,
      // so "size=7" gives "size" and "size=7". With no '=', find returns npos, substr keeps
      // everything and both arguments are equal.
      return config::TranslatedText(burn_text::kImageSpecBadSector, {subject.substr(0, subject.find('=')), subject});
    case burnkit::kImageSpecUnknownOption: {
      // The subject is wrapped in double quotes, so an option foo reaches the message as "foo" and
      // an empty option still shows as "".
      const std::string quoted = "\"" + std::string(subject) + "\"";
      return config::TranslatedText(burn_text::kImageSpecUnknownOption, {quoted});
    }
    case burnkit::kImageSpecLoadNeedsMedium: return config::TranslatedText(burn_text::kImageSpecLoadNeedsMedium, {subject});
    case burnkit::kImageOutOfMemory: return config::TranslatedText(burn_text::kImageOutOfMemory, {subject});
    // The load messages need the number and the detail as well as the subject, so the whole
    // refusal is passed on.
    case burnkit::kImageUnreadable: return ImageLoadFaultText(refusal);
    // An unknown fault shows the subject unchanged rather than an empty string, which this switch
    // returns directly only for kImageRecorderAdded.
    default: return std::string(subject);
  }
}

}  // namespace tonecast::cdaudio
