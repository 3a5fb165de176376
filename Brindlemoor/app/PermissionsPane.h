#pragma once

#include <QWidget>
#include <vector>

#include "app/SystemAccessModel.h"

namespace bm {

class BMScroll;
class BMText;

// The words of a row: its title, what it is, its status line ("5 folders
// it can’t read" for a counted home row) and its fix (empty while it works).
QString accessRowTitle(const AccessRow& row);
QString accessRowWhat(const AccessRow& row);
QString accessRowStatus(const AccessRow& row);
QString accessRowFix(const AccessRow& row);
// Under the short rows of the onboarding, when a row needs a fix: where the
// fixes are said.
QString fixesAreInPermissions();

// The rows of what Linux can keep from Brindlemoor, each with what it is,
// whether it works and, when it does not, the fix. It only shows the model.
class AccessRowsView : public QWidget {
  Q_OBJECT
 public:
  // `compact`: titles and states only, as the onboarding draws them.
  AccessRowsView(const SystemAccessModel& model, bool compact, int width, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();

  const SystemAccessModel& model_;
  bool compact_;
  int width_;
};

// The permissions pane: a header, the rows and a closing line. It looks
// again each time it is shown.
class PermissionStatusView : public QWidget {
  Q_OBJECT
 public:
  explicit PermissionStatusView(SystemAccessModel::Probes probes, QWidget* parent = nullptr);

  const SystemAccessModel& model() const { return model_; }
  // Looks again off the main thread; refreshed() when every probe answered.
  void refresh();

 signals:
  void refreshed();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  SystemAccessModel model_;
};

// The pane centred at the top of a scroll area (`topInset` above it): its
// rows scroll where the window is shorter than they are, never squeezed.
BMScroll* scrollingPermissions(PermissionStatusView* pane, int topInset);

// The Permissions panel: the pane in a small tool window of its own (not a
// normal window: it never changes whether the app shows in the taskbar),
// as tall as its rows where the screen has room, scrolling where not.
QWidget* makePermissionsPanel(QWidget* parent, SystemAccessModel::Probes probes);

}  // namespace bm
