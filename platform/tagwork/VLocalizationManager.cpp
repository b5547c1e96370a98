#include "platform/tagwork/VLocalizationManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/tagwork/VXLIFFReader.h"

namespace nexa {

namespace {

std::map<std::string, VString> Attributes(const VXLIFFElement& element) {
  std::map<std::string, VString> out;
  for (const auto& [name, value] : element.attributes)
    out[VString(std::u16string_view(name)).ToUTF8()] = VString(std::u16string_view(value));
  return out;
}

// The first child element of that local name.
const VXLIFFElement* FirstChildNamed(const VXLIFFElement& element, std::u16string_view name) {
  for (const VXLIFFElement& child : element.children)
    if (XLIFFLocalName(child.name) == name) return &child;
  return nullptr;
}

bool IsStringListGroup(const std::map<std::string, VString>& attributes) {
  auto it = attributes.find("restype");
  return it != attributes.end() && it->second.ToUTF8() == "x-STR#";
}

}  // namespace

std::string GetLocalizationFolderLanguage(sLONG dialect) {
  switch (dialect & 0x3FF) {  // the primary language of the dialect
    case 0x07: return "de";
    case 0x0A: return "es";
    case 0x0C: return "fr";
    case 0x10: return "it";
    case 0x11: return "ja";
    default: return "en";
  }
}

VLocalizationManager::VLocalizationManager(sLONG dialect) : fDialect(dialect) {}

VLocalizationManager::~VLocalizationManager() = default;

VError VLocalizationManager::LoadDefaultLocalizationFolders(const std::string& resourcesFolder) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::path(resourcesFolder) / (GetLocalizationFolderLanguage(fDialect) + ".lproj");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return VE_FOLDER_NOT_FOUND;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".xlf") files.push_back(entry.path());
  std::sort(files.begin(), files.end());  // a stable order whatever the directory gives
  VError result = files.empty() ? VE_FILE_NOT_FOUND : VE_OK;
  for (const auto& file : files)
    if (VError e = LoadFile(file.string()); e != VE_OK) result = e;
  return result;
}

VError VLocalizationManager::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return VE_FILE_CANNOT_OPEN;
  std::ostringstream text;  // in one copy: a character iterator costs a call a byte
  text << in.rdbuf();
  // The program's own localizer reads the same files at each start: one parse serves both.
  const std::shared_ptr<const VXLIFFElement> root = ReadXLIFFOnce(path, std::move(text).str());
  if (!root) return VE_XML_PARSE;

  // Walk every group of every file body in order; units outside string-list groups are
  // keyed texts.
  for (const VXLIFFElement& file : root->children) {
    if (XLIFFLocalName(file.name) != u"file") continue;
    const VXLIFFElement* body = FirstChildNamed(file, u"body");
    if (!body) continue;
    for (const VXLIFFElement& child : body->children) {
      if (XLIFFLocalName(child.name) != u"group") continue;
      VXLIFFGroup group;
      group.attributes = Attributes(child);
      for (const VXLIFFElement& unitElement : child.children) {
        if (XLIFFLocalName(unitElement.name) != u"trans-unit") continue;
        VXLIFFGroup::Unit unit;
        unit.attributes = Attributes(unitElement);
        if (const VXLIFFElement* target = FirstChildNamed(unitElement, u"target"))
          unit.target = target->hasText ? VString(std::u16string_view(target->text)) : VString();
        group.units.push_back(std::move(unit));
      }
      const auto restype = group.attributes.find("restype");
      if (IsStringListGroup(group.attributes)) {
        // A list may skip numbers, so a unit's resname is its index; a unit without one is
        // numbered by its position. A later file replaces only the entries it carries.
        std::map<sLONG, VString>& list = fStringLists[group.attributes["resname"].GetLong()];
        sLONG position = 0;
        for (const auto& unit : group.units) {
          ++position;
          auto index = unit.attributes.find("resname");
          list[index != unit.attributes.end() ? index->second.GetLong() : position] = unit.target;
        }
      } else {
        for (const auto& unit : group.units) {
          auto key = unit.attributes.find("resname");
          if (key != unit.attributes.end()) fKeys[key->second.ToU16()] = unit.target;
        }
      }
      fGroups.emplace_back(restype != group.attributes.end() ? restype->second.ToUTF8() : "",
                           std::move(group));
    }
  }
  return VE_OK;
}

bool VLocalizationManager::LocalizeStringWithSTRSharpCodes(const STRSharpCodes& codes,
                                                            VString& out) const {
  out.Clear();
  auto it = fStringLists.find(codes.id);
  if (it == fStringLists.end()) return false;
  auto entry = it->second.find(codes.index);
  if (entry == it->second.end()) return false;
  out = entry->second;
  // An empty string of a list counts as missing.
  return !out.IsEmpty();
}

bool VLocalizationManager::LocalizeGroupOfStringsWithAStrSharpID(sLONG id,
                                                                 std::vector<VString>& out) const {
  out.clear();
  auto it = fStringLists.find(id);
  if (it == fStringLists.end()) return false;
  // By index from 1, a skipped number left empty (what a missing string answers).
  for (const auto& [index, text] : it->second) {
    if (index < 1) continue;
    if (out.size() < size_t(index)) out.resize(size_t(index));
    out[size_t(index - 1)] = text;
  }
  return !out.empty();
}

bool VLocalizationManager::LocalizeStringWithKey(const VString& key, VString& out) const {
  auto it = fKeys.find(key.ToU16());
  if (it == fKeys.end()) return false;
  out = it->second;
  return true;
}

void VLocalizationManager::GetGroupsByRestype(const std::string& restype,
                                              std::vector<VXLIFFGroup>& out) const {
  out.clear();
  for (const auto& [type, group] : fGroups)
    if (type == restype) out.push_back(group);
}

}  // namespace nexa
