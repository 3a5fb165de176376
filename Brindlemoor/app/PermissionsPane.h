#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bm {

class BMText;

enum class FolderRow { home, applications };

// The folder-access pane: the two kinds of folder Brindlemoor reads and
// whether it can read them. Linux has no folder grants: a folder counts as
// granted when this account can list it, and one that cannot be listed says
// which folder it is and the chmod that lets Brindlemoor in. A row none of
// whose folders exist on this computer says so.
class PermissionStatusView : public QWidget {
  Q_OBJECT
 public:
  enum class RowState { checking, granted, unreadable, unavailable };

  struct Folders {
    std::string home;
    std::vector<std::string> applications;  // every folder apps are found in
  };
  // The home folder and the application folders of a Linux desktop.
  static Folders defaultFolders();
  using CanList = std::function<bool(const std::string&)>;  // blocking

  explicit PermissionStatusView(Folders folders, CanList canList = {}, QWidget* parent = nullptr);

  RowState state(FolderRow type) const;
  // The sentence under an unreadable row: the folder and the command that
  // lets Brindlemoor read it; empty for any other state.
  QString fixText(FolderRow type) const;
  // Checks the folders again on a worker; the rows follow when it answers.
  void refresh();

 signals:
  void refreshed();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Row {
    RowState state = RowState::checking;
    QString fix;
    QWidget* trailing = nullptr;
    BMText* fixLine = nullptr;
  };
  Row& row(FolderRow type) { return type == FolderRow::home ? home_ : apps_; }
  const Row& row(FolderRow type) const { return type == FolderRow::home ? home_ : apps_; }
  void show(FolderRow type, RowState state, QString fix);

  Folders folders_;
  CanList canList_;
  Row home_;
  Row apps_;
  int generation_ = 0;
};

// The command that gives this account read access to `folder` ("chmod u+rx
// ~/Media" for a folder of its own, "sudo chmod o+rx /srv/apps" otherwise),
// the path written against `home` and quoted for the shell when it must be.
std::string readAccessCommand(const std::string& folder, const std::string& home, bool ownFolder);

// The Permissions panel: the pane in a small tool window of its own (not a
// normal window: it never changes whether the app shows in the taskbar).
QWidget* makePermissionsPanel(QWidget* parent = nullptr);

}  // namespace bm
