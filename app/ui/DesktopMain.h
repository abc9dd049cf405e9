#pragma once
// The desktop program's entry, called by wavecast's main() when it is run without
// a subcommand.

namespace tonecast::ui {

// A display to open windows on: $DISPLAY, $WAYLAND_DISPLAY, or a Qt platform
// chosen explicitly ($QT_QPA_PLATFORM, e.g. "offscreen").
bool DisplayAvailable();

// Single instance, language, the main window and its event loop. Returns the exit
// code; a second instance returns 0 at once without a window.
int RunDesktop(int argc, char** argv);

}  // namespace tonecast::ui
