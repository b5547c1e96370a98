// The program's dialogs as plug-ins reach them: a form of the program's dialog database opened on
// a record whose variables were set first, run step by step and answered by the responder when
// nobody is at the screen.
#include <gtest/gtest.h>

#include "app/base/VQzDialogResponder.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "plugins/host/IQzPluginDialogService.h"
#include "ui/dialogs/PluginDialogService.h"

using namespace nexa;

namespace {

const char* kChartsStructure = R"(<base name="Charts" uuid="5A1E0C0DE0000000000000000000D1C9">
  <table name="Sales"><field name="quarter" type="10" limiting_length="10"/></table>
</base>)";

const int32_t kZeroRect[4] = {0, 0, 0, 0};

class PluginDialogs : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kChartsStructure, {});
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs);
    SetDialogDatabase(dialogs.Get());
    present = false;
  }
  void TearDown() override {
    SetDialogDatabase(nullptr);
    dialogs = nullptr;
    CloseSession();
  }
  static QzDialogAnswer Answer(const std::string& hit, std::vector<std::pair<std::string, VString>> values = {}) {
    QzDialogAnswer a;
    a.hit = hit;
    a.values = std::move(values);
    return a;
  }
  IQzPluginDialogService& service = *GetProgramPluginDialogService();
  VRefPtr<VQzDatabase> dialogs;
};

TEST_F(PluginDialogs, StepsReportTheObjectActedOnAndValidationKeepsTheValues) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  responder.Push(Answer("SerGap", {{"vCatVal", VString("40")}}));
  responder.Push(Answer("bOK"));
  const int32_t record = service.NewRecord();
  ASSERT_NE(record, 0);
  service.SetLong(record, VString("vCatVal"), 25);
  const int32_t dialog = service.OpenForm(record, VString("ct_3DColumnOptions"), VString("Options"), kZeroRect, 5);
  ASSERT_EQ(dialog, record);
  VString hit;
  bool cancelled = true;
  std::vector<std::string> heard;
  const IQzPluginDialogService::EventHandler handler = [&](const VString& object, int16_t code) {
    heard.push_back(object.ToUTF8() + ":" + std::to_string(code));
  };
  EXPECT_FALSE(service.RunStep(dialog, handler, hit, cancelled));
  EXPECT_EQ(hit.ToUTF8(), "SerGap");
  // The value entered is a change of data, then the object acted on is clicked.
  EXPECT_EQ(heard, (std::vector<std::string>{"vCatVal:20", "SerGap:4"}));
  ASSERT_FALSE(responder.GetRequests().empty());
  EXPECT_EQ(responder.GetRequests()[0].form, "ct_3DColumnOptions");
  EXPECT_EQ(responder.GetRequests()[0].Text("vCatVal").ToUTF8(), "25");
  EXPECT_EQ(responder.GetRequests()[0].defaultChoice, "bCancel");
  EXPECT_TRUE(service.RunStep(dialog, nullptr, hit, cancelled));
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(service.GetLong(dialog, VString("vCatVal")), 40);
  service.Close(dialog);
  // The record is gone with its dialog.
  EXPECT_TRUE(service.RunStep(dialog, nullptr, hit, cancelled));
  EXPECT_TRUE(cancelled);
}

TEST_F(PluginDialogs, NoAnswerCancelsAndAValueBelowTheEntryMinimumIsRefused) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  responder.Push(Answer("vCatVal", {{"vCatVal", VString("5")}, {"vSerVal", VString("7")}}));
  const int32_t dialog = service.OpenForm(service.NewRecord(), VString("ct_3DColumnOptions"), VString(), kZeroRect, 5);
  ASSERT_NE(dialog, 0);
  service.SetLong(dialog, VString("vCatVal"), 30);
  service.SetLong(dialog, VString("vSerVal"), 50);
  service.SetEntryMinimum(dialog, VString("vCatVal"), true, 10);
  VString hit;
  bool cancelled = false;
  EXPECT_FALSE(service.RunStep(dialog, nullptr, hit, cancelled));
  EXPECT_EQ(service.GetLong(dialog, VString("vCatVal")), 30);
  EXPECT_EQ(service.GetLong(dialog, VString("vSerVal")), 7);
  // The script used up: the default choice cancels.
  EXPECT_TRUE(service.RunStep(dialog, nullptr, hit, cancelled));
  EXPECT_TRUE(cancelled);
  service.Close(dialog);
  // An unknown form opens nothing; the record stays until it is closed.
  const int32_t record = service.NewRecord();
  EXPECT_EQ(service.OpenForm(record, VString("ct_NoSuchForm"), VString(), kZeroRect, 5), 0);
  service.Close(record);
}

TEST_F(PluginDialogs, ArraysAreListsWhoseNumberIsTheSelectedElement) {
  const int32_t dialog = service.OpenForm(service.NewRecord(), VString("ct_Legend"), VString("Legend"), kZeroRect, 5);
  ASSERT_NE(dialog, 0);
  const VString list("vList");
  service.ClearArray(dialog, list, true);
  for (const char* name : {"North", "South", "West"}) service.SetArrayText(dialog, list, 1000, VString(name));
  service.SetArrayText(dialog, list, 2, VString("Sud"));
  EXPECT_EQ(service.GetArraySize(dialog, list), 3);
  EXPECT_EQ(service.GetLong(dialog, list), 0);
  service.SetLong(dialog, list, 2);
  EXPECT_EQ(service.GetLong(dialog, list), 2);
  EXPECT_EQ(service.GetText(dialog, list).ToUTF8(), "Sud");
  EXPECT_EQ(service.GetArrayText(dialog, list, 3).ToUTF8(), "West");
  service.DeleteArrayElements(dialog, list, 1, 2);
  EXPECT_EQ(service.GetArraySize(dialog, list), 1);
  service.SetReal(dialog, VString("vTitle"), 0);
  service.SetText(dialog, VString("vTitle"), VString("Entries"));
  EXPECT_EQ(service.GetText(dialog, VString("vTitle")).ToUTF8(), "Entries");
  service.Close(dialog);
}

}  // namespace
