#include "kit/BMCenteredState.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

BMCenteredState::BMCenteredState(const QString& symbol, const QString& title, const QString& message, QWidget* action,
                                 QWidget* parent)
    : QWidget(parent),
      badge_(new BMSymbolBadge(46, BMPalette::fillFaint(), symbol, 20, QFont::Normal, BMPalette::inkTertiary())),
      title_(new BMText(title, BMType::system(18, QFont::Bold), BMPalette::ink())),
      message_(new BMText(message, BMType::system(12.5), BMPalette::inkSecondary())),
      column_(new QVBoxLayout(this)) {
  title_->setAlignment(Qt::AlignHCenter);
  message_->setAlignment(Qt::AlignHCenter);
  message_->setLineSpacing(3);
  message_->setPreferredWidth(360);
  message_->setMaximumWidth(360);
  column_->setContentsMargins(36, 36, 36, 36);
  column_->setSpacing(0);
  column_->addStretch(1);
  column_->addWidget(badge_, 0, Qt::AlignHCenter);
  column_->addSpacing(16);
  // Without an item alignment the layout asks the texts for their height at
  // the width they get (a long title or message wraps instead of being cut);
  // the message, held to 360, is centred between two stretches.
  column_->addWidget(title_);
  column_->addSpacing(8);
  auto* messageRow = new QHBoxLayout;
  messageRow->setSpacing(0);
  messageRow->addStretch(1);
  messageRow->addWidget(message_);
  messageRow->addStretch(1);
  column_->addLayout(messageRow);
  column_->addSpacing(18);
  column_->addStretch(1);
  setAction(action);
  setAccessibleName(title);
  setAccessibleDescription(message);
}

void BMCenteredState::setSymbol(const QString& symbol) {
  badge_->setName(symbol);
}

QWidget* BMCenteredState::badge() const {
  return badge_;
}

QString BMCenteredState::symbol() const {
  return badge_->name();
}

void BMCenteredState::setTitle(const QString& title) {
  title_->setText(title);
  setAccessibleName(title);
}

void BMCenteredState::setMessage(const QString& message) {
  message_->setText(message);
  setAccessibleDescription(message);
}

void BMCenteredState::setAction(QWidget* action) {
  if (action_) delete action_;
  action_ = action;
  // The action sits between the 18-point gap and the closing stretch.
  if (action_) column_->insertWidget(column_->count() - 1, action_, 0, Qt::AlignHCenter);
}

}  // namespace bm
