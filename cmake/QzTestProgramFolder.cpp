// Linked into every test executable. Their fixtures are named relative to the folder the program is
// built in (so every checkout compiles the same command lines and shares the compiler cache), the
// folder ctest runs it in. Started from anywhere else, the program moves there before its first
// test: GoogleTest has already noted the folder it was started in, which the files its own flags
// name (--gtest_output) stay relative to.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

class RunInProgramFolder : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const ::testing::UnitTest&) override {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) std::filesystem::current_path(program.parent_path(), error);
    if (error) std::fprintf(stderr, "The test program cannot run in its own folder: %s\n", error.message().c_str());
  }
};

[[maybe_unused]] const bool gRunsInProgramFolder = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new RunInProgramFolder);
  return true;
}();

}  // namespace
