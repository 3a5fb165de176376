#pragma once

#include <string>

namespace bm::test {

// The fixture home every test of the shell runs over (made before the first
// test); the tests hand it to what they make.
const std::string& appTestHome();

}  // namespace bm::test
