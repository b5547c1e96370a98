#include "platform/fenestra/VSpellChecker.h"

#include <algorithm>
#include <filesystem>

#include "platform/fundus/VFile.h"
#include "platform/fundus/VIntlMgr.h"

namespace nexa {

namespace {

VSpellChecker* gChecker = nullptr;
VSpellChecker::ClientCreator& Creator() {
  static VSpellChecker::ClientCreator creator;
  return creator;
}

VFilePath SubFolder(const VFilePath& folder, const char* sub) {
  if (folder.IsEmpty()) return VFilePath();
  std::string path = folder.GetPath().ToUTF8();
  if (path.empty() || path.back() != '/') path += '/';
  return VFilePath(VString((path + sub).c_str()));
}

}  // namespace

VSpellChecker* VSpellChecker::Get() { return gChecker; }

void VSpellChecker::SetHunSpellClientCreator(ClientCreator creator) { Creator() = std::move(creator); }

void VSpellChecker::Init() {
  if (!gChecker) gChecker = new VSpellChecker();
}

void VSpellChecker::Deinit() {
  delete gChecker;
  gChecker = nullptr;
}

VSpellChecker::~VSpellChecker() { delete fClient; }

ISpellCheckerClient* VSpellChecker::GetClient() {
  if (!fClient && Creator()) {
    fClient = Creator()();
    if (fClient && !fPendingName.IsEmpty()) fClient->SetDictionaryName(fPendingName);
    fPendingName.Clear();
  }
  return fClient;
}

void VSpellChecker::SetDialectCode(sLONG dialect) {
  const VString name = _DialectCodeToDicBaseName(dialect);
  if (name.IsEmpty()) return;
  // Loading a dictionary takes a while: a program that never checks a word never loads one.
  if (!fClient) {
    fPendingName = name;
    return;
  }
  fClient->SetDictionaryName(name);
}

void VSpellChecker::GetDictionaryFolders(std::vector<VFilePath>& out) const {
  out.clear();
  if (!fDatabaseResources.IsEmpty()) out.push_back(SubFolder(fDatabaseResources, "Hunspell/"));
  if (!fProgramResources.IsEmpty()) out.push_back(SubFolder(fProgramResources, "SpellCheck/Hunspell/"));
  if (!fSystemDictionaries.IsEmpty()) out.push_back(fSystemDictionaries);
}

bool VSpellChecker::_FileNameToFullPath(const VString& fileName, VFilePath& outPath) const {
  std::vector<VFilePath> folders;
  GetDictionaryFolders(folders);
  for (const VFilePath& folder : folders) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::path(folder.GetPath().ToUTF8()) / fileName.ToUTF8();
    if (std::filesystem::is_regular_file(path, ec)) {
      outPath = VFilePath(VString(path.string().c_str()));
      return true;
    }
  }
  return false;
}

sLONG VSpellChecker::_DicBaseNameToDialectCode(const VString& baseName) {
  std::string code = baseName.ToUTF8();
  for (char& c : code)
    if (c == '_') c = '-';
  DialectCode dialect = DC_NONE;
  if (code.empty() || !VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString(code.c_str()), dialect) ||
      dialect == DC_NONE)
    return -2;
  return sLONG(dialect);
}

VString VSpellChecker::_DialectCodeToDicBaseName(sLONG dialect) {
  VString code;
  if (dialect < 0 || !VIntlMgr::GetBCP47LanguageCode(DialectCode(dialect), code)) return VString();
  std::string name = code.ToUTF8();
  for (char& c : name)
    if (c == '-') c = '_';
  return VString(name.c_str());
}

bool VSpellChecker::_SaveDictionary(const VFilePath& file, const std::vector<VString>& words, UniChar separator) {
  std::string bytes;
  const std::string sep = VString(&separator, 1).ToUTF8();
  for (size_t i = 0; i < words.size(); ++i) bytes += (i ? sep : std::string()) + words[i].ToUTF8();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file.GetPath().ToUTF8()).parent_path(), ec);
  return ReplaceFileContent(file, bytes.data(), bytes.size()) == VE_OK;
}

bool VSpellChecker::_AddUserDictionary(const VFilePath& file, std::vector<VString>& outWords, UniChar separator) {
  std::vector<uBYTE> bytes;
  if (VFile(file).GetContent(bytes) != VE_OK) return false;
  const std::string sep = VString(&separator, 1).ToUTF8();
  const std::string text(bytes.begin(), bytes.end());
  size_t from = 0;
  while (from <= text.size()) {
    size_t to = text.find(sep, from);
    if (to == std::string::npos) to = text.size();
    std::string word = text.substr(from, to - from);
    // Lines as well as separators end words (a file written by hand).
    while (!word.empty() && (word.back() == '\n' || word.back() == '\r' || word.back() == ' ')) word.pop_back();
    while (!word.empty() && (word.front() == '\n' || word.front() == '\r' || word.front() == ' ')) word.erase(0, 1);
    if (!word.empty()) outWords.push_back(VString(word.c_str()));
    from = to + sep.size();
  }
  return true;
}

bool VSpellChecker::IsWordCorrect(const VString& word) {
  ISpellCheckerClient* client = GetClient();
  if (!client || word.IsEmpty()) return true;
  std::vector<SpellCheckResult> results;
  client->CheckSpelling(word, results);
  return results.empty();
}

void VSpellChecker::CheckText(const VString& text, std::vector<SpellCheckResult>& out) {
  out.clear();
  if (ISpellCheckerClient* client = GetClient()) client->CheckSpelling(text, out);
}

void VSpellChecker::GetGuessesForWord(const VString& word, std::vector<VString>& out) {
  out.clear();
  if (ISpellCheckerClient* client = GetClient()) client->GetGuesses(word, out);
}

void VSpellChecker::LearnWord(const VString& word) {
  if (ISpellCheckerClient* client = GetClient()) client->LearnWord(word, false);
  TellDelegate();
}

void VSpellChecker::IgnoreAlwaysWord(const VString& word) {
  if (ISpellCheckerClient* client = GetClient()) client->IgnoreWord(word);
  TellDelegate();
}

void VSpellChecker::GetAvailableDictionaries(std::vector<VString>& outNames) {
  outNames.clear();
  std::vector<sLONG> dialects;
  if (ISpellCheckerClient* client = GetClient()) client->GetAvailableDictionaries(dialects, nullptr, &outNames);
}

bool VSpellChecker::SetDictionaryName(const VString& baseName) {
  ISpellCheckerClient* client = GetClient();
  if (!client) return false;
  client->SetDictionaryName(baseName);
  TellDelegate();
  return client->GetDictionaryName() == baseName;
}

VString VSpellChecker::GetDictionaryName() {
  ISpellCheckerClient* client = GetClient();
  return client ? client->GetDictionaryName() : VString();
}

bool VSpellChecker::SetLanguage(const VString& languageCode) {
  ISpellCheckerClient* client = GetClient();
  if (!client || languageCode.IsEmpty()) return false;
  client->SetLanguage(languageCode);
  TellDelegate();
  return !client->GetDictionaryName().IsEmpty();
}

sLONG VSpellChecker::DictionaryNameToID(const VString& baseName) {
  if (baseName.IsEmpty()) return 0;
  auto [it, added] = fIDs.emplace(baseName.ToU16(), sLONG(fIDs.size() + 1));
  return it->second;
}

VString VSpellChecker::DictionaryIDToName(sLONG id) const {
  for (const auto& [name, known] : fIDs)
    if (known == id) return VString(name);
  return VString();
}

bool VSpellChecker::SetDictionaryID(sLONG id) {
  const VString name = DictionaryIDToName(id);
  return !name.IsEmpty() && SetDictionaryName(name);
}

sLONG VSpellChecker::GetDictionaryID() { return DictionaryNameToID(GetDictionaryName()); }

void VSpellChecker::GetAvailableDictionaries(std::vector<VString>& outNames, std::vector<sLONG>& outIDs) {
  GetAvailableDictionaries(outNames);
  outIDs.clear();
  for (const VString& name : outNames) outIDs.push_back(DictionaryNameToID(name));
}

void VSpellChecker::TellDelegate() {
  if (fDelegate) fDelegate->DoSpellingChanged();
}

}  // namespace nexa

namespace nexa {

void VSpellChecker::CollectMisspelled(std::vector<SpellCheckResult>& out, VString& outText, sLONG& outRangeStart) {
  out.clear();
  outText.Clear();
  outRangeStart = 0;
  if (!fDelegate) return;
  sLONG end = 0;
  fDelegate->SC_GetRange(outRangeStart, end);
  fDelegate->SC_GetText(outRangeStart, end, outText);
  std::vector<SpellCheckResult> found;
  CheckText(outText, found);
  for (SpellCheckResult& result : found) {
    if (result.kind != 1 || result.length <= 0) continue;
    result.start += outRangeStart;
    out.push_back(std::move(result));
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
}

namespace {
VString WordAt(const VString& text, sLONG rangeStart, const SpellCheckResult& word) {
  return text.GetSubString(word.start - rangeStart + 1, word.length);
}
}  // namespace

void VSpellChecker::StandOnWord(const VString& text, sLONG rangeStart, const SpellCheckResult& word) {
  fDelegate->SC_Select(word.start, word.start + word.length);
  const VString found = WordAt(text, rangeStart, word);
  std::vector<VString> guesses = word.guesses;
  if (guesses.empty()) GetGuessesForWord(found, guesses);
  if (fDialog) fDialog->SetSpellDialogMispelledWord(found, guesses, false);
}

bool VSpellChecker::MoveToNextMispelledWord() {
  std::vector<SpellCheckResult> words;
  VString text;
  sLONG rangeStart = 0;
  CollectMisspelled(words, text, rangeStart);
  sLONG selStart = 0, selEnd = 0;
  if (fDelegate) fDelegate->SC_GetCurSelection(selStart, selEnd);
  for (const SpellCheckResult& word : words) {
    if (word.start < selEnd) continue;
    StandOnWord(text, rangeStart, word);
    return true;
  }
  if (fDialog) fDialog->SetSpellDialogMispelledWord(VString(), {}, false);
  return false;
}

bool VSpellChecker::MoveToPreviousMispelledWord() {
  if (!fDelegate) return false;
  std::vector<SpellCheckResult> words;
  VString text;
  sLONG rangeStart = 0;
  CollectMisspelled(words, text, rangeStart);
  sLONG selStart = 0, selEnd = 0;
  fDelegate->SC_GetCurSelection(selStart, selEnd);
  for (auto word = words.rbegin(); word != words.rend(); ++word) {
    if (word->start + word->length > selStart) continue;
    StandOnWord(text, rangeStart, *word);
    return true;
  }
  fDelegate->SC_Select(rangeStart, rangeStart);
  return false;
}

void VSpellChecker::ChangeMispelledWord(const VString& newWord, bool all, const VString& oldWord) {
  if (!fDelegate || fDelegate->SC_IsReadOnly()) return;
  sLONG selStart = 0, selEnd = 0;
  fDelegate->SC_GetCurSelection(selStart, selEnd);
  if (all && !oldWord.IsEmpty()) {
    // Later occurrences first, from the end, so that the offsets before them stay right.
    std::vector<SpellCheckResult> words;
    VString text;
    sLONG rangeStart = 0;
    CollectMisspelled(words, text, rangeStart);
    for (auto word = words.rbegin(); word != words.rend(); ++word) {
      if (word->start < selEnd) break;
      if (WordAt(text, rangeStart, *word).EqualToStringRaw(oldWord))
        fDelegate->SC_ReplaceWord(word->start, word->start + word->length, newWord);
    }
  }
  if (selEnd > selStart) fDelegate->SC_ReplaceWord(selStart, selEnd, newWord);
  fDelegate->SC_Select(selStart, selStart + newWord.GetLength());
  TellDelegate();
}

}  // namespace nexa
