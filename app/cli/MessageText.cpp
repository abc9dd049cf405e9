#include "app/cli/MessageText.h"

#include <vector>

#include "app/config/LanguageManager.h"

namespace tonecast::cli {

std::string MessageText(uint32_t id, std::initializer_list<std::string_view> values) {
  const std::string text = config::LanguageManager::Shared().GetString(id);
  const std::vector<std::string_view> filling(values);
  std::string filled;
  filled.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const auto index = static_cast<std::size_t>(text[i + 1] - '1');
      if (index < filling.size()) {
        filled += filling[index];
        ++i;
        continue;
      }
    }
    filled += text[i];
  }
  return filled;
}

std::string Quoted(std::string_view name) {
  std::string quoted = "\"";
  quoted.append(name).push_back('"');
  return quoted;
}

}  // namespace tonecast::cli
