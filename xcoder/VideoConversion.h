#pragma once
// Conversion into an asf/xwmv file that carries video beside the audio.
#include <optional>

#include "xcoder/CommandLine.h"
#include "xcoder/OutputFormats.h"

namespace tonecast::xcoder {

// The output's format carries video and a video codec is asked for.
bool IsVideoOutput(const ConversionRequest& request, const OutputPlan& plan);

// Runs the conversion and returns the exit code; nullopt when the source has
// no video stream, so that the caller converts its audio alone.
std::optional<int> RunVideoConversion(const ConversionRequest& request, const OutputPlan& plan);

}  // namespace tonecast::xcoder
