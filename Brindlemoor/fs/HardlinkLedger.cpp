#include "fs/HardlinkLedger.h"

#include <cstdio>
#include <cstdlib>

namespace bm {

uint64_t HardlinkLedger::countSighting(const Key& key) {
  uint64_t& count = sightings[key];
  if (count == UINT64_MAX) {
    // Real link counts cannot get here.
    std::fputs("HardlinkLedger: sighting count overflow\n", stderr);
    std::abort();
  }
  return ++count;
}

bool HardlinkLedger::recordSighting(const FileStatus& metadata) {
  if (metadata.linkCount < 2) return true;
  return countSighting(Key{metadata.device, metadata.inode}) == 1;
}

}  // namespace bm
