/*
 * Tests the kit's widgets and text functions by what a caller or user meets: resolved colours,
 * visible lines, sizes, labels and the callbacks that run. A test builds a widget, then either
 * reads its lines and size hints directly or shows it off screen and sends it clicks and keys.
 * Inner buttons, texts and timers are found by type among the widget's children. Callbacks write
 * to local counters and lists that are often compared after a whole run of presses, so the order
 * of steps within a test matters. The work tests give their jobs a made-up start time and pass in
 * the current time where a remaining time is worked out.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTimer>

#include "KitTestSupport.h"
#include "kit/BMButton.h"
#include "kit/BMCheckbox.h"
#include "kit/BMEyebrow.h"
#include "kit/BMFlowLayout.h"
#include "kit/BMNoticeRow.h"
#include "kit/BMPalette.h"
#include "kit/BMSheetHost.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "kit/BMVerdictPill.h"
#include "kit/BMWorkBar.h"
#include "kit/BMWorkStatus.h"
#include "kit/ConfirmTrashSheet.h"
#include "kit/FlowGeometry.h"
#include "kit/KitGeometry.h"
#include "platform/Date.h"
#include "support/WidgetInput.h"
#include "support/WindowReader.h"

namespace bm {
namespace {

using test::clickAt;
using test::typeKey;

// The attribute lets the widget go through a normal show, with its show events and layout, without
// a window appearing on the desktop. Handling the pending events here means that sizes and
// positions are settled before a test reads them.
void showOffscreen(QWidget& widget) {
  widget.setAttribute(Qt::WA_DontShowOnScreen);
  widget.show();
  QApplication::processEvents();
}

TEST(Palette, ResolvesByScheme) {
  // With no scheme set, a colour resolves as it does in light.
  EXPECT_EQ(BMPalette::ink().resolve(std::nullopt), BMPalette::ink().resolve(BMScheme::light));
  EXPECT_EQ(BMPalette::panelShadow().resolve(BMScheme::dark).alpha(), 0);
  EXPECT_EQ(BMPalette::panelFill().resolve(BMScheme::light), QColor(255, 255, 255));
  // A colour channel may be rounded to a step of 1/255, about 0.0039. The tolerance of 0.003
  // covers half a step but not a whole one.
  EXPECT_NEAR(BMPalette::panelFill().resolve(BMScheme::dark).alphaF(), 0.055, 0.003);
  EXPECT_EQ(BMPalette::selectionHighlight(), BMPalette::highlight());
  EXPECT_EQ(BMPalette::lilacSegment(), BMPalette::lilac());
  EXPECT_NEAR(BMPalette::inkSecondary().resolve(BMScheme::light).alphaF(), 0.66, 0.003);
  EXPECT_NEAR(BMPalette::inkSecondary().resolve(BMScheme::dark).alphaF(), 0.68, 0.003);
  // The first colour and opacity belong to dark, the second pair to light. 0x102030 splits into
  // 16, 32 and 48, and an opacity of 0.5 gives 127.5, which rounds to 128.
  EXPECT_EQ(appearanceAdaptiveColor(BMScheme::dark, 0x102030, 0.5, 0x405060, 1).rgba(), qRgba(16, 32, 48, 128));
  EXPECT_EQ(appearanceAdaptiveColor(BMScheme::light, 0x102030, 0.5, 0x405060, 1).rgba(), qRgba(64, 80, 96, 255));
  EXPECT_EQ(BMVerdictColors::dot(BMVerdict::rebuilds).resolve(BMScheme::dark),
            BMVerdictColors::dot(BMVerdict::rebuilds).resolve(BMScheme::light));
  EXPECT_NE(BMVerdictColors::dot(BMVerdict::yours).resolve(BMScheme::dark),
            BMVerdictColors::dot(BMVerdict::yours).resolve(BMScheme::light));
  EXPECT_EQ(BMVerdictColors::wash(BMVerdict::protectedItem), BMVerdictColors::wash(BMVerdict::yoursAlready));
}

TEST(RenderContext, TheNearestSettingWins) {
  QWidget outer;
  auto* inner = new QWidget(&outer);
  auto* leaf = new QWidget(inner);
  renderContext::set(&outer, {BMScheme::dark, true, std::nullopt, std::nullopt});
  renderContext::set(inner, {BMScheme::light, std::nullopt, std::nullopt, true});
  // Each setting is looked up by itself, from the leaf outwards. The scheme comes from the inner
  // widget, which hides the outer one's dark. The inner widget leaves reduced motion empty, so the
  // outer one's true shows through. Reduced transparency is set nowhere and falls back to false.
  const BMEnvironment environment = renderContext::of(leaf);
  EXPECT_EQ(environment.scheme, BMScheme::light);
  EXPECT_TRUE(environment.reduceMotion);
  EXPECT_TRUE(environment.snapshotMode);
  EXPECT_FALSE(environment.reduceTransparency);
}

TEST(Text, LimitsLinesAndTruncates) {
  BMText lines(QString("word ").repeated(80), BMType::footnote(), BMPalette::ink());
  lines.setMaxLines(4);
  // Eighty words need far more than four lines at this width, so the fourth carries the ellipsis
  // (U+2026) for everything left out, and the lines before it stay whole.
  const QStringList shown = lines.visibleLines(200);
  ASSERT_EQ(shown.size(), 4);
  EXPECT_TRUE(shown.last().endsWith(QChar(0x2026)));
  EXPECT_FALSE(shown.first().endsWith(QChar(0x2026)));

  BMText middle("/home/ann/Projects/brindlemoor/build/tests", BMType::body(), BMPalette::ink());
  middle.setMaxLines(1);
  middle.setTruncation(BMText::Truncation::middle);
  const QString cut = middle.visibleLines(120).first();
  EXPECT_TRUE(cut.startsWith("/home"));
  EXPECT_TRUE(cut.endsWith("tests"));
  EXPECT_TRUE(cut.contains(QChar(0x2026)));

  BMText head("/home/ann/Projects/brindlemoor/build/tests", BMType::body(), BMPalette::ink());
  head.setMaxLines(1);
  head.setTruncation(BMText::Truncation::head);
  EXPECT_TRUE(head.visibleLines(120).first().startsWith(QChar(0x2026)));

  BMText fits("Short", BMType::body(), BMPalette::ink());
  fits.setMaxLines(1);
  EXPECT_EQ(fits.visibleLines(200), QStringList{"Short"});
  // Extra line spacing adds to the height between lines only.
  BMText spaced(QString("word ").repeated(40), BMType::footnote(), BMPalette::ink());
  const double plain = spaced.heightForLineWidth(150);
  spaced.setLineSpacing(2);
  // Lines have one gap fewer than their number, so a text of five lines would grow by 4 × 2 = 8.
  // The number of lines is taken at the same width as both heights.
  EXPECT_NEAR(spaced.heightForLineWidth(150) - plain, 2.0 * (spaced.visibleLines(150).size() - 1), 0.01);
}

// A line never ends on the slash that opens a path: at every width "/opt"
// and "/usr/local" keep their opening slash, and nothing is lost.
TEST(Text, PathsKeepTheirOpeningSlash) {
  const QString sentence = "Toolchains installed by hand in /usr/local and /opt, outside your home folder.";
  BMText text(sentence, BMType::system(12), BMPalette::ink());
  // From the width of the longest word up.
  for (int width = 100; width <= 520; ++width) {
    const QStringList lines = text.visibleLines(width);
    // A break after a slash inside a path is allowed, as in "/usr/" and "local". Only a slash that
    // stands alone or follows a space is one that opens a path.
    for (const QString& line : lines)
      EXPECT_FALSE(line == "/" || line.endsWith(" /")) << width << ": " << lines.join(" | ").toStdString();
    // Joining with spaces puts a false space after a path broken at an inner slash: "/usr/" and
    // "local" become "/usr/ local". Taking out the space after each slash mends that, and it harms
    // nothing else because the sentence has no such space of its own.
    QString joined = lines.join(' ');
    joined.replace("/ ", "/");
    EXPECT_EQ(joined.toStdString(), sentence.toStdString()) << width;
  }
}

TEST(Text, ShrinksBeforeTruncating) {
  BMText title("Sweep finished in 1:05", BMType::system(12), BMPalette::ink());
  title.setMaxLines(1);
  title.setMinimumScaleFactor(0.85);
  const double natural = title.naturalWidth();
  // 90 % of the room: the text shrinks and stays whole.
  EXPECT_FALSE(title.visibleLines(natural * 0.9).first().contains(QChar(0x2026)));
  // 70 %: beyond the factor, so it truncates.
  EXPECT_TRUE(title.visibleLines(natural * 0.7).first().contains(QChar(0x2026)));
}

// Allowed two lines, a text shrinks onto one while the factor lets it, then
// wraps at its own size; nothing is cut either way.
TEST(Text, ShrinksBeforeWrapping) {
  const QString headline = QString::fromUtf8("Big folders the catalog doesn\u2019t know");
  BMText text(headline, BMType::system(15, QFont::DemiBold), BMPalette::ink());
  text.setMaxLines(2);
  text.setMinimumScaleFactor(0.85);
  const double natural = text.naturalWidth();
  const double line = text.heightForLineWidth(natural);
  struct Case {
    double share;
    int lines;
  };
  // The shares lie on both sides of the factor 0.85. At 1.0 the text fits as it is, at 0.9 it can
  // shrink enough to stay on one line, and at 0.75 it would have to shrink too far, so it wraps.
  // Joining the lines with a space must give back the whole headline.
  for (const Case& c : {Case{1.0, 1}, Case{0.9, 1}, Case{0.75, 2}}) {
    const QStringList lines = text.visibleLines(natural * c.share);
    EXPECT_EQ(lines.size(), c.lines) << c.share;
    EXPECT_EQ(lines.join(' '), headline) << c.share;
  }
  // Shrunk, the one line is lower than the full-size line; wrapped, both
  // lines are at full size.
  EXPECT_LT(text.heightForLineWidth(natural * 0.9), line);
  EXPECT_GE(text.heightForLineWidth(natural * 0.75), 2 * line);
}

TEST(Text, DigitsOfEqualWidth) {
  const QFont font = BMType::system(13, QFont::DemiBold);
  EXPECT_NEAR(textLineWidth("1111", font, true), textLineWidth("8888", font, true), 0.05);
  // Shows that the font's own digits differ in width, without which the equal widths above would
  // prove nothing about the setting.
  EXPECT_LT(textLineWidth("1111", font, false), textLineWidth("8888", font, false));
}

TEST(Eyebrow, SentenceCase) {
  // The first letter is kept as it is and not raised, while the rest is lowered: "aBC" gives
  // "abc", not "Abc". Empty text stays empty.
  EXPECT_EQ(sentenceCase(""), "");
  EXPECT_EQ(sentenceCase("A"), "A");
  EXPECT_EQ(sentenceCase("ABC"), "Abc");
  EXPECT_EQ(sentenceCase("aBC"), "abc");
  EXPECT_EQ(BMEyebrow("SPACE MAP").text(), "Space map");
}

TEST(Buttons, SizesFollowTheirStyle) {
  BMButton fixed("Scan again", BMButton::Style::bordered);
  fixed.setFontSize(13);
  fixed.setFixedButtonHeight(36);
  EXPECT_EQ(fixed.sizeHint().height(), 36);
  BMButton padded("Scan again", BMButton::Style::bordered);
  padded.setFontSize(13);
  // With no fixed height, the button is as tall as its medium-weight label plus 12, rounded up to
  // a whole number.
  EXPECT_EQ(padded.sizeHint().height(),
            static_cast<int>(std::ceil(textLineHeight(BMType::system(13, QFont::Medium)) + 12)));
  BMButton shortLabel("Go", BMButton::Style::filled), longLabel("Go somewhere far away", BMButton::Style::filled);
  EXPECT_GT(longLabel.sizeHint().width(), shortLabel.sizeHint().width());
  EXPECT_EQ(BMButton("Reclaim 23.2 GB", BMButton::Style::reclaim).sizeHint().height(), 40);
}

TEST(SelectAll, TicksUnlessEverythingIsTicked) {
  std::vector<bool> calls;
  BMSelectAllButton some(BMTicked::some, "Select all", 13, true, [&](bool value) { calls.push_back(value); });
  EXPECT_EQ(some.text(), "Select all");
  EXPECT_EQ(some.sizeHint().height(), 36);
  some.click();
  BMSelectAllButton all(BMTicked::all, "Select all", 13, false, [&](bool value) { calls.push_back(value); });
  EXPECT_EQ(all.text(), "Deselect all");
  all.click();
  BMSelectAllButton none(BMTicked::none, "Pick every one", 13, false, [&](bool value) { calls.push_back(value); });
  EXPECT_EQ(none.text(), "Pick every one");
  none.click();
  // Partly ticked and unticked both ask for true; only a fully ticked list asks for false. The
  // brackets around the vector are needed because the macro would otherwise split its arguments at
  // the commas inside the braces.
  EXPECT_EQ(calls, (std::vector<bool>{true, false, true}));
}

TEST(VerdictPill, WordsPerVerdict) {
  EXPECT_EQ(verdictTitle(BMVerdict::rebuilds), "Rebuilds itself");
  EXPECT_EQ(verdictTitle(BMVerdict::yours), QString::fromUtf8("Yours — look first"));
  EXPECT_EQ(verdictTitle(BMVerdict::protectedItem), "Protected");
  BMVerdictPill pill(BMVerdict::protectedItem);
  EXPECT_GT(pill.sizeHint().width(), pill.sizeHint().height());
}

TEST(NoticeRow, ShowsTheButtonOnlyWithTitleAndAction) {
  BMNoticeRow both("Note", QString("Review"), [] {});
  BMNoticeRow titleOnly("Note", QString("Review"));
  // The empty title holds its place so that an action can be given without one.
  BMNoticeRow actionOnly("Note", std::nullopt, [] {});
  EXPECT_EQ(both.findChildren<BMButton*>().size(), 1);
  EXPECT_TRUE(titleOnly.findChildren<BMButton*>().isEmpty());
  EXPECT_TRUE(actionOnly.findChildren<BMButton*>().isEmpty());
  int pressed = 0;
  BMPartialBanner banner("Partial", QString("Scan again"), [&] { ++pressed; });
  banner.findChild<BMButton*>()->click();
  EXPECT_EQ(pressed, 1);
}

TEST(ConfirmTrash, TitleTotalAndKeys) {
  EXPECT_EQ(ConfirmTrashSheet::title(1), "Move 1 item to your Trash?");
  EXPECT_EQ(ConfirmTrashSheet::title(0), "Move 0 items to your Trash?");
  EXPECT_EQ(ConfirmTrashSheet::title(1500), "Move 1,500 items to your Trash?");
  EXPECT_EQ(ConfirmTrashSheet::total({}), 0u);
  // The sum stops at the largest value. Plain 64-bit addition would wrap round, and UINT64_MAX + 5
  // would come out as 4.
  EXPECT_EQ(ConfirmTrashSheet::total({{QUuid::createUuid(), "a", UINT64_MAX}, {QUuid::createUuid(), "b", 5}}),
            UINT64_MAX);
  int cancelled = 0, confirmed = 0;
  std::vector<ConfirmTrashSheet::Item> items(1500, {QUuid::createUuid(), "cache", 1024});
  ConfirmTrashSheet sheet(
      items, std::nullopt, std::nullopt, [&] { ++cancelled; }, [&] { ++confirmed; });
  showOffscreen(sheet);
  // Return must not confirm the move by itself, whereas Escape does cancel.
  typeKey(&sheet, Qt::Key_Return);
  EXPECT_EQ(confirmed, 0);
  typeKey(&sheet, Qt::Key_Escape);
  EXPECT_EQ(cancelled, 1);
  // The list never grows past 220 points, however many items.
  bool sawList = false;
  for (QWidget* child : sheet.findChildren<QWidget*>())
    if (child->height() == 220) sawList = true;
  EXPECT_TRUE(sawList);
  // The callbacks only count, so the sheet stays open and all its buttons can be pressed in turn.
  // Cancel brings its count from the 1 left by Escape to 2, and the move is confirmed for the
  // first time.
  for (BMButton* button : sheet.findChildren<BMButton*>()) button->click();
  EXPECT_EQ(cancelled, 2);
  EXPECT_EQ(confirmed, 1);
}

// The reassurance is one fixed sentence, whatever the count.
TEST(ConfirmTrash, TheReassuranceIsTheSameForAnyCount) {
  // One and two cover the singular and the plural, where a sentence built from the count would
  // differ.
  for (const size_t count : {size_t(1), size_t(2)}) {
    std::vector<ConfirmTrashSheet::Item> items(count, {QUuid::createUuid(), "cache", 1024});
    ConfirmTrashSheet sheet(
        items, std::nullopt, std::nullopt, [] {}, [] {});
    QStringList texts;
    for (const BMText* text : sheet.findChildren<BMText*>()) texts << text->text();
    EXPECT_TRUE(
        texts.contains(QString::fromUtf8("They'll sit in your Trash until you empty it. Put Back "
                                         "works from there \u2014 nothing about this is permanent.")))
        << count;
  }
}

TEST(ConfirmTrash, NothingToMoveOffersNoMove) {
  int confirmed = 0;
  ConfirmTrashSheet sheet(
      {}, std::nullopt, std::nullopt, [] {}, [&] { ++confirmed; });
  for (BMButton* button : sheet.findChildren<BMButton*>())
    if (button->text() == "Move to Trash") {
      EXPECT_FALSE(button->isEnabled());
      // Qt ignores click() on a disabled button, so the callback must not run.
      button->click();
    }
  EXPECT_EQ(confirmed, 0);
}

// Return presses a sheet's default action, only that, and only while it can
// be pressed; a sheet without one ignores it.
TEST(SheetHost, ReturnPressesTheDefaultAction) {
  QWidget window;
  window.resize(600, 400);
  showOffscreen(window);
  auto* host = new BMSheetHost(&window);
  auto* sheet = new QWidget;
  sheet->setFocusPolicy(Qt::StrongFocus);
  auto* other = new BMButton("Not now", BMButton::Style::bordered, sheet);
  auto* primary = new BMButton("Continue", BMButton::Style::filled, sheet);
  primary->setDefaultAction(true);
  int pressed = 0, declined = 0;
  QObject::connect(primary, &QAbstractButton::clicked, [&] { ++pressed; });
  QObject::connect(other, &QAbstractButton::clicked, [&] { ++declined; });
  host->present(sheet, [] {});
  typeKey(sheet, Qt::Key_Return);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(declined, 0);
  primary->setEnabled(false);
  typeKey(sheet, Qt::Key_Enter);
  EXPECT_EQ(pressed, 1);
  // The default role is taken away before the button is enabled again. The last Return then finds
  // a button that could be pressed but is no longer the default, which tests the role apart from
  // the disabled state checked before.
  primary->setDefaultAction(false);
  primary->setEnabled(true);
  typeKey(sheet, Qt::Key_Return);
  EXPECT_EQ(pressed, 1);
}

WorkCenter::Job job(std::optional<double> fraction, bool canStop) {
  WorkCenter::Job made;
  made.id = Uuid::random();
  made.title = "Sweep";
  made.detail = "Reading caches";
  made.fraction = fraction;
  made.startedAt = Date{kSecondsFrom1970To2001 + 1000 - 120};
  made.canStop = canStop;
  return made;
}

TEST(WorkViews, ProgressLineAndLabels) {
  const Date now{kSecondsFrom1970To2001 + 1000};
  // The job started 120 seconds before now and is 0.4 done, so the whole takes 120 / 0.4 = 300
  // seconds and 180 remain, which is 3 minutes. Without a fraction nothing can be worked out, and
  // the detail stands alone.
  EXPECT_EQ(jobProgressLine(job(0.4, true), now), QString::fromUtf8("Reading caches · About 3 min left"));
  EXPECT_EQ(jobProgressLine(job(std::nullopt, true), now), "Reading caches");
  EXPECT_EQ(BMWorkBar::accessibilityLabel(std::nullopt), "Working");
  // The percentage is cut off, not rounded: 42.7 reads as 42.
  EXPECT_EQ(BMWorkBar::accessibilityLabel(0.427), "42 percent");
  EXPECT_EQ(BMWorkBar::accessibilityLabel(1.0), "100 percent");
}

TEST(WorkViews, FiguresKeepTheirUnits) {
  // The no-break space keeps a figure and its unit on one line when the text wraps. Figures
  // followed by other words, such as "120 of 480", keep their plain spaces.
  const QString nbsp(QChar(0x00a0));
  const std::pair<QString, QString> cases[] = {
      {QString::fromUtf8("Moved 120 of 480 · 2.9 GB of 11.5 GB"),
       QString::fromUtf8("Moved 120 of 480 · 2.9") + nbsp + "GB of 11.5" + nbsp + "GB"},
      {"1023 B went to the Trash", "1023" + nbsp + "B went to the Trash"},
      {"About 3 min left", "About 3" + nbsp + "min left"},
      {"About 2 h left", "About 2" + nbsp + "h left"},
      {"4 KB, 5 MB and 6 TB", "4" + nbsp + "KB, 5" + nbsp + "MB and 6" + nbsp + "TB"},
      // Words that only begin like a unit, and units without a figure, stay as they are.
      {"3 Bundles, 2 hours, GB left", "3 Bundles, 2 hours, GB left"},
      {"Reading caches", "Reading caches"},
  };
  for (const auto& [line, joined] : cases) EXPECT_EQ(keepFiguresWithUnits(line), joined) << line.toStdString();
}

// The sidebar's card wraps its detail between words, never between a figure
// and its unit, at any width the sidebar gives it.
TEST(WorkViews, CardDetailNeverEndsALineOnAFigure) {
  WorkCenter::Job moving = job(0.25, true);
  moving.detail = QString::fromUtf8("Moved 120 of 480 · 2.9 GB of 11.5 GB");
  BMWorkCard card(moving, [] {});
  BMText* detail = nullptr;
  for (BMText* text : card.findChildren<BMText*>())
    if (text->text().startsWith("Moved")) detail = text;
  ASSERT_NE(detail, nullptr);
  static const QRegularExpression unitFirst(QStringLiteral("^(B|KB|MB|GB|TB)\\b"));
  for (int width = 120; width <= 260; width += 2) {
    const QStringList lines = detail->visibleLines(width);
    ASSERT_FALSE(lines.isEmpty());
    // The start of each line is checked, not its end, since a line may rightly end on a figure
    // such as the 480 before the dot. A line that begins with a unit is one whose figure was left
    // on the line above.
    for (const QString& line : lines)
      EXPECT_FALSE(line.trimmed().contains(unitFirst)) << width << ": " << lines.join(" / ").toStdString();
  }
}

TEST(WorkViews, ProgressTimersRunOnlyWhileShownAndRunning) {
  BMWorkStatus status(job(0.4, true), BMPalette::accent());
  BMWorkCard card(job(0.4, true), [] {});
  // The casts give both views one common type, which the list in the loop needs. Each view is
  // followed through being built, shown and hidden, and its timer may run only in the middle step.
  for (QWidget* view : {static_cast<QWidget*>(&status), static_cast<QWidget*>(&card)}) {
    auto* ticker = view->findChild<QTimer*>();
    ASSERT_NE(ticker, nullptr);
    EXPECT_FALSE(ticker->isActive());
    showOffscreen(*view);
    EXPECT_TRUE(ticker->isActive());
    view->hide();
    EXPECT_FALSE(ticker->isActive());
  }
  WorkCenter::Job ended = job(0.4, true);
  ended.outcome = WorkCenter::Job::Outcome::done("Done.");
  card.setJob(ended);
  // The card was hidden in the loop above, so this is a real second show. It would start the timer
  // again if the job had not ended.
  showOffscreen(card);
  EXPECT_FALSE(card.findChild<QTimer*>()->isActive());
}

TEST(WorkViews, StopAndDismissReachTheirActions) {
  const WorkCenter::Job running = job(0.4, true);
  std::vector<Uuid> stopped, dismissed;
  BMWorkStatus status(running, BMPalette::accent());
  status.setStopAction([&](const Uuid& id) { stopped.push_back(id); });
  status.findChild<BMButton*>()->click();
  EXPECT_EQ(stopped, std::vector<Uuid>{running.id});

  BMWorkStatus cannot(job(0.4, false), BMPalette::accent());
  // A child of a hidden parent counts as not visible in any case, so the view has to be shown
  // before the hidden button means anything.
  showOffscreen(cannot);
  EXPECT_FALSE(cannot.findChild<BMButton*>()->isVisible());

  WorkCenter::Job stopping = running;
  stopping.stopping = true;
  BMWorkStatus waiting(stopping, BMPalette::accent());
  EXPECT_FALSE(waiting.findChild<BMButton*>()->isEnabled());
  EXPECT_EQ(waiting.findChild<BMButton*>()->text(), QString::fromUtf8("Stopping…"));

  int opened = 0;
  WorkCenter::Job ended = running;
  ended.outcome = WorkCenter::Job::Outcome::done("Done.");
  BMWorkCard card(ended, [&] { ++opened; });
  // An ended job no longer reads as under way.
  EXPECT_EQ(BMWorkCard::cardTitle(running), running.title);
  EXPECT_EQ(BMWorkCard::cardTitle(ended), "Done");
  WorkCenter::Job stoppedJob = running;
  stoppedJob.outcome = WorkCenter::Job::Outcome::stopped("Stopped.");
  EXPECT_EQ(BMWorkCard::cardTitle(stoppedJob), "Stopped");
  card.setDismissAction([&](const Uuid& id) { dismissed.push_back(id); });
  // The size is set so that the point (20, 40) used below lies on the card. Pressing the dismiss
  // button must not open the card as well, so the opened count is checked between the two clicks.
  card.resize(220, 80);
  showOffscreen(card);
  card.findChild<BMButton*>()->click();
  EXPECT_EQ(dismissed, std::vector<Uuid>{running.id});
  EXPECT_EQ(opened, 0);
  clickAt(&card, QPoint(20, 40));
  EXPECT_EQ(opened, 1);
}

TEST(WindowReader, ReportsEachWindowItEnters) {
  std::vector<QWidget*> reported;
  QWidget first, second;
  // The reader starts without a parent and is without one again after setParent(nullptr), when no
  // widget owns it. It ends as a child of the second window, which deletes it. Leaving a window
  // reports nothing, and the second window is reported though it is never shown.
  auto* reader = new BMWindowReader([&](QWidget* window) { reported.push_back(window); });
  reader->setParent(&first);
  showOffscreen(first);
  EXPECT_EQ(reported, std::vector<QWidget*>{&first});
  reader->setParent(nullptr);
  EXPECT_EQ(reported.size(), 1u);
  reader->setParent(&second);
  EXPECT_EQ(reported, (std::vector<QWidget*>{&first, &second}));
  // The reference does not keep its window alive: once the window is deleted it gives null instead
  // of a dangling pointer.
  BMWindowRef ref;
  {
    auto* window = new QWidget();
    ref.setWindow(window);
    EXPECT_EQ(ref.window(), window);
    delete window;
  }
  EXPECT_EQ(ref.window(), nullptr);
}

TEST(FlowLayout, PlacesChildrenLikeTheGeometry) {
  QWidget holder;
  auto* flow = new BMFlowLayout(8, 6, &holder);
  std::vector<QWidget*> children;
  for (int i = 0; i < 3; ++i) {
    auto* child = new QWidget();
    child->setFixedSize(40, 10 + 10 * (i == 1));
    flow->addWidget(child);
    children.push_back(child);
  }
  // The heights are 10, 20 and 10. Two children take 40 + 8 + 40 = 88 of the 100, and a third
  // would need 136, so it wraps. The first line is as high as its tallest child, so the second
  // starts at 20 + 6 = 26 and ends at 36.
  EXPECT_EQ(flow->heightForWidth(100), 36);
  holder.resize(100, 36);
  showOffscreen(holder);
  EXPECT_EQ(children[1]->pos(), QPoint(48, 0));
  EXPECT_EQ(children[2]->pos(), QPoint(0, 26));

  // A hidden child takes no place and no spacing: the others close up from
  // the leading edge.
  children[0]->hide();
  EXPECT_EQ(flow->heightForWidth(100), 20);
  EXPECT_EQ(flow->sizeHint(), QSize(88, 20));
  // Placing the children directly saves waiting for the event loop to lay out the holder after the
  // hide.
  flow->setGeometry(QRect(0, 0, 100, 36));
  EXPECT_EQ(children[1]->pos(), QPoint(0, 0));
  EXPECT_EQ(children[2]->pos(), QPoint(48, 0));
}

TEST(Symbols, EveryNameTheScreensUseExists) {
  const char* names[] = {"checkmark",
                         "xmark",
                         "minus",
                         "clock",
                         "lock",
                         "folder",
                         "sparkle",
                         "sparkles",
                         "magnifyingglass",
                         "gearshape",
                         "hourglass",
                         "internaldrive",
                         "shippingbox",
                         "trash",
                         "tray",
                         "doc",
                         "film",
                         "opticaldiscdrive",
                         "archivebox",
                         "arrow.clockwise",
                         "arrow.uturn.backward",
                         "shield",
                         "shield.lefthalf.filled",
                         "checkmark.shield",
                         "lock.shield",
                         "info.circle",
                         "checkmark.circle.fill",
                         "pause.circle.fill",
                         "exclamationmark.circle.fill",
                         "exclamationmark",
                         "clock.arrow.circlepath",
                         "circle.dashed",
                         "app.dashed",
                         "chart.line.uptrend.xyaxis",
                         "list.bullet",
                         "menubar.rectangle",
                         "smallcircle.circle",
                         "square.grid.2x2",
                         "square.on.square",
                         "wifi.slash"};
  for (const char* name : names) {
    EXPECT_TRUE(BMSymbols::exists(name)) << name;
    const QImage glyph = BMSymbols::image(name, 16, QFont::Normal, Qt::black);
    // An assertion that ends the test, since the loop below reads pixels. That loop stops at the
    // first one that is not fully transparent.
    ASSERT_FALSE(glyph.isNull()) << name;
    bool inked = false;
    for (int y = 0; y < glyph.height() && !inked; ++y)
      for (int x = 0; x < glyph.width() && !inked; ++x) inked = qAlpha(glyph.pixel(x, y)) > 0;
    EXPECT_TRUE(inked) << name << " draws nothing";
  }
  // A made-up name must be refused, or the checks above would also pass for a lookup that accepts
  // everything.
  EXPECT_FALSE(BMSymbols::exists("no.such.symbol"));
}

}  // namespace
}  // namespace bm
