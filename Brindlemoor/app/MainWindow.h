#pragma once

#include <QMainWindow>

#include "app/WindowModels.h"

namespace bm {

class AppState;
class MainView;
class PreferenceStore;

// The main window ("main"): the menu bar and the root view. It sizes itself
// when the root view asks (the first start's onboarding shown or finished),
// never when maximised or full screen, and never below the root view's
// minimum. At every start it fits the screen's free area: at the size and
// place the user left it (when a store remembers them), else at its default
// size, centred.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow(AppState& appState, WindowModels::Dependencies dependencies, QWidget* parent = nullptr);

  MainView* mainView() const { return view_; }
  // 1240 × 800 once the onboarding is completed, else 960 × 660.
  static QSize defaultContentSize(bool onboardingCompleted);

  // Fits the window to hold `content` below its menu bar (see
  // fittedWindowFrame); a maximised or full-screen window stays as it is.
  void fit(QSize content, bool aroundCurrentCentre, bool animated);

  // Where the window's size and place are kept between runs; none: nowhere.
  void rememberGeometryIn(PreferenceStore* store) { geometryStore_ = store; }
  // Keeps the size and place now (while the onboarding does not show).
  void keepGeometry();

  static constexpr const char* geometryKey = "bm.window.main.geometry";

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Once the window has its frame: the remembered or default place, fitted.
  void placeAtStart();

  MainView* view_;
  PreferenceStore* geometryStore_ = nullptr;
  bool found_ = false;
};

}  // namespace bm
