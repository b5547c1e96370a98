#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VLegacyToolbox.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/system/VQuickTimeBridge.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSystem.h"

using namespace oldbox;

namespace {

// What the start-up and the shutdown did, in order; one start step can be refused.
class RecordingSteps : public IToolboxStepRecorder {
 public:
  bool StartStep(sLONG step) override {
    starts.push_back(step);
    return step != refuse;
  }
  void StopStep(sLONG step) override { stops.push_back(step); }
  std::vector<sLONG> starts;
  std::vector<sLONG> stops;
  sLONG refuse = 0;
};

std::vector<sLONG> StepsUpTo(sLONG last) {
  std::vector<sLONG> steps;
  for (sLONG step = 1; step <= last; ++step) steps.push_back(step);
  return steps;
}

// A host that answers the design references and the current process, and counts its calls.
std::vector<int16_t> gToolboxHostSelectors;
int32_t ToolboxTestHost(int16_t selector, QzHostCallBlock* block) {
  gToolboxHostSelectors.push_back(selector);
  if (selector == -347) {
    block->long1 = 12;
    block->long2 = 34;
  } else if (selector == -91) {
    block->long1 = 5;
  } else {
    block->error = -1;
  }
  return block->error;
}

class CountingDelegate : public IEngineDelegate {
 public:
  explicit CountingDelegate(VResourceFile* file) : fFile(file) {}
  VResourceFile* GetResourceFile() override { return fFile; }
  bool GetConverterTables(sLONG, VConverterDescriptor*) override { return false; }
  void GetHostFlags(uBYTE outFlags[5]) override {
    for (int i = 0; i < 5; ++i) outFlags[i] = 0;
    outFlags[3] = 1;
  }
  void GetDatabaseNames(VString& outDatabase, VString& outStructure) override {
    outDatabase.FromCString(reinterpret_cast<const uBYTE*>("Invoices"), kCharSetMac);
    outStructure.FromCString(reinterpret_cast<const uBYTE*>("Invoices.QZB"), kCharSetMac);
  }
  sLONG GetVersion() override { return 0x1900; }
  bool GetDesignResourceRefs(sLONG* outFirst, sLONG* outSecond) override {
    *outFirst = 7;
    *outSecond = 3;
    return true;
  }
  void YieldIfDue() override { ++yieldChecks; }
  void Yield() override { ++yields; }
  sLONG GetCurrentProcess() override { return 4; }
  int yieldChecks = 0;
  int yields = 0;

 private:
  VResourceFile* fFile;
};

// Starts and stops around each test, leaving the suite's memory manager and host file as found.
class VLegacyToolboxTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    fManagerBefore = VMemoryMgr::Get();
    fHostFileBefore = GetHostResourceFile();
    gToolboxHostSelectors.clear();
    SetToolboxStepRecorder(&fSteps);
  }
  void TearDown() override {
    StopLegacyToolbox();
    SetToolboxStepRecorder(nullptr);
    EXPECT_EQ(VMemoryMgr::Get(), fManagerBefore);
    SetHostResourceFile(fHostFileBefore);
    ToolboxTest::TearDown();
  }
  VToolboxInitRecord HostRecord(bool withEntry) const {
    VToolboxInitRecord init;
    init.hostVersion = 0x1900;
    init.size = sizeof(QzInitBlock);
    if (withEntry) init.callbackEntry = ToolboxTestHost;
    return init;
  }
  RecordingSteps fSteps;
  VMemoryMgr* fManagerBefore = nullptr;
  VResourceFile* fHostFileBefore = nullptr;
};

}  // namespace

TEST(VToolboxInitRecordLayout, MatchesThePluginInitBlock) {
  EXPECT_EQ(sizeof(VToolboxInitRecord), sizeof(QzInitBlock));
  EXPECT_EQ(offsetof(VToolboxInitRecord, callbackEntry), offsetof(QzInitBlock, hostCallback));
  EXPECT_EQ(offsetof(VToolboxInitRecord, entryPoint), offsetof(QzInitBlock, entryPoint));
  EXPECT_EQ(offsetof(VToolboxInitRecord, index), offsetof(QzInitBlock, index));
}

TEST_F(VLegacyToolboxTest, StartsAndStopsInOrderOnce) {
  CountingDelegate delegate(fHostFileBefore);
  ASSERT_EQ(StartLegacyToolbox(HostRecord(true), -2, &delegate, 0), 0);
  EXPECT_EQ(fSteps.starts, StepsUpTo(16));
  EXPECT_TRUE(IsLegacyToolboxStarted());
  ASSERT_NE(VEngine::Get(), nullptr);
  EXPECT_NE(VMemoryMgr::Get(), fManagerBefore);
  EXPECT_EQ(VEngine::GetCallbackEntry(), &ToolboxTestHost);
  EXPECT_EQ(VEngine::GetEngineDelegate(), &delegate);
  EXPECT_EQ(VEngine::Get()->GetPluginIndex(), -1);
  EXPECT_FALSE(IsQuickTimePictureHookEnabled());

  StopLegacyToolbox();
  EXPECT_EQ(fSteps.stops, StepsUpTo(9));
  EXPECT_FALSE(IsLegacyToolboxStarted());
  EXPECT_EQ(VEngine::Get(), nullptr);
  EXPECT_EQ(VEngine::GetCallbackEntry(), nullptr);
  EXPECT_EQ(VMemoryMgr::Get(), fManagerBefore);

  StopLegacyToolbox();
  EXPECT_EQ(fSteps.stops.size(), 9u) << "a second stop does nothing";
}

TEST_F(VLegacyToolboxTest, StopWithoutStartDoesNothing) {
  StopLegacyToolbox();
  EXPECT_TRUE(fSteps.stops.empty());
  EXPECT_EQ(VMemoryMgr::Get(), fManagerBefore);
}

// Asked for, QuickTime (the picture codecs) starts: its version is recorded and the drawing of
// compressed images goes in, until the stop.
TEST_F(VLegacyToolboxTest, TheQuickTimeFlagStartsThePictureCodecs) {
  ASSERT_EQ(StartLegacyToolbox(HostRecord(false), -2, nullptr, 1), 0);
  EXPECT_EQ(GetQTVersion(), 0x07008000);
  EXPECT_TRUE(IsQuickTimePictureHookEnabled());
  SetQTProgressText(1, Utf8ToPathText("Converting"));
  StopLegacyToolbox();
  EXPECT_FALSE(IsQuickTimePictureHookEnabled());
  EXPECT_EQ(GetQTVersion(), 0);
  EXPECT_FALSE(HasQTProgressText(1));  // given back at the stop
}

// A step that cannot make its object: what came before is unmade, and the program can go on
// (and start again later).
TEST_F(VLegacyToolboxTest, AFailingStepUndoesWhatWasDone) {
  struct Case {
    sLONG refuse;
    bool stopsRun;
  };
  for (Case c : {Case{1, false}, Case{2, false}, Case{3, true}, Case{5, true}, Case{9, true}, Case{16, true}}) {
    SCOPED_TRACE(c.refuse);
    fSteps = RecordingSteps();
    fSteps.refuse = c.refuse;
    EXPECT_EQ(StartLegacyToolbox(HostRecord(true), -2, nullptr, 1), c.refuse);
    EXPECT_EQ(fSteps.starts, StepsUpTo(c.refuse));
    EXPECT_EQ(fSteps.stops, c.stopsRun ? StepsUpTo(9) : std::vector<sLONG>{});
    EXPECT_FALSE(IsLegacyToolboxStarted());
    EXPECT_EQ(VEngine::Get(), nullptr);
    EXPECT_EQ(VEngine::GetCallbackEntry(), nullptr);
    EXPECT_EQ(VMemoryMgr::Get(), fManagerBefore);
    EXPECT_FALSE(IsQuickTimePictureHookEnabled());
  }
  fSteps = RecordingSteps();
  EXPECT_EQ(StartLegacyToolbox(HostRecord(true), -2, nullptr, 0), 0);
  EXPECT_TRUE(IsLegacyToolboxStarted());
}

TEST_F(VLegacyToolboxTest, WithoutADelegateTheDesignReferencesComeFromTheHost) {
  ASSERT_EQ(StartLegacyToolbox(HostRecord(true), -2, nullptr, 0), 0);
  sLONG first = 0, second = 0;
  VEngine::Get()->GetDesignResourceRefs(&first, &second);
  EXPECT_EQ(first, 12);
  EXPECT_EQ(second, 34);
  EXPECT_EQ(std::count(gToolboxHostSelectors.begin(), gToolboxHostSelectors.end(), int16_t(-347)), 1);
  EXPECT_EQ(VEngine::Get()->GetCurrentProcess(), 5);
  StopLegacyToolbox();

  ASSERT_EQ(StartLegacyToolbox(HostRecord(false), -2, nullptr, 0), 0);
  VEngine::Get()->GetDesignResourceRefs(&first, &second);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(VEngine::Get()->GetCurrentProcess(), -1);
}

TEST_F(VLegacyToolboxTest, TheDelegateAnswersFirst) {
  CountingDelegate delegate(fHostFileBefore);
  ASSERT_EQ(StartLegacyToolbox(HostRecord(true), -2, &delegate, 0), 0);
  VEngine* bridge = VEngine::Get();
  sLONG first = 0, second = 0;
  bridge->GetDesignResourceRefs(&first, &second);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(second, 3);
  EXPECT_EQ(bridge->GetCurrentProcess(), 4);
  EXPECT_TRUE(gToolboxHostSelectors.empty()) << "the host entry is not asked when the delegate answers";
  EXPECT_TRUE(bridge->IsClientOfServer());
  EXPECT_EQ(bridge->GetHostVersion(), 0x1900);
  EXPECT_EQ(bridge->GetHostResourceFile(), fHostFileBefore);
  EXPECT_EQ(GetHostResourceFile(), fHostFileBefore);

  bridge->YieldToHost(0);
  EXPECT_EQ(delegate.yields, 1);
  EXPECT_EQ(delegate.yieldChecks, 0);
  bridge->YieldToHost(-4);
  EXPECT_EQ(delegate.yields, 2);
  bridge->YieldToHost(3);
  EXPECT_EQ(delegate.yields, 2);
  EXPECT_EQ(delegate.yieldChecks, 3);
}

TEST_F(VLegacyToolboxTest, TheFontListsLiveWithTheToolbox) {
  ASSERT_EQ(StartLegacyToolbox(HostRecord(false), -2, nullptr, 0), 0);
  VArrayString* all = VSystem::Get().GetFontList(true);
  VArrayString* outline = VSystem::Get().GetFontList(false);
  ASSERT_NE(all, nullptr);
  ASSERT_NE(outline, nullptr);
  ASSERT_GT(all->GetCount(), 0) << "no font family is installed";
  EXPECT_LE(outline->GetCount(), all->GetCount());
  for (sLONG i = 2; i <= all->GetCount(); ++i)
    EXPECT_LT(all->GetStringPtr(i - 1)->CompareStrict(*all->GetStringPtr(i), true), 0) << "sorted, each family once";
  StopLegacyToolbox();
  EXPECT_EQ(VSystem::Get().GetFontList(true), nullptr);
  EXPECT_EQ(VSystem::Get().GetFontList(false), nullptr);
}
