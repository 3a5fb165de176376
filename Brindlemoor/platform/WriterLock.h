#pragma once

#include <sys/types.h>

#include <string>

#include "platform/UniqueFd.h"

namespace bm {

// An exclusive lock on a plain file of this user, held on its own open file
// description (flock): a second take of the same file fails, in this process
// or any other, until the holder lets go or ends, however it ends.
struct WriterLock {
  enum class State {
    held,     // this object holds it
    busy,     // another holder has it now
    refused,  // the file is not this user's plain file, or cannot be used
  };
  State state = State::refused;
  UniqueFd fd;          // while held
  std::string problem;  // why, when busy or refused

  bool held() const { return state == State::held; }
};

// Takes the lock file `name` in the open folder `folder` (made 0600 when
// missing). Whatever is at the name that is not a plain file (a link, a
// folder, a socket, a FIFO) is never the lock: it makes way. A plain file
// of another user, or one without room for this user's lock, is refused
// (never removed: its owner may hold it this moment). `shown` names the
// file in the problem text.
WriterLock takeWriterLock(int folder, const std::string& name, const std::string& shown);

// The folder at `path` (what a link there leads to) when it is this user's
// own, made private (0700) when others could read or write in it; an
// invalid descriptor and `problem` otherwise.
UniqueFd openPrivateFolder(const std::string& path, std::string& problem);

}  // namespace bm
