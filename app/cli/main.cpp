#include <cstdio>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "app/cli/Subcommand.h"
#include "app/config/LanguageManager.h"
#include "app/conversion/LibraryLog.h"
#ifdef TONECAST_WITH_DESKTOP
#include "app/ui/DesktopMain.h"
#endif

int main(int argc, char** argv) {
  using namespace tonecast::cli;
  // Once, before any thread: the locale from the environment, numbers with a point.
  tonecast::config::InitialiseProcessLocale();
  std::vector<std::string> args(argv + 1, argv + argc);
  // The media library's warnings in our own words, on our standard error.
  tonecast::conversion::RouteLibraryLog([](std::string_view line) {
    std::string text = "wavecast: ";
    text.append(line).push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
  });
#ifdef TONECAST_WITH_DESKTOP
  // Without a subcommand the program is the desktop window; with no display to
  // show it on, the help says what can be done from the command line instead.
  if (args.empty()) {
    if (tonecast::ui::DisplayAvailable()) return tonecast::ui::RunDesktop(argc, argv);
    std::cerr << "wavecast: no display ($DISPLAY / $WAYLAND_DISPLAY) for the window; "
                 "the command line works without one:\n";
  }
#endif
  if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    PrintHelp(std::cout);
    return kExitOk;
  }
  if (args[0] == "--version") {
    std::cout << "wavecast " TONECAST_VERSION "\n";
    return kExitOk;
  }
  for (const Subcommand& subcommand : AllSubcommands()) {
    if (subcommand.name == args[0]) {
      return subcommand.run(std::span<const std::string>(args).subspan(1), std::cout, std::cerr);
    }
  }
  std::cerr << "wavecast: unknown command \"" << args[0] << "\" (see wavecast help)\n";
  return kExitUsage;
}
