#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "vault/qt/RefusalWords.h"

namespace bm {
namespace {

TEST(ProtectionReasonTest, EveryReasonHasItsSentence) {
  using R = RefusalKind;
  using P = ProtectionReason;
  const std::vector<std::pair<Refusal, std::string>> expected{
      {R::systemPath, "Outside what Brindlemoor may move"},
      {R::outsideGrantedScope, "Outside what Brindlemoor may move"},
      {P::outsideHome, "Outside what Brindlemoor may move"},
      {P::personalPlace, "In a folder where Brindlemoor moves nothing picked by hand"},
      {P::secretName, "In a folder where Brindlemoor moves nothing picked by hand"},
      {P::staysWhole, "In a folder where Brindlemoor moves nothing picked by hand"},
      {P::trash, "In a folder where Brindlemoor moves nothing picked by hand"},
      {R::symlinkInPath, "Couldn't be checked safely"},
      {R::unreadable, "Couldn't be checked safely"},
      {R::datalessFile, "In a cloud folder"},
      {P::cloudStorage, "In a cloud folder"},
      {P::photoLibrary, "Inside a photo library"},
      // The tool its marker showed, or none told.
      {VersionControl::git, "Inside a Git project"},
      {VersionControl::mercurial, "Inside a Mercurial project"},
      {VersionControl::subversion, "Inside a Subversion project"},
      {VersionControl::fossil, "Inside a Fossil project"},
      {R::gitWorkingTree, "Inside a version-control project"},
      {R::multiplyLinked, "Has other names on this disk (hard links)"},
      {R::protectedDescendant, "Holds something Brindlemoor won't move"},
      {R::sizeChangedSinceScan, "Changed since Brindlemoor looked"},
      {R::stalePlan, "Changed since Brindlemoor looked"},
      {R::identityChanged, "Changed since Brindlemoor looked"},
      {R::matchChanged, "Changed since Brindlemoor looked"},
  };
  for (const auto& [reason, sentence] : expected)
    EXPECT_EQ(RefusalWords::sentence(reason).toStdString(), sentence) << toString(reason);
}

}  // namespace
}  // namespace bm
