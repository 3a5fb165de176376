#pragma once

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <functional>
#include <optional>

#include "screens/today/TodayFacts.h"

namespace bm {

class BMCrossFadeBox;
class BMSpinner;
class BMText;

// A widget whose whole rectangle is one button: a click or Return / Space
// calls `onActivate`.
template <typename Base>
class TodayPressable : public Base {
 public:
  template <typename... Args>
  explicit TodayPressable(Args&&... args) : Base(std::forward<Args>(args)...) {
    this->setFocusPolicy(Qt::StrongFocus);
    this->setCursor(Qt::PointingHandCursor);
  }
  void setOnActivate(std::function<void()> onActivate) { onActivate_ = std::move(onActivate); }
  void activate() {
    if (onActivate_) onActivate_();
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && this->rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) activate();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      activate();
      return;
    }
    Base::keyPressEvent(event);
  }

 private:
  std::function<void()> onActivate_;
  bool pressed_ = false;
};

using TodayClickable = TodayPressable<QWidget>;

// The kit's panel ground of the Sweep card's lists: clear, with a 1-point
// border, corner radius 12.
class TodayListPanel : public TodayClickable {
 public:
  explicit TodayListPanel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// One line of the Reclaim list: a muted line (the summary) leads with a warm
// dot and uses the quieter inks; 40 points high, inset 16 at the sides, a
// separator inset 16 above it when asked.
class TodayListRow : public QWidget {
  Q_OBJECT

 public:
  TodayListRow(bool muted, const QString& title, const QString& bytes, bool separator, QWidget* parent = nullptr);
  QString title() const;
  QString bytes() const;
  bool muted() const { return muted_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool muted_;
  bool separator_;
  BMText* title_;
  BMText* bytes_;
};

// One kind while a Sweep measures: waiting (an empty ring), reading (a
// spinner and a faint band) or done (a check and its size).
class TodayProgressRow : public QWidget {
  Q_OBJECT

 public:
  TodayProgressRow(const TodayProgressEntry& entry, bool separator, QWidget* parent = nullptr);
  // `hasBytes`: a done row found something (its size is emphasised).
  void set(TodayProgressPhase phase, const QString& value, bool hasBytes);
  TodayProgressPhase phase() const { return phase_; }
  QString value() const;
  // The detail is shown (only while reading, for a kind that has one).
  bool showsDetail() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void apply(TodayProgressPhase phase, const QString& value, bool hasBytes);

  bool separator_;
  TodayProgressPhase phase_ = TodayProgressPhase::waiting;
  std::optional<QString> shownDone_;
  BMCrossFadeBox* face_;
  QWidget* icon_;
  BMSpinner* spinner_;
  BMText* title_;
  QString detailText_;
  BMText* detail_ = nullptr;
  BMText* value_;
};

// "✦ 2.1 GB more suggested by Claude Code  Review →" as one plain button.
class TodaySuggestionLine : public TodayClickable {
 public:
  explicit TodaySuggestionLine(QWidget* parent = nullptr);
  void set(uint64_t bytes, std::optional<IntelligenceProvider> provider);
  QString text() const;

 private:
  BMText* text_;
};

}  // namespace bm
