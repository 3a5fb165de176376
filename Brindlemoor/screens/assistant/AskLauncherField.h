#pragma once

#include <QAbstractButton>

namespace bm {

class IntelligenceCenter;

// A field that looks like a search field (the sparkle, a question, the
// "Ctrl K" key cap) and opens Ask when clicked. It exists only while an
// assistant is chosen: otherwise it is hidden and takes no space.
class AskLauncherField : public QAbstractButton {
  Q_OBJECT

 public:
  AskLauncherField(const QString& placeholder, double width, IntelligenceCenter& center, QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();

  IntelligenceCenter* center_;
  double width_;
};

}  // namespace bm
