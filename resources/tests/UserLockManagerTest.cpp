// The design-lock table of a database and the way editors ask it: paths that cover each other,
// requests granted whole or not at all, groups, the waits and the "alreadyedit" dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/VQzUserLockManager.h"

using namespace nexa;

namespace {

VRefPtr<VValueBag> Request(const std::vector<std::pair<const char*, sLONG>>& objects, const char* user = "ada") {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  for (const auto& [kind, id] : objects) {
    VValueBag* object = bag->AddElement(VString("object"));
    object->SetString(VString("object_kind"), VString(kind));
    if (id != 0) object->SetLong(VString("object_id"), id);
  }
  bag->AddElement(VString("locker"))->SetString(VString("user_name"), VString(user));
  return bag;
}

std::string HolderName(const VValueBag* holder) {
  VString name;
  if (holder) holder->GetString(VString("user_name"), name);
  return name.ToUTF8();
}

class UserLocks : public testing::Test {
 protected:
  VRefPtr<VQzUserLockManager_local> fManager =
      VRefPtr<VQzUserLockManager_local>::Adopt(new VQzUserLockManager_local(nullptr));

  bool Take(const std::vector<std::pair<const char*, sLONG>>& objects, VUUID& id, std::string* holder = nullptr,
            const char* user = "ada") {
    VRefPtr<VValueBag> request = Request(objects, user);
    VRefPtr<VValueBag> who;
    bool ok = fManager->TryLock(*request, who, id);
    if (holder) *holder = HolderName(who.Get());
    return ok;
  }
};

}  // namespace

TEST_F(UserLocks, APathCoversTheLongerPathsItBeginsAndNoneBeside) {
  VUUID held;
  ASSERT_TRUE(Take({{"method", 12}}, held));
  ASSERT_FALSE(held.IsNull());
  struct Case {
    const char* kind;
    sLONG id;
    bool granted;
  } cases[] = {{"method", 123, true}, {"method", 1, true},      {"method", 12, false},
               {"method", 0, false},  {"method_list", 0, true}, {"form", 12, true}};
  for (const Case& c : cases) {
    VUUID id;
    std::string holder;
    EXPECT_EQ(Take({{c.kind, c.id}}, id, &holder, "bruno"), c.granted) << c.kind << c.id;
    if (!c.granted) {
      EXPECT_EQ(holder, "ada");
      EXPECT_EQ(id, held) << "the conflicting lock's id";
    } else {
      EXPECT_TRUE(fManager->Unlock(id));
    }
  }
  VUUID whole;
  ASSERT_TRUE(Take({{"form_list", 0}}, whole));
  VUUID one;
  EXPECT_FALSE(Take({{"form_list", 5}}, one));
  EXPECT_EQ(fManager->CountLocks(), 2u);
}

TEST_F(UserLocks, ARequestWhoseThirdObjectIsHeldTakesNoneOfThem) {
  VUUID held;
  ASSERT_TRUE(Take({{"form", 3}}, held, nullptr, "carla"));
  VUUID id;
  std::string holder;
  EXPECT_FALSE(Take({{"method", 1}, {"method_comment", 1}, {"form", 3}}, id, &holder));
  EXPECT_EQ(holder, "carla");
  EXPECT_EQ(fManager->CountLocks(), 1u);
  // Free again: the first two were not left behind.
  VUUID again;
  EXPECT_TRUE(Take({{"method", 1}}, again));
}

TEST_F(UserLocks, ARequestOfTwoIsOneGroupAndAnIdIsFreedOnce) {
  VUUID group;
  ASSERT_TRUE(Take({{"method", 7}, {"method_comment", 7}}, group));
  EXPECT_EQ(fManager->CountLocks(), 2u);
  EXPECT_TRUE(fManager->Unlock(group));
  EXPECT_EQ(fManager->CountLocks(), 0u);
  EXPECT_FALSE(fManager->Unlock(group));
  VUUID single;
  ASSERT_TRUE(Take({{"menu", 0}}, single));
  EXPECT_TRUE(fManager->Unlock(single));
  EXPECT_FALSE(fManager->Unlock(single));
}

TEST_F(UserLocks, AnObjectTwiceInOneRequestIsRefusedWithTheRequesterAsHolder) {
  VUUID id;
  std::string holder;
  EXPECT_FALSE(Take({{"method", 4}, {"method", 0}}, id, &holder, "dora"));
  EXPECT_EQ(holder, "dora");
  EXPECT_EQ(fManager->CountLocks(), 0u);
}

TEST_F(UserLocks, ARequestWithoutLockerOrObjectsTakesNothingAndATestTakesNothing) {
  auto noLocker = VRefPtr<VValueBag>::Adopt(new VValueBag());
  noLocker->AddElement(VString("object"))->SetString(VString("object_kind"), VString("menu"));
  VRefPtr<VValueBag> holder;
  VUUID id;
  EXPECT_FALSE(fManager->TryLock(*noLocker, holder, id));
  VRefPtr<VValueBag> empty = Request({});
  EXPECT_FALSE(fManager->TryLock(*empty, holder, id));
  VRefPtr<VValueBag> test = Request({{"menu", 0}});
  EXPECT_TRUE(fManager->TestLock(*test, holder, id));
  EXPECT_TRUE(id.IsNull());
  EXPECT_EQ(fManager->CountLocks(), 0u);
}

TEST_F(UserLocks, AHeldLockCoveringTheObjectIsSharedAndTheLastReleaseFreesIt) {
  VQzUserLock* list = fManager->LockProjectMethodList(0, 0, nullptr, nullptr);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->Covers("method_list", 9));
  EXPECT_FALSE(list->Covers("method", 9));
  VQzUserLock* same = fManager->LockProjectMethodList(9, 0, nullptr, list);
  EXPECT_EQ(same, list);
  // Another kind is asked of the table, as is a covering kind without the held lock.
  VQzUserLock* menus = fManager->LockMenus(0, nullptr, list);
  ASSERT_TRUE(menus);
  EXPECT_NE(menus, list);
  EXPECT_EQ(fManager->LockProjectMethodList(9, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(fManager->CountLocks(), 2u);
  same->Release();
  EXPECT_EQ(fManager->CountLocks(), 2u);
  list->Release();
  menus->Release();
  EXPECT_EQ(fManager->CountLocks(), 0u);
}

namespace {

// A table that refuses a number of times, naming a holder or not.
class RefusingManager final : public VQzUserLockManager {
 public:
  RefusingManager(int refusals, bool withHolder) : VQzUserLockManager(nullptr), fRefusals(refusals), fHolder(withHolder) {}
  bool TryLock(VValueBag& request, VRefPtr<VValueBag>& outHolder, VUUID& outLockID) override {
    ++attempts;
    fLastRequest = &request;
    if (fRefusals-- > 0) {
      if (fHolder) {
        outHolder = VRefPtr<VValueBag>::Adopt(new VValueBag());
        outHolder->SetString(VString("user_name"), VString("erik"));
        outHolder->SetString(VString("host_name"), VString("desk-2"));
      }
      return false;
    }
    outLockID = VUUID(true);
    return true;
  }
  bool Unlock(const VUUID&) override {
    ++unlocks;
    return true;
  }
  bool TestLock(VValueBag&, VRefPtr<VValueBag>&, VUUID&) override { return true; }
  int attempts = 0, unlocks = 0;
  VValueBag* fLastRequest = nullptr;

 private:
  int fRefusals;
  bool fHolder;
};

std::vector<sLONG> gWaits;
void CountWait(sLONG ms) { gWaits.push_back(ms); }

// The dialog a person would see: it records what it was shown and clicks as told.
struct ShownDialog {
  std::string message, explanation;
  bool retryVisible = false;
  int passes = 0;
  int retryAtPass = -1, closeAtPass = 1000;
  int opened = 0, deleted = 0;
};
ShownDialog gShown;

class FakeDialog final : public IQzLockedDialog {
 public:
  ~FakeDialog() override { ++gShown.deleted; }
  void RunEventsOnce() override { ++gShown.passes; }
  bool IsFinished() const override { return gShown.passes >= gShown.closeAtPass; }
  bool GetRetryFlag() const override { return gShown.retryAtPass >= 0 && gShown.passes >= gShown.retryAtPass; }
};

IQzLockedDialog* MakeFakeDialog(VValueBag&, const VValueBag*, const VString& message, const VString& explanation,
                                void*, bool retryVisible) {
  gShown.message = message.ToUTF8();
  gShown.explanation = explanation.ToUTF8();
  gShown.retryVisible = retryVisible;
  ++gShown.opened;
  return new FakeDialog();
}

class AcquiringLocks : public testing::Test {
 protected:
  void SetUp() override {
    gWaits.clear();
    gShown = ShownDialog();
    fPreviousWait = SetLockWaitFunction(&CountWait);
    SetLockedDialogFactory(&MakeFakeDialog);
  }
  void TearDown() override {
    SetLockWaitFunction(fPreviousWait);
    SetLockedDialogFactory(nullptr);
  }
  LockWaitFunction fPreviousWait = nullptr;
};

}  // namespace

TEST_F(AcquiringLocks, WaitingRetriesAfterHalfASecondThenEverySecondWhileAHolderIsNamed) {
  auto manager = VRefPtr<RefusingManager>::Adopt(new RefusingManager(3, true));
  VQzUserLock* lock = manager->LockMethodComment(12, VString("Compute"), kQzLockFlag_Wait, nullptr, nullptr);
  ASSERT_TRUE(lock);
  EXPECT_EQ(manager->attempts, 4);
  EXPECT_EQ(gWaits, (std::vector<sLONG>{500, 1000, 1000}));
  EXPECT_EQ(gShown.opened, 0);
  // The request names the object and who asks.
  VString name;
  EXPECT_TRUE(lock->GetRequest()->GetString(VString("object_name"), name));
  EXPECT_EQ(name.ToUTF8(), "Compute");
  EXPECT_EQ(lock->GetRequest()->GetElementsCount(VString("locker")), 1);
  lock->Release();
  EXPECT_EQ(manager->unlocks, 1);
}

TEST_F(AcquiringLocks, OneAttemptWithoutFlagsOrWhenTheRefusalNamesNobody) {
  for (sLONG flags : {sLONG(0), sLONG(kQzLockFlag_Wait)}) {
    auto manager = VRefPtr<RefusingManager>::Adopt(new RefusingManager(1, flags == 0));
    EXPECT_EQ(manager->LockCompiler(flags, nullptr, nullptr), nullptr) << flags;
    EXPECT_EQ(manager->attempts, 1) << flags;
  }
  EXPECT_TRUE(gWaits.empty());
  EXPECT_EQ(gShown.opened, 0);
}

TEST_F(AcquiringLocks, TheDialogNamesTheHolderAndItsRetryButtonTriesAgainUntilGranted) {
  auto manager = VRefPtr<RefusingManager>::Adopt(new RefusingManager(5, true));
  gShown.retryAtPass = 3;
  VQzUserLock* lock = manager->LockMethod(40, VString("Compute"), "LOCKED_CS_ExplainCantEdit", kQzLockFlag_Dialog,
                                          nullptr, nullptr);
  ASSERT_TRUE(lock);
  EXPECT_EQ(gShown.opened, 1);
  EXPECT_TRUE(gShown.retryVisible);
  EXPECT_EQ(gShown.deleted, 1) << "the dialog is closed once the lock is granted";
  // Attempts only after the click, then at every pass.
  EXPECT_EQ(manager->attempts, 6);
  EXPECT_EQ(gShown.passes, 7);
  EXPECT_TRUE(gWaits.empty());
  EXPECT_EQ(gShown.message, ":xliff:LOCKED_CS_Method") << "no texts are loaded here";
  EXPECT_EQ(gShown.explanation, ":xliff:LOCKED_CS_ExplainCantEdit");
  lock->Release();
}

TEST_F(AcquiringLocks, ClosingTheDialogEndsWithoutALock) {
  auto manager = VRefPtr<RefusingManager>::Adopt(new RefusingManager(100, true));
  gShown.closeAtPass = 4;
  EXPECT_EQ(manager->LockMenus(kQzLockFlag_Dialog, nullptr, nullptr), nullptr);
  EXPECT_EQ(manager->attempts, 1);
  EXPECT_EQ(gShown.deleted, 1);
}

TEST_F(AcquiringLocks, WaitingWithTheDialogHidesRetryAndTriesEverySecondWhileItIsOpen) {
  auto manager = VRefPtr<RefusingManager>::Adopt(new RefusingManager(100, true));
  gShown.closeAtPass = 3;
  EXPECT_EQ(manager->LockForm(5, VString("[Table]/Entry"), "LOCKED_CS_ExplainCantEdit",
                              kQzLockFlag_Dialog | kQzLockFlag_Wait, nullptr, nullptr),
            nullptr);
  EXPECT_FALSE(gShown.retryVisible);
  // Opened after the first refusal; each pass of the open dialog follows an attempt.
  EXPECT_EQ(gWaits, (std::vector<sLONG>{500, 1000, 1000}));
  EXPECT_EQ(manager->attempts, 4);
}

TEST(LockTexts, TheMessageIsFormattedWithTheRequestThenTheHolder) {
  auto request = VRefPtr<VValueBag>::Adopt(new VValueBag());
  request->SetString(VString("object_name"), VString("Compute"));
  VValueBag holder;
  holder.SetString(VString("user_name"), VString("erik"));
  // Without a text for the key, the prefixed key itself is shown.
  EXPECT_EQ(FormatLockMessage("NO_SUCH_KEY", request.Get(), &holder).ToUTF8(), ":xliff:NO_SUCH_KEY");
  EXPECT_EQ(FormatLockMessage(nullptr, request.Get(), &holder).ToUTF8(), "");
  VValueBag object;
  object.SetString(VString("object_kind"), VString("method"));
  EXPECT_EQ(MakeLockPath(object).ToUTF8(), "method/");
  object.SetLong(VString("object_id"), 12);
  EXPECT_EQ(MakeLockPath(object).ToUTF8(), "method/12/");
}
