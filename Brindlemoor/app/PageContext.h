#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "base/BMSection.h"

class QWidget;

namespace bm {

class MainView;
class WindowModels;
class WindowState;

// The window's actions that pages are handed; pages never hold the window.
struct PageActions {
  std::function<void(BMSection)> open;  // switch the page
  std::function<void()> startSweep;
  std::function<void()> reclaim;
  std::function<void()> stopAll;
  std::function<void()> scanFromMap;  // the space map's Scan
  std::function<void()> openStorage;  // the System Data sheet
  // Shows `sheet` over the window (the window takes it); `onDismissed` runs
  // once it has gone (Escape, or dismissSheet).
  std::function<void(QWidget* sheet, std::function<void()> onDismissed)> presentSheet;
  std::function<void()> dismissSheet;
};

// What a page is built with.
struct PageContext {
  WindowModels& models;
  WindowState& state;
  PageActions actions;
};

// One picture of the snapshot tour: `prepare` puts the window into the state
// (fixture models, a section, a sheet); the tour then draws the whole window
// light and dark as <area>/<name>-<light|dark>.png.
struct TourState {
  QString area;
  QString name;
  std::function<void(MainView&)> prepare;
};

// How a page plugs into the window: its view (nothing: the window shows the
// placeholder page) and the tour pictures it adds.
struct PagePlug {
  std::function<QWidget*(const PageContext&)> make;
  std::vector<TourState> tourStates;
};

// The page of a section (overview shows today's, caches cleanup's).
PagePlug pagePlug(BMSection section);
QWidget* makePage(BMSection section, const PageContext& context);

}  // namespace bm
