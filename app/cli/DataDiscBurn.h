#pragma once
// The data disc part of `wavecast burn`: the item tree built from --data PATH...
// (with its size shown) and the image written to a file (--image FILE.iso).
#include <atomic>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cdaudio/DataDiscTree.h"

namespace tonecast::cli {

// Null when the tree cannot be built or laid out; the reason is printed to `err`,
// entries left out too.
std::unique_ptr<cdaudio::DataDiscTree> BuildDataDisc(const std::vector<std::string>& paths,
                                                     const std::optional<std::string>& label,
                                                     std::ostream& out, std::ostream& err);

// An exit code (kExitOk or kExitFailure). Once `stop` turns true the image is
// abandoned and nothing is left under imagePath but what was there before.
int WriteDataDiscImage(cdaudio::DataDiscTree* tree, const std::string& imagePath, const std::atomic<bool>* stop,
                       std::ostream& out, std::ostream& err);

}  // namespace tonecast::cli
