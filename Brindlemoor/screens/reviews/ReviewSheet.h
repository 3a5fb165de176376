#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/qt/QueuedOnce.h"

namespace bm {

class BMScroll;
class ReviewHeader;

// The frame every review sheet shares: header, a scroll column of blocks,
// an optional bottom bar, an overlay while confirming; Escape closes unless
// the sheet says not to. Model changes are coalesced into one rebuild (or
// one refresh of the ticks) per turn of the event loop.
class ReviewSheet : public QWidget {
  Q_OBJECT
 public:
  // `onClose` absent: the sheet closes itself.
  explicit ReviewSheet(std::function<void()> onClose, QWidget* parent = nullptr);

  QSize sizeHint() const override { return {820, 640}; }
  QSize minimumSizeHint() const override { return minimumSize_; }

  void close();
  // Builds everything now (the coalesced rebuild is for live changes).
  void rebuildNow();

 protected:
  // The sheet's parts, asked on every rebuild.
  virtual void buildContent(QWidget* column) = 0;
  virtual QWidget* buildBar() = 0;      // nullptr: no bar
  virtual QWidget* buildOverlay() = 0;  // nullptr: none
  virtual bool closesOnEscape() const = 0;
  virtual void refreshTicks() = 0;
  virtual void disappeared() = 0;

  ReviewHeader* header() const { return header_; }
  void setMinimumSheetSize(QSize size) { minimumSize_ = size; }
  int contentSpacing = 14;

  // Queues one rebuild (structure) or one tick refresh.
  void scheduleRebuild();
  void scheduleRefresh();

  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::function<void()> onClose_;
  ReviewHeader* header_;
  BMScroll* scroll_;
  QWidget* barSlot_;
  QPointer<QWidget> bar_;
  QPointer<QWidget> overlay_;
  QSize minimumSize_{760, 560};
  QueuedOnce rebuildLater_{this, [this] { rebuildNow(); }};
  QueuedOnce refreshLater_{this, [this] { refreshTicks(); }};
};

}  // namespace bm
