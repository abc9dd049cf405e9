#pragma once
// Checks on a source file before and beside decoding, for the faults that
// decoding alone does not reveal.
#include <string>

namespace tonecast::xcoder {

// Exists, is not a folder, is not empty.
bool CheckSourceFile(const std::string& path, std::string& error);

// A RIFF/WAVE file whose data chunk claims more bytes than the file holds was
// cut off; the WAV decoder would silently stop at the end of what is there.
bool CheckWavNotTruncated(const std::string& path, std::string& error);

}  // namespace tonecast::xcoder
