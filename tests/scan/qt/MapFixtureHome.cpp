// The scan model harness's fixture home, shared with the scan model's own tests.
#include "model/FixtureHome.cpp"  // NOLINT(bugprone-suspicious-include)
