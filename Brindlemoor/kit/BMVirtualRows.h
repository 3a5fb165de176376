#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

class QAbstractScrollArea;

namespace bm {

// A long list of rows inside a scrolling page that makes widgets only for
// the rows in view (and a screen's height around them), reusing them as the
// page scrolls. Heights come from the delegate, per row and width, without
// any widget; each row widget is given exactly its row's rectangle.
class BMVirtualRows : public QWidget {
  Q_OBJECT

 public:
  struct Delegate {
    std::function<int()> count;
    // Rows of one kind share widgets; 0 when every row is alike.
    std::function<int(int index)> kind;
    std::function<int(int index, int width)> height;
    std::function<QWidget*(int kind)> make;
    // Shows row `index` in a widget of its kind (also a reused one).
    std::function<void(QWidget* row, int index)> bind;
  };

  explicit BMVirtualRows(Delegate delegate, QWidget* parent = nullptr);

  // The rows changed (count, kinds or heights): everything is worked out
  // again and the rows in view are bound anew.
  void reload();
  // Binds the rows in view again (same rows, same heights).
  void rebind();

  int count() const { return static_cast<int>(heights_.size()); }
  QRect rowRect(int index) const;
  // The row at a height of this widget; -1 outside.
  int rowAt(int y) const;
  // The widget showing row `index`, nullptr when it is not in view.
  QWidget* rowWidget(int index) const;
  // Scrolls the page so that row `index` is in view.
  void ensureRowVisible(int index);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void measure(int width);
  void place();
  QAbstractScrollArea* scrollArea();

  Delegate delegate_;
  int measuredWidth_ = -1;
  std::vector<int> heights_;
  std::vector<int> tops_;  // prefix sums: tops_[i] is the top of row i
  int total_ = 0;
  std::map<int, QWidget*> bound_;               // row index → widget
  std::map<int, std::vector<QWidget*>> spare_;  // kind → unused widgets
  std::map<QWidget*, int> kindOf_;
  QPointer<QAbstractScrollArea> area_;
};

}  // namespace bm
