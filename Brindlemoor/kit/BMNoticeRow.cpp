/*
 * Builds two kinds of inline note, each a row of symbol, wrapping text and optional button. Both
 * take their button from one helper, which gives none unless title and action are both present, so
 * the rows need no further checks. The constructors assemble the layout once and keep no pointers
 * to the parts. The backgrounds are painted by the widgets themselves, with colours looked up at
 * each paint so that they follow the current environment.
 */
#include "kit/BMNoticeRow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/BMButton.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMType.h"

namespace bm {

namespace {

// The action, only when both a title and an action are given.
BMButton* actionButton(const std::optional<QString>& title, std::function<void()> action) {
  // An empty std::function counts as false here, and calling one would throw, so a title without
  // an action yields no button.
  if (!title || !action) return nullptr;
  auto* button = new BMButton(*title, BMButton::Style::quiet);
  button->setFontSize(12);
  // The lambda owns the action, and the button is the connection's context, so the action lives as
  // long as the button and no longer.
  QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
  return button;
}

}  // namespace

// Plain text becomes a single run without a font or colour of its own, so both constructors share
// one layout.
BMNoticeRow::BMNoticeRow(const QString& text, std::optional<QString> actionTitle, std::function<void()> action,
                         bool emphasised, QWidget* parent)
    : BMNoticeRow(std::vector<BMTextRun>{{text, std::nullopt, std::nullopt}}, std::move(actionTitle), std::move(action),
                  emphasised, parent) {}

BMNoticeRow::BMNoticeRow(std::vector<BMTextRun> text, std::optional<QString> actionTitle, std::function<void()> action,
                         bool emphasised, QWidget* parent)
    : QWidget(parent), emphasised_(emphasised) {
  setProperty(BMShadowUnderlay::hostProperty, true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 11, 14, 11);
  row->setSpacing(10);
  auto* symbolColumn = new QVBoxLayout();
  // The 1 on top nudges the symbol down towards the first text line, and the stretch below keeps
  // it there when the text wraps to more lines.
  symbolColumn->setContentsMargins(0, 1, 0, 0);
  symbolColumn->addWidget(new BMSymbolView("info.circle", 12.5, QFont::Normal, BMPalette::inkSecondary()));
  symbolColumn->addStretch(1);
  row->addLayout(symbolColumn);
  auto* body = new BMText(QString(), BMType::footnote(), BMPalette::inkSecondary());
  body->setRuns(std::move(text));
  body->setLineSpacing(2);
  body->setMaxLines(4);
  // sizePolicy() returns a copy, so the change has no effect until it is set back. Only the
  // horizontal part changes; the text's own vertical policy stays.
  QSizePolicy policy = body->sizePolicy();
  policy.setHorizontalPolicy(QSizePolicy::Expanding);
  body->setSizePolicy(policy);
  row->addWidget(body, 1, Qt::AlignTop);
  if (BMButton* button = actionButton(actionTitle, std::move(action))) row->addWidget(button, 0, Qt::AlignTop);
  BMHairline::apply(this, emphasised ? 16 : 0, true);
}

void BMNoticeRow::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.fillRect(rect(), (emphasised_ ? BMPalette::canvas() : BMPalette::fillFaint()).in(environment));
}

BMPartialBanner::BMPartialBanner(const QString& text, std::optional<QString> actionTitle, std::function<void()> action,
                                 QWidget* parent)
    : QWidget(parent) {
  setProperty(BMShadowUnderlay::hostProperty, true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 9, 14, 9);
  row->setSpacing(10);
  row->addWidget(new BMSymbolView("clock", 12.5, QFont::Normal, BMPalette::inkSecondary()), 0, Qt::AlignVCenter);
  auto* body = new BMText(text, BMType::footnote(), BMPalette::inkSecondary());
  body->setMaxLines(2);
  row->addWidget(body, 1, Qt::AlignVCenter);
  if (BMButton* button = actionButton(actionTitle, std::move(action))) {
    // Comes on top of the row's own spacing of 10, so text and button stand 20 apart. Without a
    // button neither gap is left behind.
    row->addSpacing(10);
    row->addWidget(button, 0, Qt::AlignVCenter);
  }
}

void BMPartialBanner::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(continuousRoundedRect(rect(), 10), BMPalette::fillFaint().in(environment));
}

}  // namespace bm
