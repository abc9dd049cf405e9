/*
 * Looks up the id in the shared language manager and fills that text's marks from the values.
 */
#include "app/config/TranslatedText.h"

#include "app/config/LanguageManager.h"
#include "app/config/TextMarks.h"

namespace tonecast::config {

std::string TranslatedText(uint32_t id, std::initializer_list<std::string_view> values) {
  return FillTextMarks(LanguageManager::Shared().GetString(id), values);
}

}  // namespace tonecast::config
