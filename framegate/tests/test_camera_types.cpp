// Camera type, timing class and EEPROM flag from the module number.
#include <gtest/gtest.h>

#include <string_view>

#include "camera_types.h"

namespace {

using framegate::Classification;
using framegate::ModuleNo;

// The text, NUL-padded to 14 bytes; embedded NULs and blanks are kept.
ModuleNo module(std::string_view text) {
  ModuleNo m{};
  for (std::size_t i = 0; i < text.size() && i < m.size(); ++i) m[i] = text[i];
  return m;
}

TEST(Classify, LaterRulesOverrideEarlierOnes) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view module;
    Classification expected;
  } cases[] = {
      {"LYN-2048E", {1, 3}},
      {"LYN-3648", {1, 3}},
      {"LYN-1024", {5, 0}},
      {"LYN-1024-ZO", {6, 0}},  // the "1024" rule comes after the "LYN" rule
      {"JUV-1024E", {5, 0}},
      {"JUV-2048", {1, 3}},
      {"QEM-2048", {1, 3}},
      {"BIZ5K72", {1, 3}},
      {"BIZ6R38", {2, 2}},
      {"8W36E", {3, 4}},
      {"5K72-8W36", {3, 4}},
      {"CCD947M", {4, 0}},
      {"947M-1024", {5, 0}},
      {"ZOP-1024", {6, 0}},
      {"ZOP-2048", {0, 3}},
      {"P407-YR", {0, 3}},
      {"", {0, 3}},
      {"lyn-2048E", {0, 3}},        // case-sensitive
      {"LYN\0\0001024"sv, {1, 3}},  // the text ends at the first NUL
      {"LYN-2048-ABCDE", {1, 3}},   // all 14 characters, no NUL
      {"ZZZZZZZZZZ1024", {5, 0}},   // a match in the last characters counts
  };
  for (const auto& c : cases) EXPECT_EQ(framegate::classify(module(c.module)), c.expected) << c.module;
}

TEST(EepromFlag, SetByATrailingEOfATypeOneModuleOnly) {
  using namespace std::string_view_literals;
  const struct {
    int type;
    std::string_view module;
    bool flag;
  } cases[] = {
      {1, "LYN-2048E", true},
      {1, "LYN-2048E     ", true},  // blanks after the E
      {1, "LYN-2048E E", true},
      {1, "LYN-2048EE", true},
      {1, "LYN-2048E1", false},
      {1, "LYN-2048", false},
      {1, "LYN-2048-ABCDE", true},              // 14 characters, no NUL
      {1, "LYN\0\0\0\0\0\0\0\0\0\0E"sv, true},  // the scan reads past a NUL
      {1, "", false},
      {1, "E", true},
      {3, "8W36E", false},
      {5, "JUV-1024E", false},
      {0, "ZOP-2048E", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(framegate::hasEepromFlag(c.type, module(c.module)), c.flag) << "type " << c.type << " " << c.module;
}

TEST(TimingClasses, GeometryOfEachTypeMatchesItsSensor) {
  const int pixels[] = {3648, 3648, 2048, 8100, 1024, 1024, 1024};
  for (int type = 0; type < framegate::kCameraTypeCount; ++type) {
    const auto& timing = framegate::kTimingClasses[static_cast<std::size_t>(framegate::kTimingClassOfType[type])];
    EXPECT_EQ(timing.rows * timing.pixelsPerRow, pixels[type]) << "type " << type;
  }
}

}  // namespace
