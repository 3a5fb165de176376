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

// How a page plugs into the window: its view (nothing: the window shows the
// placeholder page).
struct PagePlug {
  std::function<QWidget*(const PageContext&)> make;
};

// The page of a section (overview shows today's, caches cleanup's).
PagePlug pagePlug(BMSection section);
QWidget* makePage(BMSection section, const PageContext& context);

}  // namespace bm
