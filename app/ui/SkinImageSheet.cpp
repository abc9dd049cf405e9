/*
 * Builds a Qt style sheet from a skin by copying its images into a cache folder and referring to
 * the copies through url(). CopyImage stores each image under a fixed role name with the skin's
 * extension, plus a double-size companion when the skin has one. It returns the stored path, or an
 * empty string on any failure. SkinImageSheet adds a group of rules only when every image that
 * group needs was copied, so widgets the skin does not cover keep their default look.
 */
#include "app/ui/SkinImageSheet.h"

#include <optional>
#include <string>

#include "app/config/SkinFile.h"
#include "app/platform/AtomicFile.h"

namespace tonecast::ui {
namespace {

std::string DoubleSizeName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name + "@2x";
  return name.substr(0, dot) + "@2x" + name.substr(dot);
}

// Copies the image named by `section`/`key` to <folder>/<role>.<ext> (and its
// double-size form); the path for a style sheet, or "" when the skin lacks it.
QString CopyImage(const config::SkinFile& skin, const char* section, const char* key, const char* role,
                  const std::filesystem::path& folder) {
  const std::string name = skin.GetText(key, "", section);
  const std::optional<std::string> bytes = skin.ReadImage(name);
  // A missing or unreadable image yields an empty path, and the caller then drops its rules.
  if (!bytes) return {};
  const std::size_t dot = name.rfind('.');
  // Only the extension of the skin's name is kept; the name itself is ours.
  std::string extension = dot == std::string::npos ? ".png" : name.substr(dot);
  // If the text after the last dot contains a separator, e.g. "a.b/c" giving ".b/c", it is
  // replaced so the target cannot leave the cache folder.
  if (extension.find_first_of("/\\") != std::string::npos) extension = ".png";
  const std::filesystem::path target = folder / (std::string(role) + extension);
  if (!platform::ReplaceFileAtomically(target, *bytes)) return {};
  std::error_code ignored;
  const std::filesystem::path large = folder / (std::string(role) + "@2x" + extension);
  // Without a double-size image the old one is removed, so an earlier skin's large file does not
  // stay beside this skin's image.
  if (const std::optional<std::string> large_bytes = skin.ReadImage(DoubleSizeName(name))) {
    platform::ReplaceFileAtomically(large, *large_bytes);
  } else {
    std::filesystem::remove(large, ignored);
  }
  // The generic form uses forward slashes on every platform, as the url() text in the sheet
  // expects.
  return QString::fromStdString(target.generic_string());
}

}  // namespace

QString SkinImageSheet(const config::SkinFile& skin, const std::filesystem::path& cache_folder) {
  std::error_code error;
  // If the cache folder cannot be created, no images can be referenced, so the sheet is empty.
  std::filesystem::create_directories(cache_folder, error);
  if (error) return {};
  QString sheet;
  const QString checked = CopyImage(skin, "SideBar", "CheckBox_Checked", "check-on", cache_folder);
  const QString unchecked = CopyImage(skin, "SideBar", "CheckBox_Unchecked", "check-off", cache_folder);
  // Both check images are required; with only one, the indicators keep the style's own drawing.
  if (!checked.isEmpty() && !unchecked.isEmpty()) {
    sheet += QStringLiteral(
                 "QCheckBox::indicator, QAbstractItemView::indicator { width: 16px; height: 16px; }\n"
                 "QCheckBox::indicator:checked, QAbstractItemView::indicator:checked { image: url(%1); }\n"
                 "QCheckBox::indicator:unchecked, QAbstractItemView::indicator:unchecked { image: url(%2); }\n")
                 .arg(checked, unchecked);
  }
  const QString groove = CopyImage(skin, "SideBar", "SliderBg", "slider-bg", cache_folder);
  const QString done = CopyImage(skin, "SideBar", "SliderFore", "slider-fore", cache_folder);
  const QString handle = CopyImage(skin, "SideBar", "SliderBlock", "slider-block", cache_folder);
  const QString handle_off = CopyImage(skin, "SideBar", "SliderBlockDisable", "slider-block-off", cache_folder);
  // The disabled handle image is optional; without it a disabled slider uses the enabled handle
  // image.
  if (!groove.isEmpty() && !done.isEmpty() && !handle.isEmpty()) {
    // The slices "0 2 0 2" keep 2-pixel left and right ends unstretched while the middle stretches
    // to the groove's width.
    sheet += QStringLiteral(
                 "QSlider::groove:horizontal { border-image: url(%1) 0 2 0 2 stretch; height: 4px; }\n"
                 "QSlider::sub-page:horizontal { border-image: url(%2) 0 2 0 2 stretch; height: 4px; }\n"
                 "QSlider::handle:horizontal { image: url(%3); width: 14px; height: 14px; margin: -5px 0; }\n")
                 .arg(groove, done, handle);
    if (!handle_off.isEmpty()) {
      sheet += QStringLiteral("QSlider::handle:horizontal:disabled { image: url(%1); }\n").arg(handle_off);
    }
  }
  // Each list reads its header from its own section.
  struct ListHeader {
    const char* section;
    const char* role;
    const char* selector;
  };
  // All three lists map to the same "HeaderBack" key but read it from their own sections, and are
  // kept apart by object-name selectors.
  for (const ListHeader& list : {ListHeader{"MediaList", "header", "QHeaderView::section"},
                                 ListHeader{"CDRip", "header-rip", "#RipTrackView QHeaderView::section"},
                                 ListHeader{"CDCreatorPanel", "header-creator", "#CreatorListView QHeaderView::section"}}) {
    const QString header = CopyImage(skin, list.section, "HeaderBack", list.role, cache_folder);
    if (header.isEmpty()) continue;
    sheet += QStringLiteral("%1 { border-image: url(%2) 2 2 2 2 stretch; border-width: 0; }\n")
                 .arg(QLatin1String(list.selector), header);
  }
  // The status bar's progress and the creator's capacity bar, which turns to the
  // near-overflow and overflow images as the compilation fills the disc.
  const QString progress_bg = CopyImage(skin, "StatusBar", "ProgressBg", "progress-bg", cache_folder);
  const QString progress = CopyImage(skin, "StatusBar", "ProgressFore", "progress-fore", cache_folder);
  if (!progress_bg.isEmpty() && !progress.isEmpty()) {
    // The overall, capacity and burn bars share the same background and chunk images.
    sheet += QStringLiteral(
                 "QProgressBar#OverallProgress, QProgressBar#CapacityBar, QProgressBar#BurnProgress { border-image: url(%1) 0 0 0 0 stretch stretch; "
                 "border-width: 0; border-radius: 0; padding: 0; }\n"
                 "QProgressBar#OverallProgress::chunk, QProgressBar#CapacityBar::chunk, QProgressBar#BurnProgress::chunk "
                 "{ border-image: url(%2) 0 0 0 0 "
                 "stretch stretch; border-radius: 0; }\n")
                 .arg(progress_bg, progress);
  }
  const QString near = CopyImage(skin, "StatusBar", "NearOverflowFore", "progress-near", cache_folder);
  // These rules apply only while the CapacityBar's dynamic property "level" equals "near" or
  // "over", and then override the plain chunk image.
  if (!near.isEmpty()) {
    sheet += QStringLiteral("QProgressBar#CapacityBar[level=\"near\"]::chunk { border-image: url(%1) 0 0 0 0 stretch stretch; }\n")
                 .arg(near);
  }
  const QString over = CopyImage(skin, "StatusBar", "OverflowFore", "progress-over", cache_folder);
  if (!over.isEmpty()) {
    sheet += QStringLiteral("QProgressBar#CapacityBar[level=\"over\"]::chunk { border-image: url(%1) 0 0 0 0 stretch stretch; }\n")
                 .arg(over);
  }
  // Empty when the skin supplies none of the images.
  return sheet;
}

}  // namespace tonecast::ui
