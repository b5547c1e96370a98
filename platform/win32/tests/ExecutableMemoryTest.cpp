#include "platform/win32/ExecutableMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// mov eax, 42 ; ret
const uint8_t kReturn42[] = {0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC3};

TEST(ExecutableMemoryTest, CodeWrittenThenProtectedRuns) {
  for (bool low : {false, true}) {
    void* pages = win32::AllocateCodePages(sizeof kReturn42, low);
    ASSERT_NE(pages, nullptr) << "low " << low;
    if (low) {
      EXPECT_LT(reinterpret_cast<uintptr_t>(pages) + sizeof kReturn42, uintptr_t(1) << 31);
    }
    std::memcpy(pages, kReturn42, sizeof kReturn42);
    ASSERT_TRUE(win32::ProtectCodePages(pages, sizeof kReturn42));
    auto proc = reinterpret_cast<int (*)()>(pages);
    EXPECT_EQ(proc(), 42);
    win32::FreeCodePages(pages, sizeof kReturn42);
  }
}

TEST(ExecutableMemoryTest, NullIsNotProtected) { EXPECT_FALSE(win32::ProtectCodePages(nullptr, 16)); }

}  // namespace
