/*
 * Reads the skin's description section by section and turns its colours, fonts, numbers and images
 * into a UiLook, then writes parts of that look out as Qt style sheet text. LookFromSkin starts
 * from a copy of the base look and resets its shell part. It then overwrites the named pieces
 * elsewhere, with images coming through the SkinImages helpers. ShellStyleSheet and
 * ListPanelStyleSheet work on the result. They produce text only when from_skin was set by
 * LookFromSkin or PanelLook, so a look built without a skin yields empty sheets.
 */
#include "app/ui/SkinLook.h"

#include <algorithm>

#include "app/config/SkinFile.h"
#include "app/ui/SkinImages.h"

namespace tonecast::ui {
namespace {

// A size of zero or less falls back to 9 points; otherwise the size is in tenths, so 95 becomes
// 9.5 points. The weight is clamped to 100..900 before the cast, so 50 becomes 100 and 1000
// becomes 900.
QFont FontOf(const config::SkinFont& skin_font) {
  QFont font(QString::fromStdString(skin_font.name));
  font.setPointSizeF(skin_font.size_tenths > 0 ? skin_font.size_tenths / 10.0 : 9.0);
  font.setWeight(static_cast<QFont::Weight>(std::clamp(skin_font.weight, 100, 900)));
  font.setItalic(skin_font.italic);
  font.setUnderline(skin_font.underline);
  return font;
}

// The fallback is a COLORREF too. Passing all ones as the fallback makes a missing key come back
// as an invalid QColor, which later code tests with isValid().
QColor Color(const config::SkinFile& skin, const char* key, uint32_t fallback, const char* section) {
  return ColorFromColorRef(skin.GetColor(key, fallback, section));
}

// An empty or missing key gives an empty name, and SkinImage returns a null image for that. So the
// pixmaps and frames built from it are null too.
QString Image(const config::SkinFile& skin, const char* key, const char* section) {
  return QString::fromStdString(skin.GetText(key, "", section));
}

// HexRgb gives "#rrggbb" with no alpha, the form the style sheet rules below take.
QString Css(const QColor& color) { return color.name(QColor::HexRgb); }

// Builds one CD panel's look from its own section and sets from_skin so ListPanelStyleSheet emits
// rules. The header colour falls back to unset, so the header rule is skipped unless the section
// names one. Both bar images use fixed file names whatever the section is. Each listed button
// image is stored under its file name only when the skin has it, so a missing one leaves no entry
// in buttons.
ListPanelLook PanelLook(const config::SkinFile& skin, const char* section, std::initializer_list<const char*> images,
                        qreal dpr) {
  ListPanelLook panel;
  panel.from_skin = true;
  panel.font = FontOf(skin.GetFont(section));
  panel.text = Color(skin, "TextColor", 0, section);
  panel.header_color = Color(skin, "HeaderBgColor", 0xFFFFFFFFu, section);
  panel.button_text = Color(skin, "TextColorUp", 0, section);
  panel.button_text_down = Color(skin, "TextColorDown", 0, section);
  panel.button_text_active = Color(skin, "TextColorActive", 0, section);
  panel.button_text_disabled = Color(skin, "TextColorDisabled", 0, section);
  // Defaults when the section lacks the keys: rows 17 pixels high and buttons 69 pixels high.
  panel.grid_height = skin.GetInt("GridHeight", 17, section);
  panel.button_height = skin.GetInt("ButtonHeight", 69, section);
  panel.button_text_pos = QPoint(skin.GetInt("BtnTextPosX", 0, section), skin.GetInt("BtnTextPosY", 0, section));
  panel.bar_left = SkinPixmap(skin, QStringLiteral("RipLeft.bmp"), dpr);
  panel.bar_right = SkinPixmap(skin, QStringLiteral("RipRight.png"), dpr);
  for (const char* image : images) {
    const QString name = QString::fromLatin1(image);
    QIcon icon = SkinButtonIcon(skin, name, dpr);
    if (!icon.isNull()) panel.buttons.insert(name, icon);
  }
  return panel;
}

}  // namespace

UiLook LookFromSkin(const config::SkinFile& skin, const UiLook& base, qreal dpr) {
  UiLook look = base;
  ShellLook& shell = look.shell;
  // Only the shell part is reset to defaults, so nothing from an earlier skin's shell survives.
  // media_list, player, side_bar, rip, creator and the rest keep base values wherever the code
  // below does not write them.
  shell = ShellLook{};
  shell.from_skin = true;
  // All ones is the value ColorFromColorRef turns into an invalid colour. Used as a fallback, it
  // lets a missing key mean "not set" rather than black.
  constexpr uint32_t kUnset = 0xFFFFFFFFu;

  // An invalid background makes ShellStyleSheet fall back to the palette's window colour.
  shell.background = Color(skin, "BgColor", kUnset, "Main");
  shell.text = Color(skin, "TextColor", 0, "Main");
  shell.status_bar_background = SkinPixmap(skin, Image(skin, "StatusBarBg", "Main"), dpr);

  // The menu colours reach the style sheet only when this flag is non-zero. They are read either
  // way.
  shell.menu_colours = skin.GetInt("IsUseDefindColor", 0, "Menu") != 0;
  shell.menu_background = Color(skin, "ItemBgColor", 0, "Menu");
  shell.menu_border = Color(skin, "MenuBorderColor", 0, "Menu");
  shell.menu_select = Color(skin, "SelectBgColor", 0, "Menu");
  shell.menu_text = Color(skin, "MenuNormalTextColor", 0, "Menu");
  shell.menu_disabled_text = Color(skin, "MenuDisableTextColor", 0, "Menu");
  shell.menu_selected_text = Color(skin, "MenuSelectedTextColor", 0, "Menu");
  shell.menu_font = FontOf(skin.GetFont("Menu"));
  shell.popup_font = FontOf(skin.GetFont("PopupMenu"));

  shell.caption_font = FontOf(skin.GetFont("Caption"));
  shell.caption_text = Color(skin, "TextColor", 0, "Caption");
  shell.title_bar = SkinPixmap(skin, QStringLiteral("TitleBar.bmp"), dpr);
  shell.sys_menu = SkinButtonFrames(skin, QStringLiteral("SysMenu.bmp"), dpr);
  // Negative splitter values are raised to 0.
  shell.caption_splitter = std::max(0, skin.GetInt("BgHSplitter", 10, "Caption"));
  shell.caption_text_offset = QPoint(skin.GetInt("TextOffset", 0, "Caption"), skin.GetInt("TextVOffset", 0, "Caption"));
  // The top indent defaults to -1, while every other offset here defaults to 0.
  shell.sys_menu_indent = QPoint(skin.GetInt("SysMenuIndent", 0, "Caption"), skin.GetInt("SysMenuTopIndent", -1, "Caption"));
  shell.caption_no_text = skin.GetInt("NoText", 0, "Caption") != 0;

  shell.header_background = SkinPixmap(skin, Image(skin, "HeaderBack", "MediaList"), dpr);
  shell.header_color = Color(skin, "HeaderBgColor", kUnset, "MediaList");
  shell.list_text = Color(skin, "TextColor", 0, "MediaList");
  shell.button_text = Color(skin, "TextColorUp", 0, "MediaList");
  shell.button_text_active = Color(skin, "TextColorActive", 0, "MediaList");
  shell.button_text_disabled = Color(skin, "TextColorDisabled", 0, "MediaList");
  shell.grid_height = skin.GetInt("GridHeight", 17, "MediaList");
  shell.add = SkinButtonIcon(skin, QStringLiteral("add.png"), dpr);
  shell.remove = SkinButtonIcon(skin, QStringLiteral("remove.png"), dpr);
  shell.clear = SkinButtonIcon(skin, QStringLiteral("clear.png"), dpr);
  shell.encode = SkinButtonIcon(skin, QStringLiteral("encode.png"), dpr);
  shell.pause = SkinButtonIcon(skin, QStringLiteral("pause.png"), dpr);
  shell.stop = SkinButtonIcon(skin, QStringLiteral("stop.png"), dpr);
  // Only the font of media_list changes here; its other fields stay as in base.
  look.media_list.font = FontOf(skin.GetFont("MediaList"));

  // The player panel's buttons; a missing image keeps the desktop's icon.
  auto player_icon = [&](QIcon& slot, const char* file_name) {
    // These slots change only when the skin has the image. The shell icons above, by contrast, are
    // assigned even when null.
    QIcon icon = SkinButtonIcon(skin, QString::fromLatin1(file_name), dpr);
    if (!icon.isNull()) slot = icon;
  };
  player_icon(look.player.play, "Play.png");
  player_icon(look.player.pause, "PausePlay.png");
  player_icon(look.player.stop, "StopPlay.png");
  player_icon(look.player.previous, "PlayPrevious.png");
  player_icon(look.player.next, "PlayNext.png");

  shell.output_font = FontOf(skin.GetFont("OutputPanel"));
  shell.output_text = Color(skin, "TextColor", 0, "OutputPanel");
  shell.output_button = SkinButtonIcon(skin, QStringLiteral("OutputBtn.bmp"), dpr);

  // A fallback of 255 decodes as (255, 0, 0) under the COLORREF layout; it is the fallback for the
  // three side bar colours here.
  shell.property_background = Color(skin, "PropertyBgColor", 255, "SideBar");
  shell.grid_line = Color(skin, "GridLineColor", 255, "SideBar");
  shell.comment_background = Color(skin, "CommentBgColor", 255, "SideBar");
  shell.side_text = Color(skin, "TextColor", 0, "SideBar");
  shell.side_title_text = Color(skin, "TitleTextColor", 0, "SideBar");
  // The title font comes from the Title entry of SideBar. The group font below copies it, so both
  // match.
  shell.side_title_font = FontOf(skin.GetFont("SideBar", "Title"));
  shell.profile_menu = SkinButtonIcon(skin, QStringLiteral("ProfileMenu.bmp"), dpr);
  look.side_bar.caption_font = FontOf(skin.GetFont("SideBar"));
  look.side_bar.group_font = shell.side_title_font;

  shell.status_font = FontOf(skin.GetFont("StatusBar"));
  shell.status_text = Color(skin, "TextColor", 0, "StatusBar");
  // Only whether the image named under OverflowFore can be read is kept, not its pixels.
  shell.overflow_image = skin.ReadImage(skin.GetText("OverflowFore", "", "StatusBar")).has_value();
  shell.show_log = SkinButtonIcon(skin, QStringLiteral("ShowLog.bmp"), dpr);

  // The key order maps tab 0 to the converter, 1 to the ripper and 2 to the creator. The loop runs
  // over the size of shell.tabs, so there must be one key per tab.
  const char* tab_keys[] = {"TabConverterBg", "TabRipperBg", "TabCreatorBg"};
  for (std::size_t i = 0; i < shell.tabs.size(); ++i) {
    shell.tabs[i] = SkinButtonFrames(skin, Image(skin, tab_keys[i], "FunctionTabs"), dpr);
  }
  shell.tab_font = FontOf(skin.GetFont("FunctionTabs"));
  shell.tab_text = Color(skin, "TextColorUp", 0, "FunctionTabs");
  shell.tab_text_down = Color(skin, "TextColorDown", 0, "FunctionTabs");
  shell.tab_text_pos = QPoint(skin.GetInt("BtnTextPosX", 0, "FunctionTabs"), skin.GetInt("BtnTextPosY", 0, "FunctionTabs"));
  shell.tab_text_active = Color(skin, "TextColorActive", 0, "FunctionTabs");
  shell.tab_text_disabled = Color(skin, "TextColorDisabled", 0, "FunctionTabs");

  // Each panel has its own section, but its button file names are fixed lists and are looked up
  // exactly as written, including case.
  look.rip = PanelLook(skin, "CDRip",
                       {"freedb.png", "CD.png", "Rip.png", "Stop.png", "Pause.png", "CDOpen.bmp", "CDClose.bmp"}, dpr);
  look.creator = PanelLook(skin, "CDCreatorPanel",
                           {"Add.png", "Remove.png", "Clear.png", "Stop.png", "Burn.png", "Moveup.png", "Movedown.png"},
                           dpr);

  // Kept as the skin's text, with "#F3F6FA" when the key is absent, not parsed into a QColor.
  shell.info_background = QString::fromStdString(skin.GetText("BodyBgColor", "#F3F6FA", "FileInfo"));
  // The left and right corner images have their magenta keyed out.
  shell.info_corners = {SkinPixmapKeyed(skin, QStringLiteral("fileinfoLT.bmp"), dpr),
                        SkinPixmapKeyed(skin, QStringLiteral("fileinfoRT.bmp"), dpr)};
  return look;
}

// Rules are scoped by object name: a list_name of "RipList" gives selectors starting "#RipList".
// The header gradient runs from lighter(104) to darker(106) of the header colour and is emitted
// only when the section set one.
QString ListPanelStyleSheet(const ListPanelLook& look, const QString& list_name) {
  if (!look.from_skin) return {};
  const QString list = QLatin1Char('#') + list_name;
  QString sheet = QStringLiteral("%1 { color: %2; }\n").arg(list, Css(look.text));
  if (look.header_color.isValid()) {
    sheet += QStringLiteral(
                 "%1 QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3); "
                 "color: %4; }\n")
                 .arg(list, Css(look.header_color.lighter(104)), Css(look.header_color.darker(106)), Css(look.text));
  }
  return sheet;
}

QString ShellStyleSheet(const ShellLook& look) {
  if (!look.from_skin) return {};
  QString sheet;
  // This string is reused for the selected tab below, so the selected tab matches the window.
  const QString background = look.background.isValid() ? Css(look.background) : QStringLiteral("palette(window)");
  sheet += QStringLiteral("QMainWindow, QDialog { background: %1; color: %2; }\n").arg(background, Css(look.text));
  // Sets the text colour for every widget. The more specific rules that follow override it for
  // views, buttons, tabs and menus.
  sheet += QStringLiteral("QWidget { color: %1; }\n").arg(Css(look.text));
  sheet += QStringLiteral(
               "QAbstractItemView, QLineEdit, QComboBox, QSpinBox, QPlainTextEdit, QTextEdit, QTextBrowser "
               "{ background: %1; color: %2; selection-background-color: %3; selection-color: %2; "
               "alternate-background-color: %4; gridline-color: %5; }\n")
               .arg(Css(look.property_background), Css(look.list_text), Css(look.menu_select),
                    Css(look.comment_background), Css(look.grid_line));
  sheet += QStringLiteral("QComboBox QAbstractItemView { border: 1px solid %1; }\n").arg(Css(look.grid_line));
  // Without a MediaList header colour, the side bar's comment colour stands in. The result also
  // colours toolbars, scroll bar tracks, unselected tabs, push buttons and progress bars.
  const QColor header = look.header_color.isValid() ? look.header_color : look.comment_background;
  sheet += QStringLiteral(
               "QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); "
               "color: %3; border: none; border-right: 1px solid %4; border-bottom: 1px solid %4; padding: 2px 6px; }\n")
               .arg(Css(header.lighter(104)), Css(header.darker(106)), Css(look.list_text), Css(look.grid_line));
  sheet += QStringLiteral(
               "QToolBar { background: %1; border: none; border-bottom: 1px solid %2; spacing: 4px; }\n"
               "QToolBar::separator { background: %2; width: 1px; margin: 6px 4px; }\n")
               .arg(Css(header), Css(look.grid_line));
  // Arrow buttons get zero size and pages no background, so only the track colour and the rounded
  // handle show.
  sheet += QStringLiteral(
               "QScrollBar:vertical { background: %1; width: 12px; margin: 0; }\n"
               "QScrollBar:horizontal { background: %1; height: 12px; margin: 0; }\n"
               "QScrollBar::handle { background: %2; border-radius: 4px; margin: 2px; }\n"
               "QScrollBar::handle:vertical { min-height: 24px; }\n"
               "QScrollBar::handle:horizontal { min-width: 24px; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
               .arg(Css(header), Css(look.grid_line));
  sheet += QStringLiteral(
               "QToolButton { color: %1; border: 1px solid transparent; border-radius: 4px; padding: 3px; }\n"
               "QToolButton:hover { border-color: %2; color: %3; }\n"
               "QToolButton:disabled { color: %4; }\n")
               .arg(Css(look.button_text), Css(look.grid_line), Css(look.button_text_active),
                    Css(look.button_text_disabled));
  sheet += QStringLiteral(
               "QTabBar::tab { color: %1; padding: 5px 14px; border: 1px solid %2; border-bottom: none; "
               "border-top-left-radius: 5px; border-top-right-radius: 5px; background: %3; margin-right: 2px; }\n"
               "QTabBar::tab:selected { color: %4; background: %5; border-top: 2px solid %4; }\n"
               "QTabBar::tab:disabled { color: %6; }\n")
               .arg(Css(look.tab_text), Css(look.grid_line), Css(header), Css(look.tab_text_active), background,
                    Css(look.tab_text_disabled));
  // Without the skin's menu flag no menu rules are written, and menus keep the style's look.
  if (look.menu_colours) {
    sheet += QStringLiteral(
                 "QMenuBar { background: %1; color: %2; }\n"
                 "QMenuBar::item:selected { background: %3; color: %4; }\n"
                 "QMenu { background: %1; color: %2; border: 1px solid %5; }\n"
                 "QMenu::item:selected { background: %3; color: %4; }\n"
                 "QMenu::item:disabled { color: %6; }\n"
                 "QMenu::separator { height: 1px; background: %5; margin: 3px 6px; }\n")
                 .arg(Css(look.menu_background), Css(look.menu_text), Css(look.menu_select),
                      Css(look.menu_selected_text), Css(look.menu_border), Css(look.menu_disabled_text));
  }
  // Status bars and labels get a transparent background, so they show what lies behind them
  // instead of a fill of their own.
  sheet += QStringLiteral(
               "QGroupBox { border: 1px solid %1; border-radius: 4px; margin-top: 1.2em; padding-top: 4px; }\n"
               "QGroupBox::title { subcontrol-origin: margin; left: 8px; color: %2; }\n"
               "QPushButton { background: %3; color: %4; border: 1px solid %1; border-radius: 4px; padding: 4px 12px; }\n"
               "QPushButton:hover { border-color: %2; }\n"
               "QPushButton:disabled { color: %5; }\n"
               "QSplitter::handle { background: %1; }\n"
               "QTabWidget::pane { border: 1px solid %1; }\n"
               "QProgressBar { background: %3; color: %4; border: 1px solid %1; border-radius: 3px; text-align: center; }\n"
               "QProgressBar::chunk { background: %2; border-radius: 2px; }\n"
               "QStatusBar, QLabel { background: transparent; }\n")
               .arg(Css(look.grid_line), Css(look.side_title_text), Css(header), Css(look.text),
                    Css(look.button_text_disabled));
  return sheet;
}

}  // namespace tonecast::ui
