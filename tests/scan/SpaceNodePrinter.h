/*
 * Prints a space node and its subtree as indented text, so that a failed GoogleTest comparison
 * shows readable trees.
 */
#pragma once

#include <ostream>
#include <string>

#include "scan/SpaceNode.h"

namespace bm {

// Readable failures: a node and its subtree, one line per node.
inline void printSpaceNode(const SpaceNode& node, std::ostream* out, int depth) {
  *out << "\n"
       << std::string(static_cast<size_t>(depth) * 2, ' ') << node.name
       << (node.kind == SpaceNode::Kind::file ? " [file]" : "") << " bytes=" << node.bytes
       << " files=" << node.fileCount << " latest=" << node.latestChange << " other=" << node.otherBytes << "/"
       << node.otherCount << (node.isCollapsed ? " collapsed" : "") << (node.isComplete ? "" : " incomplete");
  for (const auto& child : node.children) printSpaceNode(child, out, depth + 1);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in SpaceNode's own namespace
// and be included wherever nodes are compared.
inline void PrintTo(const SpaceNode& node, std::ostream* out) {
  printSpaceNode(node, out, 0);
}

}  // namespace bm
