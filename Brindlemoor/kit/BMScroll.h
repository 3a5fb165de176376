#pragma once

#include <QScrollArea>
#include <QScrollBar>

namespace bm {

// A slim scroll bar in the kit's inks: a rounded thumb, no track.
class BMScrollBar : public QScrollBar {
  Q_OBJECT

 public:
  explicit BMScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hovered_ = false;
};

// The vertical scroll area of pages and sheets. In snapshot mode it shows
// its content from the top, clipped, with no scroll position and no bar.
class BMScroll : public QScrollArea {
  Q_OBJECT

 public:
  explicit BMScroll(QWidget* content = nullptr, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applySnapshotMode();
};

}  // namespace bm
