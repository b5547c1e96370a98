#include "platform/tagwork/VLocalizationManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <xercesc/dom/DOM.hpp>

#include "platform/tagwork/VXMLDocument.h"

namespace xc = xercesc;

namespace nexa {

namespace {

std::map<std::string, VString> Attributes(const xc::DOMElement* element) {
  std::map<std::string, VString> out;
  const xc::DOMNamedNodeMap* attributes = element->getAttributes();
  for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
    const xc::DOMNode* a = attributes->item(i);
    out[VXMLDocument::ToVString(a->getNodeName()).ToUTF8()] = VXMLDocument::ToVString(a->getNodeValue());
  }
  return out;
}

VString TextOf(const xc::DOMElement* element) {
  return element ? VXMLDocument::ToVString(element->getTextContent()) : VString();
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
  const std::string data = std::move(text).str();
  VXMLDocument document;
  if (!document.Parse(data.data(), data.size())) return VE_XML_PARSE;
  const xc::DOMElement* root = document.GetRootElement();
  if (VXMLDocument::LocalName(root) != u"xliff") return VE_XML_PARSE;

  // Walk every group of every file body in order; units outside string-list groups are
  // keyed texts.
  std::vector<const xc::DOMElement*> containers;
  for (const xc::DOMNode* f = root->getFirstChild(); f; f = f->getNextSibling()) {
    if (f->getNodeType() != xc::DOMNode::ELEMENT_NODE || VXMLDocument::LocalName(f) != u"file")
      continue;
    if (const xc::DOMElement* body =
            VXMLDocument::FirstChildElement(static_cast<const xc::DOMElement*>(f), u"body"))
      containers.push_back(body);
  }
  for (const xc::DOMElement* body : containers) {
    for (const xc::DOMNode* n = body->getFirstChild(); n; n = n->getNextSibling()) {
      if (n->getNodeType() != xc::DOMNode::ELEMENT_NODE || VXMLDocument::LocalName(n) != u"group")
        continue;
      const auto* child = static_cast<const xc::DOMElement*>(n);
      VXLIFFGroup group;
      group.attributes = Attributes(child);
      for (const xc::DOMNode* u = child->getFirstChild(); u; u = u->getNextSibling()) {
        if (u->getNodeType() != xc::DOMNode::ELEMENT_NODE ||
            VXMLDocument::LocalName(u) != u"trans-unit")
          continue;
        const auto* unitElement = static_cast<const xc::DOMElement*>(u);
        VXLIFFGroup::Unit unit;
        unit.attributes = Attributes(unitElement);
        unit.target = TextOf(VXMLDocument::FirstChildElement(unitElement, u"target"));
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
