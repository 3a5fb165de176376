#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "apps/qt/AppsScreenValues.h"

namespace bm {

class BMText;
class UninstallViewModel;

// One tickable line of a detail: the tick box, the path (below `home` with
// "~", cut in the middle, the full path as its tooltip), what it is, why it matched, a caution, and
// its size. A click flips the tick when the item can be ticked now; its
// context menu shows the item in the file manager.
class AppsItemRow : public QWidget {
  Q_OBJECT

 public:
  AppsItemRow(const AppsDetailItem& item, const std::string& home, std::function<void()> toggle,
              QWidget* parent = nullptr);
  void setState(bool checked, bool enabled);
  bool checked() const { return checked_; }
  const AppsDetailItem& item() const { return item_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void updateAccessibility();
  AppsDetailItem item_;
  std::function<void()> toggle_;
  bool checked_ = false;
  bool enabled_ = true;
};

// Everything the selected app would take along, one row per detail item,
// with a last line while the search for its belongings still runs.
class AppsItemCard : public QWidget {
  Q_OBJECT

 public:
  AppsItemCard(UninstallViewModel& model, std::optional<QString> loading, QWidget* parent = nullptr);
  // Takes the ticks and whether a move runs from the model again.
  void refresh();
  const std::vector<AppsItemRow*>& rows() const { return rows_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  UninstallViewModel& model_;
  std::vector<AppsItemRow*> rows_;
};

// Shows the path selected in the desktop's file manager; a notice over the
// window of `context` says so when nothing answers.
void revealInFiles(QWidget* context, const std::string& path);

}  // namespace bm
