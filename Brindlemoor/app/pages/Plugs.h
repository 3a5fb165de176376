#pragma once

// One file per screen in this folder: a screen plugs its page (and the
// models and overlays the window needs of it) into the window by changing
// only its own file here. See CONTRIBUTING.md.

#include <functional>
#include <memory>

#include "app/PageContext.h"

class QObject;

namespace bm {

class AIReviewModel;
struct AppServices;
class CompanionCenter;
class CompanionNotifier;
struct HomePaths;
class AppState;
class AppsSeam;
struct AppsEnvironment;
class AssistantReviewSeam;
class IntelligenceCenter;
class WorkerPool;
class PathPolicy;
class PreferenceStore;
class SpaceMapAssistant;
class SpaceMapSeam;
class WorthALookSeam;
struct WorthALookFinders;

PagePlug todayPage();     // TodayPage.cpp
PagePlug spaceMapPage();  // SpaceMapPage.cpp
PagePlug cleanupPage();   // CleanupPage.cpp
PagePlug appsPage();      // AppsPage.cpp
PagePlug activityPage();  // ActivityPage.cpp

// The apps model of a window; nothing until the Apps screen exists (the Apps
// page then shows the placeholder). AppsPage.cpp.
AppsSeam* makeAppsModel(std::shared_ptr<const PathPolicy> paths, const AppServices& services, QObject* parent);
// The same over other apps surroundings (the tour's fixture home).
AppsSeam* makeAppsModelOver(const AppsEnvironment& apps, const AppServices& services, QObject* parent);
// The space map's model of a window, its assistant asking `center` through
// `reviews`, its work on `workers`. SpaceMapPage.cpp.
SpaceMapSeam* makeSpaceMapModel(std::shared_ptr<const PathPolicy> paths, AIReviewModel& reviews,
                                IntelligenceCenter& center, WorkerPool& workers, QObject* parent);
// The space map's assistant over a review model and center (the window's
// map uses the app's). SpaceMapPage.cpp.
SpaceMapAssistant* makeSpaceMapAssistant(AIReviewModel& reviews, IntelligenceCenter& center, QObject* parent);
// The Worth a look model of a window. WorthALookPlug.cpp.
WorthALookSeam* makeWorthALook(std::shared_ptr<const PathPolicy> paths, const AppServices& services, QObject* parent);
// The same over other finders (the tour's system).
WorthALookSeam* makeWorthALookOver(std::shared_ptr<const PathPolicy> paths, WorthALookFinders finders,
                                   const AppServices& services, QObject* parent);
// The assistant review of big folders as the shell sees it, over a review
// model and center. AssistantReviewPlug.cpp.
AssistantReviewSeam* makeAssistantReviewSeam(AIReviewModel& reviews, IntelligenceCenter& center, QObject* parent);

// The Sweep screens' overlays over the whole window: the after-reclaim
// moment (reclaiming, then done) and the stage bar; nothing: no overlay.
// CleanupPage.cpp.
QWidget* makeReclaimMoment(const PageContext& context, bool done);
QWidget* makeStageBar(const PageContext& context);

// The Settings window's panes of the tray companion and of the assistant;
// nothing: a placeholder pane. CompanionSettingsPlug.cpp,
// IntelligenceSettingsPlug.cpp. `trayAvailable` is the window's one answer
// to whether a tray shows the companion, the one its Permissions tab shows.
QWidget* makeCompanionSettings(CompanionCenter& companion, CompanionNotifier& notifier, PreferenceStore& preferences,
                               const HomePaths& paths, std::function<bool()> trayAvailable);
QWidget* makeIntelligenceSettings(IntelligenceCenter& center, AIReviewModel& reviews);

// The three cards the Today page shows below its own: the week's growth, the
// forecast and System Data. TodayPage.cpp.
std::vector<QWidget*> todayExtraCards(const PageContext& context);

}  // namespace bm
