#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/SpellDictionaryMessage.h"
#include "platform/fenestra/VSpellChecker.h"
#include "platform/fundus/VTask.h"

namespace {

using nexa::ISpellCheckerClient;
using nexa::sLONG;
using nexa::VSpellChecker;
using nexa::VString;

// Knows two dictionaries; a language names the dictionary of its code with "_" for "-".
class TwoDictionaries : public ISpellCheckerClient {
 public:
  void SetLanguage(const VString& code) override {
    std::string name = code.ToUTF8();
    for (char& c : name)
      if (c == '-') c = '_';
    SetDictionaryName(VString(name.c_str()));
  }
  void SetDictionaryName(const VString& name) override {
    fName = name == VString("aa_AA") || name == VString("bb_BB") ? name : VString();
  }
  VString GetDictionaryName() const override { return fName; }
  void GetAvailableDictionaries(std::vector<sLONG>&, std::vector<VString>*, std::vector<VString>* names) override {
    if (names) *names = {VString("aa_AA"), VString("bb_BB")};
  }
  void SetDocumentTag(sLONG) override {}
  void IgnoreWord(const VString&) override {}
  void LearnWord(const VString&, bool) override {}
  bool IsWordLearned(const VString&) override { return false; }
  void UnlearnWord(const VString&) override {}
  void CheckSpelling(const VString&, std::vector<nexa::SpellCheckResult>&) override {}
  void GetGuesses(const VString&, std::vector<VString>&) override {}
  void ForgetDocumentTag(sLONG) override {}

 private:
  VString fName;
};

class SpellDictionaryMessage : public ::testing::Test {
 protected:
  void SetUp() override {
    VSpellChecker::SetHunSpellClientCreator([]() -> ISpellCheckerClient* { return new TwoDictionaries(); });
    VSpellChecker::Init();
  }
  void TearDown() override {
    VSpellChecker::Deinit();
    VSpellChecker::SetHunSpellClientCreator(nullptr);
  }
  // Sent to the current task, the message runs at once.
  static bool Send(const VString& name, sLONG id) {
    auto message = nexa::VRefPtr<VMessage_SpellSetCurrentDictionary>::Adopt(new VMessage_SpellSetCurrentDictionary(name, id));
    EXPECT_TRUE(message->SendTo(nexa::VTask::GetCurrent()));
    return message->GetResult();
  }
};

TEST_F(SpellDictionaryMessage, ChoosesByIdentifierNameOrLanguage) {
  VSpellChecker* checker = VSpellChecker::Get();
  std::vector<VString> names;
  std::vector<sLONG> ids;
  checker->GetAvailableDictionaries(names, ids);
  ASSERT_EQ(ids.size(), 2u);
  struct Case {
    const char* name;
    sLONG id;
    bool result;
    const char* current;
  } cases[] = {
      {"bb_BB", 0, true, "bb_BB"},
      {"aa-AA", 0, true, "aa_AA"},  // not a dictionary name: taken as a language
      {"", ids[1], true, "bb_BB"},
      {"aa_AA", ids[1], true, "bb_BB"},  // an identifier wins over the name
      {"zz_ZZ", 0, false, ""},
      {"", ids[0] + ids[1] + 7, false, ""},
  };
  for (const Case& c : cases) {
    checker->SetDictionaryName(VString());
    EXPECT_EQ(Send(VString(c.name), c.id), c.result) << c.name << " " << c.id;
    EXPECT_EQ(checker->GetDictionaryName().ToUTF8(), c.current) << c.name << " " << c.id;
  }
}

}  // namespace
