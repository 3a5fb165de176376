#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollArea>
#include <QVBoxLayout>
#include <stop_token>

#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMCardWorking.h"
#include "kit/BMRollingNumber.h"
#include "kit/BMText.h"
#include "model/FixtureHome.h"
#include "platform/FreedesktopTrash.h"
#include "screens/worth/WorthALookCard.h"
#include "screens/worth/WorthALookRow.h"
#include "support/FixturePaths.h"
#include "support/WaitUntil.h"
#include "support/WidgetInput.h"
#include "support/WidgetSnapshot.h"
#include "vault/ReclaimJournal.h"
#include "worth/qt/WorthALookModel.h"

namespace bm {
namespace {

// snapper present but refusing this account (its card shows, closed), or
// no snapshot tool at all (no card).
struct Snapshots : SnapshotCommandRunner {
  bool available = true;
  bool isAvailable() const override { return available; }
  SnapshotCommandResult run(const std::vector<std::string>&, const std::stop_token& = {}) override {
    return {1, "", "No permissions."};
  }
};

// The work center and journal of a quick model; nothing moves through them.
struct Services {
  WorkCenter center;
  ReclaimJournal journal{std::nullopt};
  FreedesktopTrash trash{test::fixtureHomePaths()->paths().trash};
  WorkerPool workers;
};

// A model whose searches answer at once with one large old file.
std::unique_ptr<WorthALookModel> quickModel(Services& services, bool snapper = true) {
  WorthALookModel::Environment env;
  env.paths = test::fixtureHomePaths();
  env.workCenter = &services.center;
  env.journal = &services.journal;
  env.workers = &services.workers;
  env.trash = &services.trash;
  env.finders.walkHome = [](const std::string& home, const std::stop_token&, const ReviewProgressHandler&) {
    return ReviewHomeWalk{home, {}, Date::now()};
  };
  env.finders.findLargeOld = [](const ReviewHomeWalk& walk, const std::stop_token&) {
    LargeOldReport report;
    LargeOldItem item;
    item.path = walk.home + "/old.iso";
    item.physicalBytes = 3 * 1024 * 1024;
    report.items.push_back(item);
    return report;
  };
  env.finders.findHomeDuplicates = [](const ReviewHomeWalk&, const std::stop_token&, const ReviewProgressHandler&) {
    return DuplicateReport{};
  };
  auto snapshots = std::make_shared<Snapshots>();
  snapshots->available = snapper;
  env.finders.snapshots = snapshots;
  env.finders.protectionReasons = [](const std::vector<std::string>&, const std::string&) {
    return std::map<std::string, Refusal>{};
  };
  return std::make_unique<WorthALookModel>(std::move(env));
}

struct Opened {
  std::vector<WorthALookReview> reviews;
};

TEST(WorthALookRowTest, OnlyAFinishedReviewOpensItsSheet) {
  Services services;
  std::unique_ptr<WorthALookModel> model = quickModel(services);
  Opened opened;
  WorthALookRow row(*model, true, [&](WorthALookReview review) { opened.reviews.push_back(review); });
  row.resize(1400, 120);
  row.show();
  WorthALookCard* largeOld = row.card(WorthALookReview::largeOld);
  test::clickAt(largeOld, largeOld->rect().center());
  EXPECT_TRUE(opened.reviews.empty());  // waiting: nothing to open

  model->start();
  ASSERT_TRUE(test::waitUntil([&] { return !model->isRunning() && model->protectionChecked(); }));
  ASSERT_TRUE(test::waitUntil([&] { return largeOld->state().enabled; }));
  EXPECT_EQ(largeOld->trailingText(), "3.0 MB");
  test::clickAt(largeOld, largeOld->rect().center());
  WorthALookCard* snapshots = row.card(WorthALookReview::snapshots);
  test::clickAt(snapshots, snapshots->rect().center());  // refused: nothing to open
  EXPECT_EQ(opened.reviews, std::vector<WorthALookReview>{WorthALookReview::largeOld});
  model.reset();
  test::waitUntil([&] { return services.workers.idle(); });
}

// Where the system keeps no snapshots the row has no card for them, and the
// two others share its width.
TEST(WorthALookRowTest, WithoutASnapshotToolThereIsNoSnapshotsCard) {
  Services services;
  std::unique_ptr<WorthALookModel> model = quickModel(services, false);
  WorthALookRow row(*model, true, nullptr);
  row.resize(1000, 120);
  row.show();
  model->start();
  ASSERT_TRUE(test::waitUntil([&] { return !model->isRunning() && model->protectionChecked(); }));
  row.refresh();
  EXPECT_FALSE(row.card(WorthALookReview::snapshots)->isVisibleTo(&row));
  EXPECT_TRUE(row.card(WorthALookReview::duplicates)->isVisibleTo(&row));
  EXPECT_GT(row.card(WorthALookReview::largeOld)->width(), 400);
  model.reset();
  test::waitUntil([&] { return services.workers.idle(); });
}

// Wide rows keep the texts side by side, narrower ones stack them, and where
// even stacked texts would be cut each card takes a line of its own: no
// card's text ends in an ellipsis at any of these widths.
TEST(WorthALookRowTest, NarrowRowsStackTheirTextsAndNeverCutThem) {
  Services services;
  std::unique_ptr<WorthALookModel> model = quickModel(services);
  model->start();
  ASSERT_TRUE(test::waitUntil([&] { return !model->isRunning() && model->protectionChecked(); }));
  // Inside a page, as on the Sweep page: a window would not shrink below the row's minimum.
  QWidget page;
  page.resize(2400, 400);
  auto* hosted = new WorthALookRow(*model, false, nullptr, &page);
  WorthALookRow& row = *hosted;
  page.show();
  using Arrangement = WorthALookRow::Arrangement;
  std::vector<Arrangement> seen;
  for (int width = 2400; width >= 480; width -= 40) {
    row.setGeometry(0, 0, width, row.sizeHint().height());
    row.refresh();
    row.setGeometry(0, 0, width, row.sizeHint().height());
    QCoreApplication::processEvents();
    if (seen.empty() || seen.back() != row.arrangement()) seen.push_back(row.arrangement());
    for (BMText* text : row.findChildren<BMText*>()) {
      if (!text->isVisibleTo(&row) || text->text().isEmpty()) continue;
      const QStringList lines = text->visibleLines(text->width());
      EXPECT_FALSE(lines.join(' ').contains(QChar(0x2026))) << width << ": " << text->text().toStdString();
      // Nor clipped by a card narrower than its line.
      for (const QString& line : lines)
        EXPECT_LE(textLineWidth(line, text->textFont()), text->width() + 1.0) << width << ": " << line.toStdString();
    }
    if (width == 560) test::snapshotWidget(row, "worth-a-look-560");
  }
  // Narrowing goes from side by side to stacked texts to a card per line.
  EXPECT_EQ(seen, (std::vector<Arrangement>{Arrangement::inline_, Arrangement::stacked, Arrangement::column}));
  model.reset();
  test::waitUntil([&] { return services.workers.idle(); });
}

// In a scrolling page the row takes the viewport's width, whatever it is:
// the arrangement chosen for a width never widens the row, which would
// arrange it again without end.
TEST(WorthALookRowTest, TakesTheWidthItIsGiven) {
  Services services;
  std::unique_ptr<WorthALookModel> model = quickModel(services);
  model->start();
  ASSERT_TRUE(test::waitUntil([&] { return !model->isRunning() && model->protectionChecked(); }));
  QScrollArea area;
  area.setWidgetResizable(true);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  auto* row = new WorthALookRow(*model, true, nullptr);
  column->addWidget(row);
  column->addStretch(1);
  area.setWidget(content);
  area.show();
  for (int width = 1400; width >= 360; width -= 40) {
    area.resize(width, 400);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(row->width(),
              area.viewport()->width() - column->contentsMargins().left() - column->contentsMargins().right())
        << width;
  }
  model.reset();
  test::waitUntil([&] { return services.workers.idle(); });
}

TEST(WorthALookRowTest, ARunningCardShowsItsCaptionOverTheValue) {
  WorthALookCard card(nullptr);
  WorthALookCardState state;
  state.title = "Large & old files";
  state.value = {WorthALookCardState::Value::Kind::figure, "2.0 GB"};
  state.enabled = true;
  card.setState(state, WorthALookCard::Layout::inline_);
  EXPECT_EQ(card.trailingText(), "2.0 GB");
  state.running = WorthALookCardState::Running{0.5, "1,234 files read"};
  card.setState(state, WorthALookCard::Layout::inline_);
  EXPECT_EQ(card.trailingText(), "1,234 files read");
  EXPECT_TRUE(card.findChild<BMCardWorking*>()->isVisibleTo(&card));
  // The caption rolls its digits; the value is not shown meanwhile.
  auto* caption = card.findChild<BMRollingNumber*>();
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(caption->isVisibleTo(&card));
  EXPECT_EQ(caption->text(), "1,234 files read");
  for (BMText* text : card.findChildren<BMText*>()) EXPECT_FALSE(text->isVisibleTo(&card) && text->text() == "2.0 GB");
  state.running = WorthALookCardState::Running{0.6, "1,240 files read"};
  card.setState(state, WorthALookCard::Layout::inline_);
  EXPECT_EQ(caption->text(), "1,240 files read");
  state.running.reset();
  card.setState(state, WorthALookCard::Layout::inline_);
  EXPECT_FALSE(card.findChild<BMCardWorking*>()->isVisibleTo(&card));
  EXPECT_FALSE(caption->isVisibleTo(&card));
}

}  // namespace
}  // namespace bm
