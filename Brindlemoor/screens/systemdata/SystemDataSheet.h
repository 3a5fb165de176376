#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "screens/systemdata/SystemDataWords.h"

class QVBoxLayout;

namespace bm {

class BMSheetHost;
class BMText;
class FileManager;
class LocalSnapshotsModel;
class SnapshotsReview;
class SystemDataCenter;
class SystemDataFollower;
class SystemDataScanSource;
class SystemDataStackedBar;

// The full explanation of System Data: its total, how much of it is named,
// the stacked bar, the parts (each with its size and a one-line explanation)
// and footnotes on what is unexplained or counted twice. It reads only; the
// snapshots part's button opens the snapshots review over it, the updates
// and other accounts parts' buttons the desktop's settings for them.
class SystemDataSheet : public QWidget {
  Q_OBJECT

 public:
  // `onDismiss` closes the sheet (its close button and Escape); `center`
  // nullptr: nothing measured; `snapshots`: the model of the snapshots
  // review (nullptr: the snapshots part has no button); `settings`: where
  // the desktop's settings programs are found (nullptr, or none installed:
  // the updates and accounts parts have no button).
  SystemDataSheet(SystemDataScanSource* scan, std::function<void()> onDismiss, SystemDataCenter* center,
                  LocalSnapshotsModel* snapshots = nullptr, const FileManager* settings = nullptr,
                  QWidget* parent = nullptr);
  ~SystemDataSheet() override;

  bool showsAll() const { return showsAll_; }
  void showAll();

  // Whether the part's button is offered: the snapshots review needs its
  // model, and Timeshift's snapshots, which only root can read, have
  // nothing to show there (the part says to open Timeshift); a settings
  // button needs its program installed.
  bool isAvailable(SystemDataWords::Action action, const SystemDataPart& part) const;
  void perform(SystemDataWords::Action action);
  // What the snapshots part's button does, when the sheet lists that part
  // with its button; nothing otherwise.
  void showSnapshotsIfOffered();
  // The snapshots review presented over the sheet, while it is.
  SnapshotsReview* snapshotsReview() const;
  bool showsSnapshots() const { return snapshotsReview() != nullptr; }

  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void showSnapshots();
  void closeSnapshots();
  void rebuild();
  QWidget* partRow(const SystemDataPart& part, bool showColumn);
  QWidget* moreRow(const std::vector<SystemDataPart>& further);

  SystemDataFollower* follower_;
  std::function<void()> onDismiss_;
  LocalSnapshotsModel* snapshots_;
  const FileManager* settings_;
  // The settings buttons whose program is installed, found once.
  std::set<SystemDataWords::Action> installed_;
  bool showsAll_ = false;
  // Over the window area the sheet is presented in; it goes with the sheet.
  QPointer<BMSheetHost> snapshotsHost_;

  BMText* title_;
  BMText* summary_;
  QWidget* measuring_;
  SystemDataStackedBar* bar_ = nullptr;
  QVBoxLayout* column_;
  QWidget* parts_ = nullptr;
  QWidget* footnotes_ = nullptr;
};

}  // namespace bm
