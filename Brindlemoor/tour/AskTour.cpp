#include "tour/AskTour.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "app/AppContext.h"
#include "assistant/IntelligenceError.h"
#include "assistant/qt/AskModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "assistant/qt/SystemDataSource.h"
#include "base/ByteFormat.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMSurfaces.h"
#include "screens/assistant/AskLauncherField.h"
#include "screens/assistant/AskOverlay.h"
#include "screens/assistant/AskPalette.h"
#include "screens/assistant/AskSources.h"
#include "tour/Still.h"

namespace bm {
namespace {

constexpr uint64_t kGB = 1024ull * 1024 * 1024;

Finding finding(const std::string& home, const std::string& relative, uint64_t bytes, bool catalogued,
                std::optional<std::string> title = {}) {
  Finding f;
  f.url = home + "/" + relative;
  f.physicalBytes = bytes;
  f.isDir = true;
  f.verdict = catalogued ? CatalogVerdict::catalogued : CatalogVerdict::uncatalogued;
  f.catalogTitle = std::move(title);
  if (catalogued) {
    f.risk = RiskLevel::safe;
    f.comesBack = ComesBack::rebuildsHere;
  }
  return f;
}

// A finished scan of a fixture home on a 512 GB disk.
AskScanFacts scanFixture(const std::string& home) {
  AskScanFacts scan;
  scan.hasScanned = true;
  StorageReport report;
  report.totalCapacity = 512 * kGB;
  report.rawFree = 61 * kGB;
  report.importantAvailable = 61 * kGB;
  scan.storage = report;
  scan.homeBytes = 214 * kGB;
  scan.rankedFindings = {finding(home, "Downloads", 48 * kGB, false), finding(home, ".cache", 31 * kGB, true, "Caches"),
                         finding(home, "Projects/atlas/node_modules", 12 * kGB, true, "Node modules"),
                         finding(home, ".cache/pip", 6 * kGB, true, "pip cache")};
  return scan;
}

SweepTile tile(SweepTile::Kind kind, uint64_t bytes) {
  SweepTile t;
  t.kind = kind;
  t.bytes = bytes;
  return t;
}

// Sizes whose shown figures add up as the answer adds them (17.6 + 5.9 +
// 2.0 = 25.5 GB).
std::vector<SweepTile> sweepFixture() {
  return {tile(SweepTile::Kind::developer, 18'900'000'000), tile(SweepTile::Kind::appCaches, 6'300'000'000),
          tile(SweepTile::Kind::installers, 2'200'000'000), tile(SweepTile::Kind::redownloads, 4'800'000'000),
          tile(SweepTile::Kind::trash, 1'200'000'000)};
}

// System Data as a finished measurement would show it; `snapper`: on a
// file system whose snapshots snapper keeps (six, holding 4 GB).
class FixtureSystemData final : public SystemDataSource {
 public:
  explicit FixtureSystemData(std::string home, bool snapper = false) : home_(std::move(home)), snapper_(snapper) {}
  std::optional<SystemDataBreakdown> breakdown() const override {
    SystemDataInput input;
    const AskScanFacts scan = scanFixture(home_);
    input.report = *scan.storage;
    if (snapper_) input.report.snapshots = {SnapshotAvailability::measured, 6, std::nullopt, 4 * kGB, true};
    input.homeBytes = scan.homeBytes;
    SystemDataMeasurement measurement;
    measurement.locations = {{SystemDataPart::Kind::systemCaches, 9 * kGB},
                             {SystemDataPart::Kind::developerTools, 14 * kGB},
                             {SystemDataPart::Kind::updates, 3 * kGB}};
    input.applicationsBytes = 0;
    input.measurement = measurement;
    return SystemData::makeBreakdown(input);
  }
  void refreshIfStale(double) override {}

 private:
  std::string home_;
  bool snapper_;
};

// The part of `kind` as the answer words it.
std::string partSize(const SystemDataBreakdown& breakdown, SystemDataPart::Kind kind) {
  for (const SystemDataPart& part : breakdown.parts)
    if (part.kind == kind && part.bytes) return formatByteCount(*part.bytes);
  return {};
}

void writeBoth(QStringList& written, const QString& directory, const QString& state, QSize size,
               const std::function<std::unique_ptr<QWidget>()>& make) {
  written += writeStills(directory, state, [&](bool dark) { return drawStill(*make(), dark, {.size = size}); });
}

}  // namespace

QStringList writeAskTour(const QString& directory, const AppContext& context) {
  BMFrameClock::shared().setTimeSource([] { return 1000.4; });
  const QString folder = QDir(directory).filePath("ask");
  QStringList written;

  const std::string home = context.paths()->home();
  IntelligenceCenter::Environment environment;
  environment.context = AssistantContext::system(context.paths());
  environment.submit = context.workers().runner();
  IntelligenceCenter center(environment);
  center.setProvider(IntelligenceProvider::claudeCode);
  FixtureSystemData systemData(home);
  const std::vector<SweepTile> tiles = sweepFixture();

  // The window's ground with Ask presented over it, from fixture sources.
  auto palette = [&](const std::function<void(AskPalette&)>& prepare, SystemDataSource* data = nullptr) {
    auto window = std::make_unique<QWidget>();
    window->resize(1100, 760);
    auto* ground = new BMAuroraBackground(window.get());
    ground->setGeometry(0, 0, 1100, 760);
    AskSources sources;
    sources.scan = [home] { return scanFixture(home); };
    sources.sweep = [tiles] { return std::optional(tiles); };
    sources.systemData = data ? data : &systemData;
    sources.center = &center;
    center.setAskPresented(false);
    auto* overlay = new AskOverlay(window.get(), sources, {}, {});
    center.presentAsk(std::nullopt);
    if (prepare && overlay->palette()) prepare(*overlay->palette());
    return window;
  };

  writeBoth(written, folder, "palette", {1100, 760}, [&] { return palette({}); });
  writeBoth(written, folder, "answer", {1100, 760}, [&] {
    return palette([](AskPalette& card) {
      const std::string question = "What can I safely remove to get 20 GB back?";
      card.model().setQuery(question);
      card.model().showForPreview(AskPhase::answered(
          {"Start with Developer junk: build caches and dependency folders hold 17.6 GB and rebuild themselves "
           "when a project needs them. App caches add 5.9 GB and Installers already used 2.0 GB. Together that "
           "is 25.5 GB, more than the 20 GB you asked for, and none of it is your own work.",
           AskTopic::reclaim, IntelligenceProvider::claudeCode},
          question));
    });
  });
  writeBoth(written, folder, "asking", {1100, 760}, [&] {
    return palette([](AskPalette& card) {
      const std::string question = "What can I safely remove to get 20 GB back?";
      card.model().setQuery(question);
      card.model().showForPreview(AskPhase::asking(question));
    });
  });
  writeBoth(written, folder, "failed", {1100, 760}, [&] {
    return palette([](AskPalette& card) {
      const std::string question = "Why is System Data so big?";
      card.model().setQuery(question);
      card.model().showForPreview(
          AskPhase::failed("Claude Code answered in a way Brindlemoor couldn’t read.", question, AskTopic::systemData));
    });
  });
  // System Data with snapper's snapshots among its parts: the chip that
  // opens their review, and what the Sweep gives back instead.
  FixtureSystemData snapshotted(home, true);
  writeBoth(written, folder, "answer-snapshots", {1100, 760}, [&] {
    return palette(
        [&snapshotted](AskPalette& card) {
          using Kind = SystemDataPart::Kind;
          const SystemDataBreakdown parts = *snapshotted.breakdown();
          const std::string question = "Why is System Data so big?";
          card.model().setQuery(question);
          card.model().showForPreview(AskPhase::answered(
              {"System Data is " + formatByteCount(parts.totalBytes.value_or(0)) +
                   " here. Developer tools in /usr/local and /opt take " + partSize(parts, Kind::developerTools) +
                   ", system caches " + partSize(parts, Kind::systemCaches) + " and the 6 snapshots snapper keeps " +
                   partSize(parts, Kind::snapshots) +
                   ": each holds what changed since it was taken, and snapper's cleanup rules release old ones.",
               AskTopic::systemData, IntelligenceProvider::claudeCode},
              question));
        },
        &snapshotted);
  });
  // An answer longer than the card: it scrolls. Its figures are the
  // fixture's own.
  writeBoth(written, folder, "answer-long", {1100, 760}, [&] {
    return palette([](AskPalette& card) {
      const std::string question = "Where did my space go, and what can I do about it?";
      card.model().setQuery(question);
      card.model().showForPreview(AskPhase::answered(
          {"Your home folder holds 214 GB of the 451 GB in use on this 512 GB disk; 61 GB are free.\n\n"
           "The biggest folder is Downloads at 48 GB. It is your own files, so Brindlemoor never suggests "
           "it as a whole: open it on the Space Map and look for installers and archives you no longer need.\n\n"
           "Caches in ~/.cache hold 31 GB. Programs make them again when they need them, so they are safe to "
           "move to the Trash, though the first start of each program afterwards is slower. Node modules in "
           "~/Projects/atlas take 12 GB and come back with the next install, and the pip cache takes 6 GB.\n\n"
           "The Sweep found 17.6 GB of developer junk, 5.9 GB of app caches, 2.0 GB of installers you already "
           "used, 4.5 GB of downloads apps fetch again and 1.1 GB already in your Trash.\n\n"
           "System Data is the rest of the disk: developer tools take 14 GB, system caches 9 GB and "
           "updates 3 GB. Brindlemoor does not move anything there; your package manager can clean "
           "the updates it downloaded.",
           AskTopic::reclaim, IntelligenceProvider::claudeCode},
          question));
    });
  });
  // Asked before any assistant is connected.
  center.setProvider(std::nullopt);
  writeBoth(written, folder, "failed-not-connected", {1100, 760}, [&] {
    return palette([](AskPalette& card) {
      const std::string question = "Why is System Data so big?";
      card.model().setQuery(question);
      card.model().showForPreview(
          AskPhase::failed(IntelligenceError::notConnected().description(), question, AskTopic::systemData));
    });
  });
  center.setProvider(IntelligenceProvider::claudeCode);
  writeBoth(written, folder, "launcher", {380, 74}, [&] {
    auto host = std::make_unique<QWidget>();
    auto* ground = new BMAuroraBackground(host.get());
    ground->setGeometry(0, 0, 380, 74);
    auto* column = new QVBoxLayout(host.get());
    column->setContentsMargins(27, 20, 27, 20);
    column->addWidget(new AskLauncherField("Ask why something is big\u2026", 326, center));
    return host;
  });

  BMFrameClock::shared().setTimeSource(nullptr);
  return written;
}

}  // namespace bm
