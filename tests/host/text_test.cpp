/*
 * Checks the UTF-8 validator and lossy repair, the SHA-256 hex form, and the shape of random
 * version-4 UUIDs.
 */
#include <gtest/gtest.h>

#include "platform/digest.h"
#include "platform/text.h"

namespace qv {
namespace {

TEST(Utf8, RecognisesWellFormedText) {
  EXPECT_TRUE(is_valid_utf8("plain 砚舟 😀"));
  EXPECT_FALSE(is_valid_utf8("caf\xE9"));          // Latin-1
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));         // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));     // surrogate
  EXPECT_FALSE(is_valid_utf8("\xE7\xA0"));         // cut short
  // The explicit length keeps the NUL byte; a NUL is well-formed UTF-8.
  EXPECT_TRUE(is_valid_utf8(std::string("\0a", 2)));
}

TEST(Utf8, LossyReplacesEachBadByte) {
  // The literal is split so that "b" is not read as part of the hex escape.
  EXPECT_EQ(lossy_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(lossy_utf8("砚"), "砚");
}

TEST(Digest, Sha256AndUuidForms) {
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  auto uuid = random_uuid_v4();
  ASSERT_EQ(uuid.size(), 36u);
  // In the 8-4-4-4-12 layout, index 14 holds the version digit.
  EXPECT_EQ(uuid[14], '4');
  EXPECT_NE(uuid, random_uuid_v4());
}

}  // namespace
}  // namespace qv
