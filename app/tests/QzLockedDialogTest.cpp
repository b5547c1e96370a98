// The "alreadyedit" dialog of a refused design lock, the program's own form shown in a window of a
// headless window server: who holds the object, its Retry button, and the waits of a requester
// that keeps trying while the dialog is open.
#include "app/QzLockedDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VValueBag.h"
#include "resources/VQzUserLockManager.h"
#include "ui/dialogs/VQzDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;

namespace {

const char* kLockedStructure = R"(<base name="Locked" uuid="5A1E0C0DE0000000000000000000C10C">
  <table name="Note"><field name="text" type="10" limiting_length="40"/></table>
</base>)";

VVirtualClock* gLockClock = nullptr;
std::vector<sLONG> gLockWaits;

// The requester's sleep between attempts, on the test's clock.
void SleepOnTheTestClock(sLONG milliseconds) {
  gLockWaits.push_back(milliseconds);
  gLockClock->AdvanceMilliseconds(uLONG8(milliseconds));
}

// Refuses the first attempts, naming another developer as the holder, then grants; notes when
// each attempt came.
class HeldElsewhere final : public VQzUserLockManager {
 public:
  explicit HeldElsewhere(int refusals) : VQzUserLockManager(nullptr), fRefusals(refusals) {}
  bool TryLock(VValueBag&, VRefPtr<VValueBag>& outHolder, VUUID& outLockID) override {
    attempts.push_back(VSystem::GetMilliseconds());
    if (int(attempts.size()) > fRefusals) {
      outLockID = VUUID(true);
      return true;
    }
    outHolder = VRefPtr<VValueBag>::Adopt(new VValueBag());
    outHolder->SetString(VString("user_name"), VString("erik"));
    outHolder->SetString(VString("host_name"), VString("studio-2"));
    outHolder->SetString(VString("task_name"), VString("Design process"));
    return false;
  }
  bool Unlock(const VUUID&) override { return true; }
  bool TestLock(VValueBag&, VRefPtr<VValueBag>&, VUUID&) override { return false; }
  std::vector<uLONG8> attempts;

 private:
  int fRefusals;
};

// What the dialog showed when the person looked at it.
struct Seen {
  std::string title, message, explanation;
  bool retryVisible = false;
  size_t attemptsBefore = 0;
};

class LockedDialog : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(kLockedStructure);
    texts = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
    texts->LoadLocalizationFolder(QZ_SOURCE_DIR "/app/Resources");
    VQzLocalizationManager::SetApplicationManager(texts.Get());
    InstallLockedDialog();
    gLockClock = &clock;
    gLockWaits.clear();
    previousWait = SetLockWaitFunction(&SleepOnTheTestClock);
  }
  void TearDown() override {
    SetLockWaitFunction(previousWait);
    gLockClock = nullptr;
    SetLockedDialogFactory(nullptr);
    VQzLocalizationManager::SetApplicationManager(nullptr);
    texts = nullptr;
    CloseDialogSession();
  }

  // Reads the front dialog as it stands, when the queue reaches it.
  void Look(Seen& seen, const HeldElsewhere& manager) {
    actions.push_back([&seen, &manager] {
      VWindow front = VWindowMgr::Get()->GetFrontWindow();
      seen.title = front.GetTitle().ToUTF8();
      seen.attemptsBefore = manager.attempts.size();
      VQzDialog* dialog = VQzDialog::GetDialogOfWindow(front);
      ASSERT_NE(dialog, nullptr) << "the dialog is in front";
      VString text;
      dialog->GetTextVariable(VString("mess0"), text);
      seen.message = text.ToUTF8();
      dialog->GetTextVariable(VString("mess1"), text);
      seen.explanation = text.ToUTF8();
      seen.retryVisible = dialog->IsObjectVisible(VString("bRetry"), false);
      dialog->Release();
    });
  }
  void Click(const char* name) {
    actions.push_back([this, name] {
      VWindow front = VWindowMgr::Get()->GetFrontWindow();
      VFrame* frame = front.GetContentView()->FindFrameByName(VString(name));
      ASSERT_NE(frame, nullptr) << name;
      const VRect r = frame->GetWindowBounds();
      server.InjectClick(front.GetNativeWindow(), sLONG(r.GetX() + 3), sLONG(r.GetY() + 3));
    });
  }
  // A pass of the dialog where the person does nothing.
  void Idle(int passes) {
    for (int i = 0; i < passes; ++i) actions.push_back([] {});
  }
  // The person reads the dialog, waits two passes, then clicks the button.
  void ReadWaitAndClick(Seen& seen, const HeldElsewhere& manager, const char* button) {
    Look(seen, manager);
    Idle(2);
    Click(button);
  }
  static bool AnyDialogWindow() {
    std::vector<VWindow> windows;
    VWindowMgr::Get()->GetWindows(windows);
    for (const VWindow& w : windows)
      if (VQzDialog* dialog = VQzDialog::GetDialogOfWindow(w)) {
        dialog->Release();
        return true;
      }
    return false;
  }

  VRefPtr<VQzLocalizationManager> texts;
  LockWaitFunction previousWait = nullptr;
};

TEST_F(LockedDialog, ItNamesTheHolderAndRetryKeepsTryingAtEveryPassUntilGranted) {
  auto manager = VRefPtr<HeldElsewhere>::Adopt(new HeldElsewhere(4));
  Seen seen;
  ReadWaitAndClick(seen, *manager, "bRetry");
  VQzUserLock* lock = manager->LockMethod(40, VString("Compute"), "LOCKED_CS_ExplainCantEdit", kQzLockFlag_Dialog,
                                          nullptr, nullptr);
  ASSERT_NE(lock, nullptr) << "granted once the holder let go, the dialog still open";
  EXPECT_EQ(seen.message, "The method \"Compute\" is being edited by erik on studio-2 (Design process).");
  EXPECT_EQ(seen.title, "Object in Use") << "titled for the developer, not by the dialog's form name";
  EXPECT_FALSE(seen.explanation.empty());
  EXPECT_NE(seen.explanation.rfind(":xliff:", 0), 0u) << seen.explanation;
  EXPECT_TRUE(seen.retryVisible);
  // One attempt before the dialog; none while the person only looks; then one at every pass.
  EXPECT_EQ(seen.attemptsBefore, 1u);
  EXPECT_EQ(manager->attempts.size(), 5u);
  EXPECT_TRUE(gLockWaits.empty()) << "without the wait flag nothing sleeps";
  EXPECT_FALSE(AnyDialogWindow()) << "the dialog goes with the granted lock";
  lock->Release();
}

TEST_F(LockedDialog, WaitingWithItHidesRetryTriesAfterHalfASecondThenEverySecondAndCancelGivesUp) {
  auto manager = VRefPtr<HeldElsewhere>::Adopt(new HeldElsewhere(1000));
  Seen seen;
  ReadWaitAndClick(seen, *manager, "bCancel");
  const uLONG8 start = VSystem::GetMilliseconds();
  EXPECT_EQ(manager->LockForm(5, VString("[Note]/Entry"), "LOCKED_CS_ExplainCantEdit",
                              kQzLockFlag_Dialog | kQzLockFlag_Wait, nullptr, nullptr),
            nullptr);
  EXPECT_FALSE(seen.retryVisible);
  EXPECT_NE(seen.message.find("erik"), std::string::npos) << seen.message;
  ASSERT_GE(manager->attempts.size(), 4u);
  // The passes took no time (the person acted at once): the attempts keep the requester's pace.
  std::vector<uLONG8> after;
  for (uLONG8 at : manager->attempts) after.push_back(at - start);
  std::vector<uLONG8> expected{0, 500};
  while (expected.size() < after.size()) expected.push_back(expected.back() + 1000);
  EXPECT_EQ(after, expected);
  EXPECT_EQ(gLockWaits.front(), 500);
  EXPECT_FALSE(AnyDialogWindow());
}

TEST_F(LockedDialog, ClosingItWithOKEndsWithoutALockAndNoMoreAttempts) {
  auto manager = VRefPtr<HeldElsewhere>::Adopt(new HeldElsewhere(1000));
  Idle(1);
  Click("bOK");
  EXPECT_EQ(manager->LockMenus(kQzLockFlag_Dialog, nullptr, nullptr), nullptr);
  EXPECT_EQ(manager->attempts.size(), 1u);
  EXPECT_FALSE(AnyDialogWindow());
}

}  // namespace
