#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace bm {

class AppContext;
class MainView;

// The Ask launcher field, light and dark, as
// <directory>/ask/launcher-<light|dark>.png. Returns the files written.
QStringList writeAskTour(const QString& directory, const AppContext& context);

// Draws the window in state `state` once `prepare` has run; returns the
// files written.
using AskStill = std::function<QStringList(const QString& state, const std::function<void()>& prepare)>;

// The Ask palette over the window of `view` in each of its phases, with the
// window's own scan, Sweep and System Data: before a question (palette),
// asking, answered for each kind of topic, and failed with and without a
// topic guessed from the words. The answers are written from the facts the
// window would send the assistant. Returns the files written.
QStringList writeAskStates(MainView& view, const AskStill& still);

}  // namespace bm
