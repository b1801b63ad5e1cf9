#include "device_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bulkport {
namespace {

TEST(DeviceMatch, Ids) {
  const DeviceInfo camera{0x04B4, 0x0328, "1-2"};
  EXPECT_TRUE(matchesIds(camera, 0x04B4, 0x0328));
  EXPECT_FALSE(matchesIds(camera, 0x04B4, 0x1004));
  EXPECT_FALSE(matchesIds(camera, 0x1234, 0x0328));
  EXPECT_FALSE(matchesIds(camera, 0x104B4, 0x0328)) << "no truncation to 16 bits";
  EXPECT_FALSE(matchesIds(camera, -1, -1));
}

TEST(DeviceMatch, ProductString) {
  struct Case {
    const char* product;
    bool ours;
  };
  const Case cases[] = {
      {"Korvane", true},   {"Korvane Line Camera", true},
      {"xKorvaney", true}, {"USB Korvane", true},
      {"korvane", false},  {"KORVANE", false},
      {"Korvan", false},   {"", false},
      {"Other", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isOurProduct(c.product), c.ours) << c.product;
}

std::vector<std::uint8_t> descriptor(const std::u16string& text) {
  std::vector<std::uint8_t> d{static_cast<std::uint8_t>(2 + 2 * text.size()), 3};
  for (char16_t c : text) {
    d.push_back(static_cast<std::uint8_t>(c & 0xFF));
    d.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return d;
}

TEST(StringDescriptor, Decodes) {
  struct Case {
    std::u16string text;
    std::string utf8;
  };
  const Case cases[] = {
      {u"Korvane LC", "Korvane LC"},
      {u"Korvane \u00b5-Spektrometer", "Korvane \xc2\xb5-Spektrometer"},
      {u"\u20ac", "\xe2\x82\xac"},
      {u"\U0001F52C", "\xf0\x9f\x94\xac"},                            // a surrogate pair
      {std::u16string(1, char16_t(0xD800)) + u"x", "\xef\xbf\xbdx"},  // lone high surrogate
      {std::u16string(1, char16_t(0xDC00)), "\xef\xbf\xbd"},          // lone low surrogate
      {u"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeStringDescriptor(descriptor(c.text)), c.utf8);
}

TEST(StringDescriptor, RejectsWhatIsNotAString) {
  EXPECT_EQ(decodeStringDescriptor({}), "");
  EXPECT_EQ(decodeStringDescriptor(std::vector<std::uint8_t>{4, 2, 'K', 0}), "");
  // bLength beyond the bytes received is bounded by what arrived.
  EXPECT_EQ(decodeStringDescriptor(std::vector<std::uint8_t>{200, 3, 'K', 0, 'o', 0}), "Ko");
  // An odd byte at the end is no code unit.
  EXPECT_EQ(decodeStringDescriptor(std::vector<std::uint8_t>{5, 3, 'K', 0, 'o'}), "K");
}

TEST(StringDescriptor, CutsAtACharacterBoundary) {
  const std::u16string text = std::u16string(63, u'a') + u"\u20ac\u20ac";  // 63 + 6 bytes of UTF-8
  EXPECT_EQ(decodeStringDescriptor(descriptor(text), 64), std::string(63, 'a'));
  EXPECT_EQ(decodeStringDescriptor(descriptor(text), 66), std::string(63, 'a') + "\xe2\x82\xac");
  EXPECT_EQ(decodeStringDescriptor(descriptor(std::u16string(125, u'K') + u"\u20ac")),
            std::string(125, 'K'));
}

TEST(ClipUtf8, KeepsWholeCharacters) {
  EXPECT_EQ(clipUtf8("Korvane", 127), "Korvane");
  EXPECT_EQ(clipUtf8("ab\xe2\x82\xac", 4), "ab");
  EXPECT_EQ(clipUtf8("ab\xe2\x82\xac", 5), "ab\xe2\x82\xac");
  EXPECT_EQ(clipUtf8(std::string(200, 'x')).size(), kMaxProductBytes);
}

}  // namespace
}  // namespace bulkport
