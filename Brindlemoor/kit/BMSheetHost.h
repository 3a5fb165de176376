#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "kit/BMFrameClock.h"

namespace bm {

class BMBackdrop;

// Shows a sheet inside a window: a scrim over the window's content, the sheet
// centred near the top on the blurred window (its backdrop), a fade in and
// out, Escape to cancel. The host covers its parent and follows its size.
class BMSheetHost : public QWidget {
  Q_OBJECT

 public:
  explicit BMSheetHost(QWidget* window);

  // The part of `widget`'s window a sheet covers: a main window's content
  // below its menu bar, else the whole window.
  static QWidget* windowArea(QWidget* widget);

  // Shows `sheet` (the host takes it); `onEscape` runs when Escape is typed.
  void present(QWidget* sheet, std::function<void()> onEscape);
  // Fades the sheet out and deletes it.
  void dismiss();
  QWidget* sheet() const { return sheet_; }
  bool isPresenting() const { return sheet_ != nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void place();
  static void retire(QWidget* sheet);

  QPointer<QWidget> sheet_;
  std::function<void()> onEscape_;
  BMAnimatedValue shown_;
  BMBackdrop* backdrop_;
};

// A floating panel anchored under a rectangle of the window (a toolbar
// button, a chip); a click outside it or Escape closes it.
class BMPopoverHost : public QWidget {
  Q_OBJECT

 public:
  explicit BMPopoverHost(QWidget* window);

  // Shows `content` (the host takes it) below `anchor`, given in the window's
  // coordinates.
  void present(QWidget* content, const QRect& anchor);
  void close();
  QWidget* content() const { return content_; }

 signals:
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void place();

  QPointer<QWidget> content_;
  QWidget* panel_ = nullptr;
  QRect anchor_;
  BMBackdrop* backdrop_;
};

}  // namespace bm
