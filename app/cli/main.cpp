#include <cstdio>
#include <filesystem>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "app/cli/ManPage.h"
#include "app/cli/MessageText.h"
#include "app/cli/MessageTextIds.h"
#include "app/cli/Subcommand.h"
#include "app/config/LanguageManager.h"
#include "app/config/SettingsStore.h"
#include "app/conversion/LibraryLog.h"
#ifdef TONECAST_WITH_DESKTOP
#include "app/ui/DesktopMain.h"
#endif

namespace {

// The help speaks the language the program would start in.
void UseStartupLanguage() {
  tonecast::config::LanguageManager::Shared().Initialise(
      tonecast::config::StartupLanguage(tonecast::config::SettingsStore::Default()));
}

// A language file by name for the manual page, and nothing else: no fallback, no setting.
bool LoadManPageLanguage(const std::string& name) {
  using namespace tonecast::cli;
  tonecast::config::LanguageManager& language = tonecast::config::LanguageManager::Shared();
  const std::vector<std::string> available = language.ListLanguages();
  if (language.LoadLanguage(name)) return true;
  std::string names;
  for (const std::string& available_name : available) names += (names.empty() ? "" : ", ") + available_name;
  std::cerr << "wavecast: " << MessageText(message_text::kNoLanguageFile, {Quoted(name), names}) << "\n";
  return false;
}

}  // namespace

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
  // So it is too when given files to open (the desktop entry hands them over).
  std::error_code error;
  const bool opens_files = !args.empty() && FindSubcommand(args[0]) == nullptr && args[0] != "help" &&
                           std::filesystem::exists(args[0], error);
  if (args.empty() || opens_files) {
    if (tonecast::ui::DisplayAvailable()) return tonecast::ui::RunDesktop(argc, argv);
    UseStartupLanguage();
    std::cerr << "wavecast: " << MessageText(message_text::kNoDisplay) << "\n";
    if (opens_files) {
      PrintHelp(std::cerr);
      return kExitUsage;
    }
  }
#endif
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || (args[0] == "help" && args.size() == 1)) {
    UseStartupLanguage();
    PrintHelp(std::cout);
    return kExitOk;
  }
  if (args[0] == "--version") {
    std::cout << "wavecast " TONECAST_VERSION "\n";
    return kExitOk;
  }
  if (args[0] == "help") {
    // The build writes the manual pages and the completion script this way. A
    // page's language is the one named (English without one), never the builder's
    // setting or locale, and loading it writes no setting.
    if (args[1] == "--man") {
      if (args.size() > 3) {
        std::cerr << "wavecast: " << MessageText(message_text::kUnexpectedArgument, {Quoted(args[3])}) << "\n";
        return kExitUsage;
      }
      if (args.size() == 3 && !LoadManPageLanguage(args[2])) return kExitUsage;
      WriteManPage(std::cout);
      return kExitOk;
    }
    if (args[1] == "--bash-completion") {
      WriteBashCompletion(std::cout);
      return kExitOk;
    }
    const Subcommand* subcommand = FindSubcommand(args[1]);
    UseStartupLanguage();
    if (subcommand == nullptr) {
      std::cerr << "wavecast: " << MessageText(message_text::kUnknownCommand, {Quoted(args[1])}) << "\n";
      return kExitUsage;
    }
    PrintSubcommandHelp(*subcommand, std::cout);
    return kExitOk;
  }
  // What a command tells, its refusals included, is in the language the program starts in.
  UseStartupLanguage();
  if (const Subcommand* subcommand = FindSubcommand(args[0])) {
    // --help anywhere among the options (not after "--", where it is a file name).
    for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
      if (args[i] == "--help" || args[i] == "-h") {
        PrintSubcommandHelp(*subcommand, std::cout);
        return kExitOk;
      }
    }
    return subcommand->run(std::span<const std::string>(args).subspan(1), std::cout, std::cerr);
  }
  std::cerr << "wavecast: " << MessageText(message_text::kUnknownCommand, {Quoted(args[0])}) << "\n";
  return kExitUsage;
}
