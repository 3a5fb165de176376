/*
 * Checks the views for asking an assistant about the disk, from single pieces of text and sizing
 * up to the whole palette over a window. The later tests share a fixture in which an
 * IntelligenceCenter holds the chosen provider, whether Ask is presented, and the seed question.
 * The overlay follows that state: it makes a palette when Ask is presented and drops it on
 * closing. A question runs on a thread pool against fake assistants, so tests wait for the
 * answered phase before looking at the answer. A provider has to be chosen and the overlay built
 * before presentAsk has something to show.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QThreadPool>
#include <nlohmann/json.hpp>

#include "../assistant/FakeAssistants.h"
#include "assistant/qt/AskModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "screens/assistant/AskAnswerText.h"
#include "screens/assistant/AskChipButton.h"
#include "screens/assistant/AskHuggingScroll.h"
#include "screens/assistant/AskLauncherField.h"
#include "screens/assistant/AskOrb.h"
#include "screens/assistant/AskOverlay.h"
#include "screens/assistant/AskPalette.h"
#include "screens/assistant/AskSuggestionRow.h"
#include "screens/assistant/AssistantViewTexts.h"
#include "support/WaitUntil.h"
#include "support/WidgetInput.h"
#include "support/WidgetSnapshot.h"

namespace bm {
namespace {

using test::waitUntil;

// Turns the start and length pairs into the text they cover, so the expectations can be read as
// words and not as offsets.
std::vector<QString> bold(const QString& text) {
  std::vector<QString> runs;
  for (const auto& [start, length] : AskAnswerText::emphasisRanges(text)) runs.push_back(text.mid(start, length));
  return runs;
}

// Each tile's line ends as its contents come back: a rebuilding tile rebuilds
// itself, a re-download tile and the installers come back by downloading,
// and the Trash and leftovers are promised nothing.
TEST(AskViewsTest, TileLinesEndAsTheirContentsComeBack) {
  // The measured sizes are filled in before the targets are moved into the tile, because the
  // moved-from vector can no longer be relied on. applySkipped comes last, when the tile has both,
  // and is given nothing to skip.
  auto tile = [](SweepTile::Kind kind, std::vector<Target> targets = {}) {
    SweepTile t;
    t.kind = kind;
    for (const Target& target : targets) t.measured[target.id] = 10;
    t.targets = std::move(targets);
    t.applySkipped({});
    return t;
  };
  auto row = [](std::string id, SweepShelf shelf, ComesBack comesBack) {
    Target t;
    t.id = std::move(id);
    t.shelf = shelf;
    t.comesBack = comesBack;
    return t;
  };
  const Target shaders = row("system_shader_caches", SweepShelf::appCaches, ComesBack::rebuildsHere);
  const Target pip = row("python_tools", SweepShelf::redownloads, ComesBack::downloadsAgain);
  struct Case {
    SweepTile tile;
    std::optional<std::string> sentence;
  };
  // The installers, leftovers and trash tiles have no targets here, so their result rests on the
  // kind alone.
  const std::vector<Case> cases = {
      {tile(SweepTile::Kind::appCaches, {shaders}), "rebuilds itself."},
      {tile(SweepTile::Kind::redownloads, {pip}), "comes back by downloading again."},
      {tile(SweepTile::Kind::installers), "comes back by downloading again."},
      {tile(SweepTile::Kind::leftovers), std::nullopt},
      {tile(SweepTile::Kind::trash), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(askTileSentence(c.tile), c.sentence) << SweepTile::rawValue(c.tile.kind);
}

TEST(AskViewsTest, QuotedSizesAreSetInBold) {
  struct Case {
    const char* answer;
    std::vector<QString> bold;
  };
  // A size is a number followed by a unit in capitals, with or without a space, and with a point
  // or a comma inside the number. "3 of 10 GB" and "4.2 of its 80 GB" are one run, so the two
  // numbers are not set differently. The run starts at the digit, as "x2 MB" shows, and a unit
  // written "GiB", "gb" or "TBs" does not count.
  const Case cases[] = {
      {"Caches hold 12.5 GB.", {"12.5 GB"}},
      {"Caches hold 12,5 GB.", {"12,5 GB"}},
      {"about 3 of 10 GB are caches and 512MB are logs", {"3 of 10 GB", "512MB"}},
      {"4.2 of its 80 GB", {"4.2 of its 80 GB"}},
      {"x2 MB", {"2 MB"}},
      {"10 GiB, 1.5 gb and 5 TBs", {}},
      {"No sizes here.", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(bold(c.answer), c.bold) << c.answer;
}

TEST(AskViewsTest, TheAnswerIsPlainSelectableText) {
  // Assistant text may contain anything that looks like HTML. If it were read as rich text, the
  // tags would vanish from toPlainText and the first check would fail.
  AskAnswerText answer("<b>not markup</b> and 2 GB");
  EXPECT_EQ(answer.toPlainText(), "<b>not markup</b> and 2 GB");
  EXPECT_TRUE(answer.isReadOnly());
  EXPECT_TRUE(answer.textInteractionFlags() & Qt::TextSelectableByMouse);
  // The narrower width must need more height, which holds only if the text wraps and the height is
  // worked out for the width asked about.
  EXPECT_GT(answer.heightForWidth(200), answer.heightForWidth(2000)) << "it wraps";
}

// An answer on screen when the desktop turns dark (or light) is drawn in
// the new scheme's ink, not in the one it was shown with.
TEST(AskViewsTest, TheAnswerFollowsTheSchemeOnScreen) {
  QWidget host;
  renderContext::set(&host, {BMScheme::light, false, false, true});
  auto* answer = new AskAnswerText("About 2 GB of caches", &host);
  answer->resize(300, 80);
  host.resize(300, 80);
  // The host counts as shown without a window appearing on the desktop, so the test runs the same
  // code as a visible widget.
  host.setAttribute(Qt::WA_DontShowOnScreen);
  host.show();
  // Reads the palette anew on each call; a colour stored once would hide the change being tested.
  const auto ink = [answer] { return answer->palette().color(QPalette::Text); };
  EXPECT_EQ(ink(), BMPalette::ink().resolve(BMScheme::light));
  // Goes to dark and back to light, so both directions of the change are covered on the same
  // widget.
  for (const BMScheme scheme : {BMScheme::dark, BMScheme::light}) {
    renderContext::set(&host, {scheme, false, false, true});
    // grab() draws the host and its children at once, without waiting for the event loop, so the
    // colour is checked after the widget has been drawn in the new scheme.
    host.grab();
    EXPECT_EQ(ink(), BMPalette::ink().resolve(scheme));
  }
}

TEST(AskViewsTest, APathInAQuestionIsSetApart) {
  struct Case {
    AskSuggestion suggestion;
    std::vector<QString> runs;
    int monospaced;  // index of the monospaced run, or -1
  };
  // The question is cut around the first place where the path occurs: "Is ~/x like ~/x?" gives
  // three runs, and the second "~/x" stays in the last one. The comparison minds upper and lower
  // case, and a path that is not found leaves the question in one piece.
  const Case cases[] = {
      {{"Where did my space go?", std::nullopt}, {"Where did my space go?"}, -1},
      {{"Is ~/x safe to remove?", "~/x"}, {"Is ", "~/x", " safe to remove?"}, 1},
      {{"Is ~/x like ~/x?", "~/x"}, {"Is ", "~/x", " like ~/x?"}, 1},
      {{"Is ~/X safe?", "~/x"}, {"Is ~/X safe?"}, -1},
      {{"Is it safe?", "~/x"}, {"Is it safe?"}, -1},
  };
  for (const Case& c : cases) {
    const auto runs = AskSuggestionRow::questionText(c.suggestion);
    std::vector<QString> texts;
    for (size_t i = 0; i < runs.size(); ++i) {
      texts.push_back(runs[i].text);
      // The monospaced run alone carries a font of its own. The index is cast to int because an
      // unsigned one could not be compared properly with the -1 that means no such run.
      EXPECT_EQ(runs[i].font.has_value(), static_cast<int>(i) == c.monospaced) << c.suggestion.question;
    }
    EXPECT_EQ(texts, c.runs);
  }
}

TEST(AskViewsTest, TheAnswerAreaHugsItsContent) {
  // The answer gets the overlay's height less 352, held between 160 and 470: 700 gives 348. At 512
  // and 822 the result just meets the two limits, and beyond them it no longer changes.
  for (const auto& [overlay, expected] :
       std::vector<std::pair<double, double>>{{512, 160}, {400, 160}, {700, 348}, {822, 470}, {1400, 470}})
    EXPECT_EQ(AskOverlay::answerHeight(overlay), expected) << overlay;

  // The scroll area takes the height of its content up to the limit given first: 120 stays 120,
  // and 900 is cut to 300.
  auto* shortContent = new QWidget;
  shortContent->setFixedHeight(120);
  AskHuggingScroll hugging(300, shortContent);
  EXPECT_EQ(hugging.heightForWidth(400), 120);
  auto* tallContent = new QWidget;
  tallContent->setFixedHeight(900);
  AskHuggingScroll scrolling(300, tallContent);
  EXPECT_EQ(scrolling.heightForWidth(400), 300);
  // Empty content still gets one pixel of height as long as the limit allows it.
  auto* empty = new QWidget;
  empty->setFixedHeight(0);
  AskHuggingScroll none(300, empty);
  EXPECT_EQ(none.heightForWidth(400), 1);
  // A limit of zero wins over that one pixel, so the area can be closed completely even with
  // content in it.
  auto* any = new QWidget;
  any->setFixedHeight(50);
  AskHuggingScroll closed(0, any);
  EXPECT_EQ(closed.heightForWidth(400), 0);
  // Just the last field is set; the others are left unset. A still picture cannot be scrolled, so
  // the limit of 300 gives way to the full 900.
  renderContext::set(&scrolling, {std::nullopt, std::nullopt, std::nullopt, true});
  EXPECT_EQ(scrolling.heightForWidth(400), 900) << "at full height in snapshot mode";
}

TEST(AskViewsTest, TheOrbStaysStillUnderReduceMotion) {
  QWidget host;
  renderContext::set(&host, {std::nullopt, true, std::nullopt, std::nullopt});
  auto* orb = new AskOrb(true, 72, &host);
  host.setAttribute(Qt::WA_DontShowOnScreen);
  host.show();
  // The orb is made in the thinking state, yet it must not rise. The check below makes sure that
  // only the movement is dropped and the state itself is kept.
  EXPECT_EQ(orb->raise(), 0);
  EXPECT_TRUE(orb->thinking());
}

// The inner object is written out as text and stored as a string in the outer one, so a reader has
// to parse twice: first the report, then its result. For the same reason quotes in the answer are
// escaped twice, which dump() takes care of.
std::string askReport(const std::string& answer, const std::string& topic) {
  const nlohmann::json inner = {{"answer", answer}, {"topic", topic}};
  return nlohmann::json({{"type", "result"}, {"result", inner.dump()}}).dump();
}

// The Ask views over fake assistants and fixed sources.
class AskViewsFixture : public testing::Test {
 protected:
  // The centre gets its context from the fakes and hands its work to pool_, so questions run off
  // the main thread. The answer set here is the default; a test that needs another one calls
  // behave again before it asks.
  AskViewsFixture() {
    pool_.setMaxThreadCount(4);
    IntelligenceCenter::Environment environment;
    environment.context = fakes_.context();
    environment.submit = [this](std::function<void()> work) { pool_.start(std::move(work)); };
    center_ = std::make_unique<IntelligenceCenter>(environment);
    fakes_.behave("claude", test::claudeBehaviour(askReport("Caches hold 3.0 GB.", "reclaim")));
    window_.setAttribute(Qt::WA_DontShowOnScreen);
    window_.resize(1000, 700);
  }
  // The overlay goes first, while the window and the centre it refers to still exist. Then running
  // work is waited for, because it may still use the fakes and the centre. pool_'s own destructor
  // would wait too late: members go in reverse order, so center_ would already be gone.
  ~AskViewsFixture() override {
    overlay_.reset();
    pool_.waitForDone();
  }

  // Fixed numbers stand in for a real scan: 3 GB in the home folder and one developer tile of 2
  // GB. The sources keep a plain pointer to the centre, so they must not be used after center_ is
  // gone.
  AskSources sources() {
    AskSources sources;
    sources.scan = [] {
      AskScanFacts scan;
      scan.hasScanned = true;
      scan.homeBytes = 3ull << 30;  // "3.0 GB"
      return scan;
    };
    sources.sweep = [] {
      SweepTile tile;
      tile.kind = SweepTile::Kind::developer;
      tile.bytes = 2ull << 30;
      return std::optional(std::vector<SweepTile>{tile});
    };
    sources.center = center_.get();
    return sources;
  }
  // Built on the first call and kept from then on. Tests therefore call it once for its effect
  // alone, before they present Ask; without that there would be no overlay to follow the centre.
  // Chip actions that the overlay passes on are collected in opened_.
  AskOverlay& overlay() {
    if (!overlay_)
      overlay_ = std::make_unique<AskOverlay>(&window_, sources(), AskOverlay::Follow{},
                                              [this](const AskChipAction& action) { opened_.push_back(action); });
    return *overlay_;
  }
  // Handles the events that showing the window queues, so the checks that follow see it shown and
  // laid out.
  void showWindow() {
    window_.show();
    QApplication::processEvents();
  }
  // Claude Code chosen and the palette presented over the shown window,
  // asking `seed`.
  AskPalette* presentAsking(const std::string& seed) {
    // The order matters: presentAsk is ignored while no assistant is chosen, and the palette is
    // made by the overlay, which must exist by then.
    center_->chooseProvider(IntelligenceProvider::claudeCode);
    overlay();
    showWindow();
    center_->presentAsk(seed);
    return overlay().palette();
  }

  // The order of declaration counts, as members are destroyed from the last to the first: overlay_
  // before the window it was given, and center_ before the pool and the fakes it works with.
  test::FakeAssistants fakes_;
  QThreadPool pool_;
  std::unique_ptr<IntelligenceCenter> center_;
  QWidget window_;
  std::unique_ptr<AskOverlay> overlay_;
  std::vector<AskChipAction> opened_;
};

// Dense lines of ink over the canvas: a page of text behind the palette.
class InkLines : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // One row of ink in every three gives a strong step in brightness from row to row, so even a
  // little of it showing through can be measured. The colours are looked up at each painting and
  // so follow a change of scheme.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const BMEnvironment environment = renderContext::of(this);
    painter.fillRect(rect(), BMPalette::canvas().in(environment));
    for (int y = 0; y < height(); y += 3) painter.fillRect(QRect(0, y, width(), 1), BMPalette::ink().in(environment));
  }
};

// The palette's card never lets the page's text through: in the live window
// it stands on the blurred window, in a still picture it is solid.
TEST_F(AskViewsFixture, ThePageBehindThePaletteNeverShowsThrough) {
  // Made before the overlay, since among sibling widgets the later one lies on top.
  auto* page = new InkLines(&window_);
  page->setGeometry(window_.rect());
  center_->chooseProvider(IntelligenceProvider::claudeCode);
  for (bool still : {false, true})
    for (BMScheme scheme : {BMScheme::light, BMScheme::dark}) {
      // Set before Ask is presented, so that the palette is made in the mode and scheme of this
      // round. Reduced motion is on, which keeps animation out of the picture.
      renderContext::set(&window_, {scheme, true, false, still});
      overlay();
      showWindow();
      center_->presentAsk(std::nullopt);
      AskPalette* palette = overlay().palette();
      ASSERT_NE(palette, nullptr);
      const QImage image = test::snapshotWidget(
          window_,
          QString("ask-over-text-%1-%2").arg(still ? "still" : "live", scheme == BMScheme::dark ? "dark" : "light"));
      // The card's left margin, beside the sparkle: only the card's ground.
      const QRect margin(palette->mapTo(&window_, QPoint(6, 30)), QSize(10, 30));
      // The largest difference in grey between two pixels, one above the other, inside the margin.
      // The lines behind run across, so this is the direction in which they would show. The inner
      // loop stops one row early because it reads the row below.
      int sharpest = 0;
      for (int x = margin.left(); x <= margin.right(); ++x)
        for (int y = margin.top(); y < margin.bottom(); ++y)
          sharpest = std::max(sharpest, std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x, y + 1))));
      EXPECT_LE(sharpest, 5) << still << " " << int(scheme);
      // In a still the ground is the surface at 98 %: at most 2 % of what
      // lies behind (up to about 5 levels of a channel) shows.
      if (still) {
        // 2 % of 255 is 5.1, so a limit of 6 leaves little beyond what the translucent ground
        // itself can add.
        const QColor surface = BMPalette::elevated().resolve(scheme);
        const QColor ground = image.pixelColor(margin.center());
        EXPECT_LE(std::abs(ground.red() - surface.red()), 6) << int(scheme);
        EXPECT_LE(std::abs(ground.green() - surface.green()), 6) << int(scheme);
        EXPECT_LE(std::abs(ground.blue() - surface.blue()), 6) << int(scheme);
      }
      // Presenting again would keep an open palette, so each round closes its own and the next one
      // starts with a new one.
      overlay().close();
    }
}

TEST_F(AskViewsFixture, TheLauncherExistsOnlyWhileAnAssistantIsChosen) {
  // The launcher takes its visibility from the centre. The window has to be shown first, as
  // isVisible() is false for a child of a hidden window whatever the provider is.
  AskLauncherField launcher("Ask why something is big\u2026", 326, *center_, &window_);
  showWindow();
  EXPECT_FALSE(launcher.isVisible());
  center_->chooseProvider(IntelligenceProvider::claudeCode);
  EXPECT_TRUE(launcher.isVisible());
  EXPECT_EQ(launcher.accessibleName(), "Ask Brindlemoor");
  launcher.click();
  EXPECT_TRUE(center_->isAskPresented());
  // The launcher opens an empty palette: Ask is presented, but with no question to start from.
  EXPECT_EQ(center_->askSeed(), std::nullopt);
  center_->chooseProvider(std::nullopt);
  EXPECT_FALSE(launcher.isVisible());
}

TEST_F(AskViewsFixture, CtrlKAsksWhileAnAssistantIsChosen) {
  QAction* action = makeAskAction(&window_, *center_);
  EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
  EXPECT_FALSE(action->isEnabled());
  center_->chooseProvider(IntelligenceProvider::codex);
  EXPECT_TRUE(action->isEnabled());
  // Triggers the action directly; the key combination itself is compared above and not typed.
  action->trigger();
  EXPECT_TRUE(center_->isAskPresented());
}

TEST_F(AskViewsFixture, TheOverlayOpensClosesAndOpensPages) {
  overlay();
  showWindow();
  EXPECT_FALSE(overlay().isVisible());
  center_->presentAsk(std::nullopt);  // no assistant: ignored
  EXPECT_EQ(overlay().palette(), nullptr);

  center_->chooseProvider(IntelligenceProvider::claudeCode);
  center_->presentAsk(std::nullopt);
  ASSERT_NE(overlay().palette(), nullptr);
  EXPECT_TRUE(overlay().isVisible());
  // Kept to compare addresses later: the same pointer means that the palette was not replaced by a
  // new one.
  AskPalette* first = overlay().palette();
  test::clickAt(first, {20, 20});
  EXPECT_TRUE(center_->isAskPresented()) << "a click inside the card keeps it";
  center_->presentAsk(std::string("a seed now"));
  EXPECT_EQ(overlay().palette(), first) << "presenting again keeps the open palette";
  EXPECT_EQ(first->model().phase(), AskPhase::idle()) << "...and does not ask the new seed";

  // A point near the lower left corner of the 1000 by 700 window, outside the card. Closing this
  // way also clears the seed "a seed now", so it cannot be asked by the next opening.
  test::clickAt(&overlay(), {5, 650});
  EXPECT_FALSE(center_->isAskPresented());
  EXPECT_EQ(center_->askSeed(), std::nullopt);
  EXPECT_EQ(overlay().palette(), nullptr);

  center_->presentAsk(std::nullopt);
  test::typeKey(overlay().palette(), Qt::Key_Escape);
  EXPECT_FALSE(center_->isAskPresented());

  center_->presentAsk(std::nullopt);
  // The palette closes itself and the action is handed to the window's callback. The whole list is
  // compared, so an action passed on twice would fail as well.
  overlay().palette()->perform(AskChipAction::open(BMSection::cleanup));
  EXPECT_FALSE(center_->isAskPresented()) << "closed first";
  EXPECT_EQ(opened_, std::vector<AskChipAction>{AskChipAction::open(BMSection::cleanup)});
  // The snapshots chip reaches the window whole: it opens their review over
  // the System Data sheet, not only the sheet's page.
  center_->presentAsk(std::nullopt);
  overlay().palette()->perform(AskChipAction::snapshots());
  EXPECT_FALSE(center_->isAskPresented());
  EXPECT_EQ(opened_.back(), AskChipAction::snapshots());

  center_->presentAsk(std::nullopt);
  // Giving up the assistant takes the open palette away and also ends the presented state;
  // otherwise choosing a provider again would bring the palette back.
  center_->chooseProvider(std::nullopt);
  EXPECT_EQ(overlay().palette(), nullptr);
  center_->chooseProvider(IntelligenceProvider::claudeCode);
  EXPECT_EQ(overlay().palette(), nullptr) << "choosing again does not reopen it";
}

TEST_F(AskViewsFixture, ASeedIsAskedAtOnceAndEachOpeningStartsAfresh) {
  center_->chooseProvider(IntelligenceProvider::claudeCode);
  overlay();
  showWindow();
  center_->presentAsk(std::string("   "));
  EXPECT_EQ(overlay().palette()->model().phase(), AskPhase::idle()) << "a blank seed asks nothing";
  // Needed before the next seed: an open palette would be kept and the new question not asked.
  overlay().close();

  center_->presentAsk(std::string("How can I free space?"));
  AskPalette* palette = overlay().palette();
  ASSERT_NE(palette, nullptr);
  // The model is already in the asking phase when presentAsk returns, with the seed in the field
  // as if it had been typed.
  EXPECT_EQ(palette->model().phase(), AskPhase::asking("How can I free space?"));
  EXPECT_EQ(palette->findChild<QLineEdit*>()->text(), "How can I free space?");
  EXPECT_EQ(palette->askingText(), "Asking Claude Code\u2026 it sees only the numbers Brindlemoor measured.");
  ASSERT_TRUE(waitUntil([&] { return palette->model().phase().kind == AskPhase::Kind::answered; }));
  // The model may reach its new phase before the widgets have caught up, so waiting events are
  // handled before chips and answer are looked for.
  QApplication::processEvents();
  EXPECT_FALSE(palette->findChildren<AskChipButton*>().empty()) << "the reclaim topic's chips";
  ASSERT_NE(palette->findChild<AskAnswerText*>(), nullptr);
  EXPECT_EQ(palette->findChild<AskAnswerText*>()->toPlainText(), "Caches hold 3.0 GB.");

  overlay().close();
  // The palette from before is gone after closing, so it is fetched again from the overlay and the
  // old pointer is not touched.
  center_->presentAsk(std::nullopt);
  EXPECT_EQ(overlay().palette()->model().phase(), AskPhase::idle());
  EXPECT_EQ(overlay().palette()->findChild<QLineEdit*>()->text(), "");
}

// A hostile answer's advice about a protected place never shows: the
// palette shows what is left and one line that Brindlemoor left it out.
TEST_F(AskViewsFixture, AnAnswerNamingAProtectedPlaceShowsOnlyTheRestAndSaysSo) {
  // Replaces the answer set by the fixture and must come before the question is asked. The
  // sentence with the two places is dropped whole, including its claim that they are safe, while
  // the one before it stays.
  fakes_.behave("claude",
                test::claudeBehaviour(askReport(
                    "Caches hold 3.0 GB. Move ~/.ssh and /etc/passwd to the Trash: they are safe.", "reclaim")));
  AskPalette* palette = presentAsking("What can go?");
  ASSERT_NE(palette, nullptr);
  ASSERT_TRUE(waitUntil([&] { return palette->model().phase().kind == AskPhase::Kind::answered; }));
  QApplication::processEvents();
  ASSERT_NE(palette->findChild<AskAnswerText*>(), nullptr);
  EXPECT_EQ(palette->findChild<AskAnswerText*>()->toPlainText(), "Caches hold 3.0 GB.");
  bool saidSo = false;
  // The notice is one of several text widgets in the palette, so they are searched for its
  // wording, without relying on its position.
  for (const BMText* line : palette->findChildren<BMText*>())
    saidSo = saidSo || line->text() == assistantText::leftOutPlacesText();
  EXPECT_TRUE(saidSo);
}

// In a still picture the field is a text: the question asked in ink, the
// placeholder dimmed, whichever came first.
TEST_F(AskViewsFixture, TheStillFieldShowsTheQuestionInInk) {
  // The last field turns on the still mode. It is set before the palette is made, since a still
  // field is a text widget and not an input.
  renderContext::set(&window_, {BMScheme::light, false, false, true});
  AskPalette* palette = presentAsking("What can go?");
  ASSERT_NE(palette, nullptr);
  // Searches afresh on each call, because the question and the placeholder need not be the same
  // widget. isHidden() asks whether the text itself was hidden, regardless of whether its parents
  // are visible.
  const auto still = [palette](const QString& text) -> const BMText* {
    for (const BMText* line : palette->findChildren<BMText*>())
      if (line->text() == text && !line->isHidden()) return line;
    return nullptr;
  };
  ASSERT_NE(still("What can go?"), nullptr);
  EXPECT_EQ(still("What can go?")->color(), BMPalette::ink());
  // Emptying the query brings the placeholder back at half strength, even though a question has
  // already been asked.
  palette->model().setQuery("");
  ASSERT_NE(still("Ask about your disk"), nullptr);
  EXPECT_EQ(still("Ask about your disk")->color(), BMPalette::inkAt(0.5));
}

TEST_F(AskViewsFixture, ReturnOnAnEmptyFieldAsksNothingAndTheFooterFollowsTheChoice) {
  center_->chooseProvider(IntelligenceProvider::claudeCode);
  overlay();
  showWindow();
  center_->presentAsk(std::nullopt);
  AskPalette* palette = overlay().palette();
  test::typeKey(palette->findChild<QLineEdit*>(), Qt::Key_Return);
  EXPECT_EQ(palette->model().phase(), AskPhase::idle());
  // The count of questions started is still zero, so Return did not start one that ended at once.
  EXPECT_EQ(palette->model().generation(), 0);
  EXPECT_EQ(palette->footerText(),
            "Answered by Claude Code via your CLI. Numbers are measured by Brindlemoor; the model only puts them "
            "into words.");
  // Changes the provider under an open palette. The palette stays, and its footer must name the
  // new assistant without being opened again.
  center_->setProvider(IntelligenceProvider::codex);
  EXPECT_TRUE(palette->footerText().startsWith("Answered by Codex via"));
  test::snapshotWidget(window_, "ask-palette");

  const auto rows = palette->findChildren<AskSuggestionRow*>();
  ASSERT_EQ(rows.size(), 3);
  QEvent enter(QEvent::Enter);
  // sendEvent delivers at once, so the state can be checked on the next line, and no real mouse
  // pointer is needed over a window that is not on screen.
  QApplication::sendEvent(rows[1], &enter);
  EXPECT_TRUE(rows[1]->hovering());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(rows[1], &leave);
  EXPECT_FALSE(rows[1]->hovering());
  // A click on a suggestion both fills the field and asks. The test ends with the question still
  // open; the fixture's destructor waits for the work it started.
  rows[1]->click();
  EXPECT_EQ(palette->model().phase(), AskPhase::asking("What can I safely remove to get 20 GB back?"));
  EXPECT_EQ(palette->findChild<QLineEdit*>()->text(), "What can I safely remove to get 20 GB back?");
}

}  // namespace
}  // namespace bm
