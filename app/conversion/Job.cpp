/*
 * Implements a job's teardown and its duration and progress figures. JobDuration narrows the
 * probed media length by the profile's start offset and duration limit. The progress functions
 * divide the converter's last reported time by that duration.
 */
#include "app/conversion/Job.h"

#include <algorithm>
#include <cmath>

namespace tonecast::conversion {

Job::~Job() {
  if (converter != nullptr && converter->IsRunning()) {
    converter->Stop(ProcessRunner::kStoppedByUser);
  }
  converter.reset();
}

void HandTagsToProfile(const MediaTags& tags, config::Profile& profile) {
  for (const auto& [name, value] : MediaTagParameters(tags)) profile.SetValue(name, value);
}

double JobDuration(Job& job) {
  const double media_seconds = job.media.DurationSeconds();
  if (job.profile == nullptr) return media_seconds;
  const double limit = static_cast<double>(job.profile->GetDuration() / 1'000'000);
  const double offset = static_cast<double>(job.profile->GetStartOffset() / 1'000'000);
  // A zero limit means no limit, and an offset past the end is ignored. For example, media of 200
  // s with offset 30 and limit 60 gives min(170, 60) = 60.
  if (limit == 0 || offset > media_seconds) return media_seconds;
  return std::min(media_seconds - offset, limit);
}

int JobProgressPercent(Job& job) { return ProgressPercentOf(job, JobDuration(job)); }

int ProgressPercentOf(const Job& job, double duration) {
  if (job.converter == nullptr) return 0;
  if (!(duration > 0)) return 0;
  const double percent = std::trunc(job.converter->LastReportedTime() / duration * 100);
  return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

}  // namespace tonecast::conversion
