#pragma once
// The look of the shell read from a skin: every panel's section of the skin's
// description and its images, gathered into one UiLook, and the style sheet the
// main window carries for the colours that widgets take from style sheets.
#include <QString>

#include "app/ui/UiLook.h"

namespace tonecast::config {
class SkinFile;
}

namespace tonecast::ui {

// `base` keeps what the skin does not name (the program icon, the log colours).
UiLook LookFromSkin(const config::SkinFile& skin, const UiLook& base, qreal device_pixel_ratio);
// Empty without a skin.
QString ShellStyleSheet(const ShellLook& look);
// The rules of a CD panel's list (its object name `list_name`): text and header
// colours of the panel's own section. Empty without a skin.
QString ListPanelStyleSheet(const ListPanelLook& look, const QString& list_name);

}  // namespace tonecast::ui
