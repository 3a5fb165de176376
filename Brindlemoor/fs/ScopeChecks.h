#pragma once

#include <string>
#include <utility>

#include "base/CleanerError.h"

namespace bm {

class PathPolicy;

// Why a scope check kept a path out, as a record the screens word; the
// path is the normalised one the check judged.
struct ScopeRefusal {
  enum class Kind {
    protectedOrOutOfHome,  // the home folder itself, outside it and every owned mock root, protected, or a trash folder
    notACache,             // no cache rule matches
  };
  Kind kind = Kind::protectedOrOutOfHome;
  std::string path;
  bool operator==(const ScopeRefusal&) const = default;
};

// A scope check's refusal as it is thrown: a SafetyViolation whose message
// is for the log, carrying the record for whoever words it.
class ScopeRefusedError : public CleanerError {
 public:
  explicit ScopeRefusedError(ScopeRefusal refusal);
  const ScopeRefusal& refusal() const { return refusal_; }

 private:
  ScopeRefusal refusal_;
};

// Each check judges against the home folder of the path policy it is given.

// Whether the core may operate on a path: inside the home folder or an owned
// mock root (fs/OwnedMockRoots.h: one this process made; none in a normal
// run), not protected, not the home folder or a trash folder, no link at the end.
// Returns the normalised path; throws ScopeRefusedError (or the errors of
// normalisation, of the mock root's verification and of the link refusal).
std::string checkProtectedOrOutOfHome(const PathPolicy& policy, const std::string& path);

// The validator of the cache clean: returns when the path is a recognised
// cache location, its folders read below the home folder or below the owned
// mock root that holds it; throws ScopeRefusedError otherwise (SafetyViolation
// "Unrecognized path scope" when that mock root was torn down meanwhile).
void classifyPathScope(const PathPolicy& policy, const std::string& path);

// The validator of the leftover clean: returns when the path lies below one
// of the folders where Linux apps keep what they own (not the folder itself).
void validateAppDataPath(const PathPolicy& policy, const std::string& path);

}  // namespace bm
