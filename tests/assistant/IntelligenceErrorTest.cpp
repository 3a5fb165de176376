/*
 * Pins the sentences shown when an assistant can't give an answer, and the rules for comparing
 * such errors. The table sends each error through what(), through the describe function and
 * through an exception_ptr, and wants the same text from all three. Exceptions of other types go
 * through the same function, which falls back to a general sentence when there is no text to show.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "assistant/IntelligenceError.h"

namespace bm {
namespace {

TEST(IntelligenceErrorTest, EveryCaseHasItsSentence) {
  struct Case {
    IntelligenceError error;
    std::string text;
  };
  // An empty provider message stays empty and gets no fallback sentence. Rejected figures are part
  // of the error but don't show in its text, whether there is one or five.
  const Case cases[] = {
      {IntelligenceError::providerFailed("Codex: quota reached"), "Codex: quota reached"},
      {IntelligenceError::providerFailed(""), ""},
      {IntelligenceError::notInstalled("Codex"), "Codex isn't installed on this computer."},
      {IntelligenceError::timedOut("Claude Code"), "Claude Code didn't answer in time. Nothing was changed."},
      {IntelligenceError::invalidResponse("Codex"), "Codex answered in a way Brindlemoor couldn't read."},
      {IntelligenceError::unverifiedFigures({"12 GB"}),
       "The answer used a number Brindlemoor didn't measure, so it isn't shown."},
      {IntelligenceError::unverifiedFigures({"1 KB", "2 KB", "3 KB", "4 KB", "5 KB"}),
       "The answer used a number Brindlemoor didn't measure, so it isn't shown."},
      {IntelligenceError::notConnected(), "No AI assistant is connected."},
      {IntelligenceError::protectedLocation(),
       "This is in a protected place, so Brindlemoor doesn't send anything about it."},
      {IntelligenceError::cancelled(), "Cancelled."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.what(), c.text);
    EXPECT_EQ(describeIntelligenceError(c.error), c.text);
    EXPECT_EQ(describeIntelligenceError(std::make_exception_ptr(c.error)), c.text);
  }
}

TEST(IntelligenceErrorTest, EqualityAndOtherErrors) {
  EXPECT_EQ(IntelligenceError::unverifiedFigures({"1 GB", "2 GB"}),
            IntelligenceError::unverifiedFigures({"1 GB", "2 GB"}));
  // The order of the figures counts when two errors are compared.
  EXPECT_FALSE(IntelligenceError::unverifiedFigures({"2 GB", "1 GB"}) ==
               IntelligenceError::unverifiedFigures({"1 GB", "2 GB"}));
  EXPECT_FALSE(IntelligenceError::timedOut("Codex") == IntelligenceError::notInstalled("Codex"));
  EXPECT_EQ(describeIntelligenceError(std::runtime_error("Writing /tmp/x: No space left on device")),
            "Writing /tmp/x: No space left on device");
  EXPECT_EQ(describeIntelligenceError(std::runtime_error("")), "The operation couldn't be completed.");
  // A thrown int isn't a std::exception, so it has no what() to read.
  EXPECT_EQ(describeIntelligenceError(std::make_exception_ptr(42)), "The operation couldn't be completed.");
}

}  // namespace
}  // namespace bm
