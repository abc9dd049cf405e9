#pragma once
// Style sheets name images by file, so the images a style sheet draws with (the
// side bar's check boxes and slider parts, the list header) are copied from the
// skin into the user's cache folder under fixed names, with their double-size
// forms, and the rules that use them are written here.
#include <QString>
#include <filesystem>

namespace tonecast::config {
class SkinFile;
}

namespace tonecast::ui {

// The rules for the images the skin has; "" when it has none of them.
QString SkinImageSheet(const config::SkinFile& skin, const std::filesystem::path& cache_folder);

}  // namespace tonecast::ui
