/*
 * Pins the exact sentence shown when the autostart entry cannot be written or removed. Each table
 * row pairs a failure (action, folder, error number, detail) with its whole text, and the loop
 * asks for that text twice, from the failure itself and from the exception that wraps it. An
 * exception of another type is checked last and gets a more general sentence.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "app/LoginItemWords.h"

namespace bm {
namespace {

using Action = LoginItemFailure::Action;

// The note under "Open at login" is a sentence: what happened, where (as the
// app shows paths) and what to do, never the bare system text.
TEST(LoginItemWordsTest, WordsEachFailureAsASentence) {
  // Handed to the wording as an argument, so the folder need not exist: it is the prefix that
  // becomes "~", in the folder and in the detail text alike.
  const std::string home = "/home/ada";
  const std::string folder = home + "/.config/autostart";
  struct Case {
    LoginItemFailure failure;
    const char* text;
  };
  // EACCES and EPERM share one reason. ENOTDIR has none of its own, so the system's text goes in
  // brackets; with error number 0 the detail takes that place.
  const Case cases[] = {
      {{Action::saving, folder, EACCES, {}},
       "Brindlemoor couldn't write its autostart entry in ~/.config/autostart because permission was denied. Make that "
       "folder writable for you, then try again."},
      {{Action::removing, folder, EPERM, {}},
       "Brindlemoor couldn't remove its autostart entry from ~/.config/autostart because permission was denied. "
       "Make that folder writable for you, then try again."},
      {{Action::saving, folder, EROFS, {}},
       "Brindlemoor couldn't write its autostart entry in ~/.config/autostart because that folder is on a read-only "
       "file system."},
      {{Action::saving, folder, ENOSPC, {}},
       "Brindlemoor couldn't write its autostart entry in ~/.config/autostart because the disk is full. Free some "
       "space, then try again."},
      {{Action::removing, folder, ENOTDIR, {}},
       "Brindlemoor couldn't remove its autostart entry from ~/.config/autostart (Not a directory). Try again, or "
       "check that folder."},
      {{Action::saving, "/elsewhere/autostart", 0, "Saving " + folder + "/x.desktop: Input/output error"},
       "Brindlemoor couldn't write its autostart entry in /elsewhere/autostart (Saving "
       "~/.config/autostart/x.desktop: Input/output error). Try again, or check that folder."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure.errorNumber);
    EXPECT_EQ(LoginItemWords::failure(c.failure, home).toStdString(), c.text);
    EXPECT_EQ(LoginItemWords::failure(LoginItemError(c.failure), home).toStdString(), c.text);
  }
  EXPECT_EQ(LoginItemWords::failure(std::runtime_error("no room in " + folder), home).toStdString(),
            "Brindlemoor couldn't change its autostart entry (no room in ~/.config/autostart). Try again.");
}

}  // namespace
}  // namespace bm
