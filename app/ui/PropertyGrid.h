#pragma once
// The property grid of the side bar, driven by the converter option table: one row
// per option that every shown profile has, in groups (Video with its Crop and Pad
// sub-groups, Audio, General, Tags, Expert), with fixed or editable preset lists,
// read-only rows disabled, and a description pane. With several profiles shown
// (several jobs selected) the offered presets are those common to all of them.
// GUI thread only.
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QSplitter;

#include "app/config/Profile.h"

namespace tonecast::ui {

class PropertyGrid : public QWidget {
  Q_OBJECT
 public:
  // Item data roles of a value cell.
  static constexpr int kOptionNameRole = Qt::UserRole + 1;
  static constexpr int kPresetsRole = Qt::UserRole + 2;
  static constexpr int kFixedChoiceRole = Qt::UserRole + 3;

  explicit PropertyGrid(QWidget* parent = nullptr);
  ~PropertyGrid() override;

  // The parameters of one shown profile, copied (a profile's Clone reads its file
  // again and would lose the edits shown here).
  using ParameterSnapshot = std::vector<config::ProfileParameter>;

  // Shows the options common to the profiles; none clears the grid.
  void ShowProfiles(std::vector<ParameterSnapshot> profiles);
  void Retranslate();

  QTreeWidget* Tree() const { return tree_; }
  // The row of an option, or null when it is not shown.
  QTreeWidgetItem* ItemOf(const QString& option_name) const;
  // Edits a value as the user would (tests, the delegate).
  void SetValue(const QString& option_name, const QString& value);

 signals:
  void ValueEdited(const QString& option_name, const QString& value);

 private:
  void ShowDescription(QTreeWidgetItem* item);
  void StoreSizes();

  QSplitter* splitter_;
  QTreeWidget* tree_;
  QLabel* description_;
  std::vector<ParameterSnapshot> shown_;
  bool filling_ = false;
};

}  // namespace tonecast::ui
