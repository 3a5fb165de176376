#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/Launch.h"
#include "companion/CompanionPreferences.h"
#include "jobs/qt/BMJob.h"
#include "model/AppState.h"

class QAction;
class QSystemTrayIcon;
class QWindow;

namespace bm {

class AppContext;
class MainWindow;
class QuitSequence;
class ReclaimJournal;
class CompanionPopup;
class SettingsWindow;
class SingleInstance;

// The application: its one AppState, the main window, the Settings window,
// the tray item while the companion lives in the tray, the menu commands,
// and the delegate's duties: the login-item launch, the activation policy
// (regular: the app's windows may show; accessory: only the tray item),
// reopening, and the quit sequence.
class BrindlemoorApp : public QObject {
  Q_OBJECT
 public:
  // Whether the desktop shows tray items; tests stand in for the desktop.
  using TrayProbe = std::function<bool()>;

  // `context` (made in main) outlives the app.
  BrindlemoorApp(AppContext& context, LaunchOptions options, QObject* parent = nullptr);
  BrindlemoorApp(AppContext& context, LaunchOptions options, TrayProbe trayAvailable, QObject* parent = nullptr);
  ~BrindlemoorApp() override;

  // Claims the one instance, builds the windows and shows the main window
  // (unless a login-item launch starts quietly in the tray). False when
  // another Brindlemoor was asked to reopen instead, or when this one must
  // not run (refusal() says why): this process ends.
  bool start();
  // Why start() refused to run, for the user: the state folder or a lock in
  // it is not the user's own, so a second writer of the journal could not be
  // ruled out. Empty otherwise.
  const QString& refusal() const { return refusal_; }

  MainWindow& mainWindow();
  SettingsWindow& settingsWindow();
  ActivationPolicy policy() const { return policy_; }

  // Regular policy, the main window shown and raised.
  void reopen();
  void showSettings();
  void showPermissions();
  void showAbout();
  // Stops long work at an item boundary, flushes the state files, quits.
  void quit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool isNormalWindow(const QWidget* widget) const;
  void windowClosing(QWidget* window);
  void windowActivated(QWindow* window);
  void setPolicy(ActivationPolicy policy);
  void recheckPolicy();
  void updateTray();
  void updateTrayLook();
  void showTrayPopup();
  void showRequestedPage();
  bool trayUsable() const;
  void afterFirstPaint();
  void setUpQuitSequence();
  void watchTerminationSignals();
  void settleInterruptedMoves(ReclaimJournal& journal);

  LaunchOptions options_;
  TrayProbe trayAvailable_;
  // The home folder, its rules and its centres, handed to every window.
  AppContext& context_;
  AppState appState_;  // over the context's preferences
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<SettingsWindow> settings_;
  QPointer<QAction> showMain_;  // the menu's "Show Brindlemoor", shared with the other windows
  QPointer<QSystemTrayIcon> tray_;
  QPointer<CompanionPopup> popup_;
  QuitSequence* quit_;
  SingleInstance* instance_ = nullptr;
  ActivationPolicy policy_ = ActivationPolicy::regular;
  bool quitting_ = false;
  QString refusal_;
  std::optional<BMJob> settling_;  // what an earlier run left half-moved
};

}  // namespace bm
