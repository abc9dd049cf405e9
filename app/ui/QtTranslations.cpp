/*
 * Installs Qt's own translation catalogue for a language code, reusing a single translator owned
 * by the application object.
 */
#include "app/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/ui/UiText.h"

namespace tonecast::ui {

void UseQtTranslations(const std::string& language_code) {
  // One catalogue for the application's life, reloaded on each change.
  static QTranslator* translator = nullptr;
  if (translator == nullptr) translator = new QTranslator(QCoreApplication::instance());
  // The translator is removed first, so an empty code or a failed load leaves no catalogue
  // installed.
  QCoreApplication::removeTranslator(translator);
  if (language_code.empty()) return;
  if (translator->load(QStringLiteral("qtbase_") + ToQt(language_code), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
}

}  // namespace tonecast::ui
