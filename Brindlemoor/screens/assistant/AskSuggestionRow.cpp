/*
 * Shows one suggested question as a clickable row. A child BMText draws the words, while the
 * button itself handles clicks, hover and the highlight behind the text. The padding constants
 * serve both sizeHint and resizeEvent, so the label gets the room that the hint asked for.
 */
#include "screens/assistant/AskSuggestionRow.h"

#include <QPainter>
#include <QPainterPath>

#include "kit/BMPalette.h"
#include "kit/BMType.h"

namespace bm {
namespace {

constexpr int kPadV = 8;
constexpr int kPadH = 12;

}  // namespace

AskSuggestionRow::AskSuggestionRow(AskSuggestion suggestion, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), suggestion_(std::move(suggestion)), label_(new BMText({}, this)) {
  label_->setTextFont(BMType::system(14));
  label_->setColor(BMPalette::inkAt(0.86));
  label_->setMaxLines(1);
  label_->setRuns(questionText(suggestion_));
  // Without this the label would take the mouse events over the text and the button would miss
  // clicks there.
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(QString::fromStdString(suggestion_.question));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
}

// For "What fills ~/Downloads?" with the path "~/Downloads" the runs are "What fills ", the path
// and "?".
std::vector<BMTextRun> AskSuggestionRow::questionText(const AskSuggestion& suggestion) {
  const QString question = QString::fromStdString(suggestion.question);
  if (!suggestion.path) return {{question, std::nullopt, std::nullopt}};
  const QString path = QString::fromStdString(*suggestion.path);
  // An empty path counts as not found, since indexOf would match it at 0 and produce an empty
  // monospaced run.
  const qsizetype at = path.isEmpty() ? -1 : question.indexOf(path, 0, Qt::CaseSensitive);
  if (at < 0) return {{question, std::nullopt, std::nullopt}};
  return {{question.left(at), std::nullopt, std::nullopt},
          {path, BMType::mono(13), std::nullopt},
          {question.mid(at + path.size()), std::nullopt, std::nullopt}};
}

QSize AskSuggestionRow::sizeHint() const {
  const QSize label = label_->sizeHint();
  return {label.width() + 2 * kPadH, label.height() + 2 * kPadV};
}

void AskSuggestionRow::resizeEvent(QResizeEvent*) {
  label_->setGeometry(rect().adjusted(kPadH, kPadV, -kPadH, -kPadV));
}

void AskSuggestionRow::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void AskSuggestionRow::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// At rest the row paints nothing of its own; the enter and leave handlers call update() so that
// the highlight appears and goes.
void AskSuggestionRow::paintEvent(QPaintEvent*) {
  if (!hovering_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 10, 10);
  painter.fillPath(shape, BMPalette::lineNineTenths(0.06).in(renderContext::of(this)));
}

}  // namespace bm
