/*
 * Builds a two-column tree of option rows from the converter option table and the parameter copies
 * handed to ShowProfiles. It keeps those copies in shown_ so that Retranslate can rebuild the same
 * rows. Group items and the Crop and Pad sub-group items are created only when the first option
 * that needs them appears. ValueDelegate picks each value cell's editor from the item data roles
 * that ShowProfiles stores. Every committed edit goes through SetValue, which updates the row and
 * the copies and emits ValueEdited, while splitter and column sizes are read from settings once
 * and written back whenever the user drags either.
 */
#include "app/ui/PropertyGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "app/config/ConverterOptionTable.h"
#include "app/config/Profile.h"
#include "app/config/SettingsCatalogue.h"
#include "app/config/SettingsStore.h"
#include "app/ui/UiLook.h"
#include "app/ui/UiText.h"

namespace tonecast::ui {
namespace {

using config::OptionGroup;

// String-table ids of the sub-group titles.
constexpr uint32_t kCropTitle = 158;
constexpr uint32_t kPadTitle = 160;
// String ids of the group titles.
uint32_t GroupTitle(OptionGroup group) {
  // Any group value not listed here falls through the switch to the General title.
  switch (group) {
    case OptionGroup::kVideo: return 35710;
    case OptionGroup::kAudio: return 35711;
    case OptionGroup::kGeneral: return 35712;
    case OptionGroup::kTags: return 35713;
    case OptionGroup::kExpert: return 35714;
  }
  return 35712;
}

// These are plain prefix tests, so any name beginning with the word matches; ShowProfiles applies
// them only to options filed under the Video group.
bool IsCropOption(std::string_view name) { return name.starts_with("crop"); }
bool IsPadOption(std::string_view name) { return name.starts_with("pad"); }

// Editors of the value column: a choice list for options with presets (fixed or
// editable), a plain line otherwise.
class ValueDelegate : public QStyledItemDelegate {
 public:
  ValueDelegate(PropertyGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  // The presets role decides the editor: an empty list gives a line edit, otherwise a combo box
  // that is read-only when the fixed-choice role is true.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const QStringList presets = index.data(PropertyGrid::kPresetsRole).toStringList();
    if (presets.isEmpty()) return new QLineEdit(parent);
    auto* box = new QComboBox(parent);
    box->setEditable(!index.data(PropertyGrid::kFixedChoiceRole).toBool());
    box->addItems(presets);
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString value = index.data(Qt::DisplayRole).toString();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      // A value found among the presets is selected and an unlisted value is typed into an
      // editable box; a fixed box keeps the entry it already had, since findText returned -1.
      const int at = box->findText(value);
      if (at >= 0) box->setCurrentIndex(at);
      else if (box->isEditable()) box->setEditText(value);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setText(value);
    }
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    QString value;
    if (auto* box = qobject_cast<QComboBox*>(editor)) value = box->currentText();
    else if (auto* line = qobject_cast<QLineEdit*>(editor)) value = line->text();
    // The model is not written here: the value goes through PropertyGrid::SetValue, keyed by the
    // option name stored on the cell, so the tree item, the kept copies and the signal stay in
    // step.
    grid_->SetValue(index.data(PropertyGrid::kOptionNameRole).toString(), value);
  }

 private:
  PropertyGrid* grid_;
};

}  // namespace

PropertyGrid::PropertyGrid(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Vertical, this);
  tree_ = new QTreeWidget(splitter_);
  tree_->setColumnCount(2);
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  tree_->setAlternatingRowColors(true);
  tree_->setUniformRowHeights(true);
  tree_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  tree_->setItemDelegateForColumn(1, new ValueDelegate(this));
  tree_->header()->setStretchLastSection(false);
  tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  tree_->header()->setSectionResizeMode(1, QHeaderView::Interactive);
  description_ = new QLabel(splitter_);
  description_->setWordWrap(true);
  description_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  description_->setFrameShape(QFrame::StyledPanel);
  description_->setMargin(4);
  splitter_->addWidget(tree_);
  splitter_->addWidget(description_);
  splitter_->setStretchFactor(0, 1);
  layout->addWidget(splitter_);

  // The two sizes the user last gave the grid.
  const int description_height = config::ReadIntSetting("prop_comments_height");
  const int value_width = config::ReadIntSetting("prop_second_column_width");
  // Stored sizes are clamped before use, so a missing or odd setting still gives a usable layout:
  // a stored width of 0 becomes 40, and a height of 900 becomes 400.
  tree_->header()->resizeSection(1, std::clamp(value_width, 40, 600));
  splitter_->setSizes({400, std::clamp(description_height, 20, 400)});
  // Both kinds of resize lead to StoreSizes; resizes of column 0 are ignored because it stretches
  // with the widget.
  connect(splitter_, &QSplitter::splitterMoved, this, [this] { StoreSizes(); });
  connect(tree_->header(), &QHeaderView::sectionResized, this, [this](int section, int, int) {
    if (section == 1) StoreSizes();
  });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { ShowDescription(item); });
}

PropertyGrid::~PropertyGrid() = default;

void PropertyGrid::StoreSizes() {
  const QList<int> sizes = splitter_->sizes();
  // A collapsed description pane (height 0) is not stored, so the last visible height survives;
  // the column width is written on every call.
  if (sizes.size() == 2 && sizes[1] > 0) config::SettingsStore::Default().WriteInt("prop_comments_height", sizes[1]);
  config::SettingsStore::Default().WriteInt("prop_second_column_width", tree_->header()->sectionSize(1));
}

void PropertyGrid::ShowProfiles(std::vector<ParameterSnapshot> shown) {
  // The copies are kept so that SetValue can update them and Retranslate can rebuild from them,
  // edits included.
  shown_ = std::move(shown);
  const std::vector<ParameterSnapshot>& profiles = shown_;
  // filling_ stays true for the whole rebuild, so a SetValue made meanwhile emits no ValueEdited.
  filling_ = true;
  // Keep which groups were open.
  std::map<QString, bool> expanded;
  // The open state is keyed by the group's title text; after a language change the titles differ,
  // so every group falls back to its default state.
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    expanded[tree_->topLevelItem(i)->text(0)] = tree_->topLevelItem(i)->isExpanded();
  }
  tree_->clear();
  description_->clear();
  if (profiles.empty()) {
    filling_ = false;
    return;
  }
  std::map<OptionGroup, QTreeWidgetItem*> groups;
  QTreeWidgetItem* crop = nullptr;
  QTreeWidgetItem* pad = nullptr;
  const QFont& group_font = CurrentLook().side_bar.group_font;
  auto group_item = [&](OptionGroup group) {
    // This is a reference into the map, so assigning the new item also stores it for the next
    // option of the same group.
    QTreeWidgetItem*& item = groups[group];
    if (item == nullptr) {
      item = new QTreeWidgetItem(tree_, {Text(GroupTitle(group))});
      item->setFirstColumnSpanned(true);
      item->setFont(0, group_font);
      item->setFlags(Qt::ItemIsEnabled);
      const auto open = expanded.find(item->text(0));
      // When a title was not seen before, every group opens except Expert.
      item->setExpanded(open == expanded.end() ? group != OptionGroup::kExpert : open->second);
    }
    return item;
  };
  for (const config::ConverterOption& option : config::ConverterOptionTable()) {
    const std::string name(option.name);
    std::vector<const config::ProfileParameter*> found;
    for (const ParameterSnapshot& profile : profiles) {
      const auto at = std::find_if(profile.begin(), profile.end(),
                                   [&](const config::ProfileParameter& p) { return p.name == name; });
      // The search stops at the first profile that lacks the option, leaving found shorter than
      // profiles, and the check below then drops the option; only options present in every shown
      // profile get a row.
      if (at == profile.end()) break;
      found.push_back(&*at);
    }
    if (found.size() != profiles.size()) continue;
    // Only options flagged for presets offer them (switches offer their choice):
    // those common to every shown profile, in the first one's order. A profile
    // already holds the table's presets where its file names none.
    const bool is_switch = (option.flags & config::OPTF_SWITCH) != 0;
    const bool offers_presets = (option.flags & (config::OPTF_PRESETS | config::OPTF_PRESET_ONLY)) != 0;
    std::vector<std::string> presets;
    if (offers_presets || is_switch) {
      // Presets are intersected across profiles: with a first list of a, b, c and a second
      // profile's b, c, d, the result is b, c, in the first profile's order.
      presets = found.front()->presets;
      for (std::size_t i = 1; i < found.size(); ++i) {
        const std::vector<std::string>& theirs = found[i]->presets;
        std::erase_if(presets, [&](const std::string& p) { return std::find(theirs.begin(), theirs.end(), p) == theirs.end(); });
      }
    }
    // A switch whose profiles share no preset still gets a fixed true/false choice.
    if (is_switch && presets.empty()) presets = {"true", "false"};
    // No preset left: a plain edit field.
    QStringList preset_list;
    for (const std::string& preset : presets) preset_list << ToQt(preset);

    QTreeWidgetItem* parent = group_item(config::GroupOf(option.flags));
    // When no Video group exists yet, groups[kVideo] inserts a null entry; group_item later finds
    // that null and creates the item, so the lookup has no lasting effect.
    if (IsCropOption(name) && parent == groups[OptionGroup::kVideo]) {
      if (crop == nullptr) {
        crop = new QTreeWidgetItem(parent, {Text(kCropTitle)});
        crop->setFlags(Qt::ItemIsEnabled);
        crop->setFont(0, group_font);
      }
      parent = crop;
    } else if (IsPadOption(name) && parent == groups[OptionGroup::kVideo]) {
      if (pad == nullptr) {
        pad = new QTreeWidgetItem(parent, {Text(kPadTitle)});
        pad->setFlags(Qt::ItemIsEnabled);
        pad->setFont(0, group_font);
      }
      parent = pad;
    }
    // The label falls back to the raw option name both when the option has no label id and when
    // its text is empty.
    const QString label = option.label_id != 0 ? Text(option.label_id) : ToQt(option.name);
    // The value shown is the first profile's, even when the selected profiles hold different
    // values.
    const std::string& value = found.front()->value;
    auto* item = new QTreeWidgetItem(parent, {label.isEmpty() ? ToQt(option.name) : label, ToQt(value)});
    item->setData(0, kOptionNameRole, ToQt(option.name));
    // The name is stored on both cells: column 1 serves the delegate and ItemOf, and column 0
    // serves ShowDescription.
    item->setData(1, kOptionNameRole, ToQt(option.name));
    item->setData(1, kPresetsRole, preset_list);
    // Switches and preset-only options get a non-editable box, so only listed values can be
    // chosen.
    item->setData(1, kFixedChoiceRole, is_switch || (option.flags & config::OPTF_PRESET_ONLY) != 0);
    item->setData(0, Qt::ToolTipRole, option.description_id != 0 ? Text(option.description_id) : QString());
    // One read-only profile makes the row read-only for all of them: it stays selectable but is
    // not enabled or editable, and SetValue checks the same flag.
    const bool read_only = std::any_of(found.begin(), found.end(), [](const config::ProfileParameter* p) {
      return (p->flags & config::PARAMF_READONLY) != 0;
    });
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (!read_only) flags |= Qt::ItemIsEnabled | Qt::ItemIsEditable;
    item->setFlags(flags);
  }
  // The Crop and Pad sub-groups always start collapsed, because their open state is not remembered
  // the way the top-level groups' state is.
  if (crop != nullptr) crop->setExpanded(false);
  if (pad != nullptr) pad->setExpanded(false);
  filling_ = false;
}


QTreeWidgetItem* PropertyGrid::ItemOf(const QString& option_name) const {
  for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
    if ((*it)->data(1, kOptionNameRole).toString() == option_name) return *it;
  }
  return nullptr;
}

void PropertyGrid::SetValue(const QString& option_name, const QString& value) {
  QTreeWidgetItem* item = ItemOf(option_name);
  // Disabled (read-only) rows and unknown names are ignored.
  if (item == nullptr || (item->flags() & Qt::ItemIsEnabled) == 0) return;
  // An unchanged value does nothing and emits nothing.
  if (item->text(1) == value) return;
  item->setText(1, value);
  // Every parameter of that name in every kept copy is overwritten, so a rebuild from shown_ shows
  // the edit.
  for (ParameterSnapshot& profile : shown_) {
    for (config::ProfileParameter& parameter : profile) {
      if (parameter.name == FromQt(option_name)) parameter.value = FromQt(value);
    }
  }
  if (!filling_) emit ValueEdited(option_name, value);
}

void PropertyGrid::ShowDescription(QTreeWidgetItem* item) {
  if (item == nullptr) {
    description_->clear();
    return;
  }
  const QString name = item->data(0, kOptionNameRole).toString();
  // Group and sub-group items carry no option name, so only their title is shown, in bold.
  if (name.isEmpty()) {
    description_->setText(QStringLiteral("<b>%1</b>").arg(item->text(0).toHtmlEscaped()));
    return;
  }
  const config::ConverterOption* option = config::FindConverterOption(FromQt(name));
  const QString text = option != nullptr && option->description_id != 0 ? Text(option->description_id) : QString();
  // Both the title and the description are HTML-escaped because the label renders rich text.
  description_->setText(QStringLiteral("<b>%1</b><br>%2").arg(item->text(0).toHtmlEscaped(), text.toHtmlEscaped()));
}

// The grid is rebuilt from a copy of shown_, so labels, group titles and presets are re-read in
// the current language while edited values stay.
void PropertyGrid::Retranslate() { ShowProfiles(shown_); }

}  // namespace tonecast::ui
