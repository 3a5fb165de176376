#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "jobs/qt/WorkCenter.h"
#include "reviews/DuplicateModel.h"
#include "reviews/LargeOldFinder.h"
#include "worth/qt/WorthALookModel.h"

namespace bm {

class AppContext;

// Renders the review sheets in their states, light and dark, as
// <directory>/<area>/<state>-<light|dark>.png (areas duplicates and
// large-old): the app's own reviews and vault over a copy of what Worth a
// look finds in the home of `context`, on its pool. Returns the files
// written.
QStringList writeReviewsTour(const QString& directory, const AppContext& context);

// The review sheets in the states past a plain run, over a review home of
// its own: the comparison stopped at its time limit, a copy that is a clone
// of its keep, the copies checked and moving, and the large files'
// confirmation.
QStringList writeReviewStates(const QString& directory, const AppContext& context);

// The large old files and copies that the window's Worth a look finds in
// the home of `context`, laid again in a home of their own beside it, in a
// folder called `name`, with the window's finders and a vault over it
// (moves go to its own Trash and a journal in memory). Every picture of
// Worth a look's cards and sheets comes from these files, so each states
// the window's figures.
class ReviewHomeRun {
 public:
  ReviewHomeRun(const AppContext& context, const std::string& name);
  ~ReviewHomeRun();
  bool laid() const;
  const std::string& home() const;
  const WorthALookModel::Environment& environment() const;

 private:
  struct Run;
  std::string home_;
  std::unique_ptr<Run> run_;
};

// What the app's finders find in that home, found once: for pictures that
// show the cards' figures without walking the home.
struct ReviewFindings {
  LargeOldReport largeOld;
  DuplicateReport duplicates;
};
const ReviewFindings& reviewFindings(const AppContext& context);

// Notes the fixture home `home` as the tour finds it before any part runs:
// every folder, file and link, with its mode, size, blocks and times, and
// the contents of its small files.
void noteHomeAtRest(const std::string& home);

// Lays a copy of that home at `to`: each entry at the same place, as noted,
// each file with its blocks on disk and its contents (a large file's taken
// from the home where it is unchanged), links into the home leading into
// the copy. False when none was noted or any of it could not be laid.
bool layHomeAtRest(const std::string& to);

// Removes such a copy, read-only folders included.
void removeHomeCopy(const std::string& home);

// A work center that keeps its jobs to itself (no notifications, no badge).
WorkCenter::Environment quietWorkCenter();

}  // namespace bm
