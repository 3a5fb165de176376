#pragma once

#include <vector>

#include "tour/Gallery.h"

namespace bm {

// The gallery's pages, one builder per component and state.
std::vector<BMGalleryEntry> makeGalleryEntries();

}  // namespace bm
