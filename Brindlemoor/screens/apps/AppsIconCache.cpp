#include "screens/apps/AppsIconCache.h"

#include <QImageReader>
#include <QPointer>
#include <stdexcept>

#include "platform/qt/MainThread.h"

namespace bm {
namespace {

const QString kFilePrefix = QStringLiteral("file:");

}  // namespace

AppsIconCache::AppsIconCache(Runner runner, QObject* parent) : QObject(parent), runner_(std::move(runner)) {
  if (!runner_) throw std::invalid_argument("The icon cache was given nowhere to decode.");
}

QString AppsIconCache::fileKey(const std::string& path) {
  return kFilePrefix + QString::fromStdString(path);
}

std::optional<QImage> AppsIconCache::image(const QString& key) {
  auto found = entries_.find(key);
  if (found != entries_.end()) {
    uses_.splice(uses_.begin(), uses_, found->use);
    return found->image;
  }
  if (!pending_.contains(key)) {
    pending_.insert(key);
    QPointer<AppsIconCache> self(this);
    runner_([self, key] {
      QImage decoded = decode(key);
      postToMainThread(self,
                       [self, key, decoded = std::move(decoded)]() mutable { self->store(key, std::move(decoded)); });
    });
  }
  return std::nullopt;
}

void AppsIconCache::store(const QString& key, QImage image) {
  if (!pending_.remove(key)) return;  // cleared meanwhile
  uses_.push_front(key);
  entries_.insert(key, Entry{std::move(image), uses_.begin()});
  while (static_cast<int>(uses_.size()) > capacity) {
    entries_.remove(uses_.back());
    uses_.pop_back();
  }
  emit imageReady(key);
}

void AppsIconCache::clear() {
  entries_.clear();
  uses_.clear();
  pending_.clear();
}

QImage AppsIconCache::decode(const QString& key) {
  std::optional<std::string> file;
  if (key.startsWith(kFilePrefix)) file = key.mid(kFilePrefix.size()).toStdString();
  if (!file) return {};
  QImageReader reader(QString::fromStdString(*file));
  // A drawing has no size of its own worth keeping: draw it at the largest.
  if (reader.format() == "svg" || reader.format() == "svgz") {
    const QSize natural = reader.size().isValid() ? reader.size() : QSize(maxSide, maxSide);
    reader.setScaledSize(natural.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
  }
  // An icon file holds several sizes: take the largest.
  // A hostile file may claim endless frames: a few sizes are plenty.
  QImage best;
  int frames = 0;
  do {
    QImage each = reader.read();
    if (!each.isNull() && each.width() * each.height() > best.width() * best.height()) best = std::move(each);
  } while (++frames < 16 && reader.jumpToNextImage());
  if (best.isNull()) return {};
  if (best.width() > maxSide || best.height() > maxSide)
    best = best.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return best.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace bm
