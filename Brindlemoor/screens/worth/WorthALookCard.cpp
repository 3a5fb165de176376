#include "screens/worth/WorthALookCard.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "kit/BMCardWorking.h"
#include "kit/BMEnvironment.h"
#include "kit/BMMotion.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMRollingNumber.h"
#include "kit/BMSurfaces.h"
#include "kit/BMText.h"
#include "kit/BMTransitions.h"
#include "kit/BMType.h"
#include "worth/qt/WorthWords.h"

namespace bm {
namespace {

constexpr double kRadius = 14;
using Value = WorthALookCardState::Value;

}  // namespace

WorthALookCard::WorthALookCard(std::function<void()> action, QWidget* parent)
    : QWidget(parent), action_(std::move(action)) {
  setAttribute(Qt::WA_Hover);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(12);
  texts_ = new QBoxLayout(QBoxLayout::LeftToRight);
  texts_->setSpacing(12);
  title_ = new BMText({}, BMType::system(14), BMPalette::ink(), this);
  detail_ = new BMText({}, BMType::system(12), BMPalette::inkAt(0.62), this);
  texts_->addWidget(title_);
  texts_->addWidget(detail_);
  row->addLayout(texts_);
  row->addStretch(1);
  trailing_ = new BMText({}, BMType::system(15, QFont::DemiBold), BMPalette::ink(), this);
  trailing_->setMaxLines(1);
  trailing_->setIdealWidth(true);
  row->addWidget(trailing_, 0, Qt::AlignVCenter);
  caption_ = new BMRollingNumber({}, BMType::system(12.5, QFont::Medium), BMPalette::accentInk(), this);
  caption_->setAnimation(BMMotion::springGentle());
  caption_->hide();
  row->addWidget(caption_, 0, Qt::AlignVCenter);
  working_ = new BMCardWorking(this);
  working_->setCornerRadius(kRadius);
  working_->setRunning(false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString WorthALookCard::trailingText() const {
  if (state_.running) return state_.running->caption;
  return state_.value.text;
}

void WorthALookCard::setState(const WorthALookCardState& state, Layout layout) {
  const bool layoutChanged = layout != layout_;
  state_ = state;
  layout_ = layout;
  title_->setText(state.title);
  detail_->setText(state.detail);
  if (layoutChanged || !title_->property("bmLaidOut").isValid()) {
    title_->setProperty("bmLaidOut", true);
    const bool stacked = layout == Layout::stacked;
    texts_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    texts_->setSpacing(stacked ? 2 : 12);
    for (BMText* text : {title_, detail_}) {
      text->setMaxLines(stacked ? 2 : 1);
      text->setIdealWidth(!stacked);
    }
  }
  // The trailing text: the live caption, else the value.
  if (state.running) caption_->setText(state.running->caption);
  caption_->setVisible(state.running.has_value());
  if (state.value.kind == Value::Kind::working) {
    trailing_->setTextFont(BMType::system(12));
    trailing_->setColor(BMPalette::inkAt(0.62));
    trailing_->setMonospacedDigits(false);
  } else {
    trailing_->setTextFont(BMType::system(15, QFont::DemiBold));
    trailing_->setColor(state.value.kind == Value::Kind::figure ? BMPalette::ink() : BMPalette::inkAt(0.62));
    trailing_->setMonospacedDigits(state.value.kind == Value::Kind::figure);
  }
  trailing_->setText(state.value.text);
  trailing_->setVisible(!state.running && !state.value.text.isEmpty());
  working_->setRunning(state.running.has_value());
  if (state.running) {
    working_->setFraction(state.running->fraction);
    working_->raise();
  }
  setCursor(state.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFocusPolicy(state.enabled ? Qt::StrongFocus : Qt::NoFocus);
  if (!state.enabled) setHovering(false);
  // Waiting dims the card unless it runs.
  setWidgetOpacity(this, state.waiting && !state.running ? 0.6 : 1.0);
  setAccessibleName(state.title + QStringLiteral(", ") + state.detail +
                    (trailingText().isEmpty() ? QString() : QStringLiteral(", ") + trailingText()));
  setAccessibleDescription(state.enabled ? WorthWords::tr("Opens the review") : QString());
  updateGeometry();
  update();
}

namespace {

// The narrowest width that holds `text` in two lines broken between words.
double twoLineWidth(const QString& text, const QFont& font) {
  const QStringList words = text.split(QLatin1Char(' '));
  double best = textLineWidth(text, font);
  for (qsizetype split = 1; split < words.size(); ++split) {
    const double first = textLineWidth(words.mid(0, split).join(QLatin1Char(' ')), font);
    const double second = textLineWidth(words.mid(split).join(QLatin1Char(' ')), font);
    best = std::min(best, std::max(first, second));
  }
  return std::ceil(best) + 1;
}

}  // namespace

int WorthALookCard::stackedFitWidth() const {
  // Each text may take two lines, broken between words: a word never breaks.
  const double title = twoLineWidth(state_.title, title_->textFont());
  const double detail = twoLineWidth(state_.detail, detail_->textFont());
  double trailing = 0;
  if (!trailing_->isHidden())
    trailing = textLineWidth(trailing_->text(), trailing_->textFont(), state_.value.kind == Value::Kind::figure);
  else if (!caption_->isHidden())
    trailing = caption_->sizeHint().width();
  return static_cast<int>(std::ceil(16 + std::max(title, detail) + 12 + trailing + 16));
}

void WorthALookCard::setHovering(bool hovering) {
  if (hovering == hovering_) return;
  hovering_ = hovering;
  update();
}

void WorthALookCard::enterEvent(QEnterEvent*) {
  setHovering(state_.enabled);
}

void WorthALookCard::leaveEvent(QEvent*) {
  setHovering(false);
}

void WorthALookCard::mouseReleaseEvent(QMouseEvent* event) {
  if (state_.enabled && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_)
    action_();
}

void WorthALookCard::keyPressEvent(QKeyEvent* event) {
  if (state_.enabled && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && action_) {
    action_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void WorthALookCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  working_->setGeometry(rect());
}

void WorthALookCard::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = QRectF(rect());
  BMPanel::paintSurface(painter, frame, kRadius, std::nullopt, environment);
  QColor border = BMPalette::panelStroke().in(environment);
  if (hovering_ && state_.tone == WorthALookCardState::Tone::review) {
    border = BMPalette::caution().in(environment);
    border.setAlphaF(0.45);
  } else if (hovering_) {
    border = BMPalette::contrastLine(0.18, 0).in(environment);
    if (!environment.isDark()) border = rgbColor(0x1D1836, 0.162);
  }
  painter.setPen(QPen(border, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(continuousRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5));
}

}  // namespace bm
