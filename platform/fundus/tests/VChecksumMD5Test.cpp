#include "platform/fundus/VChecksumMD5.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fundus/VString.h"

using nexa::VChecksumMD5;
using nexa::VString;

TEST(VChecksumMD5, KnownVectors) {
  // RFC 1321, appendix A.5.
  struct Case {
    const char* input;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    VString hex;
    ASSERT_EQ(VChecksumMD5::GetChecksumFromBytesHexa(c.input, std::string(c.input).size(), hex), nexa::VE_OK);
    EXPECT_EQ(hex.ToUTF8(), c.hex) << c.input;
    ASSERT_EQ(VChecksumMD5::GetChecksumFromStringUTF8Hexa(VString(c.input), hex), nexa::VE_OK);
    EXPECT_EQ(hex.ToUTF8(), c.hex) << c.input;
  }
}

TEST(VChecksumMD5, ChunksGiveTheDigestOfTheWhole) {
  VChecksumMD5 md5;
  md5.Update("mess", 4);
  md5.Update("", 0);
  md5.Update("age digest", 10);
  VChecksumMD5::Digest digest;
  ASSERT_EQ(md5.GetChecksum(digest), nexa::VE_OK);
  VString hex;
  VChecksumMD5::EncodeChecksumHexa(digest, hex);
  EXPECT_EQ(hex.ToUTF8(), "f96b697d7cb7938d525a2f31aaf161d0");
  // The object starts over after a digest.
  md5.Update("abc", 3);
  md5.GetChecksum(digest);
  VChecksumMD5::EncodeChecksumHexa(digest, hex);
  EXPECT_EQ(hex.ToUTF8(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5.Update(nullptr, 1), nexa::VE_INVALID_PARAMETER);
}

TEST(VChecksumMD5, Base64OfADigest) {
  VChecksumMD5::Digest digest;
  VString text;
  VChecksumMD5::GetChecksumFromBytes("", 0, digest);
  VChecksumMD5::EncodeChecksumBase64(digest, text);
  EXPECT_EQ(text.ToUTF8(), "1B2M2Y8AsgTpgAmY7PhCfg==");
  VChecksumMD5::GetChecksumFromBytes("abc", 3, digest);
  VChecksumMD5::EncodeChecksumBase64(digest, text);
  EXPECT_EQ(text.ToUTF8(), "kAFQmDzST7DWlj99KOF/cg==");
}
