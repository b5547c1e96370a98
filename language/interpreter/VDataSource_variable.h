#pragma once
// The data source of a variable, or of one element of an array variable, reached by name through
// the language context's routed variable access: the variable may belong to another process or
// call level (its owner). Names longer than 31 characters are cut to 31.
#include "language/interpreter/BoundVariable.h"
#include "language/interpreter/VariableToken.h"
#include "language/values/VDataSource.h"

namespace nexa {
class VString;
}

class VDataSource_variable : public VDataSource {
 public:
  VDataSource_variable(VDBLanguageContext* context, const VariableDesignator& designator, nexa::sLONG options);
  VDataSource_variable(VDBLanguageContext* context, uint8_t scope, const char* name, nexa::sLONG options);
  VDataSource_variable(VDBLanguageContext* context, uint8_t scope, const nexa::VString& name, nexa::sLONG options);
  VDataSource_variable(VDBLanguageContext* context, uint8_t scope, const uint8_t* name, nexa::sLONG options);
  // Element -2 binds the array's selected element, whichever it is at each access.
  VDataSource_variable(VDBLanguageContext* context, uint8_t scope, const uint8_t* name, nexa::sLONG element,
                       nexa::sLONG secondIndex, nexa::sLONG options);
  // The owner comes with the token or the reference.
  VDataSource_variable(VDBLanguageContext* context, const VariableToken& token, nexa::sLONG options);
  VDataSource_variable(VDBLanguageContext* context, const VariableReference& reference, nexa::sLONG options);

  VDataSource* Clone() const override;
  nexa::sWORD GetValue(ValueCell* out) override;
  nexa::sWORD SetValue(ValueCell* value, nexa::sLONG options) override;
  bool GetVariableFlag() override;
  void SetVariableFlag(bool flag) override;
  uint8_t GetValueType(nexa::sLONG* declaredLength) override;
  bool CanChangeType() override;
  bool GetReference(VariableReference* out) override;
  VDBLanguageContext* GetLanguageContext() const override;
  nexa::uLONG GetStamp() override;
  void ValueChanged() override;

  // Reads and writes go straight to that record while its table holds it, by name otherwise. Only
  // for a source released before the command that made it returns: the record is its frame's.
  // Clones go by name.
  void UseFoundRecord(const BoundCommandVariable& found) { fFound = found; }

  const VariableDesignator& GetDesignator() const { return fDesignator; }
  nexa::sLONG GetOwner() const { return fOwner; }

 protected:
  ~VDataSource_variable() override;

 private:
  VDataSource_variable(const VDataSource_variable& other);
  void Bind(uint8_t scope, const uint8_t* name, nexa::sLONG element, nexa::sLONG secondIndex);
  void BindWithOwner(uint8_t scope, const uint8_t* name, nexa::sLONG element, nexa::sLONG owner);
  bool IsElementBinding() const { return fSelectedElement || fDesignator.elementIndex != -1; }
  bool ReadVariable(ValueCell* out, bool* declared = nullptr, bool* flag = nullptr, nexa::uLONG* stamp = nullptr);
  nexa::sWORD WriteVariable(ValueCell* value, nexa::sLONG options);
  nexa::sLONG ElementNumber(const ValueCell* array) const;

  VDBLanguageContext* fContext;  // not retained: it outlives the data source
  VariableDesignator fDesignator;
  nexa::sLONG fOwner = 0;
  ValueCell fPrivate;  // an element cell built for a read
  bool fSelectedElement = false;
  bool fOwnerKnown = false;
  BoundCommandVariable fFound;
};

// The type of an element of an array of that kind (5 for other kinds); strings give their width.
uint8_t ElementTypeOfBinding(const ValueCell* array, nexa::sLONG element, nexa::sLONG secondIndex,
                             nexa::sLONG* declaredLength);
