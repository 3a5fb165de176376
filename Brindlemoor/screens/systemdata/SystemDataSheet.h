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
// the stacked bar, the parts (each with its size and a one-line explanation)
// and footnotes on what is unexplained or counted twice. It reads only.
class SystemDataSheet : public QWidget {
  Q_OBJECT

 public:
  // `onDismiss` closes the sheet (its close button and Escape); `center`
  // nullptr: nothing measured.
  SystemDataSheet(SystemDataScanSource* scan, std::function<void()> onDismiss, SystemDataCenter* center,
                  QWidget* parent = nullptr);

  bool showsAll() const { return showsAll_; }
  void showAll();

  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuild();
  QWidget* partRow(const SystemDataPart& part, bool showColumn);
  QWidget* moreRow(const std::vector<SystemDataPart>& further);

  SystemDataFollower* follower_;
  std::function<void()> onDismiss_;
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
