#pragma once

#include <QWidget>
#include <optional>

#include "kit/BMColor.h"

namespace bm {

class BMText;

// The small title row at the top of a summary card: an optional 6-point
// coloured dot, then the title in 12 pt medium secondary ink on one line
// (or up to setMaxLines, the dot beside the first).
class BMCardTitle : public QWidget {
  Q_OBJECT

 public:
  explicit BMCardTitle(const QString& text, std::optional<BMAdaptiveColor> dot = std::nullopt,
                       QWidget* parent = nullptr);
  void setText(const QString& text);
  void setDot(std::optional<BMAdaptiveColor> dot);
  void setMaxLines(int lines);
  // One line that shrinks to at most this share of its size before it cuts.
  void setMinimumScaleFactor(double factor);
  QString text() const;
  const std::optional<BMAdaptiveColor>& dot() const { return dot_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BMText* label_;
  QWidget* dotSpace_;
  std::optional<BMAdaptiveColor> dot_;
};

}  // namespace bm
