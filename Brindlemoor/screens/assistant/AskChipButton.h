#pragma once

#include <QAbstractButton>

namespace bm {

// A follow-up chip: its title on a capsule 32 points tall with a border,
// violet when it is the main one.
class AskChipButton : public QAbstractButton {
  Q_OBJECT

 public:
  AskChipButton(const QString& title, bool primary, QWidget* parent = nullptr);

  bool isPrimary() const { return primary_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool primary_;
};

}  // namespace bm
