// The manual restore behind its dialog "BackupRestoreP" of the program's dialog database: the
// destination proposed and answered, the outcome told, a cancel restoring nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/base/VQzDialogResponder.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

const char* kStructure = R"(<base name="Club" uuid="5A1E0C0DE0000000000000000000D1A4">
  <table name="Member"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

class BackupDialogs : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(kStructure);
    present = false;  // nobody at the screen: the responder answers
  }
  void TearDown() override { CloseDialogSession(); }
};

TEST_F(BackupDialogs, RestoreAsksForTheDestinationAndTellsTheOutcome) {
  ASSERT_EQ(db->Run("Select journal file(*)\nCreate record([Member])\n[Member]name:=\"Ada\"\nSave record([Member])\n"
                    "Backup\nvOK:=OK"),
            0);
  ASSERT_EQ(db->Number("vOK"), 1);
  std::string archive;
  for (const auto& entry : fs::directory_iterator(db->Folder()))
    if (entry.path().extension() == ".QBK") archive = entry.path().string();
  ASSERT_FALSE(archive.empty());
  const std::string chosen = (fs::path(db->Folder()) / "chosen").string();

  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  QzDialogAnswer go;
  go.hit = "b_ok";
  go.values = {{"var_DestinationFolder", VString(chosen.c_str())}};
  responder.Push(go);
  responder.PushHit("bOK");  // the alert that tells the outcome
  QzDialogAnswer cancel;
  cancel.cancelled = true;
  responder.Push(cancel);
  ASSERT_EQ(db->Run("Restore(\"" + archive + "\")\nvOK:=OK\nvDoc:=Document\n"
                    "Restore(\"" + archive + "\")\nvOK2:=OK\nvDoc2:=Document"),
            0);
  const auto& requests = responder.GetRequests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].form, "BackupRestoreP");
  EXPECT_EQ(requests[0].Text("var_DestinationFolder").ToUTF8(), (fs::path(archive).parent_path() / fs::path(archive).stem()).string());
  EXPECT_EQ(requests[1].form, "attention");
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vDoc"), chosen);
  EXPECT_TRUE(fs::exists(fs::path(chosen) / fs::path(db->Database()->GetStructureFile().ToUTF8()).filename()));
  EXPECT_EQ(requests[2].form, "BackupRestoreP");
  EXPECT_EQ(db->Number("vOK2"), 0);  // cancelled: nothing restored
  EXPECT_EQ(db->Text("vDoc2"), "");
  EXPECT_FALSE(fs::exists(fs::path(archive).parent_path() / fs::path(archive).stem()));
}

}  // namespace
