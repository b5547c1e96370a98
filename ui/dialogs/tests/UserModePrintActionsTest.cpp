// The user mode's printing actions outside a database: the page setup asks its dialog and keeps
// the choice in the print record; printing, labels and the quick report need a current table
// and otherwise do nothing, handled, without reaching the application.
#include <gtest/gtest.h>

#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "reports/VQzPrintManager.h"
#include "ui/dialogs/UserMode.h"
#include "ui/dialogs/UserModeActions.h"

using namespace nexa;

namespace {

class PrintActions : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUserModeApplicationHandler([this](uLONG code, sLONG, sLONG) {
      codes.push_back(code);
      return true;
    });
    WritePageSetup(VQzPrintManager::GetPrintRecord(), QzPageSetup());
  }
  void TearDown() override {
    SetUserModeApplicationHandler(nullptr);
    WritePageSetup(VQzPrintManager::GetPrintRecord(), QzPageSetup());
  }
  std::vector<uLONG> codes;
  uBYTE flags[2] = {0, 0};
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer{&responder};
};

}  // namespace

TEST_F(PrintActions, PageSetupKeepsTheChoiceInThePrintRecordAndFreesTheSession) {
  QzDialogAnswer answer;
  answer.hit = "bOK";
  answer.values = {{"vPaper", VString("A5")}, {"vScale", VString("80")}};
  responder.Push(answer);
  EXPECT_TRUE(RunStandardAction(0, FourCharCode("PGST"), flags, 0));
  const QzPageSetup setup = ReadPageSetup(VQzPrintManager::GetPrintRecord());
  EXPECT_EQ(setup.paperWidth, 420);
  EXPECT_EQ(setup.scale, 80);
  EXPECT_FALSE(setup.landscape);
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].form, "PageSetup");
  EXPECT_EQ(VQzPrintManager::Get()->GetOwner(), 0);
  EXPECT_TRUE(codes.empty());
}

TEST_F(PrintActions, WithoutACurrentTableTheOthersDoNothing) {
  for (const uLONG code : {FourCharCode("PRNT"), FourCharCode("LBLS"), FourCharCode("RPRT")})
    EXPECT_TRUE(RunStandardAction(0, code, flags, 0)) << code;
  EXPECT_TRUE(codes.empty());
  EXPECT_TRUE(responder.GetRequests().empty());
  EXPECT_EQ(VQzPrintManager::Get()->GetOwner(), 0);
}
