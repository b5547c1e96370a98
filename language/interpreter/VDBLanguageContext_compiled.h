#pragma once
// The language context of one process running compiled code. It owns the process's
// per-process area (a locked legacy block): the process variables of the code and the process
// frame through which compiled code and its services reach the runtime.
#include <utility>
#include <vector>

#include "language/interpreter/CompiledCodeHeader.h"
#include "language/interpreter/CompiledEntryTable.h"
#include "language/interpreter/CompiledVariableCache.h"
#include "language/interpreter/VDBLanguageContext.h"

class ICompiledCodeDatabase;
class VDBLanguageRoot_compiled;
class VQzPlugin;

// A method number outside the root's methods is refused with this code, never used as a slot.
constexpr nexa::sWORD kMethodMissingError = kErrMethodMissing;

class VDBLanguageContext_compiled : public VDBLanguageContext {
 public:
  VDBLanguageContext_compiled(VDBLanguageRoot_compiled* root, VDBBaseContext* baseContext,
                              VDBLanguageContext* parentContext, Handle area, CompiledProcessFrame* frame);

  VDBLanguageRoot_compiled* GetCompiledRoot() const { return fCompiledRoot; }
  CompiledProcessFrame* GetFrame() const { return fFrame; }
  // Whether a cell lies wholly inside this process's area.
  bool IsInProcessArea(const void* address) const;
  // Whether this side answers for the process or interprocess variable of that name: one of the
  // code's own tables, or an address form.
  bool HoldsVariable(uint8_t scope, const uint8_t* name) const;
  VDBLanguageContext_compiled* fNext = nullptr;  // the root's list of compiled contexts
  VDBLanguageContext_compiled* fPrevious = nullptr;

  VDBLanguageRoot* GetRoot() const override;
  bool LinkComponentContexts(IQzLanguageDatabase* database, std::vector<VDBLanguageContext*>& contexts) override;
  QZ_LANGUAGE_VARIABLE_OVERRIDES;
  bool ResolveVariableName(uint8_t scope, uint8_t* name, nexa::sLONG* outOwner) override;
  bool PackVariableName(uint8_t scope, const uint8_t* name, uint8_t* buffer, nexa::sLONG capacity,
                        nexa::sLONG* outSize) override;
  bool MarkVariableDeclared(uint8_t scope, const uint8_t* name) override;
  QZ_LANGUAGE_CURRENT_METHOD_OVERRIDES;
  VDBLanguageContext* GetCompiledContext() override { return this; }
  bool CompareVariableReferences(const VariableReference& a, const VariableReference& b) override;
  void OnAbort() override;
  void OnClearAbort() override;
  // The descriptor names the method; the block, when given, holds its parameters (cell 0 the
  // result).
  nexa::sWORD ExecuteMethodCall(calcblock* block, VCodeDescriptor* descriptor) override;
  // Compiled formulas are the first line of the tokens.
  nexa::sWORD ExecuteFormula(calcblock* block, VQzTokens* tokens, ValueCell* result) override;

  // The name form of a variable's name or address form, resolved to its address form when asked
  // and possible; false when the buffer holds no packed name.
  bool UnpackVariableNameForm(const uint8_t* buffer, nexa::sLONG size, nexa::sLONG* outConsumed, uint8_t* outScope,
                              uint8_t* outName, nexa::sLONG capacity, bool resolve);

  // Runs command abs(number) for compiled code; parameters[0] is the result cell. True when the
  // command raised an error (handed to the error method, or the process aborted).
  bool CallCommand(nexa::sLONG number, nexa::sLONG count, ValueCell** parameters);
  // Reads (into an empty cell the caller then owns) or writes (a copy of the value) field `field`
  // of table `table` of the current record, as the interpreter's field access does it; 0, else
  // the code the access answered. With `levels` (up to 5) the field is a subtable field and
  // `path` the fields below it, each of the current subrecord of the level above.
  nexa::sLONG AccessField(bool write, nexa::sLONG table, nexa::sLONG field, ValueCell* cell, nexa::sLONG levels = 0,
                          const nexa::sWORD* path = nullptr);
  // The cell a reference designates; null when it cannot be resolved.
  ValueCell* ResolveDesignation(const VariableReference* reference);
  // A name or address form of a scope of this process; null when it cannot be resolved.
  ValueCell* ResolveName(nexa::sLONG scope, const uint8_t* name);
  // Calls method number n (from 1) with its cells converted to its signature; cells[0] is the
  // result. 0, or the code that refused the call.
  // From compiled code (`fromCode`), a refused parameter is the error of the compiled caller, the
  // current method; from the runtime, of the caller still running.
  nexa::sWORD CallCompiledMethod(nexa::sLONG n, nexa::sLONG count, ValueCell** cells, bool fromCode = false);
  // Whether the last call refused a parameter it could not convert (the method never ran); asked once.
  bool TakeCallRefused() { return std::exchange(fCallRefused, false); }
  nexa::sWORD CallCompiledMethod(nexa::sLONG n);
  // Whether the method a descriptor names has compiled code; a method without runs interpreted.
  bool HasCompiledMethod(VCodeDescriptor* descriptor);
  // Whether a call's parameters are being converted to its signature: its caller is still the
  // current method (an error names the caller's line).
  bool IsEnteringCall() const { return fEnteringCall; }
  // The context that answers for the process (its variables, error method, abort): the host's,
  // this one without a host.
  VDBLanguageContext* GetHolderContext() { return GetHostContext() ? GetHostContext() : this; }
  // A method called meanwhile (the error method told of the refusal) is the current one while it
  // runs: it sees no call being entered.
  bool SuspendEnteringCall() { return std::exchange(fEnteringCall, false); }
  void ResumeEnteringCall(bool entering) { fEnteringCall = entering; }
  // An error of compiled code handed to the error method: a formula it stopped gives its code to
  // the formula's caller (a query stops on it) though nothing is pending after the method.
  void NoteHandledError(nexa::sWORD code) {
    fHandledError = code;
    ++fHandledErrors;
  }
  // The records of the variables this process's code reaches by name (kMiscReadVariable and
  // the others of its kind).
  CompiledVariableCache& GetVariableCache() { return fVariableCache; }
  // The compiled context of another process's owner identifier; this one for 0 or its own.
  VDBLanguageContext_compiled* FindOwnerContext(nexa::sLONG owner, nexa::sLONG scope);
  // The cells of a running compiled method's locals that pointers are made to: a pointer to a
  // local resolves only while its method holds its cells (a call of the method holds its own
  // until it returns), so that one kept after its method returned reaches nothing.
  // Each hold has its own number: a pointer made to a held local names its hold, and reaches
  // nothing once that hold ended, also when a later call holds cells at the same addresses.
  void HoldLocalCells(const ValueCell* first, nexa::sLONG count);
  // A running compiled method's frame on the interpreted side, opened as it starts and closed as
  // it returns, for the texts it runs as code (kMiscFormulaFrame).
  void OpenFormulaFrame(bool open);
  void ReleaseLocalCells(const ValueCell* first);
  // The innermost hold of the cell, 0 for none.
  nexa::uLONG LocalCellsHold(const ValueCell* cell) const;
  // Whether the cell is held, by that hold when one is given.
  bool HoldsLocalCell(const ValueCell* cell, nexa::uLONG hold = 0) const;

 protected:
  ~VDBLanguageContext_compiled() override;

 private:
  // `fromCode`: called by a compiled method (the levels of its calls stay the callee's callers).
  void CallSlot(nexa::sLONG slot, nexa::sLONG count, ValueCell* result, ValueCell** parameters, bool fromCode = false);
  // The cell of an address form for a frame of this root; null outside its area.
  ValueCell* ResolveAddressForm(const uint8_t* name, VDBLanguageContext_compiled* owner);

  VDBLanguageRoot_compiled* fCompiledRoot;
  CompiledProcessFrame* fFrame;
  bool fEnteringCall = false;
  bool fCallRefused = false;
  nexa::sWORD fHandledError = 0;
  nexa::uLONG fHandledErrors = 0;
  // The token line of the compiled formula running (a query's), shown as the current code text.
  const void* fFormulaLine = nullptr;
  nexa::sLONG fFormulaLineSize = 0;
  Handle fArea;
  std::vector<CompiledProcessFrame*> fComponentFrames;
  struct HeldCells {
    const ValueCell* first;
    nexa::sLONG count;
    nexa::uLONG hold;
  };
  std::vector<HeldCells> fLocalCells;  // held, the innermost call last
  CompiledVariableCache fVariableCache;
  nexa::uLONG fLastHold = 0;
  // The signature of each method number once read (its code resource does not change while the
  // root lives); a method found without code is kept as such.
  struct KnownSignature {
    bool read = false;
    bool present = false;
    nexa::uLONG8 epoch = 0;  // the database's code count when it was read
    CompiledMethodSignature signature;
  };
  std::vector<KnownSignature> fSignatures;
  const CompiledMethodSignature* FindSignature(nexa::sLONG n);
};

// The compiled context of a context or of its mode wrapper; null for other kinds.
VDBLanguageContext_compiled* AsCompiledContext(VDBLanguageContext* context);

// Hooks to the subsystems that compiled code reaches but that live above this library: the
// command dispatcher, field access, the operator table, user access and plug-in calls. Unset
// hooks fail the operation.
struct CompiledRuntimeHooks {
  // Runs a language command; the result is the command's pending language error code.
  nexa::sWORD (*executeCommand)(VDBLanguageContext* context, calcblock* block, nexa::sLONG command,
                                ValueCell* result, ValueCell** parameters, nexa::sLONG count) = nullptr;
  // Reads or writes the field a table/field reference names (first byte 0), at a record of a
  // subtable path when `element` is not negative.
  nexa::sWORD (*readField)(VDBLanguageContext* context, const VariableReference* field, nexa::sLONG element,
                           ValueCell* out) = nullptr;
  nexa::sWORD (*writeField)(VDBLanguageContext* context, const VariableReference* field, nexa::sLONG element,
                            ValueCell* value) = nullptr;
  // The same by table and field number.
  nexa::sWORD (*readFieldByNumber)(VDBLanguageContext* context, nexa::sLONG table, nexa::sLONG field,
                                   ValueCell* out) = nullptr;
  nexa::sWORD (*writeFieldByNumber)(VDBLanguageContext* context, nexa::sLONG table, nexa::sLONG field,
                                    ValueCell* value) = nullptr;
  // Applies an operator of the language's operator table.
  nexa::sWORD (*evaluateOperator)(VDBLanguageContext* context, nexa::sLONG op, ValueCell* left, ValueCell* right,
                                  ValueCell* result) = nullptr;
  // Whether access n is allowed to the current process.
  bool (*checkUserAccess)(nexa::sLONG access) = nullptr;
  // Calls command `command` of a plug-in with its converted parameters.
  nexa::sWORD (*callPluginCommand)(VDBLanguageContext* context, VQzPlugin* plugin, nexa::sLONG command,
                                   ValueCell** parameters, nexa::sLONG count, ValueCell* result) = nullptr;
  // Runs a method on the server: cells is a block of count + 1 cells, cell 0 the result.
  nexa::sWORD (*callMethodOnServer)(VDBLanguageContext* context, nexa::sLONG methodId, nexa::sLONG count,
                                    Handle cells) = nullptr;
};
void SetCompiledRuntimeHooks(const CompiledRuntimeHooks& hooks);
const CompiledRuntimeHooks& GetCompiledRuntimeHooks();
