#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>

#include "jobs/qt/BMJob.h"

namespace bm {

// How much disk the journal file takes, read on a worker when asked.
// Main thread only.
class JournalFootprint : public QObject {
  Q_OBJECT
  Q_PROPERTY(std::optional<uint64_t> bytes READ bytes NOTIFY bytesChanged)

 public:
  // The size is read on what `runner` starts.
  JournalFootprint(QObject* parent, BMJob::Runner runner);

  std::optional<uint64_t> bytes() const { return bytes_; }
  // Reads the size of `file` anew; absent when it cannot be read.
  void measure(const std::string& file);

 signals:
  void bytesChanged();

 private:
  std::optional<uint64_t> bytes_;
  BMJob job_;
};

}  // namespace bm
