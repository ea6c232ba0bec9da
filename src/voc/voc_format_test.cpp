/*
 * Checks the version text and the header's fields against bytes written out by hand.
 */
#include "voc/voc_format.h"

#include <gtest/gtest.h>

namespace quentar {
namespace {

TEST(VersionText, TwoBytes) {
  EXPECT_EQ(versionText(0x010A), "1.10");
  // Each byte is a decimal number of its own: 14h shows as 20, and 05h as 5 with no zero in front.
  EXPECT_EQ(versionText(0x0114), "1.20");
  EXPECT_EQ(versionText(0x0105), "1.5");
  EXPECT_EQ(versionText(0x0000), "0.0");
  EXPECT_EQ(versionText(0xFFFF), "255.255");
}

TEST(VocHeader, FieldsAreLittleEndianWords) {
  VocHeader header;
  const std::string bytes =
      std::string("Creative Voice File\x1a", 20) + std::string("\x1a\x00\x0a\x01\x29\x11", 6);
  std::copy(bytes.begin(), bytes.end(), header.bytes.begin());
  EXPECT_EQ(header.signature(), kVocSignature);
  EXPECT_EQ(header.dataOffset(), 26);
  EXPECT_EQ(header.version(), 0x010A);
  // The offset is a signed word, so FFFFh reads as -1.
  header.bytes[20] = '\xff';
  header.bytes[21] = '\xff';
  EXPECT_EQ(header.dataOffset(), -1);
}

}  // namespace
}  // namespace quentar
