#pragma once
// The fields a generated form shows, as the form samples take them: an ordered array of field
// groups. A named group becomes a framed block of the form; unnamed groups hold the fields
// chosen outside any group.
#include <memory>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VTree;
class VWordArray;

// A field of a form: its table (0 for the form's own) and its number. Seen as one 32-bit value
// the table is the low half and the field the high half.
struct AFieldDesc {
  nexa::sWORD table = 0;
  nexa::sWORD field = 0;
  nexa::uLONG AsLong() const { return nexa::uLONG(nexa::uWORD(table)) | (nexa::uLONG(nexa::uWORD(field)) << 16); }
};

class AFieldDescArray : public nexa::VObject {
 public:
  // Each value's low 16 bits.
  void Append(nexa::sLONG table, nexa::sLONG field);
  nexa::sLONG Count() const { return nexa::sLONG(fDescs.size()); }
  // The descriptor at index (from 0) and its field number; an empty one outside the array.
  AFieldDesc GetAt(nexa::sLONG index, nexa::sLONG* outField = nullptr) const;

 private:
  std::vector<AFieldDesc> fDescs;
};

class AFieldGroup : public AFieldDescArray {
 public:
  explicit AFieldGroup(VDBQzTableProxy* table) : fTable(table) {}
  VDBQzTableProxy* GetTable() const { return fTable; }
  // Cut as the wizard stores names (CutToStoredName): at most 31 UTF-16 units, as the
  // group's name is stored.
  void SetName(const nexa::VString& name);
  const nexa::VString& GetName() const { return fName; }
  bool IsNamed() const { return !fName.IsEmpty(); }


 private:
  VDBQzTableProxy* fTable;
  nexa::VString fName;
};

class AFieldGroupArray : public nexa::VObject {
 public:
  // Takes the group.
  void Append(std::unique_ptr<AFieldGroup> group);
  void Clear() { fGroups.clear(); }
  nexa::sLONG Count() const { return nexa::sLONG(fGroups.size()); }
  // Null outside the array.
  AFieldGroup* GetGroup(nexa::sLONG index) const;
  // Descriptor d of group g (both from 0); an empty one outside.
  AFieldDesc GetAt(nexa::sLONG group, nexa::sLONG desc, nexa::sLONG* outField = nullptr) const;
  // The fields of the form's table whose relations lead to the other tables the groups show,
  // each once, from the last field shown to the first: what the form's method relates.
  void CollectRelationFields(VDBQzTableProxy* formTable, VWordArray& out) const;

 private:
  std::vector<std::unique_ptr<AFieldGroup>> fGroups;
};

// The tables whose fields a form of the table may show: its subtable fields (their names, and
// their numbers as entries), then every table that relates to the table's main table (its
// reference text, and its number negated), each once. The number of names added.
nexa::sLONG ListRelatedTables(std::vector<nexa::sLONG>& entries, VDBQzTableProxy* table, std::vector<nexa::VString>& names);
// A field of the table whose relation leads, directly or through further relations, to the
// target table; -1 when none does, or when the process has no context for the table. Each table
// is visited once, so relation cycles end. skipAutomatic passes over the table's own relations
// that the process follows automatically.
nexa::sLONG FindRelationField(VDBQzTableProxy* table, nexa::sLONG target, bool skipAutomatic = false);

// The groups of the field picker's chosen list, in its order: a field item (its user data its
// table, "X" its number) joins the current unnamed group (a new one when there is none); a
// group item gives a group of its name with the fields of its sub-list, after which the next
// loose field starts a new unnamed group.
void BuildFieldGroups(const VTree* chosen, VDBQzTableProxy* formTable, AFieldGroupArray& groups);
