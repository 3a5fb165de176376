/*
 * Gathers the process's home, trash and moved XDG folders; the other members stay empty.
 */
#include "platform/HomePaths.h"

#include "platform/Home.h"
#include "platform/Trash.h"

namespace bm {

HomePaths HomePaths::ofProcess() {
  return {userHomePath(), Trash::homeTrashPath(), movedXdgBases()};
}

}  // namespace bm
