#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace bm {

class PathPolicy;

// Renders the All caches page's states, light and dark, as
// <directory>/caches/<state>-<light|dark>.png, the catalogue measured in the
// home of `paths`. Returns the files written.
QStringList writeCachesTour(const QString& directory, const std::shared_ptr<const PathPolicy>& paths);

}  // namespace bm
