/*
 * Shows whether the home folder can be listed and keeps that answer current while the page is on
 * screen. A timer runs the probe, the answer goes into the shared flow model, and the model's
 * change signal brings the dot and the status sentence up to date, so a probe result never writes
 * to the labels directly. The rows on the right draw on a separate access model, which the
 * constructor refreshes. Showing the page starts the timer and hiding it stops it.
 */
#include "app/onboarding/DiskAccessStep.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/PermissionsPane.h"
#include "app/onboarding/OnboardingFlowModel.h"
#include "app/onboarding/OnboardingText.h"
#include "app/onboarding/OnboardingWords.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMType.h"

namespace bm {
namespace {

// Keeps no colour of its own: the model is read at paint time, so a new answer appears at the next
// repaint, which OnbDiskAccessStep::refresh requests. The model is held by reference and has to
// outlive the dot.
class StatusDot : public QWidget {
 public:
  explicit StatusDot(const OnboardingFlowModel& flow) : flow_(flow) { setFixedSize(8, 8); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush((flow_.diskAccess() ? BMPalette::accent() : BMPalette::caution()).in(this));
    painter.drawEllipse(QRectF(rect()));
  }

 private:
  const OnboardingFlowModel& flow_;
};

// The instruction's number on a pale accent disc.
class NumberBadge : public QWidget {
 public:
  explicit NumberBadge(int number) : text_(QString::number(number)) { setFixedSize(20, 20); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BMPalette::accent().opacity(0.16).in(environment));
    painter.drawEllipse(QRectF(rect()));
    // One font object serves both the measuring and the drawing; with two different fonts the
    // digit would sit off the centre of the disc.
    const QFont font = BMType::system(12, QFont::Bold);
    drawTextLine(painter, QPointF((width() - textLineWidth(text_, font)) / 2, (height() - textLineHeight(font)) / 2),
                 text_, font, BMPalette::accent().in(environment));
  }

 private:
  QString text_;
};

// The row is returned without a parent, so the caller has to add it to a layout, whose widget then
// owns it. The badge is aligned to the top to stay beside the first line when the words wrap.
QWidget* numberedStep(int number, const QString& text) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(10);
  line->addWidget(new NumberBadge(number), 0, Qt::AlignTop);
  auto* words = new BMText(text, BMType::system(12.5), BMPalette::inkAt(0.62));
  words->setLineSpacing(2);
  words->setMaxLines(3);
  words->setPreferredWidth(290);
  line->addWidget(words, 1);
  return row;
}

}  // namespace

// The flow model is kept by reference and must outlive the page; the probe and the access probes
// are taken by value and moved in.
OnbDiskAccessStep::OnbDiskAccessStep(OnboardingFlowModel& flow, DiskAccessProbe probe, SystemAccessModel::Probes access,
                                     QWidget* parent)
    : QWidget(parent), flow_(flow), probe_(std::move(probe)), access_(std::move(access)) {
  setObjectName("onboarding-access");
  const OnbColumns columns =
      // Nothing here is switched on or off: Linux has no switch for it.
      onbColumns(this, OnboardingWords::tr("Disk access"), OnboardingWords::tr("See the whole picture"),
                 OnboardingWords::tr(
                     "Brindlemoor reads names, sizes and dates. It reads a file\u2019s contents only to compare "
                     "copies, or to read what describes your apps, files, folders and Trash, like menu "
                     "entries, the recent-files list, installers\u2019 headers and snap.yaml. It measures the "
                     "folders of your home on its own disk, and what it cannot list it cannot see. Protected places "
                     "are never offered for removal."),
                 0);
  QVBoxLayout* leftColumn = columns.left;

  auto* card = new BMPanel(16);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(16, 14, 16, 14);
  cardColumn->setSpacing(8);
  cardColumn->addWidget(new BMText(OnboardingWords::tr("With your home folder listed you\u2019ll see"),
                                   BMType::system(12), BMPalette::inkSecondary()));
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(18);
  grid->setVerticalSpacing(6);
  const QString entries[] = {OnboardingWords::tr("Caches that rebuild themselves"),
                             OnboardingWords::tr("Apps\u2019 leftovers"), OnboardingWords::tr("Downloads already used"),
                             OnboardingWords::tr("How big your Trash is")};
  for (int i = 0; i < 4; ++i) {
    auto* entry = new BMText("\u00b7 " + entries[i], BMType::system(13.5), BMPalette::ink());
    entry->setMaxLines(1);
    // Fills the grid row by row in two columns: entry 1 goes to row 0, column 1, and entry 2 to
    // row 1, column 0.
    grid->addWidget(entry, i / 2, i % 2);
  }
  cardColumn->addLayout(grid);
  leftColumn->addWidget(card);

  auto* statusLine = new QHBoxLayout;
  statusLine->setSpacing(10);
  dot_ = new StatusDot(flow_);
  statusLine->addWidget(dot_, 0, Qt::AlignVCenter);
  // Starts empty because the refresh() at the end of the constructor writes the first sentence.
  status_ = new BMText({}, BMType::system(13), BMPalette::inkAt(0.82));
  status_->setPreferredWidth(420);
  statusLine->addWidget(status_, 1);
  leftColumn->addLayout(statusLine);
  auto* note = new BMText(
      OnboardingWords::tr(
          "Linux has no switch for this: Brindlemoor sees what your account can list, and nothing it cannot list."),
      BMType::system(12), BMPalette::inkTertiary());
  note->setMaxLines(3);
  note->setPreferredWidth(440);
  leftColumn->addWidget(note);

  QVBoxLayout* right = columns.right;
  right->setSpacing(12);
  // What Linux really gates, as the Permissions panel shows it: no switch
  // is drawn where Linux has none.
  picture_ = new AccessRowsView(access_, true, 330);
  right->addWidget(picture_);
  right->addWidget(numberedStep(
      1, OnboardingWords::tr("Brindlemoor only needs to list your home folder \u2014 the folder your account "
                             "owns. It never asks for more.")));
  right->addWidget(numberedStep(
      2, OnboardingWords::tr("If its permissions were changed, put them back in a terminal or in your file "
                             "manager \u2014 this page notices at once.")));
  right->addStretch(1);

  // Listens to the model rather than to the probe, so the page follows a change of the answer
  // whoever set it.
  connect(&flow_, &OnboardingFlowModel::diskAccessChanged, this, &OnbDiskAccessStep::refresh);
  access_.refresh();
  // Only the interval is set here. The timer starts in showEvent, so a page that is built but not
  // shown does no probing.
  ticker_.setInterval(kCheckIntervalMs);
  connect(&ticker_, &QTimer::timeout, this, &OnbDiskAccessStep::check);
  // Has to come after dot_, status_ and picture_ are assigned, since refresh() uses all three and
  // they have no initial value.
  refresh();
}

QString OnbDiskAccessStep::statusText() const {
  return flow_.diskAccess()
             ? OnboardingWords::tr("Disk access is on \u2014 your home folder can be listed.")
             : OnboardingWords::tr(
                   "Your home folder can\u2019t be listed yet \u2014 this page notices the moment it can.");
}

void OnbDiskAccessStep::refresh() {
  status_->setText(statusText());
  dot_->update();
  picture_->update();
}

// The answer arrives through the callback and passes through setDiskAccess, which ignores a value
// equal to the present one, so ticks that find nothing new cause no signal and no repaint.
void OnbDiskAccessStep::check() {
  probe_.probe(this, [this](bool granted) { flow_.setDiskAccess(granted); });
}

void OnbDiskAccessStep::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (renderContext::of(this).snapshotMode) return;
  // Checks at once because the timer's first tick comes a full interval later, and the page would
  // show an old answer until then. Snapshot mode has already returned, so it gets neither this
  // check nor the ticks.
  check();
  ticker_.start();
}

void OnbDiskAccessStep::hideEvent(QHideEvent* event) {
  // Ends further ticks only; a probe that has already been started is not cancelled here.
  ticker_.stop();
  QWidget::hideEvent(event);
}

}  // namespace bm
