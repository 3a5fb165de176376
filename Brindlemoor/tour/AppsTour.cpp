/*
 * Draws the Apps page in light and dark, state by state, by driving UninstallViewModel over the
 * fixture's apps with pretended moves and put backs; one shot instead runs the app's own move
 * against a Trash that refuses. Each Shot prepares a model, gets a fresh page around it, waits for
 * its condition and is rendered. Passing states such as scanning or moving are made to stand still
 * by a Hold, which blocks the job until the picture is taken. writeAppsTour runs the ordinary
 * shots on one shared model, then the move's result, and leaves the other states to models of
 * their own.
 */
#include "tour/AppsTour.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "app/AppContext.h"
#include "apps/qt/AppsLists.h"
#include "apps/qt/LiveAppsEnvironment.h"
#include "apps/qt/UninstallViewModel.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMPalette.h"
#include "platform/HomePaths.h"
#include "platform/Trash.h"
#include "screens/apps/AppsActionRow.h"
#include "screens/apps/AppsDetailPane.h"
#include "screens/apps/AppsIconCache.h"
#include "screens/apps/AppsView.h"
#include "tour/Still.h"

namespace bm {
namespace {

// The page as the main window shows it at its usual size (1240 × 800 less
// the sidebar).
constexpr int kWidth = 1006;
constexpr int kHeight = 800;

// The page on the window's ground, as the main window shows it.
class TourPage : public QWidget {
 public:
  explicit TourPage(QWidget* content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), BMPalette::canvas().in(this)); }
};

// Runs the event loop while it waits, so that work finished on a worker can reach the model. Only
// the two waits before a put back look at the answer; elsewhere a wait that gave up still lets the
// picture be drawn.
bool waitFor(const std::function<bool()>& done) {
  return runEventsUntil(done, 30000);
}

// A finished scan is not enough: measuring, the left-behind plan and the picked app's leftovers
// are separate jobs. The plan must be there and not be running, so neither a plan yet to start nor
// one under way passes.
bool settled(const UninstallViewModel& model) {
  return model.hasScanned() && !model.isScanning() && !model.measuring() && model.leftBehindPlanned() &&
         !model.isPlanningLeftBehind() && !model.isLoadingLeftovers() && !model.isMoving();
}

// A move as the tour shows it: every ticked item "lands" in the Trash but
// the last, which stays with a note. Nothing on disk changes.
UninstallService::RecycleOutcome pretendMove(const std::vector<std::pair<std::string, uint64_t>>& items, bool appMoved,
                                             const std::string& trash) {
  UninstallService::RecycleOutcome outcome;
  std::map<std::string, std::string> moved;
  std::map<std::string, uint64_t> sizes;
  const std::string trashFiles = trash + "/files/";
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& [path, bytes] = items[i];
    // An item stays only when there are more than two. With three, i = 2 gives i + 1 == 3 and 3 >
    // 2, so two land and the third gets the note; with two, both land.
    if (i + 1 == items.size() && items.size() > 2) {
      outcome.notes.push_back({UninstallService::Note::Kind::changed, path, {}, {}, {}});
      continue;
    }
    // The part after the last slash becomes the name in the Trash: "/a/b/app" goes to
    // "<trash>/files/app". A path without a slash is kept whole, because npos + 1 is 0.
    moved[path] = trashFiles + path.substr(path.rfind('/') + 1);
    sizes[path] = bytes;
  }
  UninstallService::summarizeMoves(moved, sizes, outcome);
  outcome.appMoved = appMoved;
  // A fresh id for each move, by which the environment's putBack finds this outcome again.
  outcome.journalEntryID = Uuid::random();
  return outcome;
}

// The tour's Trash takes nothing, but what the fixture's Trash holds is
// read as evidence (an AppImage that went there names its leftovers).
class TourTrash final : public Trash {
 public:
  explicit TourTrash(std::string folder) : folder_(std::move(folder)) {}
  // Answers one failure for each request, in the order asked, as a rename refused with EPERM. No
  // file is touched.
  std::vector<TrashMoveOutcome> trashItems(const std::vector<TrashRequest>& items) override {
    std::vector<TrashMoveOutcome> outcomes;
    for (const TrashRequest& item : items)
      outcomes.push_back(TrashMoveOutcome{item.path, {}, TrashFailure{TrashStep::rename, EPERM, {}, {}}, {}, {}});
    return outcomes;
  }
  bool removeInfoFor(const std::string&) override { return false; }
  std::vector<std::string> trashDirectories() override { return {folder_}; }
  std::vector<TrashListing> list() override { return {}; }
  std::optional<uint64_t> measure() override { return 0; }
  TrashEmptied empty(const TrashEmptying&) override { return {}; }

 private:
  std::string folder_;
};

// The fixture's apps with the app's own services over a Trash that takes
// nothing.
UninstallViewModel::Environment appsOverFixture(const AppContext& context) {
  AppsEnvironment apps = fixtureAppsEnvironment(context.paths(), context.trash());
  // Static because the environment holds only its address and goes on using it after this function
  // returns. It is made on the first call, so the Trash folder of that first context also serves
  // later calls.
  static TourTrash refusing(context.paths()->paths().trash);
  apps.trash = &refusing;
  return UninstallViewModel::Environment::over(apps, AppScanner::Environment::live(apps.folders, apps.paths));
}

// The fixture's environment with its background work sent to the context's pool, and with moving
// and putting back replaced by versions that only keep a list of outcomes. Callers wrap single
// functions of it to hold, change or fail one job.
UninstallViewModel::Environment tourEnvironment(WorkCenter& center, const AppContext& context) {
  UninstallViewModel::Environment env = appsOverFixture(context);
  env.runInBackground = context.workers().runner();
  const std::string trash = context.paths()->paths().trash;
  // Judged by the end of the path alone, so the answer is the same whatever runs on the machine
  // that draws.
  env.isRunning = [](const std::string& path) { return path.ends_with("/Notes-Pro-4.1.0.AppImage"); };
  // What each pretended move "moved", so its Put Back brings exactly that back.
  auto moves = std::make_shared<std::vector<UninstallService::RecycleOutcome>>();
  // The list is reached through a shared pointer held by all three lambdas, so putBack finds what
  // either kind of move recorded, even after the environment is copied or its functions are
  // wrapped.
  env.uninstallApp = [trash, moves](const InstalledApp& app, bool moveBundle, const std::vector<Leftover>& items,
                                    const std::optional<std::string>&, const std::map<std::string, std::string>&,
                                    const UninstallService::JournalRequest&) {
    std::vector<std::pair<std::string, uint64_t>> moving;
    // The bundle goes in first, so pretendMove does not leave it behind: what stays is the last of
    // three or more.
    if (moveBundle) moving.emplace_back(app.appPath, app.appSize);
    for (const Leftover& item : items) moving.emplace_back(item.path, item.bytes);
    // The list keeps the outcome and the caller gets a copy of it, so a later putBack reads the
    // move as it was recorded.
    return moves->emplace_back(pretendMove(moving, moveBundle, trash));
  };
  env.recycleLeftBehind = [trash, moves](const std::vector<OrphanLeftoverEntry>& entries, const std::string&,
                                         const UninstallService::JournalRequest&) {
    std::vector<std::pair<std::string, uint64_t>> moving;
    for (const OrphanLeftoverEntry& entry : entries) moving.emplace_back(entry.path, entry.physicalBytes);
    // Left-behind entries have no app bundle among them, hence false for appMoved.
    return moves->emplace_back(pretendMove(moving, false, trash));
  };
  // Calls `done` before it returns, with all that the move of this id recorded as moved. An id
  // that no move here gave out yields a default summary.
  env.putBack = [moves](const Uuid& entry, std::function<void(const PutBackSummary&)> done) {
    PutBackSummary summary;
    for (const UninstallService::RecycleOutcome& move : *moves)
      if (move.journalEntryID == entry) {
        summary.restoredCount = static_cast<int64_t>(move.movedPaths.size());
        summary.restoredBytes = move.movedBytes;
        for (const auto& [before, inTrash] : move.movedPaths) summary.restoredPaths.insert(before);
      }
    done(summary);
  };
  env.preferences = nullptr;
  // Held by address, so `center` must outlive the models made from this environment.
  env.workCenter = &center;
  return env;
}

// A work center that keeps its jobs to itself.
WorkCenter::Environment quietCenter() {
  WorkCenter::Environment env = WorkCenter::Environment::live();
  // Drops the callback instead of running it later: what the center would do after a delay does
  // not happen during the tour.
  env.schedule = [](std::chrono::milliseconds, QObject*, std::function<void()>) {};
  env.isBrindlemoorApplication = [] { return false; };
  return env;
}

// Waits for the icon cache to fall idle as part of the drawing, so that a picture does not depend
// on how fast the icons loaded.
QImage render(QWidget& page, AppsView& view, bool dark) {
  return drawStill(page, dark, {.size = QSize(kWidth, kHeight), .ready = [&view] {
                                  waitFor([&view] { return view.icons().idle(); });
                                }});
}

struct Shot {
  // Goes into the picture's name; writeAppsTour also compares it with "kept" to undo what that
  // shot changed.
  const char* state;
  // Puts the model in the state before the page is made; `then` acts on the
  // page once it shows (opening the confirmation).
  std::function<void(UninstallViewModel&)> prepare;
  std::function<void(AppsView&)> then;
  // The state the picture waits for; settled when none.
  std::function<bool(const UninstallViewModel&)> ready = {};
};

// Passes over secondary copies of the name. Without a match it takes the first app of the list, so
// a shot still has something selected; nothing comes back only when the list is empty.
std::optional<AppsSelection> installedNamed(const UninstallViewModel& model, const std::string& name) {
  for (const InstalledApp& app : model.sortedApps())
    if (app.name == name && !app.isSecondaryCopy) return AppsSelection::installed(app.id);
  if (!model.sortedApps().empty()) return AppsSelection::installed(model.sortedApps().front().id);
  return std::nullopt;
}

// Falls back to the first left-behind app as installedNamed does, and gives nothing for an empty
// list.
std::optional<AppsSelection> leftBehindNamed(const UninstallViewModel& model, const std::string& name) {
  for (const LeftBehindApp& app : model.leftBehind())
    if (app.name == name) return AppsSelection::leftBehind(app.id);
  if (!model.leftBehind().empty()) return AppsSelection::leftBehind(model.leftBehind().front().id);
  return std::nullopt;
}

// Callers look `selection` up in the argument itself, so the lookup happens before the new filter
// is set.
void choose(UninstallViewModel& model, AppsFilter filter, std::optional<AppsSelection> selection) {
  model.setFilter(filter);
  // Goes through no selection even when the same app is already picked, as it is for the second of
  // a shot's two drawings.
  model.select(std::nullopt);
  model.select(selection);
  waitFor([&] { return settled(model); });
}

// `prepare` runs once for each scheme, on the same model, so it has to lead to the same state when
// it runs again. A shot whose state was set up by the caller passes one that does nothing.
void writeShot(QStringList& written, const QString& directory, UninstallViewModel& model, const Shot& shot) {
  written += writeStills(QDir(directory).filePath("apps"), shot.state, [&](bool dark) {
    shot.prepare(model);
    // The page's layout makes the view its child, so both go at the end of this drawing while the
    // model stays for the next.
    auto* view = new AppsView(model, nullptr);
    TourPage page(view);
    // An action such as opening the confirmation needs a page that is shown and laid out. The
    // scheme, size and the attribute that keeps it off the screen are set before show(), and
    // pending events run before `then` acts.
    if (shot.then) {
      renderContext::set(&page, {dark ? BMScheme::dark : BMScheme::light, false, false, true});
      page.setAttribute(Qt::WA_DontShowOnScreen);
      page.resize(kWidth, kHeight);
      page.show();
      QApplication::processEvents();
      shot.then(*view);
    }
    // Shots of a held job bring their own condition, since `settled` cannot come true until the
    // job is let go.
    if (shot.ready)
      waitFor([&] { return shot.ready(model); });
    else
      waitFor([&] { return settled(model) && (!model.isRunning() || model.selectedInstalledApp()); });
    return render(page, *view, dark);
  });
}

// Puts another object in the place of `path` with the same contents, mode
// and times (its folder's times too): to the checks before a move it is no
// longer what was planned, and every later tour reads the same home.
void replaceInPlace(const std::string& path) {
  namespace fs = std::filesystem;
  // Both are read before anything changes, because making and renaming entries alters the folder's
  // times. lstat looks at the path itself, so a symbolic link is neither file nor folder here and
  // is left alone.
  struct stat before {};
  struct stat parent {};
  const std::string folder = fs::path(path).parent_path().string();
  if (::lstat(path.c_str(), &before) != 0 || ::stat(folder.c_str(), &parent) != 0) return;
  // A sibling of the original, so the final rename stays within one file system.
  const std::string fresh = path + ".tour-new";
  std::error_code error;
  if (S_ISREG(before.st_mode)) {
    // The copy is another file with the same contents, and renaming it over the old name replaces
    // the original in one step.
    fs::copy_file(path, fresh, fs::copy_options::overwrite_existing, error);
    if (error || ::rename(fresh.c_str(), path.c_str()) != 0) return;
  } else if (S_ISDIR(before.st_mode)) {
    if (!fs::create_directory(fresh, error) || error) return;
    // Listed in full before the first rename, since moving entries out of a folder while iterating
    // over it leaves open which ones are still seen.
    std::vector<fs::path> children;
    for (const fs::directory_entry& child : fs::directory_iterator(path, error)) children.push_back(child.path());
    for (const fs::path& child : children) fs::rename(child, fs::path(fresh) / child.filename(), error);
    // rename cannot replace a folder that has contents, so the emptied original is removed first
    // and the fresh one takes its name. rmdir fails while a child is left, which stops the swap.
    // The children stay the same objects; only the folder is new.
    if (error || ::rmdir(path.c_str()) != 0 || ::rename(fresh.c_str(), path.c_str()) != 0) return;
  } else {
    return;
  }
  ::chmod(path.c_str(), before.st_mode & 07777);
  // Restores access and modification times to the nanosecond as they were read at the start.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  // The folder comes after its entry, as the renames above changed its modification time.
  const timespec folderTimes[2] = {parent.st_atim, parent.st_mtim};
  ::utimensat(AT_FDCWD, folder.c_str(), folderTimes, 0);
}

// Work that waits until the tour has drawn it.
struct Hold {
  std::promise<void> release;
  // Shared because a job wrapped in a std::function has to be copyable, which a plain future is
  // not, and because several calls may wait for the one release. It is declared after `release`,
  // from which it is made.
  std::shared_future<void> released = release.get_future().share();
  // Opens on the way out too, so a worker is not left blocked when a scope ends without open().
  ~Hold() { open(); }
  void open() {
    // A promise takes a value once and throws the second time; the flag lets an explicit open() be
    // followed by the destructor's.
    if (!opened) release.set_value();
    opened = true;
  }
  bool opened = false;
};

// The first scan under way, a move under way, and a move refused because
// the app is open.
void writeHeldShots(QStringList& written, const QString& directory, WorkCenter& center, const AppContext& context) {
  {
    Hold hold;
    UninstallViewModel::Environment env = tourEnvironment(center, context);
    // The capture copies the present function into `scan` before the assignment replaces it, so
    // the wrapper calls the earlier function and not itself. The other held jobs are wrapped the
    // same way.
    env.scanInstalledApps = [released = hold.released, scan = env.scanInstalledApps](std::stop_token stop) {
      released.wait();
      return scan(stop);
    };
    UninstallViewModel first(env);
    first.setPersistsKept(false);
    first.scanApps();
    writeShot(
        written, directory, first,
        {"first-scan", [](UninstallViewModel&) {}, {}, [](const UninstallViewModel& m) { return m.isScanning(); }});
    // Let go and waited for, so that the model is not destroyed in the middle of its scan.
    hold.open();
    waitFor([&] { return settled(first); });
  }
  Hold hold;
  UninstallViewModel::Environment env = tourEnvironment(center, context);
  // The wait has to take place on a worker: the main thread must stay free to draw the picture and
  // then open the hold. Forwarding whatever arguments come spares repeating the signature.
  env.uninstallApp = [released = hold.released, move = env.uninstallApp](auto&&... arguments) {
    released.wait();
    return move(std::forward<decltype(arguments)>(arguments)...);
  };
  UninstallViewModel model(env);
  model.setPersistsKept(false);
  model.scanApps();
  waitFor([&] { return settled(model); });
  choose(model, AppsFilter::all, installedNamed(model, "Obsidian"));
  // Started ahead of the shot, so both drawings find the same move under way and `prepare` has
  // nothing to do.
  model.moveChecked();
  writeShot(written, directory, model,
            {"moving", [](UninstallViewModel&) {}, {}, [](const UninstallViewModel& m) { return m.isMoving(); }});
  hold.open();
  waitFor([&] { return !model.isMoving(); });
  {
    // Notes Pro is started while the user confirms: the check right before
    // the move refuses it, and the pane says why.
    auto opened = std::make_shared<std::atomic<bool>>(false);
    UninstallViewModel::Environment starting = tourEnvironment(center, context);
    // Answers no until `opened` is set, so the app can be chosen and planned as a closed one; from
    // then on the tour's usual answer counts, which is yes for the Notes Pro AppImage. The flag is
    // atomic because the question may come from a worker while the main thread sets it.
    starting.isRunning = [opened, running = starting.isRunning](const std::string& path) {
      return opened->load() && running(path);
    };
    UninstallViewModel refused(starting);
    refused.setPersistsKept(false);
    refused.scanApps();
    waitFor([&] { return settled(refused); });
    choose(refused, AppsFilter::all, installedNamed(refused, "Notes Pro"));
    opened->store(true);
    refused.moveChecked();
    writeShot(written, directory, refused,
              {"move-refused",
               [](UninstallViewModel&) {},
               {},
               [](const UninstallViewModel& m) { return !m.isMoving() && m.errorMessage().has_value(); }});
  }

  // A refusal by the app's own move: everything ticked changed between the
  // plan and the move, so all of it stays and the notice says why.
  Hold changing;
  UninstallViewModel::Environment moves = tourEnvironment(center, context);
  // Taken from appsOverFixture and not from the pretended moves, so the app's own checks run. Its
  // Trash refuses each request, so an item that passed them would still stay where it is.
  moves.uninstallApp = [released = changing.released,
                        move = appsOverFixture(context).uninstallApp](auto&&... arguments) {
    released.wait();
    return move(std::forward<decltype(arguments)>(arguments)...);
  };
  UninstallViewModel changed(moves);
  changed.setPersistsKept(false);
  changed.scanApps();
  waitFor([&] { return settled(changed); });
  choose(changed, AppsFilter::all, installedNamed(changed, "Sketchbook"));
  // The ids are kept as paths before the move starts, while the ticks are still those of the plan.
  std::vector<std::string> ticked;
  for (const AppsDetailItem& item : changed.checkedItems()) ticked.push_back(item.id);
  // The order makes the refusal: the move begins with the plan as it stood, waits at the hold
  // while each ticked path is replaced, and gets to its checks only once the hold is opened.
  changed.moveChecked();
  for (const std::string& path : ticked) replaceInPlace(path);
  changing.open();
  writeShot(written, directory, changed,
            {"move-changed",
             [](UninstallViewModel&) {},
             {},
             [](const UninstallViewModel& m) { return !m.isMoving() && m.errorMessage().has_value(); }});
}

// A model over the fixture's apps in the given surroundings, scanning.
struct ChangedApps {
  UninstallViewModel model;
  explicit ChangedApps(UninstallViewModel::Environment env) : model(std::move(env)) {
    model.setPersistsKept(false);
    // Leaves the constructor with the scan under way, so a caller waits for `settled`, or for less
    // when it holds a job, before it picks an app.
    model.scanApps();
  }
};

// The states a user reaches past the first look: the apps' data measured,
// the Unused list and its sentence when nothing is unused, the Left behind
// list while it is planned, when nothing was left and when looking failed,
// and a move put back.
void writeAppsStates(QStringList& written, const QString& directory, WorkCenter& center, const AppContext& context) {
  {
    Hold hold;
    UninstallViewModel::Environment env = tourEnvironment(center, context);
    // Takes the id and name of one app, so it can be called several times; each call waits on the
    // same future and one open() frees them all.
    env.measureAppData = [released = hold.released, measure = env.measureAppData](
                             const std::string& id, const std::string& name, std::stop_token stop) {
      released.wait();
      return measure(id, name, stop);
    };
    ChangedApps apps(env);
    writeShot(written, directory, apps.model,
              {"measuring",
               [](UninstallViewModel&) {},
               {},
               // The left-behind look runs beside the held measuring: the
               // picture waits for its list too, or it would show it by chance.
               [](const UninstallViewModel& m) {
                 return m.hasScanned() && m.measuring().has_value() && m.leftBehindPlanned();
               }});
    hold.open();
    waitFor([&] { return settled(apps.model); });
  }
  {
    ChangedApps apps(tourEnvironment(center, context));
    waitFor([&] { return settled(apps.model); });
    writeShot(written, directory, apps.model,
              {"unused", [](UninstallViewModel& m) { choose(m, AppsFilter::unused, std::nullopt); }, {}});
    writeShot(written, directory, apps.model,
              {"unused-detail",
               [](UninstallViewModel& m) { choose(m, AppsFilter::unused, installedNamed(m, "Photo Lab")); },
               {}});
    // Put back right after a move: the app is back in the list.
    choose(apps.model, AppsFilter::all, installedNamed(apps.model, "Obsidian"));
    apps.model.moveChecked();
    // Without a result in time there is nothing to put back, and the picture is left out.
    if (waitFor([&] { return apps.model.result().has_value() && !apps.model.isMoving(); })) {
      apps.model.putBack();
      writeShot(written, directory, apps.model, {"put-back", [](UninstallViewModel&) {}, {}});
    }
  }
  {
    // "Put it all back" under way after a move: the result stays, its
    // button says it is putting back.
    UninstallViewModel::Environment env = tourEnvironment(center, context);
    // Declared before the model, because the environment's putBack refers to it and must not
    // outlive it.
    std::function<void()> finish;
    // Stores the put back with its callback instead of running it. The model goes on waiting for
    // `done`, and so stays in the state to be drawn until finish() runs the pretended one.
    env.putBack = [&finish, putBack = env.putBack](const Uuid& entry, std::function<void(const PutBackSummary&)> done) {
      finish = [putBack, entry, done] { putBack(entry, done); };
    };
    ChangedApps apps(std::move(env));
    waitFor([&] { return settled(apps.model); });
    choose(apps.model, AppsFilter::all, installedNamed(apps.model, "Obsidian"));
    apps.model.moveChecked();
    if (waitFor([&] { return apps.model.result().has_value() && !apps.model.isMoving(); })) {
      apps.model.putBack();
      writeShot(written, directory, apps.model,
                {"putting-back",
                 [](UninstallViewModel&) {},
                 {},
                 [](const UninstallViewModel& m) { return m.isMoving() && m.result().has_value(); }});
    }
    // Empty when the move gave no result and putBack was therefore not asked for.
    if (finish) finish();
    waitFor([&] { return !apps.model.isMoving(); });
  }
  {
    // What belongs to the picked app, still being looked for: the card
    // ends with its search line.
    Hold hold;
    UninstallViewModel::Environment env = tourEnvironment(center, context);
    env.scanLeftovers = [released = hold.released, scan = env.scanLeftovers](const InstalledApp& app,
                                                                             std::stop_token stop) {
      released.wait();
      return scan(app, stop);
    };
    ChangedApps apps(std::move(env));
    waitFor([&] { return apps.model.hasScanned() && !apps.model.isScanning(); });
    writeShot(written, directory, apps.model,
              {"detail-loading",
               [](UninstallViewModel& m) {
                 // Set directly and not through choose(), which waits for `settled`: with the
                 // leftovers held, that wait would last until it gave up.
                 m.setFilter(AppsFilter::all);
                 m.select(installedNamed(m, "Obsidian"));
               },
               {},
               [](const UninstallViewModel& m) { return m.isLoadingLeftovers() && m.leftBehindPlanned(); }});
    hold.open();
    waitFor([&] { return settled(apps.model); });
  }
  {
    // The apps that keep the most data.
    ChangedApps apps(tourEnvironment(center, context));
    waitFor([&] { return settled(apps.model); });
    writeShot(written, directory, apps.model,
              {"big-data", [](UninstallViewModel& m) { choose(m, AppsFilter::bigData, std::nullopt); }, {}});
  }
  {
    // Every app was opened in the last months.
    UninstallViewModel::Environment env = tourEnvironment(center, context);
    // Runs the usual scan and then takes out what the Unused list would hold, judging all apps by
    // one `now`. The other lists keep their remaining apps.
    env.scanInstalledApps = [scan = env.scanInstalledApps](std::stop_token stop) {
      std::vector<InstalledApp> apps = scan(stop);
      std::erase_if(apps, [now = Date::now()](const InstalledApp& app) { return appsLists::isUnused(app, now); });
      return apps;
    };
    ChangedApps apps(env);
    waitFor([&] { return settled(apps.model); });
    writeShot(written, directory, apps.model,
              {"unused-empty", [](UninstallViewModel& m) { choose(m, AppsFilter::unused, std::nullopt); }, {}});
  }
  {
    Hold hold;
    UninstallViewModel::Environment env = tourEnvironment(center, context);
    env.planLeftBehind = [released = hold.released, plan = env.planLeftBehind](std::stop_token stop) {
      released.wait();
      return plan(stop);
    };
    ChangedApps apps(env);
    // `settled` asks for the plan that is held here, so this waits for the scan alone and then
    // sets the filter without choose().
    waitFor([&] { return apps.model.hasScanned() && !apps.model.isScanning(); });
    apps.model.setFilter(AppsFilter::leftBehind);
    writeShot(written, directory, apps.model,
              {"left-behind-planning",
               [](UninstallViewModel&) {},
               {},
               [](const UninstallViewModel& m) { return m.isPlanningLeftBehind(); }});
    hold.open();
    waitFor([&] { return settled(apps.model); });
  }
  {
    UninstallViewModel::Environment env = tourEnvironment(center, context);
    env.planLeftBehind = [](std::stop_token) { return LeftBehindPlan{{}, "tour", true, {}}; };
    ChangedApps apps(env);
    waitFor([&] { return settled(apps.model); });
    writeShot(
        written, directory, apps.model,
        {"left-behind-empty", [](UninstallViewModel& m) { choose(m, AppsFilter::leftBehind, std::nullopt); }, {}});
  }
  {
    // What the picked app keeps could not be read: the error, with Dismiss.
    UninstallViewModel::Environment env = tourEnvironment(center, context);
    // Fails only when an app's leftovers are looked for. The scan of installed apps still works,
    // so there is an app to pick and a list beside the error.
    env.scanLeftovers = [](const InstalledApp&, std::stop_token) -> LeftoverScanResult {
      throw std::runtime_error("~/.config: Permission denied");
    };
    ChangedApps apps(env);
    waitFor([&] { return settled(apps.model); });
    writeShot(written, directory, apps.model,
              {"detail-error",
               [](UninstallViewModel& m) { choose(m, AppsFilter::all, installedNamed(m, "Obsidian")); },
               {},
               [](const UninstallViewModel& m) { return settled(m) && m.errorMessage().has_value(); }});
  }
  {
    UninstallViewModel::Environment env = tourEnvironment(center, context);
    // The text is fixed, so the picture does not depend on which error this machine would give.
    env.planLeftBehind = [](std::stop_token) -> LeftBehindPlan {
      throw std::runtime_error("~/.local/share/applications: Permission denied");
    };
    ChangedApps apps(env);
    waitFor([&] { return settled(apps.model); });
    writeShot(
        written, directory, apps.model,
        {"left-behind-failed", [](UninstallViewModel& m) { choose(m, AppsFilter::leftBehind, std::nullopt); }, {}});
  }
}

}  // namespace

QStringList writeAppsTour(const QString& directory, const AppContext& context) {
  // Stops the frame clock at one moment, so whatever is animated is drawn at the same point in
  // each picture. The time source is taken away again after the last shot.
  BMFrameClock::shared().setTimeSource([] { return 1000.4; });
  QDir().mkpath(QDir(directory).filePath("apps"));
  QStringList written;
  // Declared before the models that hold its address, and so destroyed after them.
  WorkCenter center(quietCenter());
  UninstallViewModel model(tourEnvironment(center, context));
  model.setPersistsKept(false);
  model.scanApps();
  waitFor([&] { return settled(model); });

  // These run in order on one model, so a setting made by one is still there for the next; each
  // picks its own filter and selection through choose().
  const std::vector<Shot> shots = {
      {"installed", [](UninstallViewModel& m) { choose(m, AppsFilter::all, installedNamed(m, "Obsidian")); }, {}},
      {"detail-installed",
       [](UninstallViewModel& m) { choose(m, AppsFilter::all, installedNamed(m, "Notes Pro")); },
       {}},
      {"detail-flatpak", [](UninstallViewModel& m) { choose(m, AppsFilter::all, installedNamed(m, "Notes")); }, {}},
      {"detail-package", [](UninstallViewModel& m) { choose(m, AppsFilter::all, installedNamed(m, "Viewer")); }, {}},
      {"detail-snap", [](UninstallViewModel& m) { choose(m, AppsFilter::all, installedNamed(m, "Spotify")); }, {}},
      {"left-behind",
       [](UninstallViewModel& m) {
         // Stays on for the shots that follow, until "kept" turns it off.
         m.setShowSmallLeftBehind(true);
         choose(m, AppsFilter::leftBehind, leftBehindNamed(m, "Gone"));
       },
       {}},
      {"kept",
       [](UninstallViewModel& m) {
         // On the second drawing the app is already kept, and this step is skipped. keepLeftBehind
         // takes no argument and acts on the selection, hence the choice before it.
         if (!m.keptLeftBehind().count("com.keeper.game")) {
           choose(m, AppsFilter::leftBehind, AppsSelection::leftBehind("com.keeper.game"));
           m.keepLeftBehind();
         }
         m.setShowSmallLeftBehind(false);
         choose(m, AppsFilter::leftBehind, AppsSelection::leftBehind("com.keeper.game"));
       },
       {}},
      {"detail-left-behind",
       [](UninstallViewModel& m) { choose(m, AppsFilter::all, leftBehindNamed(m, "Viewer Pro")); },
       {}},
      {"confirm", [](UninstallViewModel& m) { choose(m, AppsFilter::all, installedNamed(m, "Obsidian")); },
       [](AppsView& view) {
         // When the pane has no action row, nothing is confirmed and the page is drawn as it
         // stands.
         if (AppsActionRow* row = view.detailPane()->actionRow()) row->confirm();
       }},
  };
  for (const Shot& shot : shots) {
    writeShot(written, directory, model, shot);
    // Game is kept only for its own picture: every other one shows the
    // same five left-behind apps.
    if (std::string_view(shot.state) == "kept" && model.keptLeftBehind().count("com.keeper.game")) {
      // stopKeeping acts on the selection as well, so the app is picked again before it is let go.
      // The wait lets the model come to rest before the next shot prepares it.
      choose(model, AppsFilter::leftBehind, AppsSelection::leftBehind("com.keeper.game"));
      model.stopKeeping();
      waitFor([&] { return settled(model); });
    }
  }

  // The result last: the app it moved leaves the list.
  choose(model, AppsFilter::all, installedNamed(model, "Obsidian"));
  model.moveChecked();
  // The model now carries the result itself, so the shot below prepares nothing and both drawings
  // show the same move.
  waitFor([&] { return model.result().has_value() && !model.isMoving(); });
  const Shot result{"result", [](UninstallViewModel&) {}, {}};
  writeShot(written, directory, model, result);

  // A computer without application folders: both lists are empty.
  UninstallViewModel::Environment bare = tourEnvironment(center, context);
  // Both jobs succeed with nothing found, so the page shows its empty state and not an error.
  bare.scanInstalledApps = [](std::stop_token) { return std::vector<InstalledApp>{}; };
  bare.planLeftBehind = [](std::stop_token) { return LeftBehindPlan{{}, "tour", true, {}}; };
  UninstallViewModel empty(bare);
  empty.scanApps();
  waitFor([&] { return settled(empty); });
  const Shot nothing{"empty", [](UninstallViewModel&) {}, {}};
  writeShot(written, directory, empty, nothing);

  // Both build models of their own and scan afresh. The move above was only pretended, so Obsidian
  // is still on disk for them to find.
  writeHeldShots(written, directory, center, context);
  writeAppsStates(written, directory, center, context);
  BMFrameClock::shared().setTimeSource(nullptr);
  return written;
}

}  // namespace bm
