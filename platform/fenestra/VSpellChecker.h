#pragma once
// The spell checker service. A client does the language work (the program sets up Hunspell's
// through the creator at start-up); the service asks it about words and texts, and keeps what
// the texts share: the folders where dictionaries are, the user dictionary files, the text
// whose spelling is being looked at (its delegate).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VString.h"

namespace nexa {

class VValueBag;

// A place in a checked text: kind 1 is a misspelled word, 4 a text replacement proposal.
struct SpellCheckResult {
  sLONG kind = 1;
  sLONG start = 0;   // offset of the word, from 0
  sLONG length = 0;  // in UTF-16 units
  std::vector<VString> guesses;
  sLONG value1 = 0, value2 = -1;
  VString text;
};

// The language work.
class ISpellCheckerClient {
 public:
  virtual ~ISpellCheckerClient() = default;
  virtual void SetLanguage(const VString& languageCode) = 0;
  virtual void SetDictionaryName(const VString& baseName) = 0;
  virtual VString GetDictionaryName() const = 0;
  // The dictionaries found, their dialects (known ones only) and base names, each once.
  virtual void GetAvailableDictionaries(std::vector<sLONG>& outDialects, std::vector<VString>* outLanguages,
                                        std::vector<VString>* outNames) = 0;
  virtual void SetDocumentTag(sLONG tag) = 0;
  virtual void IgnoreWord(const VString& word) = 0;
  // memoryOnly: for this run only, not written to the user dictionary.
  virtual void LearnWord(const VString& word, bool memoryOnly) = 0;
  virtual bool IsWordLearned(const VString& word) = 0;
  virtual void UnlearnWord(const VString& word) = 0;
  virtual void CheckSpelling(const VString& text, std::vector<SpellCheckResult>& outResults) = 0;
  virtual void GetGuesses(const VString& word, std::vector<VString>& outGuesses) = 0;
  virtual void ForgetDocumentTag(sLONG tag) = 0;
};

// The text whose spelling is looked at (a text view): told when a word of it was changed or
// learned, so that it checks again. Offsets are in UTF-16 units from 0. A text that only shows
// its misspelled words keeps the defaults of the walk operations (no text to walk).
class ISpellCheckerDelegate {
 public:
  virtual ~ISpellCheckerDelegate() = default;
  virtual void DoSpellingChanged() {}
  // The part of the text that is checked.
  virtual void SC_GetRange(sLONG& outStart, sLONG& outEnd) { outStart = outEnd = 0; }
  virtual void SC_GetText(sLONG /*start*/, sLONG /*end*/, VString& outText) { outText.Clear(); }
  virtual bool SC_IsReadOnly() { return true; }
  virtual void SC_ReplaceWord(sLONG /*start*/, sLONG /*end*/, const VString& /*text*/) {}
  virtual void SC_Select(sLONG /*start*/, sLONG /*end*/) {}
  virtual void SC_GetCurSelection(sLONG& outStart, sLONG& outEnd) { outStart = outEnd = 0; }
};

// The dialog that shows the misspelled word the walk stands on (the program supplies it).
class ISpellCheckerDialog {
 public:
  virtual ~ISpellCheckerDialog() = default;
  virtual void ShowSpellDialog(bool show) = 0;
  virtual bool IsSpellDialogVisible() = 0;
  virtual bool RunModalSpellDialog() = 0;
  // An empty word: the walk has come to the end of the text.
  virtual void SetSpellDialogMispelledWord(const VString& word, const std::vector<VString>& guesses,
                                           bool replacement) = 0;
  virtual void SetSpellDialogBadGrammar(const VString& text, const std::vector<VString>& guesses, sLONG start,
                                        sLONG end, const VString* comment) = 0;
};

class VSpellChecker {
 public:
  // Null before Init and after Deinit.
  static VSpellChecker* Get();
  using ClientCreator = std::function<ISpellCheckerClient*()>;
  static void SetHunSpellClientCreator(ClientCreator creator);
  static void Init();
  static void Deinit();

  // The client, made by the creator when first needed; null without a creator.
  ISpellCheckerClient* GetClient();
  // The dictionary of the dialect becomes current (when the client is first made, if not yet).
  void SetDialectCode(sLONG dialect);

  // Where dictionaries are looked for: the host database's folder first (its "Resources"
  // beside the structure file), then the program's own Resources.
  void SetDatabaseResourcesFolder(const VFilePath& folder) { fDatabaseResources = folder; }
  void SetProgramResourcesFolder(const VFilePath& folder) { fProgramResources = folder; }
  // The dictionaries the system installed (searched last).
  void SetSystemDictionaryFolder(const VFilePath& folder) { fSystemDictionaries = folder; }
  // The per-user folder of the user dictionaries (made when first written).
  void SetUserFolder(const VFilePath& folder) { fUserFolder = folder; }
  const VFilePath& GetUserFolder() const { return fUserFolder; }
  // The dictionary folders, in the order they are searched: "Hunspell/" in the database's
  // resources, "SpellCheck/Hunspell/" in the program's.
  void GetDictionaryFolders(std::vector<VFilePath>& out) const;
  // A file of a dictionary folder, the first found; false when none has it.
  bool _FileNameToFullPath(const VString& fileName, VFilePath& outPath) const;

  // The base names of dictionaries and dialects: "fr_FR" and "fr-FR" name the same; -2 unknown.
  static sLONG _DicBaseNameToDialectCode(const VString& baseName);
  static VString _DialectCodeToDicBaseName(sLONG dialect);

  // User dictionary files: the words separated by the separator (UTF-8 text).
  static bool _SaveDictionary(const VFilePath& file, const std::vector<VString>& words, UniChar separator);
  static bool _AddUserDictionary(const VFilePath& file, std::vector<VString>& outWords, UniChar separator = 44);

  // Through the client; without one every word is right.
  bool IsWordCorrect(const VString& word);
  void CheckText(const VString& text, std::vector<SpellCheckResult>& out);
  void GetGuessesForWord(const VString& word, std::vector<VString>& out);
  void LearnWord(const VString& word);
  void IgnoreAlwaysWord(const VString& word);
  void GetAvailableDictionaries(std::vector<VString>& outNames);
  bool SetDictionaryName(const VString& baseName);
  VString GetDictionaryName();
  // A dictionary of the language (a BCP 47 code, or a base name's form); true when one is
  // current afterwards.
  bool SetLanguage(const VString& languageCode);
  // Dictionaries by identifier: each base name gets one, the first time it is seen (from 1);
  // 0 names none.
  sLONG DictionaryNameToID(const VString& baseName);
  VString DictionaryIDToName(sLONG id) const;
  bool SetDictionaryID(sLONG id);
  sLONG GetDictionaryID();
  void GetAvailableDictionaries(std::vector<VString>& outNames, std::vector<sLONG>& outIDs);
  static sLONG DictionaryNameToDialectCode(const VString& baseName) { return _DicBaseNameToDialectCode(baseName); }
  // The language work is Hunspell's whenever there is a client.
  bool IsImplHunSpell() { return GetClient() != nullptr; }

  void SetDelegate(ISpellCheckerDelegate* delegate) { fDelegate = delegate; }
  ISpellCheckerDelegate* GetDelegate() const { return fDelegate; }

  // ---- The walk over the delegate's misspelled words, shown in the dialog.
  void SetDialogDelegate(ISpellCheckerDialog* dialog) { fDialog = dialog; }
  ISpellCheckerDialog* GetDialogDelegate() const { return fDialog; }
  void EnableContinuousSpellCheck(bool on) { fContinuous = on; }
  bool IsContinuousSpellCheckEnabled() const { return fContinuous; }
  // Selects the first misspelled word that starts at or after the selection's end and shows it;
  // at the end of the text the dialog gets an empty word and the result is false.
  bool MoveToNextMispelledWord();
  // Selects the last misspelled word that ends at or before the selection's start; with none the
  // caret goes to the start of the text (so that the next move finds the first word) and false.
  bool MoveToPreviousMispelledWord();
  // Replaces the selected word; with all, also the later misspelled occurrences of oldWord. The
  // new text ends up selected.
  void ChangeMispelledWord(const VString& newWord, bool all, const VString& oldWord);

 private:
  VSpellChecker() = default;
  ~VSpellChecker();
  void TellDelegate();
  // The misspelled words of the delegate's range, offsets in the whole text.
  void CollectMisspelled(std::vector<SpellCheckResult>& out, VString& outText, sLONG& outRangeStart);
  // Selects a word of the collected text and shows it in the dialog with its guesses.
  void StandOnWord(const VString& text, sLONG rangeStart, const SpellCheckResult& word);

  ISpellCheckerClient* fClient = nullptr;
  ISpellCheckerDelegate* fDelegate = nullptr;
  ISpellCheckerDialog* fDialog = nullptr;
  bool fContinuous = false;
  VFilePath fDatabaseResources, fProgramResources, fSystemDictionaries, fUserFolder;
  std::map<std::u16string, sLONG> fIDs;
  VString fPendingName;  // the dictionary of the dialect, chosen before the client was made
};

}  // namespace nexa
