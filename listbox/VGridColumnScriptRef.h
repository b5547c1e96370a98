#pragma once
// The method of a list box column. Its Self is the column's variable, except for the events of its
// header, where it is the header's variable.
#include <memory>

#include "forms/VScriptRef.h"

class VQzPointer;
struct VariableReference;

class VGridColumnScriptRef : public VScriptRef {
 public:
  // Takes ownership of both pointers; either may be null.
  VGridColumnScriptRef(VQzDatabase* database, const nexa::VString& name, nexa::sLONG methodID, nexa::uLONG maskLow,
                       nexa::uLONG maskHigh, VQzPointer* column, VQzPointer* header);
  ~VGridColumnScriptRef();

  // Answers whether there is a Self for the event; without one the reference is cleared.
  bool GetSelfReference(VariableReference* out, nexa::sLONG event) const;

 private:
  std::unique_ptr<VQzPointer> fColumn, fHeader;
};
