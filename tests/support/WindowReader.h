#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace bm {

// Test support: hands the window that hosts it to a closure each time it comes to sit in a
// window (first shown, moved into another window, or back into one). Leaving
// a window calls nothing; repeats are not filtered beyond that.
class BMWindowReader : public QWidget {
  Q_OBJECT

 public:
  explicit BMWindowReader(std::function<void(QWidget* window)> onWindow, QWidget* parent = nullptr);

 protected:
  bool event(QEvent* event) override;

 private:
  void check();

  std::function<void(QWidget*)> onWindow_;
  QPointer<QWidget> reported_;
};

// Keeps a window without keeping it alive: reads as empty once it is gone.
class BMWindowRef {
 public:
  QWidget* window() const { return window_; }
  void setWindow(QWidget* window) { window_ = window; }

 private:
  QPointer<QWidget> window_;
};

}  // namespace bm
