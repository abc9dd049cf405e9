#pragma once
// The converter command line of a conversion job, and the numbers that go with a
// job: its volume argument, and the progress of a run.
#include <filesystem>
#include <string>

#include "app/conversion/CommandLine.h"
#include "app/conversion/Job.h"
#include "app/conversion/JobList.h"

namespace tonecast::conversion {

// Volume 0..100 to the converter's volume value: floor(2^((v - 50) * 0.02) * 256 + 0.5),
// so 50 gives 256, 100 gives 512 and 0 gives 128. Values outside 0..100 are clamped.
int VolumeToArgument(int volume);

// The job's command line for `program`, writing `output_path`: the frame, the
// profile's arguments (every "-acodec" option becomes "-f" for a FLAC output),
// " -vol  N  ", " -f FORMAT " when the format differs from the extension, " -ac "
// with the channel value for aac, " -vn " for wma, m4a and mp4, then the output.
// A psp profile without a title takes the source's name as title for later builds.
CommandLine BuildConversionCommandLine(Job& job, const std::string& output_path,
                                       const std::filesystem::path& program);

// Removes what a converter killed before its end leaves beside the output: its
// hidden temporary files (".NAME.xcoder-XXXXXX" in the output's folder). The output
// itself only appears once complete, so it is left alone. Returns the count removed.
int RemovePartialOutputs(const std::string& output_path);

// Overall progress of a run over the counted jobs: reported seconds of jobs that
// are encoding or completed, plus the whole duration of failed ones, against the
// sum of durations; 0 when that sum is below 0.1 s. Clamped to 0..100.
int OverallProgressPercent(const JobList::LockedRows& rows);

}  // namespace tonecast::conversion
