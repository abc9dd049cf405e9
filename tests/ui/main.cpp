// One executable for the desktop tests; the first argument names the test class
// (ctest runs each in a process of its own, so each gets fresh settings).
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "tests/ui/UiTestSupport.h"
#include "tests/ui/UiTests.h"

int main(int argc, char** argv) {
  using namespace tonecast::ui::testing;
  // The root lives until main returns, so every class chosen in this process shares one set of
  // folders; the environment must point there before QApplication reads it.
  QTemporaryDir root;
  PrepareEnvironment(root.path());
  QApplication application(argc, argv);
  const std::map<std::string, std::function<std::unique_ptr<QObject>()>> classes = {
      {"MainWindowTest", [] { return std::make_unique<MainWindowTest>(); }},
      {"ConversionTest", [] { return std::make_unique<ConversionTest>(); }},
      {"ProfileMenuTest", [] { return std::make_unique<ProfileMenuTest>(); }},
      {"PreferencesTest", [] { return std::make_unique<PreferencesTest>(); }},
      {"PanelsTest", [] { return std::make_unique<PanelsTest>(); }},
      {"RipPanelTest", [] { return std::make_unique<RipPanelTest>(); }},
      {"CreatorPanelTest", [] { return std::make_unique<CreatorPanelTest>(); }},
      {"SkinTest", [] { return std::make_unique<SkinTest>(); }},
      {"PlayerPanelTest", [] { return std::make_unique<PlayerPanelTest>(); }},
  };
  // Run only when named.
  const std::map<std::string, std::function<std::unique_ptr<QObject>()>> tools = {
      {"ScreenshotTool", [] { return std::make_unique<ScreenshotTool>(); }},
  };
  // Keeps argv[0] and every argument that names no class or tool, e.g. a test function name or a
  // QtTest option, and passes them unchanged to each qExec run.
  std::vector<char*> rest{argv[0]};
  std::vector<std::string> chosen;
  for (int i = 1; i < argc; ++i) {
    if (classes.count(argv[i]) != 0 || tools.count(argv[i]) != 0) chosen.emplace_back(argv[i]);
    else rest.push_back(argv[i]);
  }
  // With no name given, every class runs in the map's alphabetical order; a tool runs only when
  // named.
  if (chosen.empty()) {
    for (const auto& entry : classes) chosen.push_back(entry.first);
  }
  int failures = 0;
  for (const std::string& name : chosen) {
    std::unique_ptr<QObject> test = classes.count(name) != 0 ? classes.at(name)() : tools.at(name)();
    // qExec returns the number of failed test functions; the sum decides the exit code of 0 or 1.
    failures += QTest::qExec(test.get(), static_cast<int>(rest.size()), rest.data());
  }
  return failures == 0 ? 0 : 1;
}
