#pragma once

#include <QWidget>

namespace bm {

class BMScroll;

// A vertical scroll area exactly as tall as its content up to `maxHeight`,
// scrolling beyond it; at least 1 point tall (0 when `maxHeight` is 0). In
// snapshot mode the content shows at its full height.
class AskHuggingScroll : public QWidget {
  Q_OBJECT

 public:
  AskHuggingScroll(double maxHeight, QWidget* content, QWidget* parent = nullptr);

  QWidget* content() const { return content_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int contentHeight(int width) const;

  double maxHeight_;
  QWidget* content_;
  BMScroll* scroll_;
};

}  // namespace bm
