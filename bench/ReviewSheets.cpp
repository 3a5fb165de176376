// How fast the review sheets build and follow a tick.
//
//   QT_QPA_PLATFORM=offscreen bench_ReviewSheets
//
// Builds the duplicates sheet over 1,000 groups of 3 copies and the
// large-and-old sheet over 500 items (median of 5 builds each), then times
// one tick from the toggle to the end of the sheet's refresh and repaint.
#include <QApplication>
#include <QImage>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMType.h"
#include "reviews/qt/DuplicatesReviewModel.h"
#include "reviews/qt/LargeOldReviewModel.h"
#include "reviews/qt/ReviewProtection.h"
#include "screens/reviews/DuplicatesReview.h"
#include "screens/reviews/LargeOldReview.h"

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;

// The paths exist only in the report; nothing is made on disk. Copies of a group differ in their
// folder and are born one second apart, so copy 0, in folder0, is the oldest.
bm::DuplicateReport manyGroups() {
  bm::DuplicateReport report;
  report.scope = {"/home/u", "/home/u"};
  for (int g = 0; g < 1000; ++g) {
    bm::DuplicateGroup group;
    group.id = std::to_string(g);
    group.size = 5'000'000;
    for (int c = 0; c < 3; ++c) {
      bm::DuplicateFile file;
      file.path = "/home/u/folder" + std::to_string(c) + "/sub/file" + std::to_string(g) + ".bin";
      file.physicalBytes = 5'000'000;
      file.born = bm::Date::fromSeconds(1'600'000'000 + c);
      group.files.push_back(file);
    }
    // Keeps copy 0. main ticks the copy in folder1 of group 0, which is therefore not the one
    // suggested to be kept.
    group.suggestedKeep = group.files.front().path;
    report.groups.push_back(group);
  }
  return report;
}

// The fields are filled by position, so they follow the order in LargeOldItem's declaration. Sizes
// run from 60,000,000 to 60,000,499 and so are all different; clip0, which main ticks, is the
// smallest.
bm::LargeOldReport manyItems() {
  bm::LargeOldReport report;
  for (int i = 0; i < 500; ++i)
    report.items.push_back({"/home/u/Videos/clip" + std::to_string(i) + ".mov",
                            60'000'000u + i,
                            bm::LargeOldKind::video,
                            false,
                            {bm::LastUseEvidence::Kind::opened, bm::Date::fromSeconds(1'600'000'000)},
                            1,
                            static_cast<uint64_t>(i)});
  return report;
}

// Sheet is named by the caller, the other types are deduced. make returns a new sheet over the
// same model at each call, and tickPath has to be a path in that model's report.
template <typename Sheet, typename Model, typename Make>
void measure(const char* name, Model& model, const std::string& tickPath, Make make) {
  std::vector<double> builds;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    std::unique_ptr<Sheet> built = make();
    // Read while the sheet still exists, so destroying it at the end of the round is not timed.
    builds.push_back(secondsSince(start));
  }
  std::unique_ptr<Sheet> made = make();
  Sheet& sheet = *made;
  // Has to be set before show: the widget then counts as shown and is laid out, but no window
  // appears.
  sheet.setAttribute(Qt::WA_DontShowOnScreen);
  sheet.resize(820, 640);
  sheet.show();
  // Let the cards that follow the first ones arrive.
  for (int round = 0; round < 200; ++round) QApplication::processEvents();
  QImage image(sheet.size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<double> ticks, refreshes;
  for (int round = 0; round < 9; ++round) {
    const auto start = Clock::now();
    model.session().toggle(tickPath);
    QApplication::processEvents();
    // Both readings share one start, so a tick includes its refresh: 4 ms of refresh and 3 ms of
    // painting are reported as a tick of 7 ms.
    refreshes.push_back(secondsSince(start));
    // Paints the sheet into the image at once, so the cost of painting falls inside the measured
    // time.
    sheet.render(&image);
    ticks.push_back(secondsSince(start));
  }
  std::printf("%s: build %.0f ms, a tick %.1f ms (refresh %.1f ms, then repaint) (medians)\n", name,
              median(builds) * 1000, median(ticks) * 1000, median(refreshes) * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bm::loadAppFonts();
  // The same made-up home as in the reports, so the results do not depend on who runs the
  // benchmark.
  const auto paths = std::make_shared<const bm::PathPolicy>(bm::HomePaths{"/home/u", "/home/u/.local/share/Trash"});
  // Declared before the models that are given it, so it is destroyed after them.
  bm::WorkerPool workers;
  bm::DuplicatesReviewModel duplicates{bm::vaultReviewProtection(paths), workers};
  // Report and phase are set before measure, so filling the model is not part of the build time.
  duplicates.setReport(manyGroups());
  duplicates.setPhase(bm::ReviewPhase::done());
  measure<bm::DuplicatesReview>("duplicates sheet, 1,000 groups × 3 copies", duplicates,
                                "/home/u/folder1/sub/file0.bin",
                                [&] { return std::make_unique<bm::DuplicatesReview>(duplicates, [] {}); });
  bm::LargeOldReviewModel largeOld{paths, bm::vaultReviewProtection(paths), workers};
  largeOld.setReport(manyItems());
  measure<bm::LargeOldReview>("large-and-old sheet, 500 items", largeOld, "/home/u/Videos/clip0.mov",
                              [&] { return std::make_unique<bm::LargeOldReview>(largeOld, [] {}); });
  return 0;
}
