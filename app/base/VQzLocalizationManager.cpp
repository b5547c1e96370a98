#include "app/base/VQzLocalizationManager.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>


using nexa::sLONG;
using nexa::VError;
using nexa::VString;

namespace {

VQzLocalizationManager* gApplicationManager = nullptr;

using Element = nexa::VXLIFFElement;

constexpr std::u16string_view kGroup = u"group";
constexpr std::u16string_view kUnit = u"trans-unit";
constexpr std::u16string_view kResname = u"resname";

// An attribute's text; empty without the attribute.
VString AttributeText(const Element& element, std::u16string_view key) {
  const std::u16string* value = element.Attribute(key);
  return value ? VString(std::u16string_view(*value)) : VString();
}

// A unit's text: its target, else its source.
VString UnitText(const Element& unit) {
  for (std::u16string_view part : {u"target", u"source"}) {
    if (const Element* element = unit.FirstChild(part))
      return element->hasText ? VString(std::u16string_view(element->text)) : VString();
  }
  return VString();
}

// The list id of a string-list group; 0 for any other group.
sLONG StringListID(const Element& group) {
  const std::u16string* restype = group.Attribute(u"restype");
  if (!restype || *restype != u"x-STR#") return 0;
  const std::u16string* resname = group.Attribute(kResname);
  return resname ? VString(std::u16string_view(*resname)).GetLong() : 0;
}


std::int64_t ModificationTime(const std::string& path) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(path, ec);
  return ec ? -1 : std::int64_t(time.time_since_epoch().count());
}

// The .xlf files of a folder, in name order whatever order the directory gives.
std::vector<std::filesystem::path> XLIFFFilesOf(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".xlf") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

LocalizedReferenceVariableReader gVariableReader = nullptr;

}  // namespace

void SetLocalizedReferenceVariableReader(LocalizedReferenceVariableReader reader) { gVariableReader = reader; }

VError VQzLocalizationManager::LoadLocalizationFolder(const std::string& resourcesFolder, const std::string& language) {
  namespace fs = std::filesystem;
  // A language names a folder of the resources folder, never a path out of it.
  if (language.empty() || language.find_first_of("/\\") != std::string::npos || language.find("..") != std::string::npos)
    return nexa::VE_FOLDER_NOT_FOUND;
  const fs::path folder = fs::path(resourcesFolder) / (language + ".lproj");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return nexa::VE_FOLDER_NOT_FOUND;
  fResourcesFolder = resourcesFolder;
  fLanguage = language;
  const std::vector<fs::path> files = XLIFFFilesOf(folder);
  VError result = files.empty() ? nexa::VE_FILE_NOT_FOUND : nexa::VE_OK;
  for (const auto& file : files)
    if (VError e = LoadFile(file.string()); e != nexa::VE_OK && result == nexa::VE_OK) result = e;
  return result;
}

namespace {

// The language folders a code is looked for in: its own, then its primary language's.
std::vector<std::string> LanguageFolders(const std::string& code) {
  std::vector<std::string> out{code};
  size_t dash = code.find_first_of("-_");
  if (dash != std::string::npos) out.push_back(code.substr(0, dash));
  return out;
}

}  // namespace

VError VQzLocalizationManager::ReplaceTexts(const std::string& folder, bool keepWithoutFolder) {
  auto indexed = std::move(fIndexed);
  auto keyed = std::move(fKeyed);
  auto groups = std::move(fGroups);
  auto files = std::move(fFiles);
  fIndexed.clear();
  fKeyed.clear();
  fGroups.clear();
  fFiles.clear();
  // The load takes the resources folder anew: not the member itself.
  const std::string resources = fResourcesFolder;
  const VError err = LoadLocalizationFolder(resources, folder);
  if (err == nexa::VE_FILE_NOT_FOUND || (keepWithoutFolder && err == nexa::VE_FOLDER_NOT_FOUND)) {
    fIndexed = std::move(indexed);
    fKeyed = std::move(keyed);
    fGroups = std::move(groups);
    fFiles = std::move(files);
  }
  return err;
}

void VQzLocalizationManager::SetLanguage(const std::string& code) {
  if (code.empty()) return;
  fLanguage = code;
  if (fResourcesFolder.empty()) return;
  for (const std::string& folder : LanguageFolders(code)) {
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::path(fResourcesFolder) / (folder + ".lproj"), ec)) continue;
    ReplaceTexts(folder, false);
    fLanguage = code;
    return;
  }
}

std::string VQzLocalizationManager::FindLocalizedFile(const std::string& relative) const {
  namespace fs = std::filesystem;
  if (fResourcesFolder.empty() || relative.empty()) return std::string();
  // A localized file stays inside its language folder: no absolute path, no way up.
  const fs::path inside = fs::path(relative).lexically_normal();
  if (inside.empty() || inside.has_root_path() || *inside.begin() == "..") return std::string();
  for (const std::string& folder : LanguageFolders(fLanguage)) {
    if (folder.empty() || folder.find('/') != std::string::npos || folder == "." || folder == "..") continue;
    fs::path path = fs::path(fResourcesFolder) / (folder + ".lproj") / inside;
    std::error_code ec;
    if (fs::exists(path, ec)) return path.lexically_normal().string();
  }
  return std::string();
}

bool VQzLocalizationManager::SetCurrentDialect(nexa::DialectCode dialect) {
  const std::string folder = FindLocalizationFolderOfDialect(fResourcesFolder, dialect);
  if (folder.empty()) return false;
  const VError err = ReplaceTexts(folder, true);
  if (err == nexa::VE_FILE_NOT_FOUND || err == nexa::VE_FOLDER_NOT_FOUND) return false;
  fDialect = dialect;
  return true;
}

namespace {

// The recognised ".lproj" folders of a resources folder, in name order: (name, dialect).
std::vector<std::pair<std::string, nexa::DialectCode>> LocalizationFolders(const std::string& resourcesFolder) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, nexa::DialectCode>> out;
  std::error_code ec;
  if (resourcesFolder.empty() || !fs::is_directory(resourcesFolder, ec)) return out;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(resourcesFolder, ec))
    if (entry.is_directory(ec) && entry.path().extension() == ".lproj") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    nexa::DialectCode dialect;
    if (GetDialectOfLocalizationFolder(name, dialect)) out.emplace_back(name, dialect);
  }
  return out;
}

}  // namespace

bool GetDialectOfLocalizationFolder(const std::string& folderName, nexa::DialectCode& out) {
  const VString name(folderName.c_str());
  return nexa::VIntlMgr::GetDialectCodeWithISOLanguageName(name, out) ||
         nexa::VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(name, out, true, true);
}

bool ChooseDialectOfFolders(const std::string& resourcesFolder, nexa::DialectCode system, nexa::DialectCode& out) {
  const nexa::DialectCode primary = nexa::VIntlMgr::GetPrimaryDialect(system);
  bool hasEnglish = false, hasPrimary = false;
  nexa::DialectCode samePrimary = nexa::DC_NONE, last = nexa::DC_NONE;
  for (const auto& [name, code] : LocalizationFolders(resourcesFolder)) {
    if (code == system) {
      out = system;
      return true;
    }
    hasEnglish = hasEnglish || code == nexa::DC_ENGLISH_US;
    hasPrimary = hasPrimary || code == primary;
    if (nexa::VIntlMgr::GetPrimaryDialect(code) == primary) samePrimary = code;
    last = code;
  }
  out = hasPrimary ? primary
        : samePrimary != nexa::DC_NONE ? samePrimary
        : hasEnglish ? nexa::DC_ENGLISH_US
                     : last;
  return out != nexa::DC_NONE;
}

bool ChooseApplicationDialect(nexa::DialectCode& out) {
  return ChooseDialectOfFolders(GetApplicationResourcesFolder(), nexa::VIntlMgr::GetSystemUIDialectCode(), out);
}

std::string FindLocalizationFolderOfDialect(const std::string& resourcesFolder, nexa::DialectCode dialect) {
  if (dialect == nexa::DC_NONE) return std::string();
  std::string primaryFolder;
  for (const auto& [name, code] : LocalizationFolders(resourcesFolder)) {
    if (code == dialect) return name;
    if (primaryFolder.empty() && code == nexa::VIntlMgr::GetPrimaryDialect(dialect)) primaryFolder = name;
  }
  return primaryFolder;
}

bool GetFirstLocalizationFolderDialect(nexa::DialectCode& out, const std::string& resourcesFolder) {
  auto folders = LocalizationFolders(resourcesFolder);
  out = folders.empty() ? nexa::DC_NONE : folders.front().second;
  return !folders.empty();
}

bool ChooseDialectForFolder(const std::string& resourcesFolder, nexa::DialectCode requested, nexa::DialectCode& out) {
  const nexa::DialectCode system = nexa::VIntlMgr::GetSystemUIDialectCode();
  if (LocalizationFolders(resourcesFolder).empty()) {
    out = requested == nexa::DC_NONE ? system : requested;
    return true;
  }
  for (nexa::DialectCode candidate : {requested, system, nexa::DC_ENGLISH_US})
    if (candidate != nexa::DC_NONE && !FindLocalizationFolderOfDialect(resourcesFolder, candidate).empty()) {
      out = candidate;
      return true;
    }
  return GetFirstLocalizationFolderDialect(out, resourcesFolder);
}

VError VQzLocalizationManager::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nexa::VE_FILE_CANNOT_OPEN;
  std::ostringstream text;  // in one copy: a character iterator costs a call a byte
  text << in.rdbuf();
  auto known = std::find_if(fFiles.begin(), fFiles.end(), [&](const ReadFile& file) { return file.path == path; });
  ReadFile& read = known != fFiles.end() ? *known : fFiles.emplace_back(ReadFile{path, -1, nullptr});
  read.time = ModificationTime(path);
  read.document = nexa::ReadXLIFFOnce(path, std::move(text).str());
  const std::shared_ptr<const Element> document = read.document;
  if (!document) return nexa::VE_XML_PARSE;
  for (const Element& file : document->children)
    if (file.name == u"file")
      if (const Element* body = file.FirstChild(u"body")) LoadGroup(*body);
  return nexa::VE_OK;
}

// Walks the units and the nested groups of a body or group.
void VQzLocalizationManager::LoadGroup(const nexa::VXLIFFElement& container) {
  for (const Element& group : container.children) {
    if (group.name != kGroup) continue;
    if (sLONG list = StringListID(group); list != 0) {
      sLONG position = 0;
      for (const Element& unit : group.children) {
        if (unit.name != kUnit) continue;
        // A unit's numeric name is its index, so that a list may leave gaps; else its place.
        sLONG index = ++position;
        if (const std::u16string* name = unit.Attribute(kResname);
            name && !name->empty() && name->size() < 9 && name->find_first_not_of(u"0123456789") == std::u16string::npos)
          index = sLONG(std::stol(VString(std::u16string_view(*name)).ToUTF8()));
        fIndexed[{list, index}] = UnitText(unit);
      }
    } else {
      VString name = AttributeText(group, kResname);
      if (name.IsEmpty()) name = AttributeText(group, u"id");
      if (!name.IsEmpty()) {
        std::vector<VString>& texts = fGroups[name.ToU16()];
        texts.clear();
        for (const Element& unit : group.children)
          if (unit.name == kUnit) texts.push_back(UnitText(unit));
      }
      LoadGroup(group);
    }
  }
  // A container's own units after its groups: a key of both is the container's.
  for (const Element& unit : container.children) {
    if (unit.name != kUnit) continue;
    const std::u16string* key = unit.Attribute(kResname);
    if (key && !key->empty()) fKeyed[*key] = UnitText(unit);
  }
}

bool VQzLocalizationManager::GetIndexedString(sLONG listID, sLONG index, VString& out) const {
  auto it = fIndexed.find({listID, index});
  if (it != fIndexed.end()) {
    out = it->second;
    return true;
  }
  VString listed;
  if (!fChain || !fChain->GetListString(listID, index, listed) || listed.IsEmpty()) return false;
  out = listed;
  return true;
}

bool VQzLocalizationManager::GetIndexedStrings(sLONG listID, std::vector<VString>& out) const {
  out.clear();
  VString text;
  for (sLONG index = 1; GetIndexedString(listID, index, text); ++index) out.push_back(text);
  return !out.empty();
}

bool VQzLocalizationManager::GetOrderedStringsOfGroup(const VString& group, std::vector<VString>& out) const {
  auto it = fGroups.find(group.ToU16());
  if (it == fGroups.end()) {
    out.clear();
    return false;
  }
  out = it->second;
  return true;
}

bool VQzLocalizationManager::UpdateIfNeeded() {
  bool changed = false;
  for (const ReadFile& file : fFiles) changed = changed || ModificationTime(file.path) != file.time;
  if (!changed) return true;
  const auto files = std::move(fFiles);
  fFiles.clear();
  fIndexed.clear();
  fKeyed.clear();
  fGroups.clear();
  bool ok = true;
  for (const ReadFile& file : files) ok = LoadFile(file.path) == nexa::VE_OK && ok;
  return ok;
}

namespace {

bool Among(const std::vector<std::u16string>& values, const std::u16string& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Whether a group or unit of the XLIFF holds one of the texts wanted. Both readers of the texts
// look at groups and units below the file bodies, whatever the prefixes of their names, and at
// nothing inside a unit.
bool HoldsWanted(const Element& element, const VQzLocalizationManager::TextsWanted& wanted) {
  const std::u16string_view name = nexa::XLIFFLocalName(element.name);
  const bool group = name == kGroup;
  // Only keys are looked for in units.
  if (group || (name == kUnit && !wanted.keys.empty())) {
    const std::u16string *restype = nullptr, *resname = nullptr;
    for (const auto& [attribute, value] : element.attributes) {
      const std::u16string_view local = nexa::XLIFFLocalName(attribute);
      if (local == kResname) resname = &value;
      if (local == u"restype") restype = &value;
    }
    if (resname && Among(wanted.keys, *resname)) return true;
    if (group && restype) {
      if (Among(wanted.restypes, *restype)) return true;
      if (*restype == u"x-STR#" && resname && !wanted.lists.empty() &&
          std::find(wanted.lists.begin(), wanted.lists.end(), VString(std::u16string_view(*resname)).GetLong()) !=
              wanted.lists.end())
        return true;
    }
    if (!group) return false;
  } else if (name != u"xliff" && name != u"file" && name != u"body") {
    return false;
  }
  for (const Element& child : element.children)
    if (HoldsWanted(child, wanted)) return true;
  return false;
}

}  // namespace

bool VQzLocalizationManager::FindFilesHolding(const std::string& resourcesFolder, const std::string& language,
                                              const TextsWanted& wanted, std::vector<std::string>& out) const {
  out.clear();
  const std::vector<std::filesystem::path> files =
      XLIFFFilesOf(std::filesystem::path(resourcesFolder) / (language + ".lproj"));
  if (files.empty()) return false;
  for (const std::filesystem::path& path : files) {
    const std::string name = path.string();
    auto read = std::find_if(fFiles.begin(), fFiles.end(), [&](const ReadFile& file) { return file.path == name; });
    if (read == fFiles.end() || !read->document || ModificationTime(name) != read->time) return false;
    if (HoldsWanted(*read->document, wanted)) out.push_back(name);
  }
  return true;
}

sLONG ResolveReferenceNumber(const VString& text, void* context) {
  VString name;
  if (text.GetLength() >= 1 && text[0] == 0x25CA)
    name = text.GetSubString(2, text.GetLength() - 1);
  else if (text.BeginsWith(VString("<>")))
    name = text.GetSubString(3, text.GetLength() - 2);
  else
    return text.GetLong();
  sLONG value = 0;
  if (!context || !gVariableReader || !gVariableReader(name, context, value)) return 0;
  return value;
}

bool VQzLocalizationManager::ResolveLocalizedText(const VString& text, const std::vector<VString>* path, void* context,
                                                  VString& out) const {
  const VString input = text;  // out may be text itself
  const sLONG length = input.GetLength();
  if (length > 0 && input[0] == ':') {
    if (const nexa::VIndex comma = input.Find(VString(","), 1, true); comma >= 1) {
      VString a = input.GetSubString(2, sLONG(comma) - 2), b = input.GetSubString(comma + 1, length - sLONG(comma));
      a.RemoveWhiteSpaces();
      b.RemoveWhiteSpaces();
      const sLONG id = ResolveReferenceNumber(a, context), index = ResolveReferenceNumber(b, context);
      if (index > 0 && id != 0) {
        if (GetIndexedString(id, index, out)) return true;
        out = input;
        return false;
      }
    }
  }
  const VString prefix(":xliff:");
  if (length > 7 && input.GetSubString(1, 7).EqualToString(prefix, true)) {
    if (LocalizeKey(input.GetSubString(8, length - 7), out)) return true;
    out = input;
    return false;
  }
  if (path && path->size() >= 2 && !(*path)[0].IsEmpty() && !(*path)[1].IsEmpty()) {
    const VString separator("#}[{@");
    VString key = path->size() >= 3 && !(*path)[2].IsEmpty() ? (*path)[2] : VString("[ProjectForm]");
    key.AppendString(separator).AppendString((*path)[1]).AppendString(separator).AppendString((*path)[0]);
    if (LocalizeKey(key, out)) return true;
  }
  out = input;
  return false;
}

bool VQzLocalizationManager::LocalizeKey(const VString& key, VString& out) const {
  auto it = fKeyed.find(key.ToU16());
  if (it == fKeyed.end()) return false;
  out = it->second;
  return true;
}

bool VQzLocalizationManager::GetIndexedStringGroup(sLONG listID, std::vector<VString>& out) const {
  out.clear();
  for (auto it = fIndexed.lower_bound({listID, 1}); it != fIndexed.end() && it->first.first == listID; ++it)
    out.push_back(it->second);
  if (out.empty() && fChain && !fChain->GetListStrings(listID, out)) out.clear();
  return !out.empty();
}

std::string VQzLocalizationManager::RetainLocalizedFile(const std::string& relative) const {
  if (std::string found = FindLocalizedFile(relative); !found.empty()) return found;
  namespace fs = std::filesystem;
  const fs::path inside = fs::path(relative).lexically_normal();
  if (fResourcesFolder.empty() || inside.empty() || inside.has_root_path() || *inside.begin() == "..")
    return std::string();
  std::vector<std::string> folders{FindLocalizationFolderOfDialect(fResourcesFolder, nexa::DC_ENGLISH_US)};
  nexa::DialectCode first;
  if (GetFirstLocalizationFolderDialect(first, fResourcesFolder))
    folders.push_back(FindLocalizationFolderOfDialect(fResourcesFolder, first));
  std::error_code ec;
  for (const std::string& folder : folders)
    if (!folder.empty()) {
      fs::path path = fs::path(fResourcesFolder) / (folder + ".lproj") / inside;
      if (fs::exists(path, ec)) return path.lexically_normal().string();
    }
  fs::path path = fs::path(fResourcesFolder) / inside;
  return fs::exists(path, ec) ? path.lexically_normal().string() : std::string();
}

void VQzLocalizationManager::SetIndexedString(sLONG listID, sLONG index, const VString& text) {
  fIndexed[{listID, index}] = text;
}

void VQzLocalizationManager::SetKeyedString(const VString& key, const VString& text) { fKeyed[key.ToU16()] = text; }

VQzLocalizationManager* VQzLocalizationManager::GetApplicationManager() { return gApplicationManager; }

void VQzLocalizationManager::SetApplicationManager(VQzLocalizationManager* manager) {
  if (manager == gApplicationManager) return;
  if (manager) manager->Retain();
  VQzLocalizationManager* previous = gApplicationManager;
  gApplicationManager = manager;
  if (previous) previous->Release();
}

std::string GetApplicationResourcesFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("Resources") : (exe.parent_path() / "Resources").string();
}

void LoadApplicationLocalization() {
  auto manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  const std::string resources = GetApplicationResourcesFolder();
  // The program's texts in the system's language when it ships them, else in English.
  nexa::DialectCode dialect = nexa::DC_NONE;
  std::string language = "en";
  if (ChooseApplicationDialect(dialect)) {
    const std::string folder = FindLocalizationFolderOfDialect(resources, dialect);
    if (!folder.empty()) language = folder;
  }
  if (manager->LoadLocalizationFolder(resources, language) == nexa::VE_FOLDER_NOT_FOUND &&
      manager->LoadLocalizationFolder(resources, "en") == nexa::VE_FOLDER_NOT_FOUND)
    return;
  VQzLocalizationManager::SetApplicationManager(manager.Get());
}

void GetIndexedStringOrRef(sLONG listID, sLONG index, VString& out) {
  out.Clear();
  if (VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager())
    manager->GetIndexedString(listID, index, out);
  if (out.IsEmpty()) {
    out = "STR# ";
    out.AppendLong(listID).AppendCString(",").AppendLong(index);
  }
}

void GetLocalizedStringByKeyString(const VString& key, VString& out) {
  VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager();
  if (!manager || !manager->LocalizeKey(key, out)) out = key;
}

void FormatWithParameter(VString& ioText, const char* name, const VString& value) {
  if (!name) return;
  struct OneValue : nexa::IFormatValues {
    VString name, value;
    bool GetFormatValue(const VString& asked, VString& out) const override {
      if (!asked.EqualToStringRaw(name)) return false;
      out = value;
      return true;
    }
  } one;
  one.name = VString(name);
  one.value = value;
  ioText.Format(one);
}

void FormatWithParameter(VString& ioText, const char* name, nexa::sLONG8 value) {
  VString text;
  text.AppendLong8(value);
  FormatWithParameter(ioText, name, text);
}
