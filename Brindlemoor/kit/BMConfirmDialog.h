#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace bm {

// A question before something happens: a title, a message, Cancel (focused)
// and the action's button. It decides nothing: the caller's two actions close
// it. `actionDescription` (may be empty) tells what the action does.
QWidget* makeConfirmDialog(const QString& title, const QString& message, const QString& actionTitle,
                           const QString& actionDescription, std::function<void()> onAction,
                           std::function<void()> onCancel);

}  // namespace bm
