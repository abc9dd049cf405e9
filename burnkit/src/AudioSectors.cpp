// The sector-count helpers of audio track writing.
#include "burnkit/AudioTrack.h"
#include "burnkit/src/TrackFile.h"

namespace tonecast::burnkit {

using detail::TrackFileKind;

int32_t CountAudioSector(int32_t seconds) {
  const int32_t sectors = seconds * 75;
  return sectors + sectors % 2 + 166;
}

int32_t SectorsToTime(int32_t sectors) { return sectors / 75; }

int32_t CheckFileSectors(const char* path) {
  const TrackFileKind kind = detail::KindOfExtension(detail::ExtensionOf(path));
  if (kind == TrackFileKind::kIso) return 300;  // the image is sized by its builder
  if (kind == TrackFileKind::kUnknown) return 0;
  detail::FilePtr file = detail::OpenTrackFile(path);
  if (!file) return 0;
  detail::TrackFileLayout layout;
  if (!detail::LayOutTrackFile(file.get(), kind, &layout)) return 0;
  return detail::SectorsOf(layout);
}

}  // namespace tonecast::burnkit
