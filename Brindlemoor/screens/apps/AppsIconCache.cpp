/*
 * Serves app icons by text key from a bounded store ordered by last use. A request is answered at
 * once from the store or the icon theme; otherwise the file goes to the runner and the caller gets
 * no value yet. The decoded picture returns through the main thread to store, which emits
 * imageReady so the caller can ask again. The entries, the use list and the pending set share no
 * lock, so image, store and clear belong on the main thread.
 */
#include "screens/apps/AppsIconCache.h"

#include <QIcon>
#include <QImageReader>
#include <QPointer>
#include <stdexcept>

#include "apps/AppRecords.h"
#include "platform/qt/MainThread.h"

namespace bm {
namespace {

const QString kFilePrefix = QStringLiteral("file:");
// "theme:<name>/<file>": an icon name holds no slash; the file may be empty.
const QString kThemePrefix = QStringLiteral("theme:");

}  // namespace

AppsIconCache::AppsIconCache(Runner runner, QObject* parent) : QObject(parent), runner_(std::move(runner)) {
  if (!runner_) throw std::invalid_argument("The icon cache was given nowhere to decode.");
}

QString AppsIconCache::fileKey(const std::string& path) {
  return kFilePrefix + QString::fromStdString(path);
}

// A name "foo" with the file "/p/foo.png" gives "theme:foo//p/foo.png". The first slash ends the
// name, which is why a name holding one falls back to the file key.
std::optional<QString> AppsIconCache::appKey(const InstalledApp& app) {
  if (app.iconName && !app.iconName->empty() && app.iconName->find('/') == std::string::npos)
    return kThemePrefix + QString::fromStdString(*app.iconName) + u'/' +
           QString::fromStdString(app.iconFile.value_or(""));
  if (app.iconFile) return fileKey(*app.iconFile);
  return std::nullopt;
}

std::optional<QImage> AppsIconCache::image(const QString& key) {
  auto found = entries_.find(key);
  if (found != entries_.end()) {
    // Splicing moves the list node itself, so the iterator kept in the entry stays valid.
    uses_.splice(uses_.begin(), uses_, found->use);
    return found->image;
  }
  // No value means the picture is still to come; a null image means the search ended with nothing.
  if (pending_.contains(key)) return std::nullopt;
  QString file;
  if (key.startsWith(kFilePrefix)) {
    file = key.mid(kFilePrefix.size());
  } else if (key.startsWith(kThemePrefix)) {
    const QString rest = key.mid(kThemePrefix.size());
    const qsizetype slash = rest.indexOf(u'/');
    const QString name = rest.left(slash);
    // Asked by its exact name: fromTheme alone answers "a-b" with the
    // theme's "a", a stranger's icon.
    if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
      // The theme is read here and not in the runner, because QPixmap belongs on the GUI thread.
      QImage themed = fitted(QIcon::fromTheme(name).pixmap(QSize(maxSide, maxSide), 1.0).toImage());
      if (!themed.isNull()) {
        keep(key, themed);
        return themed;
      }
    }
    if (slash >= 0) file = rest.mid(slash + 1);
  }
  if (file.isEmpty()) {
    // Keeps the null image too, so a key without a picture is not looked up again on each request.
    keep(key, {});
    return QImage();
  }
  pending_.insert(key);
  QPointer<AppsIconCache> self(this);
  runner_([self, key, file] {
    QImage decoded = decode(file);
    postToMainThread(self,
                     [self, key, decoded = std::move(decoded)]() mutable { self->store(key, std::move(decoded)); });
  });
  return std::nullopt;
}

void AppsIconCache::store(const QString& key, QImage image) {
  if (!pending_.remove(key)) return;  // cleared meanwhile
  // A failed decode is kept and announced like any other, as a null image.
  keep(key, std::move(image));
  emit imageReady(key);
}

// The key must not be stored yet: a second use node for it would later evict the live entry.
void AppsIconCache::keep(const QString& key, QImage image) {
  uses_.push_front(key);
  entries_.insert(key, Entry{std::move(image), uses_.begin()});
  while (static_cast<int>(uses_.size()) > capacity) {
    entries_.remove(uses_.back());
    uses_.pop_back();
  }
}

void AppsIconCache::clear() {
  entries_.clear();
  uses_.clear();
  // Decodes still running find their key gone in store and are dropped, unless it was asked for
  // again meanwhile.
  pending_.clear();
}

QImage AppsIconCache::decode(const QString& file) {
  QImageReader reader(file);
  // A drawing has no size of its own worth keeping: draw it at the largest.
  if (reader.format() == "svg" || reader.format() == "svgz") {
    const QSize natural = reader.size().isValid() ? reader.size() : QSize(maxSide, maxSide);
    reader.setScaledSize(natural.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
  }
  // An icon file holds several sizes: take the largest.
  // A hostile file may claim endless frames: a few sizes are plenty.
  QImage best;
  int frames = 0;
  // Reads at least one frame and at most 16. Unreadable frames are skipped, and of equal sizes the
  // first stays.
  do {
    QImage each = reader.read();
    if (!each.isNull() && each.width() * each.height() > best.width() * best.height()) best = std::move(each);
  } while (++frames < 16 && reader.jumpToNextImage());
  return fitted(std::move(best));
}

// Shrinks what is too large but does not enlarge a small icon.
QImage AppsIconCache::fitted(QImage image) {
  if (image.isNull()) return {};
  if (image.width() > maxSide || image.height() > maxSide)
    image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  image.setDevicePixelRatio(1.0);
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace bm
