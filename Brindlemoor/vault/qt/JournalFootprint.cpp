/*
 * Reads the journal file's allocated size in a background job and keeps the latest answer,
 * signalling only when it differs.
 */
#include "vault/qt/JournalFootprint.h"

#include "platform/FileStatus.h"

namespace bm {

JournalFootprint::JournalFootprint(QObject* parent, BMJob::Runner runner)
    : QObject(parent), job_(this, std::move(runner)) {}

void JournalFootprint::measure(const std::string& file) {
  job_.start<std::optional<uint64_t>>(
      [file](const BMJob::Context&) -> std::optional<uint64_t> {
        if (std::optional<FileStatus> status = statPath(file)) return status->allocatedBytes();
        return std::nullopt;
      },
      [this](BMJob::Result<std::optional<uint64_t>> result) {
        // An unreadable file still gives a value, an empty inner optional, which clears the
        // figure.
        if (!result.value || *result.value == bytes_) return;  // a read that threw leaves the figure
        bytes_ = *result.value;
        emit bytesChanged();
      });
}

}  // namespace bm
