#pragma once

#include <QMainWindow>

#include "app/WindowModels.h"

namespace bm {

class AppState;
class MainView;

// The main window ("main"): the menu bar and the root view. It sizes itself
// when the root view asks (the first start's onboarding shown or finished),
// never when maximised or full screen, and never below the root view's
// minimum.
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

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  MainView* view_;
  bool found_ = false;
};

}  // namespace bm
