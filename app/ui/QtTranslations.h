#pragma once
// Qt's own texts (standard buttons, file and colour dialogs) in the language in
// use, from the catalogues the system's Qt translations package installs. Without
// that package, or for a language it lacks, they stay English.
#include <string>

namespace tonecast::ui {

// Replaces the Qt catalogue in use with the one for `language_code` ("de", "fr");
// an empty code removes it.
void UseQtTranslations(const std::string& language_code);

}  // namespace tonecast::ui
