// The spell checker dialog of the program's dialog database over a text: run modally with nobody
// at the screen (the scripted responder), and shown as a panel whose buttons drive the walk.
#include <gtest/gtest.h>

#include <string>

#include "app/base/VQzDialogResponder.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "platform/fenestra/tests/KnownWordsSpellClient.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "ui/dialogs/SpellCheckerDialog.h"
#include "ui/dialogs/VQzDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;

namespace {

const char* kSpellCheckerDialogStructure = R"(<base name="Letters" uuid="5A1E0C0DE0000000000000000000D1A9">
  <table name="Letter"><field name="body" type="2"/></table>
</base>)";

// A text held in a string, as a text view would hold it.
class StringText : public ISpellCheckerDelegate {
 public:
  std::u16string text;
  sLONG selStart = 0, selEnd = 0;
  bool readOnly = false;
  void SC_GetRange(sLONG& s, sLONG& e) override {
    s = 0;
    e = sLONG(text.size());
  }
  void SC_GetText(sLONG s, sLONG e, VString& out) override { out = VString(text.substr(size_t(s), size_t(e - s))); }
  bool SC_IsReadOnly() override { return readOnly; }
  void SC_ReplaceWord(sLONG s, sLONG e, const VString& with) override {
    text.replace(size_t(s), size_t(e - s), with.ToU16());
  }
  void SC_Select(sLONG s, sLONG e) override {
    selStart = s;
    selEnd = e;
  }
  void SC_GetCurSelection(sLONG& s, sLONG& e) override {
    s = selStart;
    e = selEnd;
  }
  std::string Text() const { return VString(text).ToUTF8(); }
};

class SpellDialog : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(kSpellCheckerDialogStructure);
    VSpellChecker::SetHunSpellClientCreator([] { return new KnownWordsClient(); });
    VSpellChecker::Init();
    VSpellChecker::Get()->SetDelegate(&letter);
  }
  void TearDown() override {
    ReleaseSpellCheckerDialog();
    SetSpellDialogAutoClose(false);
    VSpellChecker::Get()->SetDelegate(nullptr);
    VSpellChecker::Get()->SetDialogDelegate(nullptr);
    VSpellChecker::Deinit();
    VSpellChecker::SetHunSpellClientCreator(nullptr);
    CloseDialogSession();
  }
  std::string Text(const char* variable) {
    VString out;
    GetSpellDialogForTests()->GetTextVariable(VString(variable), out);
    return out.ToUTF8();
  }
  void Press(const char* button) { GetSpellCheckerDialog()->ObjectClicked(GetSpellDialogForTests(), 0, VString(button)); }

  StringText letter;
};

TEST_F(SpellDialog, ATextWithNothingToCorrectShowsNoDialog) {
  present = false;
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  letter.text = u"the cat sat";
  EXPECT_TRUE(RunSpellDialog());
  EXPECT_TRUE(responder.GetRequests().empty());
  EXPECT_EQ(GetSpellDialogForTests(), nullptr);
  EXPECT_FALSE(VSpellChecker::Get()->IsContinuousSpellCheckEnabled()) << "put back as it was";
}

TEST_F(SpellDialog, RunModallyTheFirstWordAndItsGuessShowAndDoneEndsBeforeTheEnd) {
  present = false;
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  responder.PushHit("bDone");
  letter.text = u"the kat sat";
  EXPECT_FALSE(RunSpellDialog()) << "the walk did not reach the end";
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  const QzDialogRequest& shown = responder.GetRequests()[0];
  EXPECT_EQ(shown.form, "SpellCheckerDialog");
  EXPECT_EQ(shown.Text("vMispelledWord").ToUTF8(), "kat");
  EXPECT_EQ(shown.Text("vNewWord").ToUTF8(), "cat") << "the first guess";
  EXPECT_EQ(shown.Text("vCommentMispelledWord").ToUTF8(), "Not in dictionary:");
  EXPECT_EQ(letter.Text(), "the kat sat");
  EXPECT_EQ(GetSpellDialogForTests(), nullptr) << "released after the run";
}

TEST_F(SpellDialog, ThePanelsButtonsReplaceIgnoreAndMoveUntilTheEnd) {
  present = true;
  letter.text = u"teh kat on teh mat, kat";
  {
    stSpellCheckerContinuous continuous(true);
    ASSERT_TRUE(ShowSpellPanel());
  }
  VSpellChecker::Get()->SetDialogDelegate(GetSpellCheckerDialog());
  ASSERT_TRUE(IsSpellDialogShown());
  ASSERT_TRUE(VSpellChecker::Get()->MoveToNextMispelledWord());
  EXPECT_EQ(Text("vMispelledWord"), "teh");
  GetSpellDialogForTests()->SetTextVariable(VString("vNewWord"), VString("the"));
  Press("vReplaceAlways");
  EXPECT_EQ(letter.Text(), "the kat on the mat, kat") << "every later teh";
  EXPECT_EQ(Text("vMispelledWord"), "kat") << "then the next word";
  Press("vIgnore");
  EXPECT_EQ(letter.Text(), "the kat on the mat, kat");
  EXPECT_EQ(Text("vMispelledWord"), "") << "the other kat is ignored too: the end";
  for (const char* button : {"vIgnore", "vLearn", "vReplace", "vReplaceAlways"})
    EXPECT_FALSE(GetSpellDialogForTests()->IsObjectEnabled(VString(button), false)) << button;
  HideSpellDialog();
  EXPECT_FALSE(IsSpellDialogShown());
}

TEST_F(SpellDialog, ReplaceTakesOnlyTheWordShownAndTheSuggestionChosenBecomesTheReplacement) {
  present = true;
  letter.text = u"kat kat";
  {
    stSpellCheckerContinuous continuous(true);
    ASSERT_TRUE(ShowSpellPanel());
  }
  VSpellChecker::Get()->SetDialogDelegate(GetSpellCheckerDialog());
  VSpellChecker::Get()->MoveToNextMispelledWord();
  // A word typed over the one shown is not the word the walk stands on: nothing is replaced.
  GetSpellDialogForTests()->SetTextVariable(VString("vMispelledWord"), VString("cot"));
  Press("vReplace");
  EXPECT_EQ(letter.Text(), "kat kat");
  Press("vPrev");
  EXPECT_EQ(Text("vMispelledWord"), "kat");
  EXPECT_EQ(letter.selStart, 0);
  // The second guess (the word itself) chosen in the list.
  {
    auto variable = VRefPtr<VDataSource_variable>::Adopt(
        new VDataSource_variable(GetSpellDialogForTests()->GetLanguageContext(), 1, VString("vSuggestions"), 5));
    VDataSource_array suggestions(variable.Get());
    ASSERT_EQ(suggestions.GetCount(), 2);
    suggestions.SetSelectedElement(2);
  }
  Press("vListSuggestions");
  EXPECT_EQ(Text("vNewWord"), "kat");
  GetSpellDialogForTests()->SetTextVariable(VString("vNewWord"), VString("cat"));
  Press("vReplace");
  EXPECT_EQ(letter.Text(), "cat kat");
}

}  // namespace
