// Shared blocks between processes of ours: the layout, the cuts at the capacity, a protected
// block read-only elsewhere, a lock whose holder died, and the blocks of a creator that was
// killed taken away by the next open.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSharedMemoryBlock.h"

using namespace oldbox;

namespace {

namespace fs = std::filesystem;

// A runtime folder of the test's own, so that shards never share a list of blocks.
class SharedMemoryTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    fRuntimeBefore = before ? before : "";
    fHadRuntime = before != nullptr;
    fRuntime = fs::temp_directory_path() / ("qz-shm-test-" + std::to_string(getpid()));
    fs::create_directories(fRuntime);
    setenv("XDG_RUNTIME_DIR", fRuntime.c_str(), 1);
  }
  void TearDown() override {
    if (fHadRuntime)
      setenv("XDG_RUNTIME_DIR", fRuntimeBefore.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    fs::remove_all(fRuntime, ignored);
    ToolboxTest::TearDown();
  }
  static std::string BlockName(const char* what) { return std::string("qztest_") + what + "_" + std::to_string(getpid()); }
  static bool Listed(const std::string& name) {
    auto names = VSharedMemoryBlock::ListRegisteredBlocks();
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  // Runs the child's work in a process of its own; its exit status.
  template <class F>
  static int InChild(F work) {
    pid_t child = fork();
    if (child == 0) _exit(work());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  fs::path fRuntime;
  std::string fRuntimeBefore;
  bool fHadRuntime = false;
};

TEST_F(SharedMemoryTest, AccessesAreCutAtTheCapacity) {
  const std::string name = BlockName("cut");
  VSharedMemoryBlock block;
  ASSERT_TRUE(block.Create(name, 10, false));
  EXPECT_EQ(VSharedMemoryBlock::MappingSize(10), 24u);
  bool isProtected = true;
  EXPECT_EQ(block.GetInfo(&isProtected), 10);
  EXPECT_FALSE(isProtected);
  const char twenty[] = "abcdefghijklmnopqrst";
  EXPECT_EQ(block.WriteAt(twenty, 20, 4), 6);
  EXPECT_EQ(block.WriteAt(twenty, 1, 11), 0) << "an offset beyond the capacity";
  char back[10] = {};
  EXPECT_EQ(block.ReadAt(back, 10, 0), 10);
  EXPECT_EQ(std::memcmp(back + 4, "abcdef", 6), 0);
  EXPECT_EQ(block.SetLongAt(77, 9), 0) << "the slot at 12 lies outside";
  EXPECT_EQ(block.GetLongAt(12), 0);
  EXPECT_EQ(block.SetLongAt(5, 1), 0x64636261);  // slot 4: "abcd"
  EXPECT_EQ(block.AddLongAt(3, 4), 5);
  EXPECT_EQ(block.GetLongAt(4), 8);
  EXPECT_TRUE(Listed(name));
  VSharedMemoryBlock twin;
  EXPECT_FALSE(twin.Create(name, 4, false)) << "a name in use";
  EXPECT_EQ(block.GetInfo(nullptr), 10) << "left untouched";
  // Names that cannot be an object's.
  VSharedMemoryBlock bad;
  EXPECT_FALSE(bad.Create("a/b", 4, false));
  EXPECT_FALSE(bad.Create(std::string(251, 'n'), 4, false));
  EXPECT_FALSE(bad.Create("", 4, false));
  EXPECT_FALSE(bad.Open("a/b"));
  block.Close();
  EXPECT_FALSE(Listed(name));
  EXPECT_FALSE(twin.Open(name)) << "its creator closed it";
}

TEST_F(SharedMemoryTest, AProtectedBlockIsReadOnlyInAnotherProcess) {
  const std::string name = BlockName("protected");
  VSharedMemoryBlock block;
  ASSERT_TRUE(block.Create(name, 16, true));
  EXPECT_EQ(block.WriteAt("mine", 4, 0), 4);
  const int status = InChild([&name] {
    VSharedMemoryBlock other;
    if (!other.Open(name)) return 1;
    bool isProtected = false;
    if (other.GetInfo(&isProtected) != 16 || !isProtected) return 2;
    char read[4];
    if (other.ReadAt(read, 4, 0) != 4 || std::memcmp(read, "mine", 4) != 0) return 3;
    if (other.WriteAt("hers", 4, 0) != 0) return 4;
    other.SetLongAt(1, 8);
    return other.GetLongAt(8) == 0 ? 0 : 5;
  });
  EXPECT_EQ(status, 0);
  // An unprotected one is written from there.
  const std::string open = BlockName("open");
  VSharedMemoryBlock shared;
  ASSERT_TRUE(shared.Create(open, 8, false));
  EXPECT_EQ(InChild([&open] {
              VSharedMemoryBlock other;
              return other.Open(open) && other.WriteAt("theirs", 6, 0) == 6 ? 0 : 1;
            }),
            0);
  char read[6];
  EXPECT_EQ(shared.ReadAt(read, 6, 0), 6);
  EXPECT_EQ(std::memcmp(read, "theirs", 6), 0);
}

TEST_F(SharedMemoryTest, ALockWhoseHolderDiedIsAcquired) {
  const std::string name = BlockName("lock");
  VSharedMemoryBlock block;
  ASSERT_TRUE(block.Create(name, 8, false));
  const int status = InChild([&name] {
    VSharedMemoryBlock other;
    if (!other.Open(name) || !other.AcquireLock()) return 1;
    raise(SIGKILL);  // dies holding the lock
    return 2;
  });
  EXPECT_EQ(status, 128 + SIGKILL);
  EXPECT_EQ(block.WriteAt("free", 4, 0), 4);
  EXPECT_EQ(block.SetLongAt(9, 4), 0);
  EXPECT_EQ(block.GetLongAt(4), 9);
}

TEST_F(SharedMemoryTest, AKilledCreatorsBlockIsRemovedByTheNextOpen) {
  const std::string name = BlockName("orphan");
  const int status = InChild([&name] {
    VSharedMemoryBlock block;
    if (!block.Create(name, 8, false)) return 1;
    raise(SIGKILL);
    return 2;
  });
  ASSERT_EQ(status, 128 + SIGKILL);
  EXPECT_TRUE(Listed(name)) << "its creator never closed it";
  VSharedMemoryBlock block;
  EXPECT_FALSE(block.Open(name));
  EXPECT_FALSE(Listed(name));
  EXPECT_FALSE(fs::exists("/dev/shm/" + name));
  EXPECT_FALSE(fs::exists("/dev/shm/" + name + "_mx"));
  // Its name is free again.
  EXPECT_TRUE(block.Create(name, 8, false));
}

TEST_F(SharedMemoryTest, TheMemoryManagerCopiesANamedBlock) {
  const std::string name = BlockName("handle");
  VStr<255> text;
  text.SetAnsiCString(name.c_str());
  VHandle source = Memory()->NewHandleFromData("payload", 7);
  VSharedMemoryBlock block;
  ASSERT_TRUE(block.CreateFromHandle(text, source, false));
  Memory()->DisposeHandle(source);
  VHandle copy = Memory()->NewHandleFromSharedMemory(text);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Memory()->GetHandleSize(copy), 7);
  EXPECT_EQ(std::memcmp(*copy, "payload", 7), 0);
  Memory()->DisposeHandle(copy);
  block.Close();
  EXPECT_EQ(Memory()->NewHandleFromSharedMemory(text), nullptr);
}

}  // namespace
