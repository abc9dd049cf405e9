#include "app/ui/DesktopMain.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdlib>
#include <iostream>

#include "app/config/LanguageManager.h"
#include "app/config/SettingsStore.h"
#include "app/ui/MainWindow.h"
#include "app/ui/SingleInstance.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool DisplayAvailable() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM"); }

int RunDesktop(int argc, char** argv) {
  // Only one program per session: a second start ends at once without a window.
  SingleInstance instance;
  if (!instance.Acquired()) return 0;

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tonecast"));
  QApplication::setApplicationVersion(QStringLiteral(TONECAST_VERSION));
  QApplication::setOrganizationName(QStringLiteral("Brightfen"));
  QApplication::setDesktopFileName(QStringLiteral("com.brightfen.Tonecast"));
  // Hiding the window behind the tray icon is no close: only closing ends the run.
  QApplication::setQuitOnLastWindowClosed(true);

  config::LanguageManager::Shared().Initialise(config::StartupLanguage(config::SettingsStore::Default()));
  MainWindow window(MainWindow::Options{});
  window.show();
  // Files and folders handed over by the desktop (the entry's %F) join the list.
  for (const QString& path : QApplication::arguments().mid(1)) {
    if (QFileInfo(path).isDir()) {
      window.AddFolder(path);
    } else {
      window.AddFiles({path});
    }
  }
  return QApplication::exec();
}

}  // namespace tonecast::ui
