#pragma once

#include <optional>

#include "app/AppContext.h"
#include "platform/Home.h"
#include "support/FixturePaths.h"

namespace bm::test {

// A context of the test's own over the test home: nothing kept between
// runs, its preferences in the test home's configuration folder.
inline AppContext appContext() {
  return AppContext(processPaths(), std::nullopt, Date::now, {}, applicationConfigPath() + "/preferences.json");
}

}  // namespace bm::test
