#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "screens/systemdata/SystemDataWords.h"

class QVBoxLayout;

namespace bm {

class BMText;
class SystemDataCenter;
class SystemDataFollower;
class SystemDataScanSource;
class SystemDataStackedBar;

// The full explanation of System Data: its total, how much of it is named,
// the stacked bar, the parts (each with its size, a one-line explanation and,
// where this system offers one, a button to the place to act on it) and
// footnotes on what is unexplained or counted twice. It reads only.
class SystemDataSheet : public QWidget {
  Q_OBJECT

 public:
  using Action = SystemDataWords::Action;

  // What the buttons can reach here, found on a worker.
  struct ActionFacts {
    bool sharedFolderExists = false;
    bool operator==(const ActionFacts&) const = default;
  };
  // Looks them up (blocking).
  static ActionFacts lookUpActionFacts();

  // `onDismiss` closes the sheet (its close button and Escape);
  // `onShowSnapshots` presents the local-snapshots review (none: not offered);
  // `center` nullptr: nothing measured.
  SystemDataSheet(SystemDataScanSource* scan, std::function<void()> onDismiss, std::function<void()> onShowSnapshots,
                  SystemDataCenter* center, QWidget* parent = nullptr);

  // Replaces the facts the worker finds (tests and still renderings).
  void setActionFacts(ActionFacts facts);
  bool isAvailable(const Action& action) const;
  void perform(const Action& action);
  bool showsAll() const { return showsAll_; }
  void showAll();

  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuild();
  QWidget* partRow(const SystemDataPart& part, bool actionColumn);
  QWidget* moreRow(const std::vector<SystemDataPart>& further);

  SystemDataFollower* follower_;
  std::function<void()> onDismiss_;
  std::function<void()> onShowSnapshots_;
  std::optional<ActionFacts> facts_;
  bool showsAll_ = false;

  BMText* title_;
  BMText* summary_;
  QWidget* measuring_;
  SystemDataStackedBar* bar_ = nullptr;
  QVBoxLayout* column_;
  QWidget* parts_ = nullptr;
  QWidget* footnotes_ = nullptr;
};

}  // namespace bm
