#include "app/cli/MessageText.h"

#include "app/config/LanguageManager.h"
#include "app/config/TextMarks.h"

namespace tonecast::cli {

std::string MessageText(uint32_t id, std::initializer_list<std::string_view> values) {
  return config::FillTextMarks(config::LanguageManager::Shared().GetString(id), values);
}

std::string Quoted(std::string_view name) {
  std::string quoted = "\"";
  quoted.append(name).push_back('"');
  return quoted;
}

}  // namespace tonecast::cli
