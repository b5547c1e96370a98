#include "language/interpreter/VQzConstantsManager.h"

#include <algorithm>
#include <cstring>

#include "language/interpreter/TokenLine.h"
#include "language/values/ValueCellToolboxValues.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VReal.h"
#include "legacy/compat/MacCharset.h"
#include "platform/tagwork/VLocalizationManager.h"
#include "platform/tagwork/XMLValue.h"

using namespace nexa;

namespace {

constexpr UniChar kReferenceQuote = 0x2018;

VString LegacyToString(const uint8_t* bytes, size_t length) {
  VString out;
  if (!MacStringToVString(bytes, sLONG(length), out)) out.Clear();
  return out;
}

// A name as a length-prefixed legacy string of at most 31 characters.
void NameToDesignation(const VString& name, uint8_t* out) {
  VStringToMacString(name, out, kConstantDesignationSize);
}


// The value a constant's text stands for; null when it stands for none.
VValueSingle* MakeConstantValue(const VString& text, bool numeric) {
  const std::u16string_view view = text.View();
  const size_t colon = view.rfind(u':');
  if (colon != std::u16string_view::npos && colon > 0) {
    const size_t after = view.size() - colon - 1;
    if (numeric || after == 1) {
      if (after == 0) return nullptr;
      const VString before(view.substr(0, colon));
      switch (view[colon + 1]) {
        case u'I': case u'i': case u'L': case u'l':
          return new VLong(before.GetLong());
        case u'R': case u'r': {
          std::u16string number(before.View());
          if (size_t comma = number.find(u','); comma != std::u16string::npos) number[comma] = u'.';
          return new VReal(VString(number).GetReal());
        }
        case u'S': case u's': case u'T': case u't':
          return new VString(before);
        default:
          return nullptr;
      }
    }
    return new VString(text);
  }
  if (numeric) return new VLong(text.GetLong());
  return ParseXMLValue(text);
}

VString Placeholder(const char* format, const VString& name) {
  std::string text(format);
  text.replace(text.find("%S"), 2, name.ToUTF8());
  return VString(text.c_str());
}

}  // namespace

void MakeConstantDesignation(sLONG group, sLONG number, uint8_t* out) {
  MakeNumberedReference(group, number, out);
}

VQzConstantList::VQzConstantList() = default;
VQzConstantList::~VQzConstantList() = default;

const VQzConstant* VQzConstantList::FindConstantById(sLONG group, sLONG number) const {
  auto it = fById.find(group * 65536 + number);
  return it == fById.end() ? nullptr : it->second.get();
}

const VQzConstant* VQzConstantList::FindConstantByName(const VString& name) const {
  auto it = fByName.find(name);
  return it == fByName.end() ? nullptr : it->second;
}

const VQzConstant* VQzConstantList::FindConstant(const uint8_t* designation) const {
  if (!designation) return nullptr;
  sLONG group = 0, number = 0;
  if (ReadNumberedReference(designation, &group, &number)) return FindConstantById(group, number);
  return FindConstantByName(LegacyToString(designation + 1, designation[0]));
}

const VValueSingle* VQzConstantList::FindConstantValueByName(const VString& name) const {
  const VQzConstant* constant = FindConstantByName(name);
  return constant ? constant->fValue.get() : nullptr;
}

bool VQzConstantList::DesignationForName(const VString& name, uint8_t* out) const {
  const VQzConstant* constant = FindConstantByName(name);
  if (!constant) return false;
  if (constant->fGroup >= 0 && constant->fGroup < kFirstUserConstantGroup) {
    MakeConstantDesignation(constant->fGroup, constant->fNumber, out);
  } else {
    NameToDesignation(constant->fName, out);
  }
  return true;
}

void VQzConstantList::CollectNamesBeginningWith(const VString& prefix,
                                                std::vector<VString>& out) const {
  for (const auto& [name, constant] : fByName)
    if (name.BeginsWith(prefix)) out.push_back(name);
}

void VQzConstantList::CollectGroupNames(std::vector<VString>& out) const {
  for (const auto& [name, id] : fGroupsByName) out.push_back(name);
}

sLONG VQzConstantList::FindGroupByName(const VString& name) const {
  auto it = fGroupsByName.find(name);
  return it == fGroupsByName.end() ? 0 : it->second;
}

bool VQzConstantList::ForEachConstant(const std::function<bool(const VQzConstant&)>& f) const {
  for (const auto& [id, group] : fGroups)
    for (const VQzConstant* constant : group)
      if (!f(*constant)) return false;
  return true;
}

const VQzConstantList::Group* VQzConstantList::GetGroup(sLONG group) const {
  auto it = fGroups.find(sWORD(group));
  return it == fGroups.end() ? nullptr : &it->second;
}

void VQzConstantList::AddConstant(Group& group, sLONG groupId, sLONG number, const VString& name,
                                  const VString& valueText, bool numeric) {
  std::unique_ptr<VValueSingle> value(MakeConstantValue(valueText, numeric));
  if (!value) return;
  const bool userGroup = groupId >= kFirstUserConstantGroup;
  sLONG identifier;
  if (!userGroup) {
    identifier = groupId * 65536 + number;
  } else {
    // A name the list already has keeps its identifier; user groups do not repeat names.
    if (FindConstantByName(name)) return;
    identifier = ++fUserCounter;
  }
  if (fById.count(identifier)) return;
  auto constant = std::make_unique<VQzConstant>();
  constant->fName = name;
  constant->fIdentifier = identifier;
  constant->fGroup = sWORD(groupId);
  constant->fNumber = sWORD(number);
  constant->fValue = std::move(value);
  group.push_back(constant.get());
  fByName.emplace(name, constant.get());
  fById.emplace(identifier, std::move(constant));
}

bool VQzConstantList::AddConstantGroup(Group group, const VString& name, sLONG groupId) {
  if (!fGroups.emplace(sWORD(groupId), group).second) {
    // The constants were already entered by name and identifier: take them out before they go,
    // so that no entry is left pointing at a freed constant.
    for (VQzConstant* constant : group) {
      auto byName = fByName.find(constant->fName);
      if (byName != fByName.end() && byName->second == constant) fByName.erase(byName);
      fById.erase(constant->fIdentifier);
    }
    return false;
  }
  fGroupsByName.emplace(name, sWORD(groupId));
  return true;
}

void VQzConstantList::LoadConstantGroup(const VXLIFFGroup& xliff,
                                        const VLocalizationManager* localizer) {
  if (xliff.units.empty()) return;
  auto attribute = [](const std::map<std::string, VString>& attributes, const char* key,
                      VString& out) {
    auto it = attributes.find(key);
    if (it == attributes.end()) return false;
    out = it->second;
    return true;
  };
  VString groupName;
  VString resourceName;
  const bool hasNameAttribute = attribute(xliff.attributes, "kx:groupName", resourceName);
  if (hasNameAttribute &&
      !(localizer && localizer->LocalizeStringWithKey(resourceName, groupName)))
    groupName = Placeholder("!! resname '%S' not found !!", resourceName);
  VString idText;
  const sLONG groupId = attribute(xliff.attributes, "kx:groupID", idText) ? idText.GetLong()
                                                                          : kFirstUserConstantGroup;
  Group group;
  sLONG number = 0;
  for (const VXLIFFGroup::Unit& unit : xliff.units) {
    const VString& name = unit.target;
    if (name.IsEmpty()) {
      ++number;  // takes its number, defines nothing
      continue;
    }
    VString value;
    if (!attribute(unit.attributes, "kx:value", value)) {
      VString valueName;
      if (!attribute(unit.attributes, "kx:valueName", valueName)) {
        if (!hasNameAttribute && groupName.IsEmpty()) groupName = name;
        continue;
      }
      if (!(localizer && localizer->LocalizeStringWithKey(valueName, value)))
        value = Placeholder("!! resname '%S' unfound !!", valueName);
    }
    AddConstant(group, groupId, ++number, name, value, false);
  }
  if (groupName.IsEmpty()) groupName = "!! undefined group name";
  AddConstantGroup(std::move(group), groupName, groupId);
}

void VQzConstantList::LoadConstantResource(sLONG id, const VString& name, const uint8_t* data,
                                           size_t size) {
  if (!data || size < 2) return;
  const sLONG count = uint16_t(data[0] | data[1] << 8);
  Group group;
  size_t at = 2;
  for (sLONG j = 1; j <= count && at < size; ++j) {
    const size_t length = data[at];
    if (at + 1 + length > size) break;  // a string that runs past the data ends the list
    const VString text = LegacyToString(data + at + 1, length);
    at += 1 + length;
    const size_t colon = text.View().find(u':');
    if (colon == std::u16string_view::npos) continue;  // takes its number, defines nothing
    AddConstant(group, id, j, VString(text.View().substr(0, colon)),
                VString(text.View().substr(colon + 1)), true);
  }
  AddConstantGroup(std::move(group), name, id);
}

VQzConstantList* CreateConstantList(const VLocalizationManager* localizer) {
  auto* list = new VQzConstantList;
  if (localizer) {
    std::vector<VXLIFFGroup> groups;
    localizer->GetGroupsByRestype("x-QzK#", groups);
    for (const VXLIFFGroup& group : groups) list->LoadConstantGroup(group, localizer);
  }
  if (list->CountGroups() == 0) {
    list->Release();
    return nullptr;
  }
  return list;
}

namespace {
VQzConstantsManager* gConstantsManager = nullptr;
}

VQzConstantsManager* VQzConstantsManager::Get() {
  if (!gConstantsManager) gConstantsManager = new VQzConstantsManager;
  return gConstantsManager;
}

void DeleteConstantsManager() {
  delete gConstantsManager;
  gConstantsManager = nullptr;
}

VQzConstantsManager::~VQzConstantsManager() {
  for (VQzConstantList* list : fLists) list->Release();
}

void VQzConstantsManager::AddConstantList(VQzConstantList* list) {
  if (!list || std::find(fLists.begin(), fLists.end(), list) != fLists.end()) return;
  list->Retain();
  fLists.push_back(list);
}

void VQzConstantsManager::RemoveConstantList(VQzConstantList* list) {
  auto it = std::find(fLists.begin(), fLists.end(), list);
  if (it == fLists.end()) return;
  fLists.erase(it);
  list->Release();
}

const VQzConstant* VQzConstantsManager::Find(const uint8_t* designation) const {
  for (const VQzConstantList* list : fLists)
    if (const VQzConstant* constant = list->FindConstant(designation)) return constant;
  return nullptr;
}

const VValueSingle* VQzConstantsManager::FindConstantValueByName(const VString& name) const {
  for (const VQzConstantList* list : fLists)
    if (const VValueSingle* value = list->FindConstantValueByName(name)) return value;
  return nullptr;
}

void VQzConstantsManager::GetConstantValue(const uint8_t* designation, ValueCell* out) const {
  const VQzConstant* constant = Find(designation);
  if (!constant || !constant->fValue || VValueToValueCell(constant->fValue.get(), out) != 0)
    InitValueCell(VT_UNDEFINED, 0, out);
}

void VQzConstantsManager::GetConstantValueByName(const uint8_t* name, ValueCell* out) const {
  // A name is a designation; the numbered form cannot be mistaken for a name of 5 characters
  // whose first is the control character 2.
  GetConstantValue(name, out);
}

bool VQzConstantsManager::GetConstantNamePString(const uint8_t* designation, uint8_t* out,
                                                 sLONG capacity) const {
  VString name;
  const bool found = GetConstantName(designation, name);
  VStringToMacString(name, out, capacity);
  return found;
}

bool VQzConstantsManager::GetConstantName(const uint8_t* designation, VString& out) const {
  out.Clear();
  if (!designation) return false;
  if (const VQzConstant* constant = Find(designation)) {
    out = constant->fName;
    return true;
  }
  sLONG group = 0, number = 0;
  if (ReadNumberedReference(designation, &group, &number))
    return GetConstantNameById(group, number, out);
  out = LegacyToString(designation + 1, designation[0]);
  return false;
}

bool VQzConstantsManager::GetConstantNameById(sLONG group, sLONG number, VString& out) const {
  out.Clear();
  for (const VQzConstantList* list : fLists) {
    if (const VQzConstant* constant = list->FindConstantById(group, number)) {
      out = constant->fName;
      return true;
    }
  }
  // An unknown constant is shown as its numbered reference, which the parser reads back.
  out.AppendUniChar(kReferenceQuote).AppendUniChar(u'k').AppendLong(group);
  out.AppendUniChar(u';').AppendLong(number).AppendUniChar(kReferenceQuote);
  return false;
}

bool VQzConstantsManager::DesignationForName(const VString& name, uint8_t* out) const {
  for (const VQzConstantList* list : fLists)
    if (list->DesignationForName(name, out)) return true;
  return false;
}

void VQzConstantsManager::CollectNamesBeginningWith(const VString& prefix,
                                                    std::vector<VString>& out, bool all) const {
  for (const VQzConstantList* list : fLists) {
    list->CollectNamesBeginningWith(prefix, out);
    if (!all && out.size() > 2) break;
  }
}

void VQzConstantsManager::CollectGroupNames(std::vector<VString>& out) const {
  for (const VQzConstantList* list : fLists) list->CollectGroupNames(out);
}

bool VQzConstantsManager::ForEachConstant(
    const std::function<bool(const VQzConstant&)>& function) const {
  for (const VQzConstantList* list : fLists)
    if (!list->ForEachConstant(function)) return false;
  return true;
}

bool VQzConstantsManager::FindConstantNameByValue(sLONG group, sLONG value, VString& out) const {
  for (const VQzConstantList* list : fLists) {
    const VQzConstantList::Group* constants = list->GetGroup(group);
    if (!constants) continue;
    for (const VQzConstant* constant : *constants) {
      if (constant->fValue && constant->fValue->GetValueKind() == VK_LONG &&
          constant->fValue->GetLong() == value) {
        out = constant->fName;
        return true;
      }
    }
    return false;
  }
  return false;
}

bool VQzConstantsManager::GetGroupConstantsByName(const VString& name, std::vector<const VQzConstant*>& out) const {
  out.clear();
  for (const VQzConstantList* list : fLists) {
    const sLONG group = list->FindGroupByName(name);
    const VQzConstantList::Group* constants = group != 0 ? list->GetGroup(group) : nullptr;
    if (!constants) continue;
    out.assign(constants->begin(), constants->end());
    return true;
  }
  return false;
}

bool VQzConstantsManager::GetGroupConstants(sLONG group,
                                            std::vector<const VQzConstant*>& out) const {
  out.clear();
  for (const VQzConstantList* list : fLists) {
    if (const VQzConstantList::Group* constants = list->GetGroup(group)) {
      out.assign(constants->begin(), constants->end());
      return true;
    }
  }
  return false;
}
