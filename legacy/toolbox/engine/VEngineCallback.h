#pragma once
// A method of the host application called by legacy code by name: looked up once and then
// called by its number (or by name each time), with legacy values as its parameters, each sent
// in its own kind through the host's value cells.
#include <vector>

#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VValue;

class VEngineCallback : public VObject {
 public:
  VEngineCallback() = default;
  explicit VEngineCallback(const VString& methodName) { fName.AssignValue(methodName); }

  void SetMethodName(const VString& text);
  void CopyFrom(const VEngineCallback& other);
  void SetCallByName(bool flag) { fByName = flag ? 1 : 0; }
  sLONG GetMethodNumber() const { return fNumber; }

  // The method's result as a new legacy value (the caller's), or null: an unknown method (logged
  // with its name, and looked up again next time), a value the host cannot take in its own kind
  // (nothing is called), a call the host refused (logged) or a result the bridge does not carry
  // back.
  VValue* CallFunction(const std::vector<const VValue*>& values);
  // True when the host ran the method.
  bool CallProcedure(const std::vector<const VValue*>& values);
  // The same with the values listed up to the first null (none when the first is null).
  VValue* CallFunctionWith(const VValue* first, ...);
  bool CallProcedureWith(const VValue* first, ...);

 private:
  bool Call(const std::vector<const VValue*>& values, VValue** outResult);

  VStr<255> fName;
  sLONG fNumber = 0;
  sLONG fByName = 0;
};

}  // namespace oldbox
