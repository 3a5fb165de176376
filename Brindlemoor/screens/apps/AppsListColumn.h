#pragma once

#include <QWidget>
#include <vector>

namespace bm {

class AppsFilterChip;
class AppsIconCache;
class AppsListView;
class BMText;
class UninstallViewModel;

// The left side of the Apps page: the count and size of the installed apps,
// the four filter chips, the rows of the filter (or the first scan's state,
// or why the list is empty), and a footer with the measuring's progress and
// where the last-opened dates come from. Taps go to the model.
class AppsListColumn : public QWidget {
  Q_OBJECT

 public:
  enum class Middle { firstScan, rows, empty };

  // `icons` outlives the column.
  AppsListColumn(UninstallViewModel& model, AppsIconCache& icons, QWidget* parent = nullptr);
  void refresh();

  Middle middle() const { return middle_; }
  AppsListView* list() const { return list_; }
  const std::vector<AppsFilterChip*>& chips() const { return chips_; }

 private:
  UninstallViewModel& model_;
  BMText* subtitle_;
  std::vector<AppsFilterChip*> chips_;
  QWidget* firstScan_;
  AppsListView* list_;
  QWidget* empty_;
  QWidget* emptySpinner_;
  BMText* emptyText_;
  QWidget* measuringLine_;
  BMText* measuringText_;
  Middle middle_ = Middle::firstScan;
};

}  // namespace bm
