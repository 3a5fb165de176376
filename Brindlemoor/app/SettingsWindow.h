#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <vector>

class QStackedWidget;

namespace bm {

// The Settings window: tabs for the tray companion, the assistant and the
// folder-access pane, on the window's ground colour. The first tab shows
// the first time; afterwards the window keeps the tab the user picked.
class SettingsWindow : public QWidget {
  Q_OBJECT
 public:
  enum class Tab { companion, intelligence, permissions };

  explicit SettingsWindow(QWidget* parent = nullptr);

  void setCurrentTab(Tab tab);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStackedWidget* stack_;
  std::vector<QAbstractButton*> tabs_;
};

}  // namespace bm
