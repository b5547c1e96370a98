// The spell checker's walk over a text view's misspelled words, as its dialog drives it: moving
// forwards and back, replacing one word or every later one, and reaching the end.
#include <memory>
#include <string>
#include <vector>

#include "FenestraTestSupport.h"
#include "platform/fenestra/VSpellChecker.h"
#include "platform/fenestra/tests/KnownWordsSpellClient.h"
#include "platform/fenestra/VStyledTextEditView.h"
#include "platform/fenestra/VTextViewSpellDelegate.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

namespace nexa {
namespace {

// What the walk shows, one line per word ("" at the end).
class RecordingDialog : public ISpellCheckerDialog {
 public:
  std::vector<std::string> shown;
  void ShowSpellDialog(bool) override {}
  bool IsSpellDialogVisible() override { return true; }
  bool RunModalSpellDialog() override { return true; }
  void SetSpellDialogMispelledWord(const VString& word, const std::vector<VString>& guesses, bool) override {
    std::string line = word.ToUTF8();
    if (!guesses.empty()) line += ":" + guesses.front().ToUTF8();
    shown.push_back(line);
  }
  void SetSpellDialogBadGrammar(const VString&, const std::vector<VString>&, sLONG, sLONG, const VString*) override {}
};

class SpellWalk : public HeadlessWindowsTest {
 protected:
  void SetUp() override {
    VSpellChecker::SetHunSpellClientCreator([] { return new KnownWordsClient(); });
    VSpellChecker::Init();
    fWindow = OpenWindow(VRect(100, 100, 300, 200), "Text");
    fView = VRefPtr<VStyledTextEditView>::Adopt(new VStyledTextEditView(
        fWindow.GetContentView(), kTextSelectable | kTextEntryAllowed | kTextVisible | kTextMultiLine,
        VRect(10, 10, 200, 60)));
    fView->FinalizeInit();
    fDelegate = std::make_unique<VTextViewSpellDelegate>(fView.Get());
    Checker()->SetDelegate(fDelegate.get());
    Checker()->SetDialogDelegate(&fDialog);
  }
  void TearDown() override {
    Checker()->SetDelegate(nullptr);
    Checker()->SetDialogDelegate(nullptr);
    VSpellChecker::Deinit();
    VSpellChecker::SetHunSpellClientCreator(nullptr);
  }
  static VSpellChecker* Checker() { return VSpellChecker::Get(); }
  std::string Selected() {
    sLONG s, e;
    fView->GetSelection(s, e);
    return fView->GetText().ToUTF8().substr(size_t(s), size_t(e - s));
  }
  std::string Text() { return fView->GetText().ToUTF8(); }

  VWindow fWindow;
  VRefPtr<VStyledTextEditView> fView;
  std::unique_ptr<VTextViewSpellDelegate> fDelegate;
  RecordingDialog fDialog;
};

TEST_F(SpellWalk, MovesForwardsAndBackOverTheMisspelledWordsAndEndsWithAnEmptyWord) {
  fView->SetText(VString("the kat sat on teh mat"));
  fView->Select(0, 0);
  EXPECT_TRUE(Checker()->MoveToNextMispelledWord());
  EXPECT_EQ(Selected(), "kat");
  EXPECT_TRUE(Checker()->MoveToNextMispelledWord());
  EXPECT_EQ(Selected(), "teh");
  EXPECT_TRUE(Checker()->MoveToPreviousMispelledWord());
  EXPECT_EQ(Selected(), "kat");
  EXPECT_FALSE(Checker()->MoveToPreviousMispelledWord()) << "nothing before the first";
  EXPECT_TRUE(Checker()->MoveToNextMispelledWord()) << "the caret went back to the start: the first again";
  EXPECT_EQ(Selected(), "kat");
  Checker()->MoveToNextMispelledWord();
  EXPECT_FALSE(Checker()->MoveToNextMispelledWord());
  EXPECT_EQ(fDialog.shown, (std::vector<std::string>{"kat:cat", "teh:cat", "kat:cat", "kat:cat", "teh:cat", ""}));
}

TEST_F(SpellWalk, ReplacingOneWordOrEveryLaterOccurrence) {
  fView->SetText(VString("kat on kat, Kat and kat"));
  fView->Select(0, 0);
  Checker()->MoveToNextMispelledWord();
  Checker()->ChangeMispelledWord(VString("cat"), false, VString("kat"));
  EXPECT_EQ(Text(), "cat on kat, Kat and kat") << "this occurrence only";
  EXPECT_EQ(Selected(), "cat");
  Checker()->MoveToNextMispelledWord();
  EXPECT_EQ(Selected(), "kat");
  Checker()->ChangeMispelledWord(VString("cat"), true, VString("kat"));
  EXPECT_EQ(Text(), "cat on cat, Kat and cat") << "every later one of the same spelling; another case is another word";
  Checker()->MoveToNextMispelledWord();
  EXPECT_EQ(Selected(), "Kat") << "the walk goes on after the word replaced";
}

TEST_F(SpellWalk, IgnoredOrLearnedWordsAreSkippedAndAReadOnlyTextIsNotChanged) {
  fView->SetText(VString("teh kat teh"));
  fView->Select(0, 0);
  Checker()->MoveToNextMispelledWord();
  Checker()->IgnoreAlwaysWord(VString("teh"));
  Checker()->MoveToNextMispelledWord();
  EXPECT_EQ(Selected(), "kat");
  EXPECT_FALSE(Checker()->MoveToNextMispelledWord()) << "the last teh is ignored too";
  fView->SetProperty(kTextReadOnly, true);
  fView->Select(4, 7);
  Checker()->ChangeMispelledWord(VString("cat"), true, VString("kat"));
  EXPECT_EQ(Text(), "teh kat teh");
}

TEST_F(SpellWalk, WithoutATextTheWalkFindsNothing) {
  Checker()->SetDelegate(nullptr);
  EXPECT_FALSE(Checker()->MoveToNextMispelledWord());
  EXPECT_FALSE(Checker()->MoveToPreviousMispelledWord());
  Checker()->ChangeMispelledWord(VString("x"), true, VString("y"));
  EXPECT_EQ(fDialog.shown, (std::vector<std::string>{""}));
}

}  // namespace
}  // namespace nexa
