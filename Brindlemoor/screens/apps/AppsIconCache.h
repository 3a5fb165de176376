#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <list>
#include <optional>
#include <string>

namespace bm {

// The decoded icons of the Apps screen. Files are read and decoded on a
// worker, never while a row paints; at most `capacity` images are kept, the
// least recently used going first. Main thread only.
class AppsIconCache : public QObject {
  Q_OBJECT

 public:
  static constexpr int capacity = 256;
  // Icons are kept at most this many pixels on a side (84 points at 2x).
  static constexpr int maxSide = 168;

  static AppsIconCache& shared();

  // An image file (an app's icon file).
  static QString fileKey(const std::string& path);

  // The image once decoded (a null image when there is none to be had);
  // nothing while it is on its way, after which imageReady tells.
  std::optional<QImage> image(const QString& key);
  int size() const { return static_cast<int>(entries_.size()); }
  // No decoding is on its way.
  bool idle() const { return pending_.isEmpty(); }

  // Where the decoding runs (tests run it in place).
  using Runner = std::function<void(std::function<void()>)>;
  void setRunner(Runner runner) { runner_ = std::move(runner); }
  void clear();

 signals:
  void imageReady(const QString& key);

 private:
  AppsIconCache();
  void store(const QString& key, QImage image);
  static QImage decode(const QString& key);

  struct Entry {
    QImage image;
    std::list<QString>::iterator use;
  };
  QHash<QString, Entry> entries_;
  std::list<QString> uses_;  // most recent first
  QSet<QString> pending_;
  Runner runner_;
};

}  // namespace bm
