#pragma once

#include <QWidget>
#include <optional>

namespace bm {

// The assistant's picture beside an answer. It floats up by 6 points and back
// without end (1.2 s each way when it came on screen while thinking, else
// 2 s); still under reduce motion and in snapshot mode. While thinking it is
// drawn at 85 %.
class AskOrb : public QWidget {
  Q_OBJECT

 public:
  AskOrb(bool thinking, double size, QWidget* parent = nullptr);

  void setThinking(bool thinking);
  bool thinking() const { return thinking_; }
  // How far it is raised now, 0...6 points.
  double raise() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool thinking_;
  double size_;
  std::optional<double> floatingSince_;  // frame-clock time of the first showing
  double pace_ = 2.0;
};

}  // namespace bm
