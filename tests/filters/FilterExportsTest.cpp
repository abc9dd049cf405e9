// What the built plug-ins offer a host: exactly their own functions, and
// nothing they need from the host.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/filters/LoadedFilterLibrary.h"
#include "tests/xcoder/XcoderTestSupport.h"

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
// GCC marks sanitizer builds with these predefined macros; the branch below does the same through
// Clang's __has_feature.
#define TONECAST_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define TONECAST_SANITIZED_BUILD 1
#endif
#endif

namespace tonecast::filters::testing {
namespace {

using xcoder::testing::RunProcess;

// One built library: the exact set of dynamic symbols it may define, and a Python snippet run
// against it.
struct LibraryExports {
  std::string name;
  std::set<std::string> functions;
  std::string ctypes_call;  // a call that makes and frees an instance, through ctypes alone
};

// The list is built once on first call and shared by both tests.
const std::vector<LibraryExports>& Libraries() {
  // Each snippet sets restype to c_void_p before creating a handle, because ctypes returns c_int
  // by default and a 64-bit handle would be cut.
  static const std::vector<LibraryExports> libraries = {
      {"framefx",
       {"zebCreateVideoEffect", "zebDestroyVideoEffect", "zeb_SetEffectParameter", "zeb_SetSpecialEffectType",
        "zeb_SetEffectArea", "zebVF_ProcessFrame"},
       "lib.zebCreateVideoEffect.restype = ctypes.c_void_p\n"
       "h = lib.zebCreateVideoEffect(64, 48)\n"
       "assert h\n"
       "assert lib.zeb_SetSpecialEffectType(ctypes.c_void_p(h), 5) == 0\n"
       "lib.zebDestroyVideoEffect(ctypes.c_void_p(h))\n"},
      {"weavefix",
       {"dl_create", "dl_process", "dl_destroy"},
       "lib.dl_create.restype = ctypes.c_void_p\n"
       "h = lib.dl_create(64, 48)\n"
       "assert h\n"
       "assert lib.dl_process(ctypes.c_void_p(h), None) < 0\n"
       "lib.dl_destroy(ctypes.c_void_p(h))\n"},
      {"captionfx",
       {"CreateVideoSubtitle", "DestroyVideoSubtitle", "SetSubTitleTimeStamp", "SetSubTitleFile", "SetSubTitleAlpah",
        "SetSubTitlePos", "SetSubTitleFontParam", "ProcessSubTitleFrame"},
       "lib.CreateVideoSubtitle.restype = ctypes.c_void_p\n"
       "token = ctypes.c_int(0)\n"
       "h = lib.CreateVideoSubtitle(ctypes.byref(token), 64, 48)\n"
       "assert h\n"
       "assert lib.SetSubTitlePos(0, 0, 5) == 0\n"
       "assert lib.DestroyVideoSubtitle(ctypes.c_void_p(h)) == 0\n"},
  };
  return libraries;
}

TEST(FilterExportsTest, EachLibraryExportsItsOwnFunctionsAndNothingElse) {
  for (const auto& library : Libraries()) {
    // --defined-only drops the undefined symbols the library imports, so only what it offers is
    // compared.
    const auto nm = RunProcess({"nm", "-D", "--defined-only", FilterLibraryPath(library.name)});
    ASSERT_EQ(nm.exit_code, 0) << nm.err;
    std::set<std::string> exported;
    std::istringstream lines(nm.out);
    // Each output line is read as address, type and name; only the name is kept.
    for (std::string address, type, name; lines >> address >> type >> name;) exported.insert(name);
    // Set equality: an extra exported symbol fails as surely as a missing one.
    EXPECT_EQ(exported, library.functions) << library.name;
  }
}

TEST(FilterExportsTest, EachLibraryLoadsAndWorksFromCtypesAlone) {
  // A Python process has no FFmpeg, Pango or C++ runtime of ours loaded: the
  // library must bring every symbol it needs.
#ifdef TONECAST_SANITIZED_BUILD
  GTEST_SKIP() << "sanitizer runtimes must be loaded before the library; the plain build runs this check";
#endif
  for (const auto& library : Libraries()) {
    // With python3 -c, the path given after the script arrives as sys.argv[1].
    const std::string script = "import ctypes, sys\nlib = ctypes.CDLL(sys.argv[1])\n" + library.ctypes_call;
    const auto run = RunProcess({"python3", "-c", script, FilterLibraryPath(library.name)});
    // A failed assert, or an unresolved symbol when CDLL loads the library, makes Python exit
    // non-zero with the reason on standard error.
    EXPECT_EQ(run.exit_code, 0) << library.name << ": " << run.err;
  }
}

}  // namespace
}  // namespace tonecast::filters::testing
