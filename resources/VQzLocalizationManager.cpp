#include "resources/VQzLocalizationManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <xercesc/dom/DOM.hpp>

#include "resources/VXmlPrefs.h"

using namespace nexa;
namespace xc = xercesc;

namespace {

std::map<std::string, VString> Attributes(const xc::DOMElement* element) {
  std::map<std::string, VString> out;
  const xc::DOMNamedNodeMap* attributes = element->getAttributes();
  for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
    const xc::DOMNode* a = attributes->item(i);
    out[VXmlPrefs::ToVString(a->getNodeName()).ToUTF8()] = VXmlPrefs::ToVString(a->getNodeValue());
  }
  return out;
}

VString TextOf(const xc::DOMElement* element) {
  return element ? VXmlPrefs::ToVString(element->getTextContent()) : VString();
}

bool IsStringListGroup(const std::map<std::string, VString>& attributes) {
  auto it = attributes.find("restype");
  return it != attributes.end() && it->second.ToUTF8() == "x-STR#";
}

}  // namespace

VQzLocalizationManager::VQzLocalizationManager(std::string resourcesFolder, std::string language)
    : fFolder(std::move(resourcesFolder)), fLanguage(std::move(language)) {}

VQzLocalizationManager::~VQzLocalizationManager() = default;

bool VQzLocalizationManager::LoadDefaultLocalizationFolders() {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(fFolder) / (fLanguage + ".lproj");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".xlf") files.push_back(entry.path());
  std::sort(files.begin(), files.end());  // a stable order whatever the directory gives
  bool any = false;
  for (const auto& file : files) any = LoadFile(file.string()) || any;
  return any;
}

bool VQzLocalizationManager::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  VXmlPrefs document;
  if (!document.Parse(data.data(), data.size())) return false;
  const xc::DOMElement* root = document.GetRootElement();
  if (VXmlPrefs::LocalName(root) != u"xliff") return false;

  // Walk every group of every file body in order; units outside string-list groups are
  // keyed texts.
  std::vector<const xc::DOMElement*> containers;
  for (const xc::DOMNode* f = root->getFirstChild(); f; f = f->getNextSibling()) {
    if (f->getNodeType() != xc::DOMNode::ELEMENT_NODE || VXmlPrefs::LocalName(f) != u"file")
      continue;
    if (const xc::DOMElement* body =
            VXmlPrefs::FirstChildElement(static_cast<const xc::DOMElement*>(f), u"body"))
      containers.push_back(body);
  }
  for (const xc::DOMElement* body : containers) {
    for (const xc::DOMNode* n = body->getFirstChild(); n; n = n->getNextSibling()) {
      if (n->getNodeType() != xc::DOMNode::ELEMENT_NODE || VXmlPrefs::LocalName(n) != u"group")
        continue;
      const auto* child = static_cast<const xc::DOMElement*>(n);
      VQzXliffGroup group;
      group.attributes = Attributes(child);
      for (const xc::DOMNode* u = child->getFirstChild(); u; u = u->getNextSibling()) {
        if (u->getNodeType() != xc::DOMNode::ELEMENT_NODE ||
            VXmlPrefs::LocalName(u) != u"trans-unit")
          continue;
        const auto* unitElement = static_cast<const xc::DOMElement*>(u);
        VQzXliffGroup::Unit unit;
        unit.attributes = Attributes(unitElement);
        unit.target = TextOf(VXmlPrefs::FirstChildElement(unitElement, u"target"));
        group.units.push_back(std::move(unit));
      }
      const auto restype = group.attributes.find("restype");
      if (IsStringListGroup(group.attributes)) {
        const sLONG id = group.attributes["resname"].GetLong();
        std::vector<VString>& list = fStringLists[id];
        list.clear();
        for (const auto& unit : group.units) list.push_back(unit.target);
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
  return true;
}

bool VQzLocalizationManager::LookupIndexedString(sLONG listId, sLONG index, VString& out) const {
  out.Clear();
  auto it = fStringLists.find(listId);
  if (it == fStringLists.end() || index < 1 || index > sLONG(it->second.size())) return false;
  out = it->second[index - 1];
  // An empty string of a list counts as missing.
  return !out.IsEmpty();
}

bool VQzLocalizationManager::GetIndexedStringGroup(sLONG listId, std::vector<VString>& out) const {
  out.clear();
  auto it = fStringLists.find(listId);
  if (it != fStringLists.end()) out = it->second;
  return !out.empty();
}

bool VQzLocalizationManager::LocalizeKey(const VString& key, VString& out) const {
  auto it = fKeys.find(key.ToU16());
  if (it == fKeys.end()) return false;
  out = it->second;
  return true;
}

void VQzLocalizationManager::GetGroupsByRestype(const std::string& restype,
                                                std::vector<VQzXliffGroup>& out) const {
  out.clear();
  for (const auto& [type, group] : fGroups)
    if (type == restype) out.push_back(group);
}
