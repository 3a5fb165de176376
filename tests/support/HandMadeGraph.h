#pragma once

#include <cstdint>
#include <string>

#include "scan/SpaceMapGraph.h"

namespace bm {

// Appends a node spanning x0...x1 under `parent` (-1 for the centre) and
// lists it on its level; levels must be given in order of x0.
inline int64_t addHandMadeNode(SpaceMapGraph& graph, const std::string& key, int64_t parent, double x0, double x1) {
  SpaceMapGraph::Node node;
  node.key = key;
  node.name = key;
  node.parent = parent;
  node.depth = parent < 0 ? 0 : graph.nodes[static_cast<size_t>(parent)].depth + 1;
  node.x0 = x0;
  node.x1 = x1;
  const int64_t index = graph.append(node);
  if (graph.levels.size() <= static_cast<size_t>(node.depth)) graph.levels.resize(static_cast<size_t>(node.depth) + 1);
  graph.levels[static_cast<size_t>(node.depth)].push_back(index);
  return index;
}

}  // namespace bm
