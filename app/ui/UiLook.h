#pragma once
// Every colour, font and image the panels use, one record per panel, so that a
// skin can replace them in one place. Until skins exist the looks follow the
// desktop's palette and fonts, with the few fixed colours the list and the
// countdown are known by.
#include <QColor>
#include <QFont>
#include <QIcon>

namespace tonecast::ui {

struct MediaListLook {
  QColor completed_text{0, 128, 0};
  QColor abort_text{128, 0, 0};
  QColor unknown_file_text{128, 128, 128};
  QFont font;
  bool grid_lines = true;
};

struct LogLook {
  QColor error_text{255, 0, 0};
  QColor warning_text{128, 128, 0};
  QFont font;  // fixed pitch
};

struct SideBarLook {
  QFont caption_font;  // the captions beside the sliders
  QFont group_font;    // group rows of the property grid
};

struct CountdownLook {
  QColor background{230, 241, 252};
  QFont time_font;  // large, 12 points
};

// The player panel's button images ("Play.png", "PausePlay.png", ... in a skin).
struct PlayerLook {
  QIcon play;
  QIcon pause;
  QIcon stop;
  QIcon previous;
  QIcon next;
};

struct WindowLook {
  QIcon program_icon;
};

struct UiLook {
  MediaListLook media_list;
  LogLook log;
  SideBarLook side_bar;
  CountdownLook countdown;
  PlayerLook player;
  WindowLook window;
};

// The look in use. Call after the QApplication exists.
const UiLook& CurrentLook();
// A skin replaces the look; panels read it when they are built.
void SetLook(const UiLook& look);

}  // namespace tonecast::ui
