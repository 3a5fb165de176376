#include "app/onboarding/DiskAccessStep.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/onboarding/OnboardingFlowModel.h"
#include "app/onboarding/OnboardingText.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMType.h"
#include "platform/Home.h"
#include "platform/SystemNames.h"

namespace bm {
namespace {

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

// A drawn window of the home folder in the file manager, the home folder's
// own row highlighted with a switch that follows the access answer.
class AccessPicture : public QWidget {
 public:
  explicit AccessPicture(const OnboardingFlowModel& flow) : flow_(flow) {
    setFixedSize(330, 38 + 20 + 3 * 46 + 2 * 2);
    setProperty(BMShadowUnderlay::hostProperty, true);
    new BMShadowUnderlay(
        this, [this] { return continuousRoundedRect(rect(), 16); },
        [this] {
          return std::vector<BMShadow>{{BMPalette::shadowSoft().in(renderContext::of(this)), 30, {0, 16}}};
        });
    setAccessibleName("Illustration: Brindlemoor can list your home folder");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    const QRectF frame(rect());
    painter.fillPath(continuousRoundedRect(frame, 16), BMPalette::elevated().opacity(0.94).in(environment));
    // Title bar: three dots and the title. The window's lines are white on
    // the dark surface and ink on the light one, where white would vanish.
    painter.setPen(Qt::NoPen);
    painter.setBrush(BMPalette::lineNineTenths(0.25).in(environment));
    for (int i = 0; i < 3; ++i) painter.drawEllipse(QRectF(14 + i * 16, 14, 10, 10));
    const QFont titleFont = BMType::system(13);
    drawTextLine(painter, QPointF(14 + 3 * 16 - 6 + 8 + 8, (38 - textLineHeight(titleFont)) / 2),
                 QString(systemNames::fileManager) + " \u203a Home", titleFont,
                 BMPalette::inkSecondary().in(environment));
    painter.fillRect(QRectF(0, 37, width(), 1), BMPalette::lineNineTenths(0.08).in(environment));
    struct Row {
      QString name;
      bool on;
      bool highlighted;
    };
    const QString home = QString::fromStdString(userHomePath()).section('/', -1);
    const Row rows[] = {{"Documents", true, false},
                        {home.isEmpty() ? "Home" : home, flow_.diskAccess(), true},
                        {"Downloads", true, false}};
    double y = 38 + 10;
    for (const Row& row : rows) {
      const QRectF box(14, y, width() - 28, 46);
      paintRow(painter, box, row.name, row.on, row.highlighted, environment);
      y += 46 + 2;
    }
    strokeInside(painter, frame, 16, BMPalette::lineNineTenths(0.12).in(environment), 1);
  }

 private:
  void paintRow(QPainter& painter, const QRectF& box, const QString& name, bool on, bool highlighted,
                const BMEnvironment& environment) {
    painter.save();
    if (highlighted) {
      painter.fillPath(continuousRoundedRect(box, 10), BMPalette::accent().opacity(0.1).in(environment));
      strokeInside(painter, box, 10, BMPalette::accent().opacity(0.55).in(environment), 1.5);
    } else {
      painter.setOpacity(0.7);
    }
    const QColor ink = highlighted ? BMPalette::ink().in(environment) : BMPalette::inkTertiary().in(environment);
    const QRectF icon(box.left() + 6, box.center().y() - 14, 28, 28);
    QLinearGradient fill(icon.topLeft(), icon.bottomRight());
    fill.setColorAt(0, QColor(51, 65, 85));
    fill.setColorAt(1, QColor(100, 116, 139));
    painter.fillPath(continuousRoundedRect(icon, 7), fill);
    BMSymbols::paint(painter, icon, "folder", 14, QFont::Medium, QColor(255, 255, 255, 220));
    const QFont font = BMType::system(14);
    drawTextLine(painter, QPointF(icon.right() + 12, box.center().y() - textLineHeight(font) / 2), name, font, ink);
    const QRectF track(box.right() - 6 - 38, box.center().y() - 11, 38, 22);
    painter.fillPath(capsule(track), on ? BMPalette::accent().in(environment) : QColor(255, 255, 255, int(0.22 * 255)));
    const QRectF knob(on ? track.right() - 20 : track.left() + 2, track.top() + 2, 18, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    painter.restore();
  }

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
    const QFont font = BMType::system(12, QFont::Bold);
    drawTextLine(painter, QPointF((width() - textLineWidth(text_, font)) / 2, (height() - textLineHeight(font)) / 2),
                 text_, font, BMPalette::accent().in(environment));
  }

 private:
  QString text_;
};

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

OnbDiskAccessStep::OnbDiskAccessStep(OnboardingFlowModel& flow, DiskAccessProbe probe, QWidget* parent)
    : QWidget(parent), flow_(flow), probe_(std::move(probe)) {
  setObjectName("onboarding-access");
  const OnbColumns columns =
      onbColumns(this, "Optional \u00b7 recommended", "See the whole picture",
                 "Brindlemoor reads names, sizes and dates. It opens a file only to compare copies when you look "
                 "for duplicates, and to read the menu entries and recent-files list that name your apps. It "
                 "measures every folder of your home it can list, and what it cannot list it cannot see. "
                 "Protected places are never offered for removal.",
                 0);
  QVBoxLayout* leftColumn = columns.left;

  auto* card = new BMPanel(16);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(16, 14, 16, 14);
  cardColumn->setSpacing(8);
  cardColumn->addWidget(
      new BMText("With your home folder listed you\u2019ll see", BMType::system(12), BMPalette::inkSecondary()));
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(18);
  grid->setVerticalSpacing(6);
  const QString entries[] = {"Caches that rebuild themselves", "Apps\u2019 leftovers", "Downloads already used",
                             "How big your Trash is"};
  for (int i = 0; i < 4; ++i) {
    auto* entry = new BMText("\u00b7 " + entries[i], BMType::system(13.5), BMPalette::ink());
    entry->setMaxLines(1);
    grid->addWidget(entry, i / 2, i % 2);
  }
  cardColumn->addLayout(grid);
  leftColumn->addWidget(card);

  auto* statusLine = new QHBoxLayout;
  statusLine->setSpacing(10);
  dot_ = new StatusDot(flow_);
  statusLine->addWidget(dot_, 0, Qt::AlignVCenter);
  status_ = new BMText({}, BMType::system(13), BMPalette::inkAt(0.82));
  status_->setPreferredWidth(420);
  statusLine->addWidget(status_, 1);
  leftColumn->addLayout(statusLine);
  auto* note = new BMText(
      "Linux has no switch for this: Brindlemoor sees what your account can list, and nothing it cannot list.",
      BMType::system(12), BMPalette::inkTertiary());
  note->setMaxLines(3);
  note->setPreferredWidth(440);
  leftColumn->addWidget(note);

  QVBoxLayout* right = columns.right;
  right->setSpacing(12);
  picture_ = new AccessPicture(flow_);
  right->addWidget(picture_);
  right->addWidget(numberedStep(1,
                                "Brindlemoor only needs to list your home folder \u2014 the folder your account "
                                "owns. It never asks for more."));
  right->addWidget(numberedStep(2, "If its permissions were changed, put them back in a terminal or in " +
                                       QString(systemNames::fileManager) + " \u2014 this page notices at once."));
  right->addStretch(1);

  connect(&flow_, &OnboardingFlowModel::diskAccessChanged, this, &OnbDiskAccessStep::refresh);
  ticker_.setInterval(kCheckIntervalMs);
  connect(&ticker_, &QTimer::timeout, this, &OnbDiskAccessStep::check);
  refresh();
}

QString OnbDiskAccessStep::statusText() const {
  return flow_.diskAccess() ? "Disk access is on \u2014 thank you."
                            : "Your home folder can\u2019t be listed yet \u2014 this page notices the moment it can.";
}

void OnbDiskAccessStep::refresh() {
  status_->setText(statusText());
  dot_->update();
  picture_->update();
}

void OnbDiskAccessStep::check() {
  probe_.probe(this, [this](bool granted) { flow_.setDiskAccess(granted); });
}

void OnbDiskAccessStep::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (renderContext::of(this).snapshotMode) return;
  check();
  ticker_.start();
}

void OnbDiskAccessStep::hideEvent(QHideEvent* event) {
  ticker_.stop();
  QWidget::hideEvent(event);
}

}  // namespace bm
