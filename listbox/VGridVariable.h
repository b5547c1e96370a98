#pragma once
// A variable of a list box bound by name: a header's or footer's variable, the list box's own
// variable, a variable column's variable and each array of an array column. It keeps the bare
// name and its scope and, once bound, the data source the list box made for it.
#include "listbox/GridValueTypes.h"
#include "platform/fundus/VObject.h"

namespace nexa {
class VValueBag;
}
class VDataSource;
class VFormGrid;

class VGridVariable : public nexa::VRefCountable {
 public:
  VGridVariable() = default;
  // Shares the data source; the change stamps start afresh.
  VGridVariable(const VGridVariable& other);
  explicit VGridVariable(VDataSource* source);
  // Scope 10 takes the scope from the name's prefix.
  VGridVariable(const nexa::VString& name, uint8_t scope);
  VGridVariable& operator=(const VGridVariable& other);

  const nexa::VString& GetName() const { return fName; }
  uint8_t GetScope() const { return fScope; }
  // The name with its scope's prefix, as it reads back.
  nexa::VString GetQualifiedName() const { return QualifiedVariableName(fName, fScope); }
  void SetName(const nexa::VString& name, uint8_t scope);
  VDataSource* GetDataSource() const { return fSource; }
  // The change stamps start afresh, also for the same source.
  void SetDataSource(VDataSource* source);
  nexa::sWORD GetValueKind() const;

  // Only an unbound named binding (of a known scope) binds; answers whether it did.
  bool BindByName(VFormGrid* listBox);
  // Only an unbound binding without a name gets a new dynamic variable.
  bool BindDynamic(VFormGrid* listBox, uint8_t valueType, bool asArray);
  // True when the bound value's stamp moved since the last call.
  bool PollChange();
  void RememberMark();
  bool MarkUnchanged() const;

  // Element "variable", attribute "name" with the scope's prefix (so "$v" stays local).
  void SaveToBag(nexa::VValueBag& bag, nexa::VString& outKind) const;
  void ReadFromBag(const nexa::VValueBag& bag);

 protected:
  ~VGridVariable() override;

 private:
  VDataSource* fSource = nullptr;  // retained
  nexa::VString fName;
  uint8_t fScope = kGridScopeProcess;
  nexa::uLONG fChangeToken = 0;
  nexa::uLONG fMarkToken = 0;
  bool fFlag = false;
};
