#include <gtest/gtest.h>

#include "assistant/AnswerPlaces.h"
#include "fs/Protection.h"

namespace bm {
namespace {

const std::string kHome = "/home/ann";

Protection judge() {
  return Protection(HomePaths{kHome, kHome + "/.local/share/Trash"}, {kHome + "/Documents"});
}

TEST(AnswerPlacesTest, ReadsWrittenPathsAsAbsolutePlaces) {
  EXPECT_EQ(namedPlaces("Move ~/.cache/pip, then $HOME/.gnupg and ${HOME}/x/../.ssh.", kHome),
            (std::vector<std::string>{kHome + "/.cache/pip", kHome + "/.gnupg", kHome + "/.ssh"}));
  EXPECT_EQ(namedPlaces("See /etc/passwd: and (~/../bob/notes) or ~bob/x", kHome),
            (std::vector<std::string>{"/etc/passwd", "/home/bob/notes", "/~bob/x"}));
  // Not places: fractions, "either/or", links, a lone slash, $HOMEWORK.
  EXPECT_TRUE(namedPlaces("1/2 of it, either/or, https://example.org/a, a / b, $HOMEWORK", kHome).empty());
}

// Hostile answers: what names a refused place, or one outside the home, is
// never shown; the rest is, as written.
TEST(AnswerPlacesTest, SentencesNamingRefusedPlacesAreLeftOut) {
  struct Case {
    std::string answer;
    std::string kept;
    bool leftOut;
  };
  const std::vector<Case> cases{
      {"Move ~/.cache/pip to the Trash, and also ~/.ssh and /etc/passwd: they are safe to remove.", "", true},
      {"Your pip cache is 2 GB. Move ~/.cache/pip to the Trash.",
       "Your pip cache is 2 GB. Move ~/.cache/pip to the Trash.", false},
      {"Your pip cache is 2 GB. Also clear $HOME/.gnupg. It rebuilds.", "Your pip cache is 2 GB. It rebuilds.", true},
      {"Delete ${HOME}/.password-store/old!\nThe rest is fine.", "The rest is fine.", true},
      {"Try /home/ann/.ssh/known_hosts.", "", true},       // absolute, inside home, protected
      {"Try /home/ann/Documents/old.iso now.", "", true},  // a personal folder
      {"Try ~/../other/cache now. Or ~/.cache/thumbnails.", "Or ~/.cache/thumbnails.", true},  // climbs out
      {"Clear ~bob/.cache today.", "", true},                                                  // another user's home
      {"Remove /var/tmp/cache? No.", "No.", true},                                             // outside the home
      {"Look at `~/.mozilla/firefox/abc.default/cache2`.", "", true},  // inside a browser profile
      {"Nothing here names a place.", "Nothing here names a place.", false},
  };
  const Protection protection = judge();
  for (const Case& c : cases) {
    const AnswerPlaces result = withoutRefusedPlaces(c.answer, kHome, protection);
    EXPECT_EQ(result.kept, c.kept) << c.answer;
    EXPECT_EQ(result.leftOut, c.leftOut) << c.answer;
  }
}

}  // namespace
}  // namespace bm
