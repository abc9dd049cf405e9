#pragma once
// Texts of the window through the language layer, as Qt strings.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace tonecast::ui {

// A string-table text (built-in English when the language has none).
QString Text(uint32_t id);
// A menu entry's text, or `english` when the language has none.
QString MenuText(uint32_t key, const char* english);
// "Tonecast", or the product name when one is set.
QString ProgramTitle();

inline QString ToQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
inline std::string FromQt(const QString& text) { return text.toStdString(); }

}  // namespace tonecast::ui
