#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Date.h"
#include "platform/Notifier.h"
#include "vault/qt/AppServices.h"

namespace bm {

class AIReviewModel;
struct HomePaths;
class AssistantReviewSeam;
class CompanionCenter;
class CompanionNotifier;
class FileManager;
class GrowthHistory;
class IntelligenceCenter;
class PathPolicy;
class PreferenceStore;
class ReclaimJournal;
class SystemDataCenter;
class Trash;
class WorkCenter;
class WorkerPool;

// What one run of the app works with, made once in main and handed down to
// the windows, pages and models: the home's rules, the folder its state files
// live in, the clock, the one journal of that folder, the work center, the
// preferences, and the centres of that home (growth history, System Data,
// the assistant and its review, the companion). Nothing reaches them through
// the process, so a test or a tour makes a context of its own.
class AppContext {
 public:
  // Makers of the centres that read the disk, in place of ones over the
  // machine's own disk (the tour draws from a disk of its own). Either left
  // empty: the machine's.
  struct DiskCentres {
    std::function<std::unique_ptr<GrowthHistory>(const AppContext&)> growth;
    std::function<std::unique_ptr<SystemDataCenter>(const AppContext&)> systemData;
  };

  // `stateFolder` nothing: it could not be made, so nothing is kept between
  // runs (the journal lives in memory). `preferencesFile` nothing:
  // preferences.json in the state folder, else beside nothing (never saved).
  // The centres are made here, in the order they depend on each other.
  AppContext(std::shared_ptr<const PathPolicy> paths, std::optional<std::string> stateFolder,
             std::function<Date()> now = Date::now, const DiskCentres& disk = {},
             std::optional<std::string> preferencesFile = std::nullopt);
  ~AppContext();
  // The context of `home` (main hands it the process's, read once), its
  // state and configuration folders made when missing.
  static std::unique_ptr<AppContext> ofHome(const HomePaths& home, const DiskCentres& disk = {});
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  const std::shared_ptr<const PathPolicy>& paths() const { return paths_; }
  const std::optional<std::string>& stateFolder() const { return stateFolder_; }
  // `name` in the state folder; nothing without one.
  std::optional<std::string> stateFile(const std::string& name) const;
  Date now() const { return now_(); }
  const std::function<Date()>& clock() const { return now_; }

  // The journal of the state folder, loaded (its writer's lock taken) on
  // first use: the app asks for it only once it knows it is the one
  // instance of its home, before the companion reads it.
  ReclaimJournal& journal() const;
  WorkCenter& workCenter() const { return *workCenter_; }
  PreferenceStore& preferences() const { return *preferences_; }
  // The pool every model runs its work on; it outlives them all.
  WorkerPool& workers() const { return *workers_; }
  // The Trash of the home, the one every move goes into and Put Back takes
  // from.
  Trash& trash() const { return *trash_; }
  // The five above, as the models take them.
  AppServices services() const { return {journal(), *workCenter_, *preferences_, *workers_, *trash_}; }

  GrowthHistory& growth() const { return *growth_; }
  SystemDataCenter& systemData() const { return *systemData_; }
  IntelligenceCenter& intelligence() const { return *intelligence_; }
  AIReviewModel& reviews() const { return *reviews_; }
  // The assistant's review as the windows' pipelines and pages see it.
  AssistantReviewSeam& assistantReview() const { return *assistantReview_; }
  CompanionCenter& companion() const { return *companion_; }
  // Whether the companion may notify: the desktop's notification service,
  // asked by one request at a time for this run.
  CompanionNotifier& notifier() const { return *notifier_; }
  // The run's desktop notifier: the app installs the D-Bus one after its
  // first paint; the work center and the companion ask it when they post.
  NotifierSlot& notifications() const { return notifications_; }
  // The desktop's file manager and opener; the app gives it the D-Bus
  // revealer once the session bus is there.
  FileManager& files() const { return *files_; }

 private:
  // Made in this order and let go in the reverse: the companion and the
  // review, which hold the others, go first.
  std::unique_ptr<WorkerPool> workers_;
  std::unique_ptr<FileManager> files_;
  mutable NotifierSlot notifications_;
  std::shared_ptr<const PathPolicy> paths_;
  std::optional<std::string> stateFolder_;
  std::function<Date()> now_;
  std::unique_ptr<Trash> trash_;
  std::unique_ptr<PreferenceStore> preferences_;
  std::unique_ptr<ReclaimJournal> journal_;
  mutable std::once_flag journalLoaded_;
  std::unique_ptr<WorkCenter> workCenter_;
  std::unique_ptr<GrowthHistory> growth_;
  std::unique_ptr<SystemDataCenter> systemData_;
  std::unique_ptr<IntelligenceCenter> intelligence_;
  std::unique_ptr<AIReviewModel> reviews_;
  std::unique_ptr<AssistantReviewSeam> assistantReview_;
  std::unique_ptr<CompanionCenter> companion_;
  std::unique_ptr<CompanionNotifier> notifier_;
};

}  // namespace bm
