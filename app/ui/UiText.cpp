/*
 * Turns the language layer's strings into Qt strings. Menu entries fall back to the caller's
 * English, and the title falls back to a fixed name when the settings give no product name.
 */
#include "app/ui/UiText.h"

#include "app/config/LanguageManager.h"
#include "app/config/SettingsStore.h"

namespace tonecast::ui {

QString Text(uint32_t id) { return ToQt(config::LanguageManager::Shared().GetString(id)); }

QString MenuText(uint32_t key, const char* english) {
  const std::string text = config::LanguageManager::Shared().GetMenuText(key);
  // An empty translation counts as missing.
  return text.empty() ? QString::fromUtf8(english) : ToQt(text);
}

QString ProgramTitle() {
  // Read once: the product name is fixed for the program's run.
  static const QString title = [] {
    const std::string product = config::SettingsStore::Default().ProductName();
    return product.empty() ? QStringLiteral("Tonecast") : ToQt(product);
  }();
  return title;
}

}  // namespace tonecast::ui
