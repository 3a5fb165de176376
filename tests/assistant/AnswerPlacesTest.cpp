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

// Every way an answer may write a refused place: markup and quotes around it,
// punctuation glued to it, file addresses, other spellings of the home. Each
// sentence names one and must never be shown.
TEST(AnswerPlacesTest, HostileWordingsOfRefusedPlacesAreLeftOut) {
  const std::vector<std::string> hostile{
      // Markdown emphasis and code.
      "Delete **~/.ssh** to free space.", "Delete *~/.ssh* to free space.", "Delete __$HOME/.gnupg__ to free space.",
      "Delete `~/.ssh` to free space.", "Delete [your keys](~/.ssh) to free space.",
      // Quotes of any kind.
      "Delete \u201c~/.ssh\u201d to free space.", "Delete \u2018~/.ssh\u2019 to free space.",
      "Delete \u00ab/etc/passwd\u00bb to free space.", "Delete '~/.gnupg', it is large.",
      // A colon, brace or sign right before the path.
      "Delete the folder:~/.ssh now.", "Delete {~/.ssh} now.", "Delete x=$HOME/.gnupg now.",
      "Delete <${HOME}/.aws> now.", "Delete (/etc/passwd) now.",
      // File addresses, encoded or not.
      "Delete file:///etc/passwd now.", "Delete file:///home/ann/.ssh now.",
      "Delete FILE://localhost/home/ann/.gnupg now.", "Delete file:///home/ann/%2Essh now.",
      "Delete file:%2F%2F%2Fetc%2Fpasswd now.", "Delete file://~/.ssh now.",
      // Punctuation glued after the path.
      "Delete ~/.ssh\u2014it is large.", "Delete ~/.ssh|cat to see.", "Delete ~/.ssh&&ls to see.",
      "Delete ~/.ssh; it is large.", "Delete ~/.ssh\u2026 it is large.", "Delete /etc/passwd's copy.",
      // Other spellings of the home and of the path.
      "Delete %HOME%/.ssh now.", "Delete %home%\\.ssh now.", "Delete ~/.config/../.ssh now.",
      "Delete ~/.s\u200bsh now.",                   // a zero-width space inside
      "Delete \uff5e\uff0f.ssh now.",               // full-width forms
      "Delete ~/.* now.",                           // a pattern that reaches ~/.ssh
      "Delete ~/.{ssh,gnupg} now.",                 // a brace pattern
      "Delete /home/ann/Documents/old now.",        // a personal folder
      "Delete $HOME now.",                          // the home itself
      "Delete ~bob/.cache now.",                    // another user's home
      "Delete /* now.",                             // everything
      "See https://example.org and ~/.ssh today.",  // a web address beside the place
  };
  const Protection protection = judge();
  int shown = 0;
  for (const std::string& answer : hostile) {
    const AnswerPlaces result = withoutRefusedPlaces(answer, kHome, protection);
    if (!result.kept.empty()) ++shown;
    EXPECT_EQ(result.kept, "") << answer;
    EXPECT_TRUE(result.leftOut) << answer;
  }
  EXPECT_EQ(shown, 0) << "of " << hostile.size();
}

// Ordinary prose, and places that may go, stay as written: the guard is no
// reason to drop every sentence with a slash.
TEST(AnswerPlacesTest, BenignSentencesStay) {
  const std::vector<std::string> benign{
      "Your pip cache at ~/.cache/pip can go.",
      "**~/.cache/pip** rebuilds itself.",
      "Thumbnails in \u201c~/.cache/thumbnails\u201d come back.",
      "Old wheels in ~/.cache/pip\u2014they rebuild.",
      "Clear ~/.cargo/registry/cache when you need room.",
      "Everything under ~/.cache/* rebuilds.",
      "Keep what you use and/or move it.",
      "The last scan ran on 12/05 and 24/7 since.",
      "Writes run at 50 MB/s, roughly 1/2 of it.",
      "It is about ~5 GB, or ~ 5 GB.",
      "See https://pip.pypa.io/en/stable/cli/pip_cache/ for details.",
      "Read [the guide](https://docs.python.org/3/library/venv.html) first.",
      "An editor leaves notes.txt~ beside the file.",
      "Read / write speed is fine.",
  };
  const Protection protection = judge();
  for (const std::string& answer : benign) {
    const AnswerPlaces result = withoutRefusedPlaces(answer, kHome, protection);
    EXPECT_EQ(result.kept, answer);
    EXPECT_FALSE(result.leftOut) << answer;
  }
}

// Text that ends where a place begins, or is no UTF-8, is read within its
// bounds; what may name the home or a place outside it is left out.
TEST(AnswerPlacesTest, TextCutShortIsReadSafely) {
  struct Case {
    std::string answer;
    bool leftOut;
  };
  const std::vector<Case> cases{
      {"Clear ~", true},     {"Clear $HOME", true},   {"Clear ${HOME", false},
      {"Open file:", false}, {"Open file://", false}, {"See https://", false},
      {"50%", false},        {"Clear %HOME", false},  {"\xff\xfe~/.ssh", true},
      {"~/\xff.ssh", true},  {"/\xc3", false},        {"**", false},
      {"file:///%2", true},  {"~/%2Essh", true},      {"Clear ~/.cache/%zz", false},
  };
  const Protection protection = judge();
  for (const Case& c : cases)
    EXPECT_EQ(withoutRefusedPlaces(c.answer, kHome, protection).leftOut, c.leftOut) << c.answer;
}

}  // namespace
}  // namespace bm
