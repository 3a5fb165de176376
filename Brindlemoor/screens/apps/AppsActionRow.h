#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace bm {

class AppsButton;
class AppsViewThatFits;
class UninstallViewModel;

// Shows a sheet over the Apps page and takes it away again.
struct AppsSheets {
  std::function<void(QWidget* sheet, std::function<void()> onEscape)> present;
  std::function<void()> dismiss;
};

// The confirmation of a move: what goes, that Put Back can bring it back,
// Cancel and "Move to the Trash". It moves nothing itself.
class AppsConfirmSheet : public QWidget {
  Q_OBJECT

 public:
  AppsConfirmSheet(const QString& title, const QString& message, std::function<void()> onCancel,
                   std::function<void()> onConfirm, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> onCancel_;
};

// The foot of a detail: the move button, whose label follows the ticks live
// and which only opens the confirmation, and a secondary button whose
// labels and action the detail gives. The widest variant that fits is shown:
// both full, then the secondary short, then both short.
class AppsActionRow : public QWidget {
  Q_OBJECT

 public:
  AppsActionRow(UninstallViewModel& model, QString secondaryTitle, QString secondaryShortTitle,
                std::function<void()> secondary, AppsSheets sheets, QWidget* parent = nullptr);
  // Takes the labels and the enabled states from the model again.
  void refresh();
  // Opens the confirmation, as the move button does.
  void confirm();

 private:
  UninstallViewModel& model_;
  AppsSheets sheets_;
  AppsViewThatFits* fits_;
  std::vector<std::pair<AppsButton*, bool>> primaries_;  // with whether the label is short
  std::vector<AppsButton*> secondaries_;
};

}  // namespace bm
