#include "platform/fundus/VString.h"

#include <gtest/gtest.h>

#include <cstring>

using nexa::sLONG;
using nexa::UniChar;
using nexa::VString;

namespace {

sLONG RefCount(const VString& s) {
  sLONG length = 0, capacity = 0;
  UniChar* buf = s.RetainBuffer(&length, &capacity);
  sLONG count = *VString::BufferRefCount(buf, capacity) - 1;
  VString::ReleaseBuffer(buf, capacity);
  return count;
}

}  // namespace

TEST(VString, CopySharesTheBufferUntilWritten) {
  VString a("hello");
  VString b = a;
  EXPECT_EQ(a.GetCPointer(), b.GetCPointer());
  EXPECT_EQ(RefCount(a), 2);
  b.AppendUniChar(u'!');
  EXPECT_NE(a.GetCPointer(), b.GetCPointer());
  EXPECT_EQ(a.ToUTF8(), "hello");
  EXPECT_EQ(b.ToUTF8(), "hello!");
  EXPECT_EQ(RefCount(a), 1);
  EXPECT_EQ(RefCount(b), 1);
}

TEST(VString, RefCountSitsAfterTheTerminatorAtTheNext4ByteBoundary) {
  for (sLONG capacity : {0, 1, 2, 3, 4, 5, 10, 11}) {
    UniChar* buf = VString::AllocateBuffer(capacity);
    ASSERT_NE(buf, nullptr);
    size_t expectedOffset = (size_t(capacity + 1) * 2 + 3) & ~size_t(3);
    auto* count = VString::BufferRefCount(buf, capacity);
    EXPECT_EQ(reinterpret_cast<char*>(count) - reinterpret_cast<char*>(buf), ptrdiff_t(expectedOffset));
    EXPECT_EQ(*count, 1);
    VString s;
    s.ShareBuffer(buf, 0, capacity);
    EXPECT_EQ(*count, 2);
    VString::ReleaseBuffer(buf, capacity);
    EXPECT_EQ(*count, 1);
  }
}

TEST(VString, RetainBufferHandsOutOneMoreReference) {
  VString a("abc");
  sLONG length = 0, capacity = 0;
  UniChar* buf = a.RetainBuffer(&length, &capacity);
  EXPECT_EQ(length, 3);
  EXPECT_GE(capacity, 3);
  EXPECT_EQ(*VString::BufferRefCount(buf, capacity), 2);
  // A writer must not change what the other holder sees.
  a.AppendUniChar(u'd');
  EXPECT_EQ(std::u16string_view(buf, 3), u"abc");
  VString::ReleaseBuffer(buf, capacity);
}

TEST(VString, EditingCountsFromOne) {
  VString s("abcdef");
  EXPECT_EQ(s.GetSubString(2, 3).ToUTF8(), "bcd");
  EXPECT_EQ(s.GetSubString(5, 10).ToUTF8(), "ef");
  EXPECT_EQ(s.GetSubString(7, 1).ToUTF8(), "");
  EXPECT_EQ(s.FindRawString("cd"), 3);
  EXPECT_EQ(s.FindRawString("cd", 4), 0);
  s.Remove(2, 2);
  EXPECT_EQ(s.ToUTF8(), "adef");
  s.Insert("XY", 2);
  EXPECT_EQ(s.ToUTF8(), "aXYdef");
  s.Replace("-", 1, 3);
  EXPECT_EQ(s.ToUTF8(), "-def");
  s.Truncate(2);
  EXPECT_EQ(s.ToUTF8(), "-d");
  EXPECT_EQ(s.GetUniChar(2), u'd');
  EXPECT_EQ(s.GetUniChar(3), 0);
}

TEST(VString, Utf8RoundTripKeepsSupplementaryCharacters) {
  const char* text = "d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80";
  VString s(text);
  EXPECT_EQ(s.GetLength(), 9);  // the emoji is a surrogate pair
  EXPECT_EQ(s.ToUTF8(), text);
  VString bad(std::string_view("a\xC3", 2));
  EXPECT_EQ(bad.GetLength(), 2);
  EXPECT_EQ(bad[1], 0xFFFD);
}

TEST(VString, AppendingToItselfAndNumbers) {
  VString s("ab");
  s.AppendUniChars(s.GetCPointer(), s.GetLength());
  EXPECT_EQ(s.ToUTF8(), "abab");
  VString n;
  n.AppendLong(-42).AppendCString(" ").AppendReal(2.5);
  EXPECT_EQ(n.ToUTF8(), "-42 2.5");
  EXPECT_EQ(VString(" 12.5xyz").GetReal(), 12.5);
  EXPECT_EQ(VString("abc").GetLong(), 0);
}
