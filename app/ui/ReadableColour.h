#pragma once
// The list's status texts have fixed colours (dark green "Completed", dark red
// "Abort" and "Fail", grey "Unknown file") that no skin key replaces. They were
// chosen for a light window; on a dark skin's list they would be lost, so there a
// fixed colour whose contrast with the background is too low is drawn lighter in
// its own hue until it reads. On a light list it is drawn exactly as fixed.
#include <QColor>

namespace tonecast::ui {

// The contrast ratio of two colours (1 to 21), from their relative luminance.
double ContrastRatio(const QColor& first, const QColor& second);
// `colour`, or on a dark `background` the nearest lighter colour of its hue with a
// contrast of at least 4.5 to it.
QColor ReadableOn(const QColor& colour, const QColor& background);

}  // namespace tonecast::ui
