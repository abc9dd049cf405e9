#pragma once
// Where the names of a loaded disc come from: the "cddborder" setting orders the
// local cache, the remote CDDB server and the disc's CD-TEXT, and the first source
// that has names gives them.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/cdaudio/DiscInfo.h"

namespace tonecast::cdaudio {

enum class NamesSource { kLocal, kRemote, kCdText };

// The six orders by setting value 0..5, in lexicographic order of permutations:
// 0 Local-Remote-CD-Text, 1 Local-CD-Text-Remote, 2 Remote-Local-CD-Text,
// 3 Remote-CD-Text-Local, 4 CD-Text-Local-Remote, 5 CD-Text-Remote-Local. Values
// outside that range take 0.
std::array<NamesSource, 3> NamesOrder(int cddborder);

// The sources of one disc; an empty function is a source that has nothing (the
// remote server, unless the front end offers a look-up on load).
struct NamesSources {
  std::function<std::optional<DiscInfo>()> local;
  std::function<std::optional<DiscInfo>()> remote;
  std::function<std::optional<DiscInfo>()> cd_text;
};

// Names from the first source in order that has any (an artist, an album or a
// non-empty title); nullopt when none has.
std::optional<DiscInfo> FirstNames(int cddborder, const NamesSources& sources);

// The CD-TEXT of a drive or image (album performer and title, track titles by
// TOC position); nullopt when there is none.
std::optional<DiscInfo> ReadCdTextNames(const std::string& source);

}  // namespace tonecast::cdaudio
