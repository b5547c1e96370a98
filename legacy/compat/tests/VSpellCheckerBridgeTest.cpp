// The legacy toolbox's spell checks through the program's checker, with the system's en_US
// dictionary (hunspell-en-us).
#include "legacy/compat/VSpellCheckerBridge.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "legacy/compat/VHunSpellCheckerClient.h"
#include "legacy/toolbox/text/VFrameTextEdit.h"

namespace oldbox {
namespace {

class SpellBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/share/hunspell/en_US.dic")) GTEST_SKIP() << "hunspell-en-us is not installed";
    char pattern[] = "/tmp/spell-bridge-XXXXXX";
    fRoot = mkdtemp(pattern);
    nexa::SpellCheckerStartUp(nexa::VFilePath(nexa::VString((fRoot + "/program/").c_str())),
                              nexa::VFilePath(nexa::VString((fRoot + "/user/").c_str())), -2);
    ASSERT_TRUE(nexa::VSpellChecker::Get()->SetDictionaryName(nexa::VString("en_US")));
    InstallSpellCheckerBridge();
  }
  void TearDown() override {
    RemoveSpellCheckerBridge();
    nexa::SpellCheckerShutdown();
    if (!fRoot.empty()) std::filesystem::remove_all(fRoot);
  }
  std::string fRoot;
};

TEST_F(SpellBridgeTest, AMisspelledWordIsFoundAndGuessed) {
  std::vector<std::u16string>* guesses = nullptr;
  ASSERT_TRUE(GetSpellingGuesses(u"speling", false, guesses));
  ASSERT_NE(guesses, nullptr);
  EXPECT_NE(std::find(guesses->begin(), guesses->end(), u"spelling"), guesses->end());
  delete guesses;

  VFrameTextEdit frame(nullptr, 0x200000 | 0x1, 0, 0, 300, 100);
  frame.SetText(u"the speling is wrong");
  frame.SetModified(false);
  frame.SetProperty(0x4000, false);
  frame.CheckSpelling();
  sLONG start = 0, end = 0;
  frame.GetSelection(start, end);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 11);
  EXPECT_FALSE(frame.GetProperty(0x4000));  // back as it was before the check
  EXPECT_EQ(GetSpellCheckerBridge()->GetDictionary(), GetSpellDictionary());
}

// Opens on the word the checker's walk reaches from the selection, as the program's dialog does.
class RecordingSpellDialog final : public nexa::ISpellCheckerDialog {
 public:
  void ShowSpellDialog(bool) override {}
  bool IsSpellDialogVisible() override { return false; }
  bool RunModalSpellDialog() override {
    ++runs;
    shown.clear();
    nexa::VSpellChecker::Get()->MoveToNextMispelledWord();
    return true;
  }
  void SetSpellDialogMispelledWord(const nexa::VString& word, const std::vector<nexa::VString>&, bool) override {
    shown = std::u16string(word.View());
  }
  void SetSpellDialogBadGrammar(const nexa::VString&, const std::vector<nexa::VString>&, nexa::sLONG, nexa::sLONG,
                                const nexa::VString*) override {}
  int runs = 0;
  std::u16string shown;
};

TEST_F(SpellBridgeTest, TheDialogOpensOnTheFirstMisspelledWord) {
  RecordingSpellDialog dialog;
  nexa::VSpellChecker::Get()->SetDialogDelegate(&dialog);
  for (const std::u16string text : {u"the speling is wrong", u"the speling is rong too"}) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    VFrameTextEdit frame(nullptr, 0x200000 | 0x1, 0, 0, 300, 100);
    frame.SetText(text);
    dialog.runs = 0;
    frame.CheckSpelling();
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_EQ(dialog.shown, u"speling");
    sLONG start = 0, end = 0;
    frame.GetSelection(start, end);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 11);
  }
  nexa::VSpellChecker::Get()->SetDialogDelegate(nullptr);
}

TEST_F(SpellBridgeTest, OneClientAtATime) {
  VFrameTextEdit frame(nullptr, 0x200000 | 0x1, 0, 0, 300, 100);
  frame.SetText(u"speling");
  VFrameTextEditSpellCheckerCom first(&frame), second(&frame);
  VNLSAPISpellCheckU attached(&first);
  EXPECT_TRUE(attached.HasClient());
  VNLSAPISpellCheckU refused(&second);
  EXPECT_FALSE(refused.HasClient());
  refused.CheckSpelling();  // does nothing
  sLONG start = -1, end = -1;
  frame.GetSelection(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  EXPECT_TRUE(attached.CheckRange(0, 7) == false);
}

}  // namespace
}  // namespace oldbox
