/*
 * Draws the assistant's review screens, from consent and suggestions to onboarding and settings,
 * using results written here by hand. The results are placed in an `AIReviewModel` as if a review
 * had ended, and each picture builds its widgets afresh from the models as they stand at that
 * moment. The move pictures use real scan models: one move goes through the vault and is put back,
 * the other is held at gates and then refused. The models share one journal, work center and
 * worker pool. Later steps rely on earlier ones having put files back, and states set on the
 * shared `reviews` stay for the pictures that follow.
 */
#include "tour/AssistantViewsTour.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QThread>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/AppContext.h"
#include "assistant/IntelligenceError.h"
#include "assistant/IntelligenceFacts.h"
#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMSurfaces.h"
#include "model/ScanModel.h"
#include "platform/FileStatus.h"
#include "platform/Trash.h"
#include "screens/assistant/AIReviewViews.h"
#include "screens/assistant/AISheets.h"
#include "screens/assistant/AISuggestionsBlock.h"
#include "screens/assistant/IntelligenceViews.h"
#include "tour/FixtureDisk.h"
#include "tour/Still.h"
#include "tour/TourHolds.h"
#include "vault/ReclaimJournal.h"
#include "vault/Refusal.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultService.h"

namespace bm {
namespace {

// The unsigned 64-bit literals matter: the 64 GiB used below is 68,719,476,736 bytes, far beyond
// 32 bits.
constexpr uint64_t kGiB = 1024ull * 1024 * 1024;
constexpr uint64_t kMiB = 1024ull * 1024;

std::string inHome(const std::string& home, const std::string& relative) {
  return home + "/" + relative;
}

// Each suggestion covers a single path, the root joined to `relative` with one slash, so
// `relative` must not start with a slash. By default nothing blocks it and no recent files are
// left out.
VerifiedSuggestion suggestion(const std::string& root, const std::string& id, const std::string& relative,
                              const std::string& title, const std::string& reason, const std::string& comesBack,
                              uint64_t bytes, std::optional<Refusal> blocked = std::nullopt, int64_t leftOut = 0) {
  VerifiedSuggestion s;
  s.root = root;
  s.entryID = id;
  s.relativePath = relative;
  s.title = title;
  s.reason = reason;
  s.comesBack = comesBack;
  s.paths = {root + "/" + relative};
  s.bytes = bytes;
  s.blocked = blocked;
  s.leftOutRecent = leftOut;
  return s;
}

// The pictures' moment: the tour's, the review a few hours before it.
Date reviewedAt() {
  return tourMoment().addingSeconds(-3 * 3600.0);
}

// The fixture home's Projects as the assistant's review of it came back:
// the scratch disks of a finished benchmark run (one grew since it was
// measured), the run's results kept.
AIFolderResult projectsResult(const std::string& home) {
  AIFolderResult result;
  result.root = inHome(home, "Projects");
  // The three scratch disks make 290 + 275 + 260 = 825 MiB, the size `treeFixture` gives
  // pixel-lab; the 13 MiB of site bring the folder to 838. Change these figures together.
  result.rootBytes = 838 * kMiB;
  result.reviewedAt = reviewedAt();
  result.provider = IntelligenceProvider::claudeCode;
  const std::string run = "pixel-lab/bench-runs/2024-11-02/";
  const std::string reason =
      "Written by a benchmark run that finished in November; nothing reads it once the "
      "results are saved.";
  const std::string again = "Running the benchmark again makes it again.";
  // The first two can be moved, 565 MiB together, while the third carries a refusal, so one folder
  // shows both kinds. Ids, paths and sizes appear again in the sent facts below and have to match
  // them.
  result.suggestions = {suggestion(result.root, "e3", run + "scratch-1.img", "Scratch disk of a finished benchmark run",
                                   reason, again, 290 * kMiB),
                        suggestion(result.root, "e4", run + "scratch-2.img", "Second scratch disk of that run", reason,
                                   again, 275 * kMiB),
                        suggestion(result.root, "e5", run + "scratch-3.img", "Third scratch disk of that run", reason,
                                   again, 260 * kMiB, RefusalKind::sizeChangedSinceScan)};
  result.kept = {{run + "results.csv", "The run's results: the one file of it worth keeping.", 4 * 1024}};
  const std::string day = factsDateString(tourMoment()).value_or("");
  // Literal text, not generated from the suggestions above: only the date is filled in, from the
  // tour's moment, so an edit to a suggestion has to be repeated here by hand.
  result.sentFacts =
      "{\n  \"complete\" : true,\n  \"entries\" : [\n    {\n      \"bytes\" : \"290 MB\",\n      \"files\" : 1,\n"
      "      \"id\" : \"e3\",\n      \"kind\" : \"file\",\n      \"newest\" : \"2024-11-02\",\n"
      "      \"path\" : \"pixel-lab/bench-runs/2024-11-02/scratch-1.img\"\n    },\n    {\n"
      "      \"bytes\" : \"275 MB\",\n      \"files\" : 1,\n      \"id\" : \"e4\",\n      \"kind\" : \"file\",\n"
      "      \"newest\" : \"2024-11-02\",\n      \"path\" : \"pixel-lab/bench-runs/2024-11-02/scratch-2.img\"\n"
      "    },\n    {\n      \"bytes\" : \"260 MB\",\n      \"files\" : 1,\n      \"id\" : \"e5\",\n"
      "      \"kind\" : \"file\",\n      \"newest\" : \"2024-11-02\",\n"
      "      \"path\" : \"pixel-lab/bench-runs/2024-11-02/scratch-3.img\"\n    },\n    {\n"
      "      \"bytes\" : \"4 KB\",\n      \"files\" : 1,\n      \"id\" : \"e6\",\n      \"kind\" : \"file\",\n"
      "      \"newest\" : \"2024-11-02\",\n      \"path\" : \"pixel-lab/bench-runs/2024-11-02/results.csv\"\n"
      "    }\n  ],\n  \"files\" : 9,\n  \"folder\" : \"~/Projects\",\n  \"size\" : \"838 MB\",\n  \"today\" : \"" +
      day + "\"\n}";
  return result;
}

// The fixture home's virtual machines: the one disk image stands still
// (it grew since it was measured), and it is sparse.
AIFolderResult machinesResult(const std::string& home) {
  AIFolderResult result;
  result.root = inHome(home, "VMs");
  result.rootBytes = 140 * kMiB;
  result.reviewedAt = reviewedAt();
  result.provider = IntelligenceProvider::claudeCode;
  result.suggestions = {suggestion(result.root, "e1", "windows-11-dev.qcow2", "An old Windows 11 test machine",
                                   "Its disk image was last used long ago.", "", 140 * kMiB,
                                   RefusalKind::sizeChangedSinceScan)};
  // A sparse file claims more than it occupies: this one claims 65,536 MiB and takes 140 MiB on
  // disk. The folder and the suggestion both count the 140, which is what removing it would give
  // back.
  result.sparseFiles = 1;
  result.sparseApparentBytes = 64 * kGiB;
  result.sparseDiskBytes = 140 * kMiB;
  return result;
}

// The review every suggestions picture shows: the fixture home's Projects
// and VMs, with the first scratch disk ticked.
void showReviewed(AIReviewModel& reviews, const std::string& home) {
  // The states go in first, so the tick lands on a suggestion the model already holds. The tick is
  // flipped and not set, so each model gets this call once.
  const AIFolderResult projects = projectsResult(home);
  const AIFolderResult machines = machinesResult(home);
  reviews.showForPreview(projects.root, AIReviewState::done(projects));
  reviews.showForPreview(machines.root, AIReviewState::done(machines));
  reviews.toggleSuggestion(projects.suggestions.front());
}

// Waits for work on other threads while keeping the event loop turning, so that results queued to
// this thread can arrive. It gives up silently after 4000 rounds, which takes at least 4 seconds
// and about 24 if each round uses its full 5 ms. Callers therefore check the state again before
// acting on it.
void settle(const std::function<bool()>& done) {
  for (int round = 0; round < 4000 && !done(); ++round) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

SpaceNode node(const std::string& path, uint64_t bytes, int64_t latest, std::vector<SpaceNode> children = {}) {
  SpaceNode n;
  n.path = path;
  // Keeps what follows the last slash: "/home/a/Projects" gives "Projects". Without a slash,
  // `rfind` returns `npos`, adding 1 wraps it to 0, and the whole path becomes the name.
  n.name = path.substr(path.rfind('/') + 1);
  n.bytes = bytes;
  n.latestChange = latest;
  n.children = std::move(children);
  return n;
}

// The fixture home's big folders as its scan measured them.
std::shared_ptr<const SpaceNode> treeFixture(const std::string& home) {
  const std::string projects = inHome(home, "Projects");
  // Dates are whole seconds counted back from the review, so 86400 * 40 is forty days earlier.
  // Projects carries the date of its newest child, pixel-lab, and not the 200 days of site.
  const auto latest = static_cast<int64_t>(reviewedAt().secondsSince1970);
  // The three folders listed add up to 838 + 140 + 143 = 1121 MiB; the other 1029 of the home's
  // 2150 have no node of their own.
  SpaceNode root = node(home, 2150 * kMiB, latest,
                        {node(projects, 838 * kMiB, latest - 86400 * 40,
                              {node(projects + "/pixel-lab", 825 * kMiB, latest - 86400 * 40),
                               node(projects + "/site", 13 * kMiB, latest - 86400 * 200)}),
                         node(inHome(home, "VMs"), 140 * kMiB, latest - 86400 * 640),
                         node(inHome(home, "Videos"), 143 * kMiB, latest - 86400 * 12)});
  return std::make_shared<const SpaceNode>(std::move(root));
}

// A page's ground with `content` laid on it, `width` wide.
std::unique_ptr<QWidget> onGround(QWidget* content, int width, int margin = 24) {
  // The page takes ownership of `content` through its layout, so callers pass a fresh widget and
  // never delete it. `content` gets `width` less both margins: 780 leaves 732 with the default 24.
  auto page = std::make_unique<QWidget>();
  auto* ground = new BMAuroraBackground(page.get());
  ground->lower();
  // The ground is outside the layout and doesn't follow the page's size, so it is made larger than
  // the pages drawn here.
  ground->setGeometry(0, 0, 4000, 4000);
  auto* column = new QVBoxLayout(page.get());
  column->setContentsMargins(margin, margin, margin, margin);
  column->addWidget(content);
  page->setFixedWidth(width);
  return page;
}

void writeBoth(QStringList& written, const QString& directory, const QString& state, QSize minimum,
               const std::function<std::unique_ptr<QWidget>()>& make) {
  // `make` runs anew on every call, so no widget is carried from one appearance to the other. The
  // page it returns is a temporary that lives until `drawStill` has finished with it.
  written += writeStills(directory, state,
                         [&](bool dark) { return drawStill(*make(), dark, {.size = minimum, .fitHeight = true}); });
}

// The home's own vault policy plans and checks; planning waits at
// `planning` (when given) and the last check before each move waits at
// `checking` (when given) and then refuses the item, as for one that
// changed since it was checked: nothing ever moves.
std::shared_ptr<VaultService> refusingVault(const std::shared_ptr<const PathPolicy>& paths, Trash& trash,
                                            std::shared_ptr<TourGate> planning, std::shared_ptr<TourGate> checking) {
  // Both closures hold the same policy, so an item is checked again by the rules that planned it,
  // and the policy lives as long as the service does.
  auto policy = std::make_shared<const VaultPolicy>(VaultPolicy::defaultPolicy(paths));
  return std::make_shared<VaultService>(
      [policy, planning](const std::vector<std::string>& requested, const std::vector<std::string>& roots,
                         const VaultMeterRef& meter) {
        // Holds the worker before any planning is done, which keeps the model in its planning
        // stage while that is drawn.
        if (planning) planning->wait({});
        return policy->makePlan(requested, roots, meter);
      },
      [policy, checking](const VaultPlanItem& item, const std::string& nonce, const VaultMeterRef& meter) {
        // The real check comes first. If it throws, that refusal goes out and the gate is never
        // reached.
        policy->revalidate(item, nonce, meter);
        // Waiting between the check and the refusal keeps the move under way for as long as the
        // picture needs.
        if (checking) checking->wait({});
        const Refusal changed(RefusalKind::identityChanged);
        throw RefusedError("vault denied: " + toString(changed), changed);
      },
      &trash);
}

// The suggestions block while a ticked suggestion is checked and while it
// moves (the vault then refuses it at its last check: nothing moves).
void writeSuggestionMoveStates(QStringList& written, const QString& folder, const AIReviewModel::Environment& reviewing,
                               const ScanModel::Environment& scanning, ReclaimJournal& journal,
                               IntelligenceCenter& center, WorkCenter& work) {
  const std::shared_ptr<const PathPolicy>& paths = scanning.paths;
  const std::string title = "Assistant suggestions";
  // Builds a new block on each call, so it shows the stage `mover` has reached by then.
  const auto block = [&](ScanModel& mover, AIReviewModel& reviews) {
    return onGround(new AISuggestionsBlock(mover, {}, reviews, center, work), 780);
  };
  // The gates are shared with the vault's closures, which run on workers and keep their own hold
  // on them.
  auto planning = std::make_shared<TourGate>();
  auto checking = std::make_shared<TourGate>();
  {
    AIReviewModel reviews(reviewing);
    showReviewed(reviews, paths->home());
    ScanModel mover(
        refusingVault(paths, *scanning.trash, planning, checking), journal,
        [](bool) { return std::optional<StorageReport>(); }, scanning);
    // Never leaves a worker waiting at a gate while the model goes.
    struct OpenAtEnd {
      TourGate& planning;
      TourGate& checking;
      // This guard is declared after `mover`, and locals are destroyed in reverse order, so both
      // gates are open before the model's destructor runs, however the block is left.
      ~OpenAtEnd() {
        planning.open();
        checking.open();
      }
    } openAtEnd{*planning, *checking};
    if (startSuggestionsMove(reviews, mover, title, std::nullopt)) {
      // One waiter means the worker has arrived at the gate, so the stage can't move on while the
      // picture is drawn.
      settle([&] { return planning->waiting() == 1; });
      writeBoth(written, folder, "suggestions-checking", {780, 300}, [&] { return block(mover, reviews); });
      planning->open();
      settle([&] { return mover.stage() != ScanStage::planning; });
      // Planning can end in another stage than confirming, for instance when it fails, and only a
      // plan waiting for an answer may be confirmed.
      if (mover.stage() == ScanStage::confirming) mover.confirmReclaim(title);
      settle([&] { return checking->waiting() == 1; });
      writeBoth(written, folder, "suggestions-moving", {780, 300}, [&] { return block(mover, reviews); });
      // Lets the refusal through, then waits for the move to end, so the worker is done before the
      // models it reports to are destroyed.
      checking->open();
      settle([&] { return mover.stage() != ScanStage::working; });
    }
  }
}

}  // namespace

QStringList writeAssistantViewsTour(const QString& directory, const AppContext& context) {
  // The shared frame clock stands still for all the pictures below and is released just before
  // returning.
  BMFrameClock::shared().setTimeSource([] { return 1000.4; });
  const QString folder = QDir(directory).filePath("assistant");
  QStringList written;

  IntelligenceCenter::Environment centerEnvironment;
  const std::shared_ptr<const PathPolicy>& paths = context.paths();
  const std::string& home = paths->home();
  auto submit = context.workers().runner();
  centerEnvironment.context = AssistantContext::system(paths);
  centerEnvironment.submit = submit;
  IntelligenceCenter center(centerEnvironment);
  center.setProvider(IntelligenceProvider::claudeCode);

  AIReviewModel::Environment reviewEnvironment;
  // A plain pointer, so `center` is declared before the review models and outlives them.
  reviewEnvironment.center = &center;
  reviewEnvironment.submit = submit;
  reviewEnvironment.paths = paths;
  // An empty catalogue for either mode: the folders shown get their results from `showReviewed`,
  // not from a review that would need targets.
  reviewEnvironment.catalogue = [](DistributionMode) { return std::vector<Target>{}; };
  AIReviewModel reviews(reviewEnvironment);
  const AIFolderResult projects = projectsResult(home);
  // Despite its name this is the result for the VMs folder; the inspector pictures use its root
  // and size.
  const AIFolderResult movies = machinesResult(home);
  // Builds its own copies of the two results. They depend only on `home` and the tour's moment, so
  // the roots above name the same folders in the model.
  showReviewed(reviews, home);
  const Date now = tourMoment();

  // The width in the minimum size and the one given to `onGround` go together: 688 less two
  // margins of 24 leaves the sheet 640. In the same way 608 leaves 560 and 720 leaves 672.
  writeBoth(written, folder, "consent", {688, 400}, [&] {
    auto* sheet = new AIConsentSheet(AIConsentRequest::folder(projects.root), treeFixture(home),
                                     DistributionMode::direct, reviews, center, {});
    return onGround(sheet, 688);
  });
  writeBoth(written, folder, "sent-facts", {608, 400},
            [&] { return onGround(new AISentFactsSheet(projects, paths->home(), {}, now), 608); });
  writeBoth(written, folder, "folder-card", {720, 200},
            [&] { return onGround(new AIFolderCard(projects, reviews), 720); });
  // The block reads a scan model that never scans or moves here.
  ReclaimJournal journal{std::nullopt};
  // The scan models below, in this function and in `writeSuggestionMoveStates`, all use this
  // object and the journal, so both are declared ahead of them.
  WorkCenter work;
  ScanModel::Environment scanEnvironment;
  scanEnvironment.paths = paths;
  scanEnvironment.homeFolder = scanEnvironment.paths->home();
  scanEnvironment.probeStorage = fixtureStorage;
  scanEnvironment.workCenter = &work;
  scanEnvironment.now = Date::now;
  scanEnvironment.trash = &context.trash();
  scanEnvironment.runInBackground = submit;
  scanEnvironment.workers = &context.workers();
  ScanModel scan(
      nullptr, journal, [](bool) { return std::optional<StorageReport>(); }, scanEnvironment);
  writeBoth(written, folder, "suggestions", {780, 300},
            [&] { return onGround(new AISuggestionsBlock(scan, {}, reviews, center, work), 780); });
  // A ticked suggestion moved the way every move goes: planned and checked
  // by the vault, confirmed, moved into the Trash; put back once drawn.
  {
    // A review model of its own: the move drops paths from it, while `reviews` has to keep the
    // full results for the inspector pictures.
    AIReviewModel benchReviews(reviewEnvironment);
    showReviewed(benchReviews, home);
    // Put Back waits here once the item is back, while it is closed.
    auto puttingBack = std::make_shared<TourGate>();
    // A new gate starts closed, as the ones in `writeSuggestionMoveStates` rely on. This one is
    // opened at once and closed only for the Put Back picture.
    puttingBack->open();
    const std::shared_ptr<Trash> gatedTrash = putBackGatedTrash(context.trash(), puttingBack);
    ScanModel::Environment moverEnvironment = scanEnvironment;
    // The model puts back through the gated trash while the vault below moves through the plain
    // one, so only Put Back can be held. The environment keeps a bare pointer, and `gatedTrash` is
    // declared before `mover` to outlive it.
    moverEnvironment.trash = gatedTrash.get();
    ScanModel mover(
        std::make_shared<VaultService>(VaultService::makeDefault(paths, context.trash())), journal,
        [](bool) { return std::optional<StorageReport>(); }, moverEnvironment);
    const std::string title = "Assistant suggestions";
    if (startSuggestionsMove(benchReviews, mover, title, std::nullopt)) {
      // The stages follow one another: planning, confirming, working, result. Each is checked
      // before the next step, since `settle` may give up and a move may end early.
      settle([&] { return mover.stage() != ScanStage::planning; });
      if (mover.stage() == ScanStage::confirming) mover.confirmReclaim(title);
      settle([&] { return mover.stage() != ScanStage::working; });
      // As the main window does when a reclaim ends.
      if (mover.stage() == ScanStage::result) benchReviews.dropMovedPaths(mover.lastMovedPaths());
    }
    // Outside the condition, so the picture is written even when no move could be started; it then
    // shows the block as it stands.
    writeBoth(written, folder, "suggestions-moved", {780, 300},
              [&] { return onGround(new AISuggestionsBlock(mover, {}, benchReviews, center, work), 780); });
    if (mover.stage() == ScanStage::result && mover.canPutBack()) {
      // Closed before `putBack` is called. In the other order the worker could pass the gate first
      // and the running state would be gone before it was drawn.
      puttingBack->close();
      mover.putBack();
      // By now the file is back in its folder, but the worker hasn't returned, so the model still
      // reports that it is putting back.
      settle([&] { return puttingBack->waiting() > 0; });
      // The row while it runs: its Put Back says so and takes no press.
      if (mover.isPuttingBack())
        writeBoth(written, folder, "suggestions-putting-back", {780, 300},
                  [&] { return onGround(new AISuggestionsBlock(mover, {}, benchReviews, center, work), 780); });
      // Opened whether or not the picture was drawn, then awaited, so no worker is left using the
      // gated trash when this block ends.
      puttingBack->open();
      settle([&] { return !mover.isPuttingBack(); });
      // What the block says once Put Back has brought the item back.
      writeBoth(written, folder, "suggestions-put-back", {780, 300},
                [&] { return onGround(new AISuggestionsBlock(mover, {}, benchReviews, center, work), 780); });
    }
  }
  // Comes after Put Back because it ticks the same scratch-1.img, which has to be in its folder
  // again to be planned a second time.
  writeSuggestionMoveStates(written, folder, reviewEnvironment, scanEnvironment, journal, center, work);
  // Three boxes in one column: a folder with suggestions that can be moved, one whose only
  // suggestion is refused, and Downloads, for which `reviews` holds no result yet. This picture
  // has to precede the next block, which gives Downloads a state. The margin of 16 leaves each box
  // 308 of the 340.
  writeBoth(written, folder, "inspector-box", {340, 200}, [&] {
    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    stack->addWidget(new AIInspectorBox(projects.root, projects.rootBytes, DistributionMode::direct, reviews, center));
    stack->addWidget(new AIInspectorBox(movies.root, movies.rootBytes, DistributionMode::direct, reviews, center));
    stack->addWidget(
        new AIInspectorBox(inHome(home, "Downloads"), 152 * kMiB, DistributionMode::direct, reviews, center));
    // Takes up spare height, so the boxes keep their own size at the top of the column.
    stack->addStretch(1);
    return onGround(column, 340, 16);
  });

  // The box while the assistant reads a folder, and once it could not answer.
  {
    const std::string reading = inHome(home, "Downloads");
    const std::string failing = inHome(home, "Videos");
    // These states are set on the shared model and are not taken back, so from here on Downloads
    // counts as being read and Videos as failed.
    reviews.showForPreview(reading, AIReviewState::running());
    reviews.showForPreview(failing, AIReviewState::failed(IntelligenceError::timedOut("Claude Code").description()));
    writeBoth(written, folder, "inspector-box-working", {340, 200}, [&] {
      auto* column = new QWidget;
      auto* stack = new QVBoxLayout(column);
      stack->setContentsMargins(0, 0, 0, 0);
      stack->setSpacing(16);
      stack->addWidget(new AIInspectorBox(reading, 152 * kMiB, DistributionMode::direct, reviews, center));
      stack->addWidget(new AIInspectorBox(failing, 143 * kMiB, DistributionMode::direct, reviews, center));
      stack->addStretch(1);
      return onGround(column, 340, 16);
    });
  }

  // The picker's statuses as a look at both programs left them.
  IntelligenceCenter lookedAt(centerEnvironment);
  // The statuses are given and not looked up, so the pictures don't depend on what is installed on
  // this machine. An installed program comes with a path, a version and a login; a missing one has
  // neither path nor version, and its login is unknown.
  lookedAt.showStatusesForPreview(
      {{IntelligenceProvider::claudeCode,
        {IntelligenceProviderStatus::Phase::installed, std::string("/usr/local/bin/claude"), std::string("2.1.4"),
         IntelligenceLogin::signedIn("Claude account")}},
       {IntelligenceProvider::codex,
        {IntelligenceProviderStatus::Phase::notInstalled, std::nullopt, std::nullopt, IntelligenceLogin::unknown()}}});
  writeBoth(written, folder, "onboarding", {588, 400},
            [&] { return onGround(new IntelligenceOnboardingSheet(lookedAt, {}), 588); });
  // Builds its own page because the pane runs to the edges, where `onGround` would add margins.
  // The provider is set here, after the onboarding picture, which is drawn before this function
  // has chosen one on `lookedAt`.
  const auto settingsPane = [&] {
    lookedAt.setProvider(IntelligenceProvider::claudeCode);
    auto page = std::make_unique<QWidget>();
    auto* ground = new BMAuroraBackground(page.get());
    ground->setGeometry(0, 0, 580, 4000);
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* pane = new IntelligenceSettingsView(lookedAt, reviews);
    column->addWidget(pane);
    page->setFixedWidth(580);
    return page;
  };
  writeBoth(written, folder, "settings", {580, 600}, settingsPane);
  // The connection test with the chosen assistant: running, passed, failed.
  const std::pair<const char*, IntelligenceTestState> tests[] = {
      {"settings-test-running", IntelligenceTestState::testing()},
      {"settings-test-passed", IntelligenceTestState::passed(3.4)},
      {"settings-test-failed",
       IntelligenceTestState::failed(IntelligenceError::timedOut("Claude Code").description())}};
  // Each state replaces the one before it, and `settingsPane` builds a new pane for every picture,
  // so it shows the state set just above the call.
  for (const auto& [name, state] : tests) {
    lookedAt.showTestStateForPreview(state);
    writeBoth(written, folder, name, {580, 600}, settingsPane);
  }
  // Leaves no test result on the center once its pictures are done.
  lookedAt.showTestStateForPreview(IntelligenceTestState::idle());

  BMFrameClock::shared().setTimeSource(nullptr);
  return written;
}

}  // namespace bm
