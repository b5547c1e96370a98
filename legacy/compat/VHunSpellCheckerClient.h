#pragma once
// The spell checker's language work on Hunspell: the dictionaries of the host database and of
// the program (an .aff and a .dic of one base name), kept loaded (ten at most, the least used
// let go first); words checked and guessed in the dictionary's own encoding; words ignored per
// document, words learned per language, and the learned ones kept in a user dictionary file
// ("UserSpellDictionary_" + name + ".dic" in the user folder of the service).
#include <map>
#include <set>
#include <string>

#include "platform/fenestra/VSpellChecker.h"
#include "platform/fundus/VTextConverters.h"

struct Hunhandle;

namespace nexa {

class VHunSpellCheckerClient : public ISpellCheckerClient {
 public:
  explicit VHunSpellCheckerClient(VSpellChecker* service);
  ~VHunSpellCheckerClient() override;

  void SetLanguage(const VString& languageCode) override;
  void SetDictionaryName(const VString& baseName) override;
  VString GetDictionaryName() const override { return fName; }
  void GetAvailableDictionaries(std::vector<sLONG>& outDialects, std::vector<VString>* outLanguages,
                                std::vector<VString>* outNames) override;
  void SetDocumentTag(sLONG tag) override { fTag = tag; }
  void IgnoreWord(const VString& word) override;
  void LearnWord(const VString& word, bool memoryOnly) override;
  bool IsWordLearned(const VString& word) override;
  void UnlearnWord(const VString& word) override;
  void CheckSpelling(const VString& text, std::vector<SpellCheckResult>& outResults) override;
  void GetGuesses(const VString& word, std::vector<VString>& outGuesses) override;
  void ForgetDocumentTag(sLONG tag) override { fIgnored.erase(tag); }

  static constexpr size_t kMaxCachedDictionaries = 10;
  // What is loaded, for tests: the cached dictionaries' names.
  std::vector<VString> GetCachedDictionaries() const;
  // The character set of a Hunspell encoding name; VTC_UNKNOWN when not one.
  static CharSet CharSetOfEncodingName(const std::string& name);

 private:
  struct Cached {
    sLONG uses = 0;
    Hunhandle* handle = nullptr;
    VString name;
  };
  void SelectDictionary(const VString& name, const VString& language);
  void LoadDictionary(const VString& name, const VString& language);
  void UnloadDictionary();
  void LoadUserDictionary();
  void SaveUserDictionary();
  VFilePath UserDictionaryFile() const;
  // A word in the dictionary's encoding (at most 255 bytes); false when it has no form there.
  bool ToDictionary(const VString& word, std::string& out) const;
  sLONG IDOfName(const VString& name);

  VSpellChecker* fService;
  sLONG fTag = 0;
  VString fName, fLanguage;
  sLONG fID = 0;
  Hunhandle* fHandle = nullptr;
  std::map<sLONG, Cached> fCache;  // by ID
  std::map<std::string, sLONG> fIDs;
  CharSet fEncoding = VTC_UTF_8;
  std::map<sLONG, std::set<std::string>> fIgnored;                  // by document tag
  std::map<std::string, std::map<std::string, bool>> fLearned;      // by language: word -> memory only
};

}  // namespace nexa

namespace nexa {

// The program's spell checking: the service with Hunspell's client, dictionaries looked for in
// the program's Resources (and later the host database's), then the system's, user dictionaries
// in the user folder.
void SpellCheckerStartUp(const VFilePath& programResources, const VFilePath& userFolder, sLONG dialect);
// Saves what was learned and lets the service go.
void SpellCheckerShutdown();

}  // namespace nexa
