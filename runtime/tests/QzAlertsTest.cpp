#include "runtime/QzAlerts.h"

#include <gtest/gtest.h>

#include "app/base/VQzDialogResponder.h"
#include "app/base/VQzLocalizationManager.h"
#include "platform/fundus/VTask.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::VString;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

QzDialogAnswer Cancelled(std::vector<std::pair<std::string, VString>> values = {}) {
  QzDialogAnswer a;
  a.hit = "bCancel";
  a.values = std::move(values);
  return a;
}

QzDialogAnswer Accepted(std::vector<std::pair<std::string, VString>> values = {}) {
  QzDialogAnswer a;
  a.hit = "bOK";
  a.values = std::move(values);
  return a;
}

class AlertsTest : public ::testing::Test {
 protected:
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller install{&responder};
  nexa::VRefPtr<VQzLocalizationManager> manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  void SetUp() override { VQzLocalizationManager::SetApplicationManager(manager.Get()); }
  void TearDown() override { VQzLocalizationManager::SetApplicationManager(nullptr); }
};

}  // namespace

TEST_F(AlertsTest, AnAlertPrintsItsTextOnStandardOutput) {
  CaptureStdout();
  ShowAlert(VString("Saved."), 0);
  EXPECT_EQ(GetCapturedStdout(), "Saved.\n");
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].form, "attention");
  EXPECT_EQ(responder.GetRequests()[0].Text("mess0").ToUTF8(), "Saved.");
}

TEST_F(AlertsTest, ConfirmationsTakeTheDefaultButtonOrTheScriptedAnswer) {
  EXPECT_TRUE(AskConfirmation(0, VString("Delete?")));  // OK by default
  responder.Push(Cancelled());
  EXPECT_FALSE(AskConfirmation(0, VString("Delete?")));
  responder.Push(Cancelled());
  EXPECT_FALSE(AskConfirmationWithTitles(VString("Quit?"), VString("Quit"), VString(), 0));
  EXPECT_EQ(responder.GetRequests().back().Text("bOK").ToUTF8(), "Quit");
  EXPECT_EQ(responder.GetRequests().back().form, "doconfirm");
  // An answer that is no button of the dialog counts as the default one.
  QzDialogAnswer odd;
  odd.hit = "bDelete";
  responder.Push(odd);
  EXPECT_TRUE(AskConfirmation(0, VString("Delete?")));
}

TEST_F(AlertsTest, TextRequestsWriteBackAsTheirDialogSays) {
  VString text("first");
  responder.Push(Cancelled({{"Ent0", VString("typed")}}));
  EXPECT_FALSE(AskForText(VString("Name?"), text, VString(), VString(), 0));
  EXPECT_EQ(text.ToUTF8(), "typed");  // written back even when cancelled
  const QzDialogRequest& asked = responder.GetRequests().back();
  EXPECT_EQ(asked.Text("Ent0").ToUTF8(), "first");
  for (const auto& entry : asked.texts) EXPECT_NE(entry.first, "bOK");  // the form's own titles

  VString request("orig");
  responder.Push(Cancelled({{"os_request", VString("typed")}}));
  EXPECT_FALSE(AskRequest(VString("T"), VString("C"), request, 0));
  EXPECT_EQ(request.ToUTF8(), "orig");  // unchanged when cancelled
  responder.Push(Accepted({{"os_request", VString("typed")}}));
  EXPECT_TRUE(AskRequest(VString("T"), VString("C"), request, 0));
  EXPECT_EQ(request.ToUTF8(), "typed");
}

TEST_F(AlertsTest, AreYouSureLocalizesItsKeyOrKeepsTheFormsText) {
  manager->SetKeyedString(VString("DeleteAll"), VString("Delete all records?"));
  EXPECT_TRUE(AskAreYouSure(VString("DeleteAll"), 0));
  EXPECT_EQ(responder.GetRequests().back().Text("mess0").ToUTF8(), "Delete all records?");
  EXPECT_TRUE(AskAreYouSure(VString(), 0));
  EXPECT_TRUE(responder.GetRequests().back().texts.empty());
}

namespace {
nexa::sLONG AlertWhileDying(nexa::VTask* task) {
  task->Kill();
  ShowStackOverflowAlert();
  return 0;
}
}  // namespace

TEST_F(AlertsTest, StackOverflowSetsBothCodesEvenWhenNothingIsShown) {
  SetPendingLanguageErrorCode(0);
  VQzLegacyGlobals::SetMemError(0);
  CaptureStdout();
  ShowStackOverflowAlert();
  EXPECT_EQ(GetCapturedStdout(), "Not enough stack space to complete the current method.\n");
  EXPECT_EQ(GetPendingLanguageErrorCode(), -9996);
  EXPECT_EQ(VQzLegacyGlobals::GetMemError(), -9996);

  SetPendingLanguageErrorCode(0);
  VQzLegacyGlobals::SetMemError(0);
  size_t asked = responder.GetRequests().size();
  auto* dying = new nexa::VTask(nullptr, 0, nexa::eTaskStyleFiber, AlertWhileDying);
  CaptureStdout();
  ASSERT_TRUE(dying->Run());
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(responder.GetRequests().size(), asked);
  EXPECT_EQ(GetPendingLanguageErrorCode(), -9996);
  EXPECT_EQ(VQzLegacyGlobals::GetMemError(), -9996);
  dying->Release();
  SetPendingLanguageErrorCode(0);
  VQzLegacyGlobals::SetMemError(0);
}

TEST_F(AlertsTest, IndexedAlertsUseTheirListsOrAReference) {
  manager->SetIndexedString(56, 5, VString("The form cannot be shown. "));
  manager->SetIndexedString(56, 6, VString("Check its objects."));
  manager->SetIndexedString(56, 7, VString("It was skipped."));
  CaptureStdout();
  ShowIndexedSystemAlert(5, 7);
  ShowFormFailureNotice();
  SetPendingLanguageErrorCode(0);
  ShowFormFailureAlert();
  EXPECT_EQ(GetCapturedStdout(),
            "STR# 5,7\nThe form cannot be shown. It was skipped.\nThe form cannot be shown. Check its objects.\n");
  EXPECT_EQ(GetPendingLanguageErrorCode(), -9991);
  SetPendingLanguageErrorCode(0);
}
