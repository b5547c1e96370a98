#pragma once
// The language's named constants. Each source (the program's XLIFF groups and 'QzK#' resources,
// a database's, a plug-in's) gives one list; the process-wide manager asks its lists in order.
// Constants of the built-in groups (identifiers below 15000) are known by group and number,
// those of user groups by name.
//
// A designation, as tokens store it, is a length-prefixed string: the constant's name (at most
// 31 characters, legacy character set), or 5 bytes: 2, the group and the number (16-bit each).
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "language/interpreter/LanguageNameMatch.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VValue.h"

struct ValueCell;

namespace nexa {
class VLocalizationManager;
struct VXLIFFGroup;
}  // namespace nexa

constexpr nexa::sLONG kFirstUserConstantGroup = 15000;
constexpr nexa::sLONG kConstantDesignationSize = 32;  // length byte and 31 characters

class VQzConstant : public nexa::VObject {
 public:
  nexa::VString fName;
  nexa::sLONG fIdentifier = 0;
  nexa::sWORD fGroup = 0;
  nexa::sWORD fNumber = 0;
  std::unique_ptr<nexa::VValueSingle> fValue;
};

class VQzConstantList : public nexa::VRefCountable {
 public:
  using Group = std::vector<VQzConstant*>;

  VQzConstantList();

  const VQzConstant* FindConstant(const uint8_t* designation) const;
  const VQzConstant* FindConstantByName(const nexa::VString& name) const;
  const VQzConstant* FindConstantById(nexa::sLONG group, nexa::sLONG number) const;
  const nexa::VValueSingle* FindConstantValueByName(const nexa::VString& name) const;
  bool DesignationForName(const nexa::VString& name, uint8_t* outDesignation) const;
  void CollectNamesBeginningWith(const nexa::VString& prefix,
                                 std::vector<nexa::VString>& out) const;
  void CollectGroupNames(std::vector<nexa::VString>& out) const;
  // The group of that name; 0 when the list has none.
  nexa::sLONG FindGroupByName(const nexa::VString& name) const;
  bool ForEachConstant(const std::function<bool(const VQzConstant&)>& function) const;
  bool HasGroup(nexa::sLONG group) const { return fGroups.count(nexa::sWORD(group)) != 0; }
  const Group* GetGroup(nexa::sLONG group) const;
  size_t CountGroups() const { return fGroups.size(); }

  // Loading. A constant whose value cannot be made, or whose identifier is taken, is dropped.
  void AddConstant(Group& group, nexa::sLONG groupId, nexa::sLONG number,
                   const nexa::VString& name, const nexa::VString& valueText, bool numeric);
  // False when the group's identifier is taken: its constants are dropped with it.
  bool AddConstantGroup(Group group, const nexa::VString& name, nexa::sLONG groupId);
  void LoadConstantGroup(const nexa::VXLIFFGroup& group,
                         const nexa::VLocalizationManager* localizer);
  // One 'QzK#' resource: its identifier is the group, its name the group's name; its data a
  // 16-bit count and that many length-prefixed strings "name:value".
  void LoadConstantResource(nexa::sLONG id, const nexa::VString& name, const uint8_t* data,
                            size_t size);

 private:
  ~VQzConstantList() override;

  std::unordered_map<nexa::sLONG, std::unique_ptr<VQzConstant>> fById;
  std::map<nexa::VString, VQzConstant*, LanguageNameLess> fByName;
  std::map<nexa::sWORD, Group> fGroups;
  std::map<nexa::VString, nexa::sWORD, LanguageNameLess> fGroupsByName;
  uint16_t fUserCounter = 0;
};

// A list from the localizer's XLIFF groups of restype "x-QzK#"; null when it holds no group.
VQzConstantList* CreateConstantList(const nexa::VLocalizationManager* localizer);

class VQzConstantsManager : public nexa::VObject {
 public:
  static VQzConstantsManager* Get();
  ~VQzConstantsManager() override;

  void AddConstantList(VQzConstantList* list);
  void RemoveConstantList(VQzConstantList* list);

  const nexa::VValueSingle* FindConstantValueByName(const nexa::VString& name) const;
  // The constant's value in a cell that owns nothing yet (the caller clears it); undefined
  // when no list knows the constant.
  void GetConstantValue(const uint8_t* designation, ValueCell* out) const;
  void GetConstantValueByName(const uint8_t* name, ValueCell* out) const;
  bool GetConstantName(const uint8_t* designation, nexa::VString& out) const;
  bool GetConstantNamePString(const uint8_t* designation, uint8_t* out,
                              nexa::sLONG capacity) const;
  bool GetConstantNameById(nexa::sLONG group, nexa::sLONG number, nexa::VString& out) const;
  bool DesignationForName(const nexa::VString& name, uint8_t* outDesignation) const;
  void CollectNamesBeginningWith(const nexa::VString& prefix, std::vector<nexa::VString>& out,
                                 bool all) const;
  void CollectGroupNames(std::vector<nexa::VString>& out) const;
  bool ForEachConstant(const std::function<bool(const VQzConstant&)>& function) const;
  bool FindConstantNameByValue(nexa::sLONG group, nexa::sLONG value, nexa::VString& out) const;
  // Every constant of a group, in the group's order, from the first list that has the group.
  bool GetGroupConstants(nexa::sLONG group, std::vector<const VQzConstant*>& out) const;
  // The same for the group of that name, from the first list that has a group so named.
  bool GetGroupConstantsByName(const nexa::VString& name, std::vector<const VQzConstant*>& out) const;

 private:
  VQzConstantsManager() = default;
  const VQzConstant* Find(const uint8_t* designation) const;

  std::vector<VQzConstantList*> fLists;  // retained
};

// Deletes the manager; a later Get makes a new one.
void DeleteConstantsManager();
// The 5-byte designation of a constant of a built-in group.
void MakeConstantDesignation(nexa::sLONG group, nexa::sLONG number, uint8_t* outDesignation);
