#pragma once

#include <QWidget>

#include "model/BookmarkManager.h"

namespace bm {

class PreferenceStore;

// The folder-access pane: the two folders Brindlemoor reads, whether each is
// granted (a stored grant of a folder that still exists), a way to grant it,
// and "Revoke everything". A folder that does not exist on this computer
// (usually /Applications) shows as unavailable instead of offering a choice
// that could never succeed.
class PermissionStatusView : public QWidget {
  Q_OBJECT
 public:
  enum class RowState { choose, granted, unavailable };

  PermissionStatusView(BookmarkManager& bookmarks, PreferenceStore& preferences, QWidget* parent = nullptr);

  RowState state(BookmarkType type) const;
  // Reads the stored grants again.
  void refresh();
  void choose(BookmarkType type);
  void revokeEverything();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuildRow(BookmarkType type);

  BookmarkManager& bookmarks_;
  PreferenceStore& preferences_;
  RowState home_ = RowState::choose;
  RowState apps_ = RowState::choose;
  QWidget* homeTrailing_;
  QWidget* appsTrailing_;
};

// The Permissions panel: the pane in a small tool window of its own (not a
// normal window: it never changes whether the app shows in the taskbar).
QWidget* makePermissionsPanel(QWidget* parent = nullptr);

}  // namespace bm
