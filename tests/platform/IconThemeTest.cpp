#include <gtest/gtest.h>

#include "platform/IconTheme.h"

namespace bm {
namespace {

// What an icon theme is asked for: a bare name, never a path.
TEST(IconThemeTest, ThemeNamesAreBareNames) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"org.example.Notes", "org.example.Notes"},
      {"firefox.png", "firefox"},
      {"editor.svg", "editor"},
      {"/usr/share/pixmaps/editor.png", std::nullopt},
      {"icons/editor", std::nullopt},
      {"", std::nullopt},
      {".png", std::nullopt},
      {"..", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
  };
  for (const auto& [value, name] : cases) EXPECT_EQ(iconThemeName(value), name) << value;
}

}  // namespace
}  // namespace bm
