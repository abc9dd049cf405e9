#pragma once
// A scratch folder for a harness's files, made once per run under $TMPDIR (else
// /tmp), so that the runner can give each run a folder of its own and remove it.
#include <stdlib.h>

#include <string>

inline std::string FuzzScratchFolder(const char* prefix) {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
  const char* made = mkdtemp(pattern.data());
  return made != nullptr ? std::string(made) : std::string("/tmp");
}
