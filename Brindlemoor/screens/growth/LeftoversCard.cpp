/*
 * Keeps a growth card in step with a source of leftovers. refresh() copies the source's current
 * app into shown_ and rewrites the card from it, once from the constructor and again on each
 * changed signal. The mouse and key handlers then look only at shown_ to decide whether the card
 * can be activated, and pass other events on to GrowthCardShell.
 */
#include "screens/growth/LeftoversCard.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "base/ByteFormat.h"
#include "kit/BMCardTitle.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"

namespace bm {

LeftoversCard::LeftoversCard(LeftoverAppsSource& source, std::function<void()> onReview, QWidget* parent)
    : GrowthCardShell(parent),
      source_(source),
      onReview_(std::move(onReview)),
      title_(new BMCardTitle({})),
      headline_(GrowthCardShell::headline()),
      detail_(GrowthCardShell::detail()) {
  headline_->setMaxLines(2);
  detail_->setMonospacedDigits(false);
  addRow(title_);
  addRow(headline_);
  addRow(detail_);
  connect(&source_, &LeftoverAppsSource::changed, this, &LeftoversCard::refresh);
  refresh();
}

QString LeftoversCard::emptyDetail(bool watching) {
  return watching ? tr("Checked each time you trash an app.") : tr("The tray companion notices apps you trash.");
}

QString LeftoversCard::placesDetail(int64_t places, bool byRecordedName) {
  // Places = 3 with byRecordedName set reads as 3 places, matched by "a recorded name".
  return tr("Left behind in %n place(s), matched by %1. Review \u2192", nullptr, static_cast<int>(places))
      .arg(byRecordedName ? tr("a recorded name") : tr("app ID"));
}

void LeftoversCard::refresh() {
  shown_ = source_.leftoverApp();
  if (shown_) {
    title_->setText(shown_->title);
    title_->setDot(BMPalette::assistant());
    headline_->setText(QString::fromStdString(formatByteCount(shown_->bytes)));
    detail_->setText(placesDetail(shown_->places, shown_->byRecordedName));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(shown_->title);
    setAccessibleDescription(tr("Opens Apps to review what it left behind"));
  } else {
    // Both branches set the same properties, so the hand cursor, the focus stop and the dot of an
    // earlier app do not outlive it.
    title_->setText(tr("Leftovers of removed apps"));
    title_->setDot(std::nullopt);
    headline_->setText(tr("None noticed"));
    detail_->setText(emptyDetail(source_.isWatching()));
    setFocusPolicy(Qt::NoFocus);
    unsetCursor();
    setAccessibleName(tr("Leftovers of removed apps"));
    setAccessibleDescription({});
  }
}

bool LeftoversCard::hits(const QPointF& point) const {
  // The corners outside the rounded outline do not count as part of the card.
  return continuousRoundedRect(rect(), 16).contains(point);
}

void LeftoversCard::mousePressEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that took the press, so accepting it here brings the
  // release here too. hits() is asked again then, and letting go outside the card does nothing.
  if (shown_ && event->button() == Qt::LeftButton && hits(event->position())) {
    event->accept();
    return;
  }
  GrowthCardShell::mousePressEvent(event);
}

void LeftoversCard::mouseReleaseEvent(QMouseEvent* event) {
  if (shown_ && event->button() == Qt::LeftButton && hits(event->position()) && onReview_) {
    onReview_();
    return;
  }
  GrowthCardShell::mouseReleaseEvent(event);
}

void LeftoversCard::keyPressEvent(QKeyEvent* event) {
  const bool activates =
      event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
  if (shown_ && activates && onReview_) {
    onReview_();
    return;
  }
  GrowthCardShell::keyPressEvent(event);
}

}  // namespace bm
