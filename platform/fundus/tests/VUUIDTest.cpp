#include "platform/fundus/VUUID.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/fundus/VString.h"

using nexa::VString;
using nexa::VUUID;
using nexa::VUUIDBuffer;

namespace {

std::string Text(const VUUID& id) {
  VString s;
  id.GetString(s);
  return s.ToUTF8();
}

}  // namespace

TEST(VUUID, TextRoundTrip) {
  VUUIDBuffer bytes = {0x12, 0x3E, 0x45, 0x67, 0xE8, 0x9B, 0x12, 0xD3, 0xA4, 0x56, 0x42, 0x66, 0x14, 0x17, 0x40, 0x00};
  VUUID id(bytes);
  EXPECT_EQ(Text(id), "123E4567E89B12D3A456426614174000");
  for (const char* text : {"123E4567E89B12D3A456426614174000", "123e4567-e89b-12d3-a456-426614174000",
                           "{123E4567-E89B-12D3-A456-426614174000}", " 123e4567e89b12d3a456426614174000 "}) {
    VUUID back;
    EXPECT_TRUE(back.FromXMLString(VString(text))) << text;
    EXPECT_EQ(back, id) << text;
    EXPECT_FALSE(back.IsNull());
  }
  for (const char* bad : {"", "123E4567E89B12D3A45642661417400", "123E4567E89B12D3A4564266141740000",
                          "123E4567-E89B12D3-A456-426614174000X", "123E4567-E89B-12D3-A456_426614174000",
                          "G23E4567E89B12D3A456426614174000", "{123E4567E89B12D3A456426614174000"}) {
    VUUID back(true);
    EXPECT_FALSE(back.FromXMLString(VString(bad))) << bad;
    EXPECT_TRUE(back.IsNull()) << bad;
  }
}

TEST(VUUID, GeneratedOnesAreRandomVersion4AndUnique) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    VUUID id(true);
    ASSERT_FALSE(id.IsNull());
    EXPECT_EQ(id.GetBuffer()[6] >> 4, 4);
    EXPECT_EQ(id.GetBuffer()[8] & 0xC0, 0x80);
    std::string text = Text(id);
    ASSERT_EQ(text.size(), 32u);
    EXPECT_TRUE(seen.insert(text).second) << text;
    VUUID back;
    back.FromString(VString(text));
    EXPECT_EQ(back, id);
  }
  VUUID a(true), b = a;
  b.Regenerate();
  EXPECT_NE(a, b);
}

TEST(VUUID, NullUUID) {
  VUUID none;
  EXPECT_TRUE(none.IsNull());
  EXPECT_EQ(Text(none), std::string(32, '0'));
  VUUID zeros(true);
  EXPECT_TRUE(zeros.FromXMLString(VString(std::string(32, '0'))));
  EXPECT_TRUE(zeros.IsNull());
  EXPECT_EQ(zeros, none);
  EXPECT_TRUE(VUUID(false).IsNull());
}

// Identifiers made by several threads at once, and by a forked child next to its parent, are all
// different (each draws random bytes of its own).
TEST(VUUID, ThreadsAndAForkedChildMakeDifferentOnes) {
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kEach; ++i) made[size_t(t)].push_back(Text(VUUID(true)));
    });
  for (std::thread& t : threads) t.join();
  std::set<std::string> seen;
  for (const auto& list : made)
    for (const std::string& text : list) EXPECT_TRUE(seen.insert(text).second) << text;
  // The parent has random bytes left over from the identifier it just made; the child's first
  // identifier must not be the parent's next one.
  VUUID before(true);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const VUUIDBuffer bytes = VUUID(true).GetBuffer();
    const bool written = ::write(pipeEnds[1], bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ::_exit(written ? 0 : 1);
  }
  VUUIDBuffer fromChild{};
  EXPECT_EQ(::read(pipeEnds[0], fromChild.data(), fromChild.size()), ssize_t(fromChild.size()));
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  VUUID next(true);
  VUUID childs;
  childs.FromBuffer(fromChild);
  EXPECT_NE(childs, next);
  EXPECT_NE(childs, before);
}
