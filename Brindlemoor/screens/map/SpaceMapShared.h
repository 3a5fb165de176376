#pragma once

#include <QString>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "kit/BMText.h"
#include "scan/SpaceMapGraph.h"

// Small helpers the map's screens share.
namespace bm::spaceMap {

// The graph's names and paths are UTF-8.
inline QString qs(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The count that picks a plural form, held to what Qt takes; the text shows
// the whole count's grouped digits.
inline int formCount(uint64_t n) {
  return static_cast<int>(std::min<uint64_t>(n, INT_MAX));
}

inline BMText* text(const QString& content, const QFont& font, const BMAdaptiveColor& color,
                    QWidget* parent = nullptr) {
  return new BMText(content, font, color, parent);
}

// A folder or file of the scanned tree: the only nodes with a path to act on.
inline bool isTreeNode(const SpaceMapGraph::Node& node) {
  return (node.kind == SpaceMapGraph::Kind::folder || node.kind == SpaceMapGraph::Kind::file) && node.path;
}

}  // namespace bm::spaceMap
