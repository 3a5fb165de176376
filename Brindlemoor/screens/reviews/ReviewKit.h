#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "kit/BMCheckbox.h"
#include "kit/BMColor.h"
#include "kit/BMText.h"
#include "platform/Date.h"
#include "reviews/qt/VaultReviewSession.h"

class QBoxLayout;
class QVBoxLayout;

namespace bm {

class BMButton;
class BMSymbolView;

// The shared pieces of the review sheets: header, notes, titled cards,
// row controls, the bottom bar and the sheet's ground.

// Headline, explanation and a close button; Escape closes when allowed.
class ReviewHeader : public QWidget {
  Q_OBJECT
 public:
  ReviewHeader(std::function<void()> onClose, QWidget* parent = nullptr);
  void setHeadline(std::vector<BMTextRun> runs);
  void setExplanation(const QString& text);
  // While the sheet may not close, Done stays in place but takes no clicks.
  void setClosable(bool closable);
  BMButton* doneButton() const { return done_; }

 private:
  BMButton* done_;
  BMText* headline_;
  BMText* explanation_;
};

// One note line: a symbol, a text and an optional quiet action.
class ReviewNote : public QWidget {
  Q_OBJECT
 public:
  ReviewNote(const QString& symbol, const QString& text, std::optional<QString> actionTitle = std::nullopt,
             std::function<void()> action = nullptr, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A titled card: title (a file name in the mono face), a trailing summary,
// an optional select-all control, and the rows below.
class ReviewSection : public QWidget {
  Q_OBJECT
 public:
  ReviewSection(const QString& title, bool isName, QWidget* parent = nullptr);
  void setTrailing(const QString& text);
  // None hides the control.
  void setSelectAll(std::optional<BMTicked> state, std::function<void(bool)> onSelectAll);
  QVBoxLayout* rows() const { return rows_; }

 private:
  BMText* trailing_;
  BMSelectAllButton* selectAll_;
  std::function<void(bool)> onSelectAll_;
  QVBoxLayout* rows_;
};

// The tick box of a row, or a shield when the vault refused the item.
class ReviewSelector : public QWidget {
  Q_OBJECT
 public:
  explicit ReviewSelector(std::function<void()> toggle, QWidget* parent = nullptr);
  void setState(bool isOn, bool selectable, bool isProtected);
  QSize sizeHint() const override { return {18, 18}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> toggle_;
  bool isOn_ = false;
  bool selectable_ = false;
  bool isProtected_ = false;
};

// The protected marker of a row: a shield and "Protected — open in Files to
// decide" in the protected verdict's colours; the reason is its tooltip.
class ReviewProtectedPill : public QWidget {
  Q_OBJECT
 public:
  explicit ReviewProtectedPill(const QString& reason, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// "Show in Files": its words in the quiet style when prominent, else a
// magnifying glass whose tooltip says it.
BMButton* makeRevealButton(bool prominent, std::function<void()> action, QWidget* parent = nullptr);

// A row that paints a wash behind its content while ticked.
class ReviewRowFrame : public QWidget {
  Q_OBJECT
 public:
  explicit ReviewRowFrame(BMAdaptiveColor wash, QWidget* parent = nullptr);
  void setWashed(bool washed);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BMAdaptiveColor wash_;
  bool washed_ = false;
};

// The bottom bar's frame: a glass capsule-cornered surface with the bar's
// contents, inset from the sheet's edges.
class ReviewBarFrame : public QWidget {
  Q_OBJECT
 public:
  explicit ReviewBarFrame(QWidget* parent = nullptr);
  QBoxLayout* contents() const { return contents_; }

 private:
  QBoxLayout* contents_;
};

inline BMTicked toBMTicked(TickState state) {
  return state == TickState::none ? BMTicked::none : state == TickState::some ? BMTicked::some : BMTicked::all;
}

// What a review of the whole home folder leaves out: one sentence for the
// one walk both reviews read, naming the folders it never enters (version
// control, tools' own) and its hidden folders; the duplicates review's also
// names what it leaves out besides (mail and browser profiles, the folders a
// sync client mirrors).
enum class HomeReview { largeOld, duplicates };
QString homeScopeText(HomeReview review);

// "Mar 2024" in the user's locale.
QString monthYearText(double secondsSince1970);
// "Today, 10:15 AM", "Yesterday, 10:15 AM" or "May 1, 10:15 AM", in the
// user's locale (the platform's date texts, as every screen).
QString dayAndTimeText(double secondsSince1970, Date now = Date::now());
// Whole numbers grouped with "," ("12,345"), whatever the locale.
QString groupedCount(int64_t count);
// The count that picks a plural form, held to what Qt takes (the text shows
// the grouped count).
int pluralForm(int64_t count);
QString plainCount(int64_t count);
QString byteText(uint64_t bytes);
}  // namespace bm
