#pragma once
// What the interpreter asks of the language context that runs a method: the routed variable
// access, project method calls and the per-database and per-process state that the lines
// consult. Names are length-prefixed strings in the legacy character set; scopes are 0 local,
// 1 process, 2 interprocess.
#include "language/values/ValueCell.h"
#include "language/values/VariableReference.h"
#include "platform/fundus/VString.h"

class calcblock;
class IQzLanguageErrorContext;
struct MethodCallSite;
class VQzVariables;
namespace nexa {
class VCollator;
}

class IInterpreterContext {
 public:
  virtual ~IInterpreterContext() = default;

  // Reads a variable into `out`, borrowed: its storage still belongs to the variable. Owner 0
  // names the running call level for locals and this process otherwise. False (and an
  // undefined cell) when the variable does not exist.
  virtual bool GetVariable(uint8_t scope, const uint8_t* name, nexa::sLONG owner, ValueCell* out,
                           bool* outDeclared) = 0;
  // Options: bit 0 new stamp, bit 1 take over the cell's contents, bit 2 convert to the
  // variable's declared kind. Without take over the value is copied.
  virtual nexa::sWORD SetVariable(uint8_t scope, const uint8_t* name, nexa::sLONG owner, ValueCell* value,
                                  nexa::sLONG options) = 0;
  // The owner that a pointer made now records: the running call level for a local, the
  // process otherwise.
  virtual nexa::sLONG GetVariableOwner(uint8_t scope) = 0;
  // When the context keeps the named variable in a variable table: the table of its scope for
  // the running call (owner 0) and the collator its names compare with. A run may then keep the
  // records it found for the rest of the call (see VQzVariables::GetGeneration). Null otherwise.
  virtual VQzVariables* GetVariableTable(uint8_t /*scope*/, const uint8_t* /*name*/) { return nullptr; }
  virtual const nexa::VCollator* GetVariableCollator() { return nullptr; }

  // Runs a project method with cells 0..count (cell 0 the result). -10508 when no method has
  // that name; the method's pending code otherwise.
  virtual nexa::sWORD CallProjectMethod(calcblock& caller, const nexa::VString& name, nexa::sLONG count,
                                        ValueCell* cells) = 0;
  // The same from a call site of loaded code, which keeps what the name found for the next calls
  // while the code of the database stays as it was.
  virtual nexa::sWORD CallProjectMethodAt(calcblock& caller, const nexa::VString& name, MethodCallSite& /*site*/,
                                          nexa::sLONG count, ValueCell* cells) {
    return CallProjectMethod(caller, name, count, cells);
  }
  virtual bool HasProjectMethod(const nexa::VString& name) = 0;

  virtual bool GetErrorHandlerFlag() = 0;
  virtual void SetErrorHandlerFlag(bool installed) = 0;
  virtual void GetErrorHandlerName(nexa::VString& out) = 0;
  // Told each time the error method is called for an error.
  virtual void CountHandledError() {}
  // The errors of the current task kept as the process's last errors; the language error code
  // of the last of them. The task's errors are flushed.
  virtual nexa::sWORD CollectLastErrors() = 0;
  virtual IQzLanguageErrorContext* GetErrorContext() = 0;
  virtual bool IsAborting() = 0;

  virtual bool IsStrictOptionSet() = 0;
  virtual bool IsUnicodeMode() = 0;
  virtual bool GetProcessOption() = 0;
  // Two reals are equal when they differ by at most this: read by every comparison of numbers,
  // hence held here rather than asked.
  double GetRealPrecision() const { return fRealPrecision; }
  void SetRealPrecision(double precision) { fRealPrecision = precision; }
  // Whether two pointers designate the same variable or field.
  virtual bool CompareVariableReferences(const VariableReference& a, const VariableReference& b) = 0;

  // The process's current block: installs one and answers the previous.
  virtual calcblock* SwapCurrentCalcblock(calcblock* block) = 0;
  virtual calcblock* GetCurrentCalcblock() = 0;
  // The name of the running method ("Error method").
  virtual void GetCurrentMethodName(nexa::VString& out) = 0;

 protected:
  double fRealPrecision = 1e-6;
};
