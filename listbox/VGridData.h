#pragma once
// Where the values of a list box column live: the elements of one or more arrays (array kind),
// a field of the records of a selection (field kind), a variable, or an expression. The field,
// variable and expression kinds are not read cell by cell: their values come from a window of
// cached rows (IGridDataCache) that the list box fills for the rows around the screen.
//
// Rows are 1-based as the list box shows them; the index argument picks one array of a
// hierarchical array column and is ignored by the other kinds.
#include <deque>
#include <vector>

#include "listbox/GridValueTypes.h"
#include "platform/fundus/VObject.h"

namespace nexa {
class VValueBag;
class VValueSingle;
}  // namespace nexa
class IQzDatabase;
class VDataSource;
class VFormGrid;
struct VariableReference;

enum : nexa::sLONG { kGridDataArray = 0, kGridDataField = 1, kGridDataExpression = 2, kGridDataVariable = 3 };

// The window of cached row values of one column: slot k holds the selection position first + k.
class IGridDataCache {
 public:
  virtual ~IGridDataCache();

  void SetCacheFirst(nexa::sLONG position) { fFirst = position; }
  nexa::sLONG GetCacheFirst() const { return fFirst; }
  nexa::sLONG GetSlotCount() const { return nexa::sLONG(fSlots.size()); }
  // Slots from n on are dropped; new ones are empty.
  void ResizeSlots(nexa::sLONG n);
  // A clone of the value; nothing outside the slots.
  void StoreAtSlot(nexa::sLONG slot, const nexa::VValueSingle* value);
  // Row r (from 1) is slot r - first - 1.
  void StoreRow(nexa::sLONG row, const nexa::VValueSingle* value) { StoreAtSlot(row - fFirst - 1, value); }
  // A clone the caller owns, or null outside the window or for an empty slot.
  nexa::VValueSingle* FetchRow(nexa::sLONG row) const;
  // The window moves by m positions (m > 0 towards the top): the slots that leave it are
  // dropped and empty ones come in; a move wider than the window empties every slot.
  void ShiftSlots(nexa::sLONG m);
  bool IsSlotFilled(nexa::sLONG slot) const;

 private:
  nexa::sLONG fFirst = 0;
  std::deque<nexa::VValueSingle*> fSlots;
};

class VGridData : public nexa::VRefCountable {
 public:
  virtual nexa::sLONG GetDataKind() const = 0;
  virtual VDataSource* GetDataSource(nexa::sLONG index) const = 0;
  // A source of the wrong class is ignored.
  virtual void SetDataSource(VDataSource* source, nexa::sLONG index) = 0;
  virtual void SetCellValue(nexa::sLONG row, const nexa::VValueSingle* value, nexa::sLONG index) = 0;
  // Takes the value over.
  virtual void AdoptCellValue(nexa::sLONG row, nexa::VValueSingle* value, nexa::sLONG index);
  // A new value the caller owns; an empty value when the row has none.
  virtual nexa::VValueSingle* GetCellValue(nexa::sLONG row, nexa::sLONG index) const = 0;
  virtual nexa::sLONG GetArrayCount() const { return 1; }
  virtual bool InsertRows(nexa::sLONG, nexa::sLONG, std::vector<VDataSource*>*) { return false; }
  virtual bool DeleteRows(nexa::sLONG, nexa::sLONG, std::vector<VDataSource*>*) { return false; }
  virtual bool MoveRow(nexa::sLONG from, nexa::sLONG to, std::vector<VDataSource*>* done);
  nexa::sWORD GetValueKind() const { return GridValueKindOfType(GetValueType()); }
  virtual uint8_t GetValueType() const = 0;
  virtual bool IsReadOnly() const { return false; }
  // Expressions are computed and can never be entered.
  virtual bool IsComputed() const { return false; }
  virtual void SetValueTypeSetting(nexa::sLONG setting) { fSetting = uint8_t(setting); }
  virtual nexa::sLONG GetValueTypeSetting() const { return fSetting; }
  // Makes the missing data sources through the list box.
  virtual void Bind(VFormGrid* listBox) = 0;
  virtual bool HasChanged() { return false; }
  virtual bool GetVariableReference(VariableReference* out) const;
  virtual void GetSourceText(nexa::VString& out) const = 0;
  virtual void ReadFromBag(const nexa::VValueBag& bag, IQzDatabase* structure) = 0;
  virtual void SaveToBag(nexa::VValueBag& bag, nexa::VString& outKind) const = 0;
  virtual VGridData* Clone() const = 0;
  virtual void NotifyValueChanged() {}
  virtual void KeepFirstArrayOnly() {}
  // The field, variable and expression kinds keep their rows in a window.
  virtual IGridDataCache* GetCache() { return nullptr; }

  bool IsHierarchical() const { return fHierarchical; }
  void SetHierarchical(bool hierarchical, bool trim);

 protected:
  ~VGridData() override;
  bool fHierarchical = false;
  uint8_t fSetting = 1;
};

// Element `key` of the bag ("datasource"): attribute "kind" (0 array, 1 field, 2 expression,
// 3 variable; 0 when absent) and the kind's own element. Null when absent or unusable.
VGridData* NewGridDataFromBag(const nexa::VString& key, const nexa::VValueBag& bag, IQzDatabase* structure);
void SaveGridDataToBag(const VGridData* data, const nexa::VString& key, nexa::VValueBag& bag);
// A field reference alone gives a field column; a variable alone (constant element indexes
// dropped) a variable column, or an array column for an array list box; anything else that
// parses an expression. Null for an empty text or one that does not parse.
VGridData* NewGridDataFromText(const nexa::VString& text, bool arrayColumn, IQzDatabase* structure);
