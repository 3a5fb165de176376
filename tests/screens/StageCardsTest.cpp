/*
 * Checks the row of stage cards by the texts it shows, the clicks it passes on and, at the end,
 * the pixels it paints. stages() builds the phases, Cards puts a view around them, and texts()
 * reads the labels back. Card 0 is the quick look, card 1 the full scan, and card 2 the review,
 * which is there unless its phase is off. The callbacks and the clock handed to the view live in
 * Cards, so a test can set the time and see which page a click asked for. The elapsed time and the
 * full scan's status are also checked from tables, without a view.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "assistant/qt/IntelligenceCenter.h"
#include "kit/BMEnvironment.h"
#include "kit/BMText.h"
#include "screens/sweep/BMStageCards.h"
#include "support/WaitUntil.h"
#include "support/WidgetInput.h"
#include "support/WidgetSnapshot.h"

namespace bm {
namespace {

using StagePhase = BMSweepStages::Phase;

// The start is fixed at 1000 s and the clock in Cards at 5000 s, so neither comes from the system
// time.
BMSweepStages stages(StagePhase quick, StagePhase full, StagePhase ai, BMSweepStages::Folders folders = {}) {
  BMSweepStages value;
  value.quick = quick;
  value.full = full;
  value.ai = ai;
  value.startedAt = Date::fromSeconds(1000);
  value.aiFolders = folders;
  return value;
}

// The visible texts of a card, top to bottom: title, status, headline, caption.
QStringList texts(QWidget* card) {
  // isHidden() ignores the parents, so labels count even in a view that was never shown;
  // isVisible() would leave them all out. findChildren() follows the order of the child lists, not
  // the positions, so the order of the result rests on the order in which a card holds its labels.
  QStringList shown;
  for (BMText* text : card->findChildren<BMText*>())
    if (!text->isHidden() && !text->text().isEmpty()) shown << text->text();
  return shown;
}

// A view with its inputs and a record of its callbacks. The callbacks and the clock capture
// `this`, so a Cards has to stay where it was built. `view` is declared last and so destroyed
// first, while the fields its callbacks use still exist.
struct Cards {
  std::vector<BMSection> opened;
  int allowed = 0;
  // The view reads this through its clock function, so assigning to it moves time for the view.
  Date now = Date::fromSeconds(5000);
  std::unique_ptr<BMStageCards> view;

  explicit Cards(BMSweepStages value, IntelligenceCenter* assistant = nullptr,
                 std::optional<QString> summary = std::nullopt) {
    BMStageCards::Fields fields;
    fields.stages = value;
    fields.quickSummary = summary;
    fields.onOpen = [this](BMSection section) { opened.push_back(section); };
    fields.onAllowAI = [this] { ++allowed; };
    view = std::make_unique<BMStageCards>(fields, assistant, [this] { return now; });
    view->resize(760, 150);
  }
  QWidget* card(size_t i) const { return view->cards().at(i); }
  // Six pixels above the bottom edge is below the labels, which keep 14 pixels clear of it, so the
  // click lands on the card itself.
  void click(size_t i) const { test::clickAt(card(i), QPoint(card(i)->width() / 2, card(i)->height() - 6)); }
};

// With neither a start nor a duration set, the running quick look has no status label: three
// texts, where the waiting full scan has four. Its click opens nothing. Once the review's phase is
// no longer off, setStages() adds the third card to the same view.
TEST(StageCards, TwoCardsWhileTheReviewIsOff) {
  Cards cards(stages(StagePhase::running(0.42), StagePhase::waiting(), StagePhase::off()));
  ASSERT_EQ(cards.view->cards().size(), 2u);
  EXPECT_EQ(texts(cards.card(0)),
            (QStringList{"Quick look", "Reading caches and installers", "What can go to the Trash right away."}));
  EXPECT_EQ(texts(cards.card(1)), (QStringList{"Full scan", "next", "Every folder in your home",
                                               "Space Map, large and old files, duplicates. A few minutes."}));
  cards.click(0);
  EXPECT_TRUE(cards.opened.empty());
  cards.view->setStages(stages(StagePhase::running(0.42), StagePhase::waiting(), StagePhase::waiting()));
  EXPECT_EQ(cards.view->cards().size(), 3u);
}

// Fractions are dropped, not rounded, so 59.9 stays 0:59. Negative and NaN inputs give 0:00. Hours
// appear when needed: 3725 = 3600 + 2 * 60 + 5 is 1:02:05.
TEST(StageCards, ElapsedTime) {
  const std::vector<std::pair<double, QString>> cases = {
      {125.9, "2:05"}, {59.9, "0:59"}, {-3, "0:00"}, {std::nan(""), "0:00"}, {3725, "1:02:05"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(BMStageCards::elapsedText(seconds), text);
}

TEST(StageCards, QuickLookClockTicksOnlyWhileShownWithoutADuration) {
  Cards cards(stages(StagePhase::running(std::nullopt), StagePhase::waiting(), StagePhase::off()));
  // The status is the clock minus this start: 5000 - 4910 = 90 s, shown as 1:30 even before the
  // view is shown.
  cards.view->setQuickStarted(Date::fromSeconds(5000 - 90));
  EXPECT_EQ(texts(cards.card(0)).at(1), "1:30");
  EXPECT_FALSE(cards.view->clockRunning());
  cards.view->show();
  EXPECT_TRUE(cards.view->clockRunning());
  // Changing `now` does not notify the view, so the new text has to come from its own timer; hence
  // the wait.
  cards.now = Date::fromSeconds(5001);
  ASSERT_TRUE(test::waitUntil([&] { return texts(cards.card(0)).at(1) == "1:31"; }));
  // A duration takes the place of the running time and stops the timer. Clearing it starts the
  // timer again, because the view is still shown.
  cards.view->setQuickDuration(125.9);
  EXPECT_EQ(texts(cards.card(0)).at(1), "2:05");
  EXPECT_FALSE(cards.view->clockRunning());
  cards.view->setQuickDuration(std::nullopt);
  EXPECT_TRUE(cards.view->clockRunning());
  cards.view->hide();
  EXPECT_FALSE(cards.view->clockRunning());
}

TEST(StageCards, FinishedQuickLookOpensTheSweepPage) {
  // A summary changes the caption to the one about putting things back; without one, as in `plain`
  // below, the caption says what is ready to reclaim.
  Cards trashed(stages(StagePhase::done(), StagePhase::waiting(), StagePhase::off()), nullptr,
                QString("12.4 GB went to the Trash"));
  EXPECT_EQ(texts(trashed.card(0)).last(), "Put it back from Activity.");
  trashed.click(0);
  EXPECT_EQ(trashed.opened, std::vector<BMSection>{BMSection::cleanup});

  Cards plain(stages(StagePhase::done(), StagePhase::waiting(), StagePhase::off()));
  EXPECT_EQ(texts(plain.card(0)),
            (QStringList{"Quick look", "Reading caches and installers", "Ready to reclaim now."}));
  EXPECT_EQ(texts(plain.card(1)).at(1), "starting");
  plain.click(1);  // the full scan opens the findings in every phase
  EXPECT_EQ(plain.opened, std::vector<BMSection>{BMSection::findings});
}

// The percentage is cut, not rounded: 0.376 gives 37%. NaN counts as no known progress. A waiting
// full scan is "starting" once the quick look is done and "next" while it still runs.
TEST(StageCards, FullScanStatus) {
  const std::vector<std::pair<BMSweepStages, QString>> cases = {
      {stages(StagePhase::done(), StagePhase::running(0.376), StagePhase::off()), "37%"},
      {stages(StagePhase::done(), StagePhase::running(std::nullopt), StagePhase::off()), "reading"},
      {stages(StagePhase::done(), StagePhase::running(std::nan("")), StagePhase::off()), "reading"},
      {stages(StagePhase::done(), StagePhase::waiting(), StagePhase::off()), "starting"},
      {stages(StagePhase::running(0.1), StagePhase::waiting(), StagePhase::off()), "next"},
      {stages(StagePhase::done(), StagePhase::done(), StagePhase::off()), ""},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(BMStageCards::fullStatusText(value), text);
}

// The button and the card report separately: the button adds to `allowed`, while a click on the
// card opens no page in this phase.
TEST(StageCards, ReviewAsksForPermissionUntilAllowed) {
  Cards cards(stages(StagePhase::done(), StagePhase::done(), StagePhase::needsSetup()));
  QWidget* review = cards.card(2);
  EXPECT_EQ(texts(review),
            (QStringList{"AI review", "not allowed yet", QString::fromUtf8("Big folders the catalog doesn\u2019t know"),
                         "Off until you allow it. Names and sizes only."}));
  auto* allow = review->findChild<QAbstractButton*>();
  ASSERT_NE(allow, nullptr);
  EXPECT_EQ(allow->text(), QString::fromUtf8("Allow\u2026"));
  allow->click();
  EXPECT_EQ(cards.allowed, 1);
  test::clickAt(review, QPoint(20, 20));
  EXPECT_TRUE(cards.opened.empty());
}

TEST(StageCards, ReviewNamesTheChosenAssistant) {
  IntelligenceCenter::Environment environment;
  environment.submit = [](std::function<void()>) {};
  // Declared before the Cards that hold its pointer, so it outlives their views.
  IntelligenceCenter assistant(environment);

  Cards early(stages(StagePhase::running(0.2), StagePhase::waiting(), StagePhase::waiting()), &assistant);
  EXPECT_EQ(texts(early.card(2)).at(1), "Your assistant");
  EXPECT_EQ(texts(early.card(2)).last(), "Suggestions only. Names and sizes, never contents.");
  // The card built earlier takes the new name at once, without another setStages().
  assistant.setProvider(IntelligenceProvider::codex);
  EXPECT_EQ(texts(early.card(2)).at(1), "Codex");

  // While the quick look runs, the status names the assistant. Here the full scan is running, so
  // the status says what the review waits for and the name moves to the caption.
  Cards later(stages(StagePhase::done(), StagePhase::running(0.5), StagePhase::waiting()), &assistant);
  EXPECT_EQ(texts(later.card(2)).at(1), "after the full scan");
  EXPECT_EQ(texts(later.card(2)).last(), "Codex suggests; you decide. Names and sizes only.");
  later.click(2);
  EXPECT_TRUE(later.opened.empty());

  // The pair is folders finished, then folders in total. The total picks the word: 0 takes
  // "folders", 1 takes "folder".
  Cards running(stages(StagePhase::done(), StagePhase::done(), StagePhase::running(0.4), {0, 0}), &assistant);
  EXPECT_EQ(texts(running.card(2)).at(1), "0 of 0 folders");
  Cards one(stages(StagePhase::done(), StagePhase::done(), StagePhase::running(0.4), {0, 1}), &assistant);
  EXPECT_EQ(texts(one.card(2)).at(1), "0 of 1 folder");

  Cards done(stages(StagePhase::done(), StagePhase::done(), StagePhase::done()), &assistant);
  EXPECT_EQ(texts(done.card(2)).size(), 3);  // no status
  done.click(2);
  EXPECT_EQ(done.opened, std::vector<BMSection>{BMSection::cleanup});
  test::snapshotWidget(*done.view, "stage-cards-done");
}

// The rows of `area` in which the text's ink shows (dark pixels on the
// light card).
std::vector<int> inkRows(const QImage& image, const QRect& area) {
  std::vector<int> rows;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(image.pixel(x, y)) < 110) {
        // One dark pixel is enough for a row, so the rows come out ascending and without repeats,
        // and front() and back() bound the ink.
        rows.push_back(y);
        break;
      }
  return rows;
}

// The row of a 1024-point window is 728 wide, the tour's 760 and the
// default window's 944: every headline keeps to one line, the assistant's
// long one shrunk a little, and cut at its end only where even that does not
// fit.
TEST(StageCards, HeadlinesKeepToOneLine) {
  struct Case {
    int width;
    // Whether the long headline is expected to end in an ellipsis at this width.
    bool headlineCut;
  };
  const QString long_ = QString::fromUtf8("Big folders the catalog doesn\u2019t know");
  for (const Case& c : {Case{728, true}, Case{760, true}, Case{944, false}}) {
    Cards cards(stages(StagePhase::done(), StagePhase::running(0.4), StagePhase::running(0.25), {3, 12}), nullptr,
                QString("234 MB can come back"));
    // The light scheme is fixed because inkRows() looks for dark ink on a light card.
    renderContext::set(cards.view.get(), {BMScheme::light, false, false, true});
    cards.view->resize(c.width, 150);
    const QImage image = test::snapshotWidget(*cards.view, QString("stage-cards-%1").arg(c.width));
    ASSERT_EQ(cards.view->cards().size(), 3u);
    for (QWidget* card : cards.view->cards()) {
      for (BMText* text : card->findChildren<BMText*>()) {
        if (text->isHidden() || text->text().isEmpty()) continue;
        const std::string name = text->text().toStdString() + " at " + std::to_string(c.width);
        // The visible lines joined again equal the full text when nothing was cut. The long
        // headline is exempt at the widths where a cut is expected.
        if (text->text() != long_ || !c.headlineCut) {
          EXPECT_EQ(text->visibleLines(text->width()).join(' '), text->text()) << name;
        }
        // Half a pixel of slack for rounding between the label's height and the height its text
        // needs.
        EXPECT_GE(text->height() + 0.5, text->heightForLineWidth(text->width())) << name;
        EXPECT_TRUE(card->rect().adjusted(16, 14, -16, -14).contains(QRect(text->mapTo(card, QPoint()), text->size())))
            << name;
      }
    }
    BMText* headline = nullptr;
    for (BMText* text : cards.card(2)->findChildren<BMText*>())
      if (text->text() == long_) headline = text;
    ASSERT_NE(headline, nullptr);
    const QStringList lines = headline->visibleLines(headline->width());
    ASSERT_EQ(lines.size(), 1) << c.width;
    EXPECT_EQ(lines.front().endsWith(QChar(0x2026)), c.headlineCut) << lines.front().toStdString();
    EXPECT_TRUE(lines.front().startsWith("Big folders")) << c.width;
    // The line is drawn: the ink spans one line's height.
    const QRect box(headline->mapTo(cards.view.get(), QPoint()), headline->size());
    const std::vector<int> rows = inkRows(image, box);
    ASSERT_FALSE(rows.empty()) << c.width;
    // With a line height of 20 the ink may span 28 rows, which leaves no room for a second full
    // line.
    EXPECT_LE(rows.back() - rows.front() + 1, 1.4 * textLineHeight(headline->textFont())) << c.width;
  }
}

}  // namespace
}  // namespace bm
