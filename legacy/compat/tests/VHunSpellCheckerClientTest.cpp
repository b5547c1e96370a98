#include "legacy/compat/VHunSpellCheckerClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/fundus/VIntlMgr.h"

namespace nexa {
namespace {

namespace fs = std::filesystem;

// A program's Resources and a database's, each with Hunspell dictionaries written here, and a
// user folder, under a fresh temporary folder.
class HunSpellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hunspell-test-XXXXXX";
    fRoot = mkdtemp(pattern);
    fProgram = fs::path(fRoot) / "program";
    fDatabase = fs::path(fRoot) / "database";
    WriteDictionary(fProgram / "SpellCheck/Hunspell", "en_QZ", "UTF-8", {"hello", "world", "the", "café"});
    VSpellChecker::Init();
    fService = VSpellChecker::Get();
    fService->SetProgramResourcesFolder(VFilePath(VString(fProgram.string().c_str())));
    fService->SetDatabaseResourcesFolder(VFilePath(VString(fDatabase.string().c_str())));
    fService->SetUserFolder(VFilePath(VString((fs::path(fRoot) / "user").string().c_str())));
  }
  void TearDown() override {
    VSpellChecker::Deinit();
    fs::remove_all(fRoot);
  }
  static void WriteDictionary(const fs::path& folder, const std::string& name, const std::string& encoding,
                              const std::vector<std::string>& words, bool withDic = true) {
    fs::create_directories(folder);
    std::ofstream(folder / (name + ".aff")) << "SET " << encoding << "\nTRY esianrtolcdugmphbyfvkwz\n";
    if (!withDic) return;
    std::ofstream dic(folder / (name + ".dic"));
    dic << words.size() << "\n";
    for (const std::string& w : words) dic << w << "\n";
  }
  static std::string Misspelled(VHunSpellCheckerClient& client, const char* text) {
    std::vector<SpellCheckResult> results;
    client.CheckSpelling(VString(text), results);
    std::string out;
    for (const SpellCheckResult& r : results)
      out += "[" + std::to_string(r.kind) + ":" + std::to_string(r.start) + "," + std::to_string(r.length) + ")";
    return out;
  }
  std::string fRoot;
  fs::path fProgram, fDatabase;
  VSpellChecker* fService = nullptr;
};

TEST_F(HunSpellTest, WordsAreCheckedAndGuessedWithTheSelectedDictionary) {
  VHunSpellCheckerClient client(fService);
  EXPECT_EQ(Misspelled(client, "wrold"), "") << "no dictionary: nothing is reported";
  client.SetDictionaryName(VString("en_QZ"));
  EXPECT_EQ(client.GetDictionaryName().ToUTF8(), "en_QZ");
  EXPECT_EQ(Misspelled(client, "hello wrold, café caffe"), "[1:6,5)[1:18,5)");
  std::vector<VString> guesses;
  client.GetGuesses(VString("wrold"), guesses);
  ASSERT_FALSE(guesses.empty());
  EXPECT_EQ(guesses.front().ToUTF8(), "world");
  client.SetDictionaryName(VString("none_such"));
  EXPECT_EQ(client.GetDictionaryName().ToUTF8(), "");
  EXPECT_EQ(Misspelled(client, "wrold"), "");
}

TEST_F(HunSpellTest, ADictionaryInLatin1SpeaksItsOwnEncoding) {
  const fs::path folder = fProgram / "SpellCheck/Hunspell";
  fs::create_directories(folder);
  std::ofstream(folder / "fr_QZ.aff") << "SET ISO8859-1\n";
  std::ofstream(folder / "fr_QZ.dic") << "2\ncaf\xE9\nth\xE9\n";
  VHunSpellCheckerClient client(fService);
  client.SetDictionaryName(VString("fr_QZ"));
  EXPECT_EQ(Misspelled(client, "café thé cafe"), "[1:9,4)");
  EXPECT_EQ(VHunSpellCheckerClient::CharSetOfEncodingName("microsoft-cp1251"),
            VTextConverters::Get()->GetCharSetFromName(VString("Windows-1251")));
  EXPECT_EQ(VHunSpellCheckerClient::CharSetOfEncodingName("no-such-set"), VTC_UNKNOWN);
}

TEST_F(HunSpellTest, LearnedWordsAreKeptInTheUserDictionaryButNotThoseForThisRunOnly) {
  const fs::path file = fs::path(fRoot) / "user/UserSpellDictionary_en_QZ.dic";
  {
    VHunSpellCheckerClient client(fService);
    client.SetDictionaryName(VString("en_QZ"));
    client.LearnWord(VString("qzword"), false);
    client.LearnWord(VString("fleeting"), true);
    EXPECT_EQ(Misspelled(client, "qzword fleeting"), "");
    EXPECT_TRUE(client.IsWordLearned(VString("fleeting")));
    client.UnlearnWord(VString("fleeting"));
    EXPECT_EQ(Misspelled(client, "fleeting"), "[1:0,8)");
    client.SetDictionaryName(VString("en_QZ"));  // already current: nothing saved yet
    EXPECT_FALSE(fs::exists(file));
  }  // saved as the client goes
  std::ifstream in(file);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "qzword");
  VHunSpellCheckerClient again(fService);
  again.SetDictionaryName(VString("en_QZ"));
  EXPECT_EQ(Misspelled(again, "qzword fleeting"), "[1:7,8)");
}

TEST_F(HunSpellTest, IgnoredWordsCountForTheirDocumentOnly) {
  VHunSpellCheckerClient client(fService);
  client.SetDictionaryName(VString("en_QZ"));
  client.SetDocumentTag(1);
  client.IgnoreWord(VString("wrold"));
  EXPECT_EQ(Misspelled(client, "wrold"), "");
  client.SetDocumentTag(2);
  EXPECT_EQ(Misspelled(client, "wrold"), "[1:0,5)");
  client.SetDocumentTag(1);
  client.ForgetDocumentTag(1);
  EXPECT_EQ(Misspelled(client, "wrold"), "[1:0,5)");
}

TEST_F(HunSpellTest, DictionariesAreListedOnceTheDatabasesFirstAndOnlyWithBothFiles) {
  WriteDictionary(fDatabase / "Hunspell", "en_QZ", "UTF-8", {"other"});
  WriteDictionary(fDatabase / "Hunspell", "de_QZ", "UTF-8", {"hallo"});
  WriteDictionary(fDatabase / "Hunspell", "half", "UTF-8", {}, false);
  VHunSpellCheckerClient client(fService);
  std::vector<sLONG> dialects;
  std::vector<VString> names;
  client.GetAvailableDictionaries(dialects, nullptr, &names);
  std::string listed;
  for (const VString& n : names) listed += n.ToUTF8() + " ";
  EXPECT_EQ(listed, "de_QZ en_QZ ");
  // The database's own is the one loaded.
  client.SetDictionaryName(VString("en_QZ"));
  EXPECT_EQ(Misspelled(client, "other hello"), "[1:6,5)");
}

TEST_F(HunSpellTest, AnEleventhDictionaryLetsTheLeastUsedGo) {
  const fs::path folder = fProgram / "SpellCheck/Hunspell";
  for (int i = 1; i <= 11; ++i) WriteDictionary(folder, "d" + std::to_string(100 + i), "UTF-8", {"word"});
  VHunSpellCheckerClient client(fService);
  for (int i = 1; i <= 10; ++i) client.SetDictionaryName(VString(("d" + std::to_string(100 + i)).c_str()));
  client.SetDictionaryName(VString("d101"));  // used twice now
  client.SetDictionaryName(VString("d111"));
  std::string cached;
  for (const VString& n : client.GetCachedDictionaries()) cached += n.ToUTF8() + " ";
  EXPECT_EQ(cached, "d101 d103 d104 d105 d106 d107 d108 d109 d110 d111 ");
  EXPECT_EQ(client.GetDictionaryName().ToUTF8(), "d111");
}

TEST_F(HunSpellTest, ALanguageWithoutAKnownDialectNamesItsDictionaryByItsCode) {
  WriteDictionary(fProgram / "SpellCheck/Hunspell", "xx_YY", "UTF-8", {"xyzzy"});
  VHunSpellCheckerClient client(fService);
  client.SetLanguage(VString("xx-YY"));
  EXPECT_EQ(client.GetDictionaryName().ToUTF8(), "xx_YY");
  EXPECT_EQ(Misspelled(client, "xyzzy hello"), "[1:6,5)");
}

}  // namespace
}  // namespace nexa

namespace nexa {
namespace {

// The service with Hunspell's client as the program sets it up, over the fixture's folders.
class HunSpellServiceTest : public HunSpellTest {
 protected:
  void SetUp() override {
    HunSpellTest::SetUp();
    WriteDictionary(fDatabase / "Hunspell", "de_DE", "UTF-8", {"haus", "welt"});
    WriteDictionary(fDatabase / "Hunspell", "xx_YY", "UTF-8", {"xyz"});
    VSpellChecker::SetHunSpellClientCreator([this]() -> ISpellCheckerClient* {
      ++fMade;
      return new VHunSpellCheckerClient(VSpellChecker::Get());
    });
  }
  void TearDown() override {
    HunSpellTest::TearDown();
    VSpellChecker::SetHunSpellClientCreator(nullptr);
  }
  int fMade = 0;
};

TEST_F(HunSpellServiceTest, DictionariesKeepTheirIdentifiers) {
  std::vector<VString> names;
  std::vector<sLONG> ids;
  fService->GetAvailableDictionaries(names, ids);
  ASSERT_EQ(names.size(), 3u);
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  EXPECT_EQ(fService->GetDictionaryID(), 0) << "none current";
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(fService->DictionaryNameToID(names[i]), ids[i]) << "asked again, the same";
    EXPECT_EQ(fService->DictionaryIDToName(ids[i]).ToUTF8(), names[i].ToUTF8());
    ASSERT_TRUE(fService->SetDictionaryID(ids[i]));
    EXPECT_EQ(fService->GetDictionaryID(), ids[i]);
  }
  EXPECT_FALSE(fService->SetDictionaryID(ids[0] + ids[1] + ids[2] + 1)) << "an identifier no name has";
  EXPECT_FALSE(fService->SetDictionaryID(0));
}

TEST_F(HunSpellServiceTest, ALanguageFindsItsDictionary) {
  struct Case {
    const char* code;
    bool found;
    const char* current;
  } cases[] = {{"de-DE", true, "de_DE"}, {"xx-YY", true, "xx_YY"}, {"zz-ZZ", false, ""}, {"", false, ""}};
  for (const Case& c : cases) {
    fService->SetDictionaryName(VString());
    EXPECT_EQ(fService->SetLanguage(VString(c.code)), c.found) << c.code;
    EXPECT_EQ(fService->GetDictionaryName().ToUTF8(), c.current) << c.code;
  }
}

TEST_F(HunSpellServiceTest, TheDialectsDictionaryLoadsWhenFirstNeeded) {
  DialectCode dialect = DC_NONE;
  ASSERT_TRUE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString("en-US"), dialect));
  WriteDictionary(fProgram / "SpellCheck/Hunspell", "en_US", "UTF-8", {"color"});
  fService->SetDialectCode(sLONG(dialect));
  EXPECT_EQ(fMade, 0) << "choosing a dialect loads nothing yet";
  EXPECT_FALSE(fService->IsWordCorrect(VString("colour")));
  EXPECT_EQ(fMade, 1);
  EXPECT_EQ(fService->GetDictionaryName().ToUTF8(), "en_US");
  fService->SetDialectCode(sLONG(dialect));
  EXPECT_EQ(fMade, 1);
}

}  // namespace
}  // namespace nexa
