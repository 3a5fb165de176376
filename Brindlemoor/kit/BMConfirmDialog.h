#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace bm {

// A question before something happens: a title, a message, Cancel (focused)
// and the action's button. It decides nothing: the caller's two actions close
// it. `actionDescription` (may be empty) tells what the action does. An
// action that cannot be undone is `destructive`: its button is drawn so.
QWidget* makeConfirmDialog(const QString& title, const QString& message, const QString& actionTitle,
                           const QString& actionDescription, std::function<void()> onAction,
                           std::function<void()> onCancel, bool destructive = false);

}  // namespace bm
