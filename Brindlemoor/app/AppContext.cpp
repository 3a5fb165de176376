/*
 * Builds one run's services in dependency order and drains the worker pool before they are
 * destroyed. The constructor hands the services to each other by reference, so a step may use only
 * what an earlier line made. A missing state folder travels through stateFile as nullopt to the
 * stores made over it. The journal is constructed here but loaded only when journal() is first
 * called, so the caller can settle which instance runs before the journal's lock is taken.
 */
#include "app/AppContext.h"

#include <stdexcept>

#include "app/Seams.h"
#include "app/pages/Plugs.h"
#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "companion/qt/CompanionCenter.h"
#include "companion/qt/CompanionNotifier.h"
#include "disk/qt/GrowthHistory.h"
#include "disk/qt/SystemDataCenter.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/FileManager.h"
#include "platform/FreedesktopTrash.h"
#include "platform/Home.h"
#include "platform/HomePaths.h"
#include "platform/Logging.h"
#include "platform/Notifier.h"
#include "platform/PreferenceStore.h"
#include "vault/ReclaimJournal.h"

namespace bm {

AppContext::AppContext(std::shared_ptr<const PathPolicy> paths, std::optional<std::string> stateFolder,
                       std::function<Date()> now, const DiskCentres& disk, std::optional<std::string> preferencesFile)
    : workers_(std::make_unique<WorkerPool>()),
      files_(std::make_unique<FileManager>()),
      paths_(std::move(paths)),
      stateFolder_(std::move(stateFolder)),
      now_(std::move(now)),
      trash_(std::make_unique<FreedesktopTrash>(paths_->paths().trash, currentMounts, ::getuid(), paths_->home())) {
  // With neither a state folder nor a preferences file the second test throws; ofHome always names
  // a file, so it never ends here.
  if (!preferencesFile) preferencesFile = stateFile("preferences.json");
  if (!preferencesFile) throw std::invalid_argument("A context without a state folder needs a preferences file.");
  preferences_ = std::make_unique<PreferenceStore>(*preferencesFile);
  journal_ = std::make_unique<ReclaimJournal>(stateFile("journal.json"), now_);
  WorkCenter::Environment work = WorkCenter::Environment::live();
  // Looked up at each call, not stored, because a notifier installed after this constructor must
  // still be the one used.
  work.notifier = [this]() -> Notifier& { return notifications_.current(); };
  workCenter_ = std::make_unique<WorkCenter>(std::move(work));
  // A maker gets the context half built: pool, preferences, journal and work center exist, but
  // growth_ and the centres set below are still null.
  growth_ = disk.growth ? disk.growth(*this)
                        : std::make_unique<GrowthHistory>(stateFile("growth.json"),
                                                          GrowthHistory::Environment::live(paths_->home(), *workers_));
  systemData_ =
      disk.systemData
          ? disk.systemData(*this)
          : std::make_unique<SystemDataCenter>(SystemDataCenter::Environment::live(paths_, *preferences_, *workers_));
  intelligence_ = std::make_unique<IntelligenceCenter>(IntelligenceCenter::Environment::system(
      paths_, preferences_.get(), *workers_, stateFile("IntelligenceCache.json")));
  reviews_ = std::make_unique<AIReviewModel>(
      AIReviewModel::Environment::system(*intelligence_, preferences_.get(), paths_, *workers_));
  assistantReview_.reset(makeAssistantReviewSeam(*reviews_, *intelligence_, nullptr));
  // Takes the members directly; services() would go through journal() and load it already here.
  CompanionCenter::Environment companion = CompanionCenter::Environment::live(
      paths_, AppServices{*journal_, *workCenter_, *preferences_, *workers_, *trash_}, *growth_,
      stateFile("companion.json"));
  companion.notifier = [this] { return &notifications_.current(); };
  companion_ = std::make_unique<CompanionCenter>(std::move(companion));
  notifier_ = std::make_unique<CompanionNotifier>([this] { return notifications_.current().available(); });
}

// workers_ is declared first and so destroyed last: leaving the drain to its own destruction would
// let tasks run after the centres were gone.
AppContext::~AppContext() {
  // Work still on the pool (the start's settling of the journal, a
  // centre's reading) uses what the context holds: it ends first.
  workers_->finishAll();
}

// The two folders fail independently: without the configuration folder the preferences path is
// still handed on, and without the state folder stateFolder stays empty.
std::unique_ptr<AppContext> AppContext::ofHome(const HomePaths& home, const DiskCentres& disk) {
  std::optional<std::string> stateFolder;
  const std::string preferencesFile = home.configFolder() + "/preferences.json";
  try {
    applicationConfigPath(home);
  } catch (const std::exception& error) {
    // Saves fail and say so through lastSaveError.
    logLine("Brindlemoor", error.what());
  }
  try {
    stateFolder = applicationSupportPath(home);
  } catch (const std::exception& error) {
    // Nothing is kept between runs; the app says so where it matters.
    logLine("Brindlemoor", error.what());
  }
  return std::make_unique<AppContext>(std::make_shared<const PathPolicy>(home), stateFolder, Date::now, disk,
                                      preferencesFile);
}

ReclaimJournal& AppContext::journal() const {
  // If load() throws, the flag stays unset and the next call tries again; concurrent first callers
  // wait for the one that is loading.
  std::call_once(journalLoaded_, [this] { journal_->load(); });
  return *journal_;
}

std::optional<std::string> AppContext::stateFile(const std::string& name) const {
  if (!stateFolder_) return std::nullopt;
  return *stateFolder_ + "/" + name;
}

}  // namespace bm
