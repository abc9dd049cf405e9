#pragma once
// Every colour, font and image the panels use, one record per panel, so that a
// skin can replace them in one place. Until skins exist the looks follow the
// desktop's palette and fonts, with the few fixed colours the list and the
// countdown are known by.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <array>

#include "app/ui/SkinImages.h"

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

// A CD function's panel read from its own section (CDRip, CDCreatorPanel): the
// list's font and colours, and the button bar along its foot with its end images
// and its buttons. Without a skin the panel keeps the desktop's drawing.
struct ListPanelLook {
  bool from_skin = false;
  QFont font;
  QColor text, header_color;
  QColor button_text, button_text_down, button_text_active, button_text_disabled;
  int grid_height = 17;
  int button_height = 69;
  QPoint button_text_pos;       // BtnTextPosX, BtnTextPosY
  QPixmap bar_left, bar_right;  // "RipLeft.bmp", "RipRight.png"
  QHash<QString, QIcon> buttons;  // by the fixed image name; missing ones absent
  QIcon Button(const QString& file_name) const { return buttons.value(file_name); }
};

struct WindowLook {
  QIcon program_icon;
};

// What a skin brings to the shell beyond the records above. Without a skin every
// colour is invalid, every image null: the desktop's own drawing serves.
struct ShellLook {
  bool from_skin = false;
  // Main
  QColor background, text;
  QPixmap status_bar_background;
  // Menu, PopupMenu
  bool menu_colours = false;
  QColor menu_background, menu_border, menu_select, menu_text, menu_disabled_text, menu_selected_text;
  QFont menu_font, popup_font;
  // Caption: the caption bars the program draws itself ("TitleBar.bmp", stretched
  // between fixed ends of caption_splitter pixels) and their system menu button.
  QFont caption_font;
  QColor caption_text;
  QPixmap title_bar;
  ButtonFrames sys_menu;
  int caption_splitter = 10;
  QPoint caption_text_offset;
  QPoint sys_menu_indent{0, -1};  // SysMenuIndent, SysMenuTopIndent (-1: centred)
  bool caption_no_text = false;
  // MediaList (its header and buttons)
  QPixmap header_background;
  QColor header_color, list_text, button_text, button_text_active, button_text_disabled;
  int grid_height = 17;
  QIcon add, remove, clear, encode, pause, stop;
  // OutputPanel, SideBar, StatusBar
  QFont output_font;
  QColor output_text;
  QIcon output_button;
  QColor property_background, grid_line, comment_background, side_text, side_title_text;
  QFont side_title_font;
  QIcon profile_menu;
  QFont status_font;
  QColor status_text;
  bool overflow_image = false;  // StatusBar/OverflowFore: the capacity bar's overflow
  QIcon show_log;
  // function tabs: each tab's background strip, its text drawn at tab_text_pos
  std::array<ButtonFrames, 3> tabs;
  QFont tab_font;
  QColor tab_text, tab_text_down, tab_text_active, tab_text_disabled;
  QPoint tab_text_pos;
  // FileInfo
  QString info_background = QStringLiteral("#F3F6FA");
  std::array<QPixmap, 2> info_corners;
  // Style-sheet rules drawing with the skin's images (see SkinImageSheet).
  QString image_sheet;
};

struct UiLook {
  MediaListLook media_list;
  LogLook log;
  SideBarLook side_bar;
  CountdownLook countdown;
  PlayerLook player;
  ListPanelLook rip;
  ListPanelLook creator;
  WindowLook window;
  ShellLook shell;
};

// The look in use. Call after the QApplication exists.
const UiLook& CurrentLook();
// A skin replaces the look; panels read it when they are built.
void SetLook(const UiLook& look);

}  // namespace tonecast::ui
