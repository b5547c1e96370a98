// The formula editor's check against a real structure: what is kept of a formula, and what users'
// formulas may not call once the application named the methods they may.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "database/NativeMethodRegistry.h"
#include "design/CParser.h"
#include "design/MethodText.h"
#include "lists/VTree.h"
#include "design/VQzDatabaseDesignView.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "language/interpreter/ACommandEnabler.h"
#include "ui/dialogs/FormulaEditorDialog.h"

using namespace nexa;

namespace {

const char* kFormulaEditorStructure = R"(<base name="Formulas" uuid="5A1E0C0DE0000000000000000000F0A2">
  <table name="Item"><field name="name" type="10" limiting_length="40"/><field name="price" type="1"/></table>
</base>)";

class FormulaEditor : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kFormulaEditorStructure, {{"methods/Discount.txt", "$0:=$1*0.9"}, {"methods/Payroll.txt", "$0:=0"}});
    view = std::make_unique<VQzDatabaseDesignView>(db->Database());
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs);
    SetDialogDatabase(dialogs.Get());
    SetFormulaFilterProbes([] { return true; }, [] { return false; });
    GetCommandEnabler().SetAllowedMethods({VString("Disc@")});
  }
  void TearDown() override {
    GetCommandEnabler().SetAllowedMethods({});
    SetFormulaFilterProbes(nullptr, nullptr);
    view.reset();
    SetDialogDatabase(nullptr);
    dialogs = nullptr;
    CloseSession();
  }
  std::unique_ptr<VQzDatabaseDesignView> view;
  VRefPtr<VQzDatabase> dialogs;
};

TEST_F(FormulaEditor, AllowedNamesPassAndOthersAreRefusedWithTheirName) {
  struct Case {
    const char* text;
    bool ok;
    const char* shown;  // the formula kept, or a part of the reason
  };
  const Case cases[] = {
      {"[Item]price*2", true, "[Item]price*2"},
      {"Discount([Item]price)", true, "Discount"},
      {"Payroll([Item]price)", false, "Payroll"},
      {"([Item]price", false, ""},
      {"[Item]price>", false, "not complete"},
      {"", false, "empty"},
  };
  for (const Case& c : cases) {
    VString formula, message;
    const bool ok = CheckFormulaText(1, VString(c.text), formula, message, view.get());
    EXPECT_EQ(ok, c.ok) << c.text << ": " << message.ToUTF8();
    const std::string shown = (ok ? formula : message).ToUTF8();
    EXPECT_NE(shown.find(c.shown), std::string::npos) << c.text << " gave " << shown;
    EXPECT_EQ(ok, message.IsEmpty()) << c.text;
  }
}

// Nobody at the screen: the responder's refused formula is asked again, the allowed one is kept;
// a cancel leaves the text as it was.
TEST_F(FormulaEditor, TheEditorKeepsAValidatedFormulaAndACancelChangesNothing) {
  CParser::SetHostDatabase(view.get());
  present = false;
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  QzDialogAnswer refused, allowed;
  refused.hit = allowed.hit = "bOK";
  refused.values = {{"vFormula", VString("Payroll([Item]price)")}};
  allowed.values = {{"vFormula", VString("Discount([Item]price)")}};
  responder.Push(refused);
  responder.Push(allowed);
  VString text("[Item]price");
  EXPECT_TRUE(EditFormulaText(1, text));
  EXPECT_NE(text.ToUTF8().find("Discount"), std::string::npos) << text.ToUTF8();
  EXPECT_EQ(responder.GetRequests().size(), 2u);
  QzDialogAnswer cancel;
  cancel.hit = "bCancel";
  responder.Push(cancel);
  VString kept("[Item]price");
  EXPECT_FALSE(EditFormulaText(1, kept));
  EXPECT_EQ(kept.ToUTF8(), "[Item]price");
  CParser::SetHostDatabase(nullptr);
}

// Nobody at the screen: the responder's formula becomes the token line; a cancel leaves the
// caller's line byte for byte, and a new formula cancelled is none.
TEST_F(FormulaEditor, AFormulasTokenLineIsReplacedWhenAcceptedAndKeptWhenCancelled) {
  CParser::SetHostDatabase(view.get());
  present = false;
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  auto answer = [&](const char* hit, const char* formula) {
    QzDialogAnswer a;
    a.hit = hit;
    a.values = {{"vFormula", VString(formula)}};
    responder.Push(a);
  };
  Handle formula = ParseFormulaText(1, VString("[Item]price"), view.get());
  ASSERT_NE(formula, nullptr);
  const std::string before(*formula, *formula + GetHandleSizeOrZero(formula));
  answer("bCancel", "[Item]price*3");
  EXPECT_FALSE(EditFormulaHandle(1, formula));
  EXPECT_EQ(std::string(*formula, *formula + GetHandleSizeOrZero(formula)), before);
  answer("bOK", "[Item]price*3");
  EXPECT_TRUE(EditFormulaHandle(1, formula));
  VString text;
  TokensToText(1, formula, text, false, view.get());
  EXPECT_EQ(text.ToUTF8(), "[Item]price*3");
  DisposeHandleIfAny(formula);

  answer("bCancel", "[Item]price");
  EXPECT_EQ(NewFormulaFromEditor(nullptr), nullptr);
  answer("bOK", "[Item]price>2");
  Handle fresh = NewFormulaFromEditor(nullptr);
  ASSERT_NE(fresh, nullptr);
  TokensToText(1, fresh, text, false, view.get());
  EXPECT_EQ(text.ToUTF8(), "[Item]price>2");
  DisposeHandleIfAny(fresh);
  CParser::SetHostDatabase(nullptr);
}

// With a list of the methods users' formulas may call, the routine list holds those alone.
TEST_F(FormulaEditor, TheRoutineListHoldsTheMethodsFormulasMayCall) {
  auto list = VRefPtr<VTree>::Adopt(new VTree);
  list->AppendItem(VString("stale"), 1);
  FillRoutineList(*list, db->Database(), 0);
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(list->GetItemAt(1)->GetTextRef().ToUTF8(), "Discount");
  // Without filtering (no host database open yet): every usable method.
  SetFormulaFilterProbes([] { return false; }, [] { return false; });
  FillRoutineList(*list, db->Database(), 0);
  ASSERT_GE(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemAt(1)->GetTextRef().ToUTF8(), "Discount");
  EXPECT_EQ(list->GetItemAt(2)->GetTextRef().ToUTF8(), "Payroll");
}

// The form's methods list the language's commands with their numbers, and the command themes.
TEST_F(FormulaEditor, TheCommandListGivesEveryCommandWithItsNumberAndTheThemes) {
  InstallNativeMethodFinder();
  StNativeMethodRegistration offered(db->Database(), {{"C_GET_COMMAND_LIST", &GetCommandListNativeMethod}});
  ASSERT_EQ(db->Run(R"(Text array(aNames;3)
Longint array(aNumbers;0)
Text array(aThemes;0)
C_GET_COMMAND_LIST(->aNames;->aNumbers;->aThemes)
vCount:=Size of array(aNames)
vNumbers:=Size of array(aNumbers)
vThemes:=Size of array(aThemes)
vNum:=0
For ($i;1;Size of array(aNames))
  If (aNames{$i}="Num")
    vNum:=aNumbers{$i}
  End if
End for)"),
            0)
      << db->ParseErrors();
  EXPECT_GT(db->Number("vCount"), 100);
  EXPECT_EQ(db->Number("vNumbers"), db->Number("vCount"));
  EXPECT_EQ(db->Number("vNum"), 11);
  EXPECT_GT(db->Number("vThemes"), 5);
}

}  // namespace
