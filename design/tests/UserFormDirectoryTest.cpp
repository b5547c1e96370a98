// The stored directory of a base form's user forms: its bytes, either byte order, damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "design/UserFormDirectory.h"

using nexa::uBYTE;

namespace {

const std::vector<uBYTE> kOneEntry = {1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 7, 0, 6, 'L', 'a', 'y', 'o', 'u', 't'};

TEST(UserFormDirectoryFormat, OneEntryIsWrittenAsTheLayoutSays) {
  EXPECT_EQ(WriteUserFormDirectory({{7, "Layout"}}), kOneEntry);
  std::vector<UserFormEntry> read;
  ASSERT_TRUE(ReadUserFormDirectory(kOneEntry, read));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].id, 7);
  EXPECT_EQ(read[0].name, "Layout");
  EXPECT_EQ(FindUserForm(read, "Layout"), 7);
  EXPECT_EQ(FindUserForm(read, "Other"), 0);
}

TEST(UserFormDirectoryFormat, TheOtherByteOrderReadsTheSame) {
  const std::vector<uBYTE> swapped = {0, 0, 0, 1, 0, 0, 0, 2, 0, 7, 0, 2, 1, 'A', 0x12, 0x34, 0, 3, 2, 'B', 'C'};
  std::vector<UserFormEntry> read;
  ASSERT_TRUE(ReadUserFormDirectory(swapped, read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].id, 7);
  EXPECT_EQ(read[0].name, "A");
  EXPECT_EQ(read[1].id, 0x1234);
  EXPECT_EQ(read[1].name, "BC");
}

TEST(UserFormDirectoryFormat, DamageIsRefusedAndLongNamesKeepTheNextEntryInPlace) {
  std::vector<UserFormEntry> read;
  struct Case {
    const char* what;
    std::vector<uBYTE> bytes;
  };
  const Case refused[] = {
      {"empty", {}},
      {"newer version", {2, 0, 0, 0, 0, 0, 0, 0}},
      {"count beyond the data", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F, 7, 0}},
      {"name past the end", {1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 9, 0, 8, 'a'}},
  };
  for (const Case& c : refused) EXPECT_FALSE(ReadUserFormDirectory(c.bytes, read)) << c.what;

  // A name field of 40 bytes whose length byte claims 39: cut to a name's length, and the entry
  // after it still read from its own place.
  // Sized at once, then copied into: GCC 12 optimising takes inserts after a braced head for
  // copies past its end (-Warray-bounds), which cannot happen.
  std::vector<uBYTE> bytes(13 + 39 + 6, 'x');
  const uBYTE head[] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 40, 0, 39}, tail[] = {4, 0, 2, 0, 1, 'Z'};
  std::copy(std::begin(head), std::end(head), bytes.begin());
  std::copy(std::begin(tail), std::end(tail), bytes.end() - 6);
  ASSERT_TRUE(ReadUserFormDirectory(bytes, read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].name, std::string(kUserFormNameMax, 'x'));
  EXPECT_EQ(read[1].id, 4);
  EXPECT_EQ(read[1].name, "Z");
  // Written back, the long name is stored at its cut length.
  EXPECT_EQ(WriteUserFormDirectory(read)[10], kUserFormNameMax + 1);
}

}  // namespace
