#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <vector>

#include "app/SystemAccessModel.h"

class QStackedWidget;

namespace bm {

class AppContext;

// The Settings window: tabs for the tray companion, the assistant and the
// folder-access pane, on the window's ground colour. The first tab shows
// the first time; afterwards the window keeps the tab the user picked.
class SettingsWindow : public QWidget {
  Q_OBJECT
 public:
  enum class Tab { companion, intelligence, permissions };

  // The panes work on the centres of `context`; the permissions pane looks
  // at this computer through `access` (by default the live probes).
  explicit SettingsWindow(AppContext& context, QWidget* parent = nullptr);
  SettingsWindow(AppContext& context, SystemAccessModel::Probes access, QWidget* parent = nullptr);

  void setCurrentTab(Tab tab);
  // Shows the window wholly on screen: the first time centred on `over`
  // (the main window, when shown) else on the screen's free area; later
  // where the user left it, moved in where it would stick out.
  void present(QWidget* over);

  static constexpr QSize kDefaultSize{640, 520};

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStackedWidget* stack_;
  std::vector<QAbstractButton*> tabs_;
  bool placed_ = false;
};

}  // namespace bm
