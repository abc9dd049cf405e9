#pragma once
// Where a ripped track goes: "<root>/<artist>/<album>/<scheme name>.<extension>",
// with the disc's names cleaned for the path only (tags keep them as they are),
// "unknown artist" and "unknown album" for empty names, and "name-0", "name-1", ...
// while a file of the name exists (unless overwriting).
//
// No name from a disc or a CDDB record can lead out of the output root: cleaning
// removes "/" and "\", and a part that comes out "", "." or ".." never becomes a
// folder or a file name.
#include <filesystem>
#include <string>
#include <string_view>

#include "app/conversion/OutputNaming.h"

namespace tonecast::cdaudio {

// The disc's names as the user sees them (the panel's fields), raw.
struct RipDiscNames {
  std::string artist;
  std::string album;
  std::string genre;
  std::string year;
};

// The base name a scheme builds for the track in `row` (0-based): one part per
// letter (A the row number "%02d", B artist, C year, E and F title, G genre,
// H album, any other letter nothing), each cleaned, and a "-" after every
// non-empty part that another letter follows. Cut to fit a file name with room for
// an index and the extension; "", "." and ".." give "_".
std::string RipBaseName(std::string_view scheme, int row, std::string_view title, const RipDiscNames& names,
                        const conversion::NamingSettings& settings);

// "<root>/<artist or unknown artist>/<album or unknown album>", root without
// trailing "/".
std::filesystem::path RipFolder(std::string_view output_root, const RipDiscNames& names,
                                const conversion::NamingSettings& settings);

// folder/base.extension; unless overwriting, while a file of that name exists,
// folder/base-N.extension for N = 0, 1, ...
std::string RipOutputPath(const std::filesystem::path& folder, std::string_view base, std::string_view extension,
                          const conversion::NamingSettings& settings);

}  // namespace tonecast::cdaudio
