#pragma once

#include <optional>

#include "app/AppContext.h"
#include "app/AppTestHome.h"
#include "platform/Home.h"
#include "platform/HomePaths.h"
#include "support/FixturePaths.h"

namespace bm::test {

// The test home's path policy, handed to what a test makes.
inline std::shared_ptr<const PathPolicy> appHomePaths() {
  return pathsOf(appTestHome());
}

// A context of the test's own over the test home: nothing kept between
// runs, its preferences in the test home's configuration folder.
inline AppContext appContext() {
  return AppContext(appHomePaths(), std::nullopt, Date::now, {},
                    applicationConfigPath(HomePaths::forFixture(appTestHome())) + "/preferences.json");
}

}  // namespace bm::test
