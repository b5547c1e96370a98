#include "legacy/compat/VHunSpellCheckerClient.h"

#include <hunspell.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "platform/fundus/VIntlMgr.h"

namespace nexa {

namespace {

constexpr size_t kMaxWordBytes = 255;

}  // namespace

VHunSpellCheckerClient::VHunSpellCheckerClient(VSpellChecker* service) : fService(service) {}

VHunSpellCheckerClient::~VHunSpellCheckerClient() {
  if (fHandle) UnloadDictionary();
  for (auto& [id, cached] : fCache) Hunspell_destroy(cached.handle);
}

CharSet VHunSpellCheckerClient::CharSetOfEncodingName(const std::string& name) {
  const CharSet known = VTextConverters::Get()->GetCharSetFromName(VString(name.c_str()));
  if (known != VTC_UNKNOWN) return known;
  std::string normal;
  for (char c : name)
    if (c != '-' && c != '_') normal += char(std::tolower(static_cast<unsigned char>(c)));
  static const std::pair<const char*, const char*> kTable[] = {
      {"iso88591", "ISO-8859-1"}, {"iso88592", "ISO-8859-2"}, {"iso88593", "ISO-8859-3"},
      {"iso88594", "ISO-8859-4"}, {"iso88595", "ISO-8859-5"}, {"iso88596", "ISO-8859-6"},
      {"iso88597", "ISO-8859-7"}, {"iso88598", "ISO-8859-8"}, {"iso88599", "ISO-8859-9"},
      {"iso885915", "ISO-8859-15"}, {"koi8r", "KOI8-R"}, {"cp1251", "Windows-1251"},
      {"microsoftcp1251", "Windows-1251"}};
  for (const auto& [key, set] : kTable)
    if (normal == key) return VTextConverters::Get()->GetCharSetFromName(VString(set));
  return VTC_UNKNOWN;
}

sLONG VHunSpellCheckerClient::IDOfName(const VString& name) {
  auto [it, added] = fIDs.emplace(name.ToUTF8(), sLONG(fIDs.size() + 1));
  return it->second;
}

void VHunSpellCheckerClient::SetLanguage(const VString& languageCode) {
  DialectCode dialect = DC_NONE;
  VString name;
  if (VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(languageCode, dialect) && dialect != DC_NONE)
    name = VSpellChecker::_DialectCodeToDicBaseName(dialect);
  if (name.IsEmpty()) {
    std::string code = languageCode.ToUTF8();
    std::replace(code.begin(), code.end(), '-', '_');
    name = VString(code.c_str());
  }
  SelectDictionary(name, languageCode);
}

void VHunSpellCheckerClient::SetDictionaryName(const VString& baseName) {
  const sLONG dialect = VSpellChecker::_DicBaseNameToDialectCode(baseName);
  VString language;
  if (dialect == -2 || !VIntlMgr::GetBCP47LanguageCode(DialectCode(dialect), language)) {
    std::string code = baseName.ToUTF8();
    std::replace(code.begin(), code.end(), '_', '-');
    language = VString(code.c_str());
  }
  SelectDictionary(baseName, language);
}

void VHunSpellCheckerClient::SelectDictionary(const VString& name, const VString& language) {
  if (fHandle && fName == name) return;
  if (fHandle) UnloadDictionary();
  if (!name.IsEmpty()) LoadDictionary(name, language);
}

void VHunSpellCheckerClient::UnloadDictionary() {
  SaveUserDictionary();
  fHandle = nullptr;  // it stays in the cache
  fName = VString();
  fLanguage = VString();
  fID = 0;
}

void VHunSpellCheckerClient::LoadDictionary(const VString& name, const VString& language) {
  const sLONG id = IDOfName(name);
  bool fresh = false;
  Hunhandle* handle = nullptr;
  if (auto it = fCache.find(id); it != fCache.end()) {
    ++it->second.uses;
    handle = it->second.handle;
  } else {
    VFilePath aff, dic;
    if (!fService || !fService->_FileNameToFullPath(VString((name.ToUTF8() + ".aff").c_str()), aff) ||
        !fService->_FileNameToFullPath(VString((name.ToUTF8() + ".dic").c_str()), dic))
      return;
    handle = Hunspell_create(aff.GetPath().ToUTF8().c_str(), dic.GetPath().ToUTF8().c_str());
    if (!handle) return;
    while (fCache.size() >= kMaxCachedDictionaries) {
      // The least used goes; among equals the first by ID.
      auto least = fCache.begin();
      for (auto it = fCache.begin(); it != fCache.end(); ++it)
        if (it->second.uses < least->second.uses) least = it;
      Hunspell_destroy(least->second.handle);
      fCache.erase(least);
    }
    fCache[id] = Cached{1, handle, name};
    fresh = true;
  }
  fHandle = handle;
  fLanguage = language;
  fName = name;
  fID = id;
  const char* encodingName = Hunspell_get_dic_encoding(handle);
  const CharSet encoding = CharSetOfEncodingName(encodingName ? encodingName : "");
  if (encoding == VTC_UNKNOWN) {
    // A dictionary in an encoding we cannot speak is not used.
    fHandle = nullptr;
    fName = fLanguage = VString();
    fID = 0;
    return;
  }
  fEncoding = encoding;
  if (fresh) LoadUserDictionary();
}

VFilePath VHunSpellCheckerClient::UserDictionaryFile() const {
  if (!fService || fService->GetUserFolder().IsEmpty()) return VFilePath();
  const std::filesystem::path file = std::filesystem::path(fService->GetUserFolder().GetPath().ToUTF8()) /
                                     ("UserSpellDictionary_" + fName.ToUTF8() + ".dic");
  return VFilePath(VString(file.string().c_str()));
}

void VHunSpellCheckerClient::LoadUserDictionary() {
  auto known = fLearned.find(fLanguage.ToUTF8());
  if (known != fLearned.end()) {
    for (const auto& [word, memoryOnly] : known->second) {
      std::string bytes;
      if (!memoryOnly && ToDictionary(VString(word.c_str()), bytes)) Hunspell_add(fHandle, bytes.c_str());
    }
    return;
  }
  std::vector<VString> words;
  const VFilePath file = UserDictionaryFile();
  if (file.IsEmpty()) return;
  if (!VSpellChecker::_AddUserDictionary(file, words)) {
    // The file of the earlier naming, read but never written.
    const std::filesystem::path old = std::filesystem::path(file.GetPath().ToUTF8()).parent_path() /
                                      ("UserDictionary" + std::to_string(fID) + ".dic");
    VSpellChecker::_AddUserDictionary(VFilePath(VString(old.string().c_str())), words);
  }
  for (const VString& word : words) LearnWord(word, false);
}

void VHunSpellCheckerClient::SaveUserDictionary() {
  if (!fHandle) return;
  auto known = fLearned.find(fLanguage.ToUTF8());
  std::vector<VString> words;
  if (known != fLearned.end())
    for (const auto& [word, memoryOnly] : known->second)
      if (!memoryOnly) words.push_back(VString(word.c_str()));
  const VFilePath file = UserDictionaryFile();
  if (file.IsEmpty()) return;
  std::error_code ec;
  // Nothing learned and no file yet: nothing to keep.
  if (words.empty() && !std::filesystem::exists(file.GetPath().ToUTF8(), ec)) return;
  VSpellChecker::_SaveDictionary(file, words, 44);
}

bool VHunSpellCheckerClient::ToDictionary(const VString& word, std::string& out) const {
  std::vector<char> bytes;
  if (!VTextConverters::Get()->ConvertFromVString(word, fEncoding, bytes)) return false;
  out.assign(bytes.begin(), bytes.end());
  if (out.size() > kMaxWordBytes) out.resize(kMaxWordBytes);
  return !out.empty();
}

void VHunSpellCheckerClient::GetAvailableDictionaries(std::vector<sLONG>& outDialects, std::vector<VString>* outLanguages,
                                                      std::vector<VString>* outNames) {
  outDialects.clear();
  if (outLanguages) outLanguages->clear();
  if (outNames) outNames->clear();
  if (!fService) return;
  std::vector<VFilePath> folders;
  fService->GetDictionaryFolders(folders);
  std::set<std::string> seen;
  for (const VFilePath& folder : folders) {
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.GetPath().ToUTF8(), ec)) {
      const std::filesystem::path& path = entry.path();
      if (path.extension() != ".aff") continue;
      std::filesystem::path dic = path;
      dic.replace_extension(".dic");
      if (std::filesystem::is_regular_file(dic, ec)) names.push_back(path.stem().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      if (!seen.insert(name).second) continue;
      const sLONG dialect = VSpellChecker::_DicBaseNameToDialectCode(VString(name.c_str()));
      if (dialect != -2 && std::find(outDialects.begin(), outDialects.end(), dialect) == outDialects.end()) {
        outDialects.push_back(dialect);
        VString language;
        if (outLanguages && VIntlMgr::GetBCP47LanguageCode(DialectCode(dialect), language)) outLanguages->push_back(language);
      }
      if (outNames) outNames->push_back(VString(name.c_str()));
    }
  }
}

void VHunSpellCheckerClient::IgnoreWord(const VString& word) { fIgnored[fTag].insert(word.ToUTF8()); }

void VHunSpellCheckerClient::LearnWord(const VString& word, bool memoryOnly) {
  if (!fHandle) return;
  std::string bytes;
  if (ToDictionary(word, bytes)) Hunspell_add(fHandle, bytes.c_str());
  fLearned[fLanguage.ToUTF8().substr(0, 79)][word.ToUTF8()] = memoryOnly;
}

bool VHunSpellCheckerClient::IsWordLearned(const VString& word) {
  if (!fHandle) return false;
  auto known = fLearned.find(fLanguage.ToUTF8().substr(0, 79));
  return known != fLearned.end() && known->second.count(word.ToUTF8()) != 0;
}

void VHunSpellCheckerClient::UnlearnWord(const VString& word) {
  if (!fHandle) return;
  std::string bytes;
  if (ToDictionary(word, bytes)) Hunspell_remove(fHandle, bytes.c_str());
  auto known = fLearned.find(fLanguage.ToUTF8().substr(0, 79));
  if (known != fLearned.end()) known->second.erase(word.ToUTF8());
}

void VHunSpellCheckerClient::CheckSpelling(const VString& text, std::vector<SpellCheckResult>& outResults) {
  outResults.clear();
  if (!fHandle) return;
  VRefPtr<VIntlMgr> intl = VRefPtr<VIntlMgr>(VIntlMgr::GetDefaultMgr());
  if (!intl) return;
  std::vector<VTextRange> words;
  intl->GetWordBoundaries(text, words);
  const auto ignored = fIgnored.find(fTag);
  for (const VTextRange& range : words) {
    VString word;
    text.GetSubString(range.fStart, range.fLength, word);
    if (ignored != fIgnored.end() && ignored->second.count(word.ToUTF8())) continue;
    std::string bytes;
    if (!ToDictionary(word, bytes) || Hunspell_spell(fHandle, bytes.c_str())) continue;
    SpellCheckResult result;
    result.kind = 1;
    result.start = sLONG(range.fStart) - 1;
    result.length = range.fLength;
    outResults.push_back(result);
  }
}

void VHunSpellCheckerClient::GetGuesses(const VString& word, std::vector<VString>& outGuesses) {
  outGuesses.clear();
  std::string bytes;
  if (!fHandle || !ToDictionary(word, bytes)) return;
  char** list = nullptr;
  const int count = Hunspell_suggest(fHandle, &list, bytes.c_str());
  for (int i = 0; i < count; ++i) {
    VString guess;
    if (VTextConverters::Get()->ConvertToVString(list[i], std::strlen(list[i]), fEncoding, guess)) outGuesses.push_back(guess);
  }
  if (list) Hunspell_free_list(fHandle, &list, count);
}

std::vector<VString> VHunSpellCheckerClient::GetCachedDictionaries() const {
  std::vector<VString> out;
  for (const auto& [id, cached] : fCache) out.push_back(cached.name);
  return out;
}

}  // namespace nexa

namespace nexa {

void SpellCheckerStartUp(const VFilePath& programResources, const VFilePath& userFolder, sLONG dialect) {
  VSpellChecker::SetHunSpellClientCreator([]() -> ISpellCheckerClient* { return new VHunSpellCheckerClient(VSpellChecker::Get()); });
  VSpellChecker::Init();
  VSpellChecker* service = VSpellChecker::Get();
  service->SetProgramResourcesFolder(programResources);
  service->SetUserFolder(userFolder);
  // The dictionaries of the system's own packages, after the database's and the program's.
  service->SetSystemDictionaryFolder(VFilePath(VString("/usr/share/hunspell/")));
  if (dialect != -2) service->SetDialectCode(dialect);
}

void SpellCheckerShutdown() {
  VSpellChecker::Deinit();
  VSpellChecker::SetHunSpellClientCreator(nullptr);
}

}  // namespace nexa
