#pragma once

#include <memory>
#include <string>

namespace bm {
class PathPolicy;
class Trash;
}  // namespace bm

namespace bm::test {

// The whole test program runs against one fixture home folder beside the
// test program (made before
// the first test, removed after the last), with its own XDG data and config
// folders inside it, so nothing touches the real user's home, Trash,
// journal or preferences.
const std::string& fixtureHome();
// The fixture home's path policy, handed to the code under test.
std::shared_ptr<const PathPolicy> fixtureHomePaths();
// The fixture home's Trash, one for the program, as the app's context holds
// one for its home.
Trash& fixtureTrash();

}  // namespace bm::test
