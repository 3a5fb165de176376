/*
 * Builds the centred message page and the result card as real widgets and measures what the layout
 * makes of them. Most tests fill in the texts or inputs, lay the widget out without putting it on
 * the screen, then read positions, texts and visibility. Changes to a card that is already laid
 * out need the event loop to run before geometry or visibility is read. The actions write to
 * counters, so clicks can be followed without any real Trash.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

#include "kit/BMButton.h"
#include "kit/BMCenteredState.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMResultView.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {
namespace {

// Showing the widget makes Qt run its layout and makes isVisible meaningful; the attribute keeps
// it off the display and must be set before show(). Processing events delivers the layout requests
// that are still waiting.
void layOut(QWidget& widget, QSize size) {
  widget.setAttribute(Qt::WA_DontShowOnScreen);
  widget.resize(size);
  widget.show();
  QApplication::processEvents();
}

// Puts parts with different parents into one coordinate system so they can be compared. mapTo
// needs the second widget to be an ancestor of the first.
QRect inParent(const QWidget* child, const QWidget* ancestor) {
  return QRect(child->mapTo(ancestor, QPoint(0, 0)), child->size());
}

TEST(CenteredState, StaysCentredWithTheExplanationAtMost360Wide) {
  const QString message = QString("A long explanation of what happened and what to do next. ").repeated(6);
  // The wide page tests the cap of 360. On the narrow one the side margins of 36 decide: 300 - 72
  // leaves 228 for the text.
  for (const QSize size : {QSize(900, 700), QSize(300, 600)}) {
    BMCenteredState state("lock", "Brindlemoor couldn't read your home folder.", message,
                          new BMButton("Scan again", BMButton::Style::bordered));
    layOut(state, size);
    const QRect text = inParent(state.messageText(), &state);
    EXPECT_LE(text.width(), 360) << size.width();
    EXPECT_LE(text.width(), size.width() - 72) << size.width();
    EXPECT_GE(text.left(), 36);
    EXPECT_NEAR(text.center().x(), size.width() / 2, 1) << size.width();
    // The cast gives the list a single pointer type, which the range loop needs.
    for (const QWidget* part : {state.badge(), state.action(), static_cast<QWidget*>(state.titleText())})
      EXPECT_NEAR(inParent(part, &state).center().x(), size.width() / 2, 1) << size.width();
    EXPECT_EQ(state.badge()->size(), QSize(46, 46));
    // The block sits in the middle of the height too.
    const int top = inParent(state.badge(), &state).top();
    const int bottom = inParent(state.action(), &state).bottom();
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, so the
    // free space below is height - 1 - bottom.
    EXPECT_NEAR(top, size.height() - 1 - bottom, 2);
  }
}

TEST(CenteredState, ReplacesItsTextsAndAction) {
  // Starts with a bare widget as its action, so setAction has something to replace.
  BMCenteredState state("magnifyingglass", "Nothing looked at yet.", "First", new QWidget());
  state.setMessage("The scan couldn't finish: gone");
  state.setSymbol("lock");
  auto* button = new BMButton("Let's find out", BMButton::Style::filled);
  state.setAction(button);
  EXPECT_EQ(state.messageText()->text(), "The scan couldn't finish: gone");
  EXPECT_EQ(state.symbol(), "lock");
  EXPECT_EQ(state.action(), button);
  // The new button must be a direct child of the page once, neither left without a parent nor
  // added twice.
  EXPECT_EQ(state.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).count(button), 1);
}

struct ResultCalls {
  int putBack = 0, done = 0, openTrash = 0;
};

// The callbacks hold a reference to the counters, so those must outlive the card. Leaving
// onPutBack unset is how a caller says that putting back is not offered.
BMResultInputs inputs(ResultCalls& calls, bool offerPutBack) {
  BMResultInputs made;
  made.movedBytes = 0;
  // The amount after emptying is smaller than the amount now, which makes no sense as a sum. That
  // is useful: a card that calculated or corrected figures would show something else.
  made.freeNow = 5'000'000'000;
  made.freeAfterEmptyingTrash = 4'000'000'000;
  if (offerPutBack) made.onPutBack = [&calls] { ++calls.putBack; };
  made.onDone = [&calls] { ++calls.done; };
  return made;
}

TEST(ResultView, ShowsTheAmountsAsGivenAndCallsItsActions) {
  ResultCalls calls;
  BMResultView card(inputs(calls, true));
  card.setOpenTrash([&] { ++calls.openTrash; });
  layOut(card, {700, 700});
  EXPECT_EQ(card.headline()->text(), "0 B is in your Trash.");
  // The card does no arithmetic: a second figure below the first stays so.
  const QStringList texts = [&] {
    // Gathers the text of each label in the panel, so the test does not depend on their order or
    // nesting.
    QStringList all;
    for (const BMText* text : card.panel()->findChildren<BMText*>()) all << text->text();
    return all;
  }();
  EXPECT_TRUE(texts.contains("4.7 GB"));
  EXPECT_TRUE(texts.contains("3.7 GB"));
  // Opening the Trash is set on the card by itself, while the other two actions come with the
  // inputs. Each click must reach its own counter once.
  card.openTrashButton()->click();
  card.putBackButton()->click();
  card.doneButton()->click();
  EXPECT_EQ(calls.openTrash, 1);
  EXPECT_EQ(calls.putBack, 1);
  EXPECT_EQ(calls.done, 1);
  EXPECT_EQ(card.panel()->width(), 520);
}

// A move too small to change the free figure's text still shows what
// emptying the Trash adds; a figure that differs stands alone.
TEST(ResultView, AfterEmptyingSaysWhatEmptyingAddsWhenTheFiguresReadTheSame) {
  constexpr uint64_t kGiB = 1ULL << 30;
  // The extra 1000 bytes keep the value off an exact gigabyte, so the text has to be shortened to
  // read "120 GB".
  const uint64_t free = 120 * kGiB + 1000;
  struct Case {
    uint64_t after;
    const char* shown;
  };
  // Adding 50,122,342 bytes, 47.8 MB, still reads "120 GB", so the gain is put in brackets. Two
  // more gigabytes read "122 GB" and need no help. With no gain, or 5 bytes fewer, no bracket
  // appears, so a negative difference must not be taken as a huge unsigned number.
  for (const Case& c : {Case{free + 50'122'342, "120 GB (+47.8 MB)"}, Case{free + 2 * kGiB, "122 GB"},
                        Case{free, "120 GB"}, Case{free - 5, "120 GB"}}) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(afterEmptyingText(free, c.after), c.shown);
    ResultCalls calls;
    BMResultInputs given = inputs(calls, false);
    given.freeNow = free;
    given.freeAfterEmptyingTrash = c.after;
    BMResultView card(given);
    QStringList texts;
    for (const BMText* text : card.panel()->findChildren<BMText*>()) texts << text->text();
    // The function was checked alone above; this shows that the card really displays its result.
    EXPECT_TRUE(texts.contains(c.shown));
  }
}

// A wrapping text a column centres gets the height of the lines it wraps
// into at its own width, not at the column's.
TEST(CentredText, AWrappedCentredTextGetsTheHeightOfAllItsLines) {
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* text = new BMText(QString("A sentence long enough to wrap at the usual width of a wrapping text, twice over."),
                          BMType::system(26, QFont::Bold), BMPalette::ink());
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text, 0, Qt::AlignHCenter);
  column->addStretch(1);
  layOut(page, {1200, 700});
  // If the text fitted on one line the height check would pass without testing anything, so
  // wrapping is required first.
  ASSERT_GT(text->visibleLines(text->width()).size(), 1);
  EXPECT_GE(text->height(), static_cast<int>(text->heightForLineWidth(text->width())));
}

TEST(ResultView, TheHeadlineIsReadWholeAtAnyAmount) {
  ResultCalls calls;
  // From the shortest amount to a very long one, because the length of the figure can change where
  // the headline wraps.
  for (const uint64_t moved : {uint64_t{0}, uint64_t{11'500'000}, uint64_t{888'800'000'000}}) {
    BMResultInputs given = inputs(calls, true);
    given.movedBytes = moved;
    BMResultView card(std::move(given));
    layOut(card, {1000, 700});
    const BMText* headline = card.headline();
    // Every line of the headline fits the room it was given.
    const QStringList lines = headline->visibleLines(headline->width());
    // Joining the visible lines must give back the whole headline, so a cut or shortened line
    // fails even when the height is enough.
    EXPECT_EQ(lines.join(' '), headline->text()) << moved;
    EXPECT_GE(headline->height(), static_cast<int>(headline->heightForLineWidth(headline->width()))) << moved;
  }
}

TEST(ResultView, OpenTrashStandsAloneWithoutPutBack) {
  ResultCalls calls;
  BMResultView card(inputs(calls, false));
  layOut(card, {700, 700});
  EXPECT_FALSE(card.putBackButton()->isVisible());
  // The hidden button must take up no room: the remaining one sits at the middle of the 700 wide
  // card.
  EXPECT_NEAR(inParent(card.openTrashButton(), &card).center().x(), 350, 1);
  // Put Back can become possible again on the same card.
  BMResultInputs again = inputs(calls, true);
  // The same card gets new inputs, so the button has to be kept and shown again, not left out for
  // good when the card was built without it.
  card.setInputs(std::move(again));
  QApplication::processEvents();
  EXPECT_TRUE(card.putBackButton()->isVisible());
}

TEST(ResultView, StatusLineFollowsPutBackAndNotice) {
  ResultCalls calls;
  BMResultInputs values = inputs(calls, true);
  values.notice = QString("Put back 2.");
  // Both a notice and a running put-back are set, and the running one is shown. Once it stops, the
  // notice that was there all along appears.
  values.isPuttingBack = true;
  BMResultView card(values);
  layOut(card, {700, 800});
  EXPECT_TRUE(card.statusLine()->isVisible());
  EXPECT_EQ(card.statusLine()->text(), "Putting files back…");

  values.isPuttingBack = false;
  card.setInputs(values);
  QApplication::processEvents();
  EXPECT_EQ(card.statusLine()->text(), "Put back 2.");

  // No notice, nothing running: no status line, and the panel sits 36 below
  // the buttons.
  values.notice.reset();
  card.setInputs(values);
  QApplication::processEvents();
  EXPECT_FALSE(card.statusLine()->isVisible());
  // bottom() is the button's last row, so one more is subtracted to get the empty space between
  // the two.
  EXPECT_EQ(inParent(card.panel(), &card).top() - inParent(card.openTrashButton(), &card).bottom() - 1, 36);

  // Far more text than the card has room for; the status line stops at 6 lines at the panel's
  // width of 520.
  values.notice = QString("A long outcome line that keeps going. ").repeated(40);
  card.setInputs(values);
  EXPECT_EQ(card.statusLine()->visibleLines(520).size(), 6);
}

TEST(ResultView, CheckmarkIsFinalUnderReduceMotionAndInStills) {
  ResultCalls calls;
  // The two rows switch on one condition each, reduced motion in the second field and a still
  // picture in the last. Either is enough to show the finished checkmark.
  for (const BMEnvironmentOverride& environment : {BMEnvironmentOverride{std::nullopt, true, std::nullopt, false},
                                                   BMEnvironmentOverride{std::nullopt, false, std::nullopt, true}}) {
    BMResultView card(inputs(calls, false));
    // Set after the card is built, so the progress must follow the environment and not a value
    // fixed in the constructor.
    renderContext::set(&card, environment);
    EXPECT_EQ(card.checkmarkProgress(), 1);
  }
  BMResultView moving(inputs(calls, false));
  renderContext::set(&moving, {std::nullopt, false, std::nullopt, false});
  // With neither condition on, the animation has yet to start, so progress is 0. This shows that
  // the 1 above is not simply the default.
  EXPECT_EQ(moving.checkmarkProgress(), 0);
}

}  // namespace
}  // namespace bm
