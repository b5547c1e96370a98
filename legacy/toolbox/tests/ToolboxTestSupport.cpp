#include "ToolboxTestSupport.h"

namespace {

class ToolboxTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { oldbox::VMemoryMgr::Install(&fManager); }
  void TearDown() override { oldbox::VMemoryMgr::Install(nullptr); }

 private:
  oldbox::VMemoryMgr_Mac fManager;
};

[[maybe_unused]] ::testing::Environment* const gToolboxTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new ToolboxTestEnvironment);

}  // namespace

void ToolboxTest::SetUp() { fLiveBefore = vuzorere::GetLiveBlockCount(); }

void ToolboxTest::TearDown() {
  EXPECT_EQ(vuzorere::GetLiveBlockCount(), fLiveBefore) << "a block of the compatibility layer was left alive";
}
