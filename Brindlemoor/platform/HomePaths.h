#pragma once

#include <string>
#include <vector>

#include "platform/Home.h"

namespace bm {

// The home folder and its Trash, read once and handed to the services that
// decide what may be touched, so each judges against the home it was made for.
struct HomePaths {
  std::string home;   // without a trailing "/"
  std::string trash;  // <xdgDataHome>/Trash
  // Where catalogue templates below ~/.cache, ~/.config, ~/.local/share and
  // ~/.local/state lead instead: each of $XDG_CACHE_HOME, $XDG_CONFIG_HOME,
  // $XDG_DATA_HOME and $XDG_STATE_HOME that is set, absolute and not the
  // default itself.
  std::vector<XdgBase> xdg = {};
  // $XDG_DATA_HOME and $XDG_CONFIG_HOME of this home; empty: the defaults
  // below `home`.
  std::string dataHome = {};
  std::string configHome = {};
  // The swap files Linux used when the home was read (/proc/swaps): the
  // system's, never the user's to move, wherever they lie.
  std::vector<std::string> swapFiles = {};

  // dataHome, else <home>/.local/share.
  std::string xdgDataHome() const;
  // configHome, else <home>/.config.
  std::string xdgConfigHome() const;
  // <xdgDataHome>/Brindlemoor: the journal and the other state files.
  std::string stateFolder() const;
  // <xdgConfigHome>/Brindlemoor: the preferences.
  std::string configFolder() const;

  // The process's, read now: the home is $BM_HOME when set (tests and
  // previews; as forFixture), else the password database entry of the real
  // user, else "/home/" + login name, read once for the process. The app
  // reads it once, in main, and hands it down. The home is its real path
  // (as forFixture), and an XDG variable naming a folder of it through a
  // link is read as below that path (rebasedOnHome).
  static HomePaths ofProcess();
  // A fixture home of a test or a preview: every XDG folder at its default
  // below `home`, whatever the environment says, so nothing reaches the real
  // user's folders. The links on the way to `home` and at it are resolved
  // (the system's, not an attacker's); those inside it stay.
  static HomePaths forFixture(const std::string& home);

  bool operator==(const HomePaths&) const = default;
};

}  // namespace bm
