#pragma once
// The language context of a process that runs tokenised methods with the interpreter and keeps
// the language's variables in variable tables: the process's own table, the root's interprocess
// table and, for each running method, the locals table of its call level in the call chain. A
// component's interpreted context shares the call chain and the debugger state of its parent's:
// a process has one call chain however many databases it crosses.
#include <vector>

#include "language/interpreter/VDBLanguageContext.h"

class AStack;
class VDBLanguageRoot_interpreted;
class VDebugContext;
class VQzVariables;
struct InterpreterState;
struct LeafOnReals;
struct NumberProgram;
struct NumberResume;
class DecodedCode;
struct AStackFrame;
struct MethodCallSite;

class VDBLanguageContext_interpreted : public VDBLanguageContext {
 public:
  VDBLanguageContext_interpreted(VDBLanguageRoot_interpreted* root, VDBBaseContext* baseContext,
                                 VDBLanguageContext* parentContext);

  VDBLanguageRoot* GetRoot() const override;
  QZ_LANGUAGE_VARIABLE_OVERRIDES;
  void ClearFormVariables(nexa::sLONG formNumber) override;
  bool MarkVariableDeclared(uint8_t scope, const uint8_t* name) override;
  VQzVariables* GetProcessVariableTable(nexa::VCollator** outCollator) override;
  bool CanBeReset() const override;
  void ResetForReuse() override;
  QZ_LANGUAGE_TRACING_OVERRIDES;
  QZ_LANGUAGE_CURRENT_METHOD_OVERRIDES;
  VDBLanguageContext* GetInterpretedContext() override;
  bool CompareVariableReferences(const VariableReference& a, const VariableReference& b) override;
  VariableRecord* PeekVariable(uint8_t scope, const uint8_t* name, nexa::sLONG level) override;
  QZ_LANGUAGE_EXECUTION_OVERRIDES;

  // A call made by the method this context runs at the top of its call chain (`caller` its
  // block), of code the call site holds for the call: what RunMethod and ExecuteMethodCall do,
  // with the stack measured from where the caller found it ends. `blockContext` is the context
  // the callee's block answers for.
  nexa::sWORD CallFromRun(VDBLanguageContext* blockContext, calcblock& caller, VCodeDescriptor* descriptor,
                          VQzTokens* code, nexa::sLONG count, ValueCell* cells);

  // A lean line's call through a site whose method ran here straight before (MethodCallSite::direct)
  // at the database's current code epoch: CallFromRun without finding the method again. Falls back
  // False, with nothing done, when the method can no longer run that way (the view's call then).
  bool CallDirect(calcblock& caller, MethodCallSite& site, nexa::sLONG count, ValueCell* cells, nexa::sWORD* outError);
  // The same from a run of a method of numbers (NumberProgram.h), `from`, the top of the call
  // chain (its block the caller's): a method of numbers it calls runs without the checks of a
  // call from elsewhere.
  bool CallNumbers(const InterpreterState& from, MethodCallSite& site, nexa::sLONG count, ValueCell* cells,
                   nexa::sWORD* outError);
  // CallNumbers of a site whose method is a method of numbers that calls none and runs on reals
  // (NumberProgram::reals), its parameters the reals args[1..count]: its result into *outResult.
  // False, with nothing done but its lines counted, when it is to be made the usual way.
  bool CallLeafOnReals(const InterpreterState& from, MethodCallSite& site, const double* args, nexa::sLONG count,
                       double* outResult);
  // What CallLeafOnReals finds for such a site, found once for calls made again and again
  // (RunLeafOnReals) until a yield; false when the call is to be made the usual way.
  bool PrepareLeafOnReals(const InterpreterState& from, MethodCallSite& site, nexa::sLONG count, LeafOnReals* out);
  // CallNumbers of a site whose method's code is `decoded`, a method of numbers (`numbers`, its
  // program as the caller just found it).
  bool CallNumberProgram(const InterpreterState& from, MethodCallSite& site, const DecodedCode& decoded,
                         const NumberProgram& numbers, nexa::sLONG count, ValueCell* cells, nexa::sWORD* outError);
  // A site's code once the last call through it returned: held on only for code that calls no
  // method (code that calls others could hold its caller in turn).
  static void LetGoOfSiteCode(MethodCallSite& site);
  AStack* GetCallChain() const { return fCallChain.Get(); }
  // A frame without code for a compiled method that runs texts as code: the formulas it runs
  // make their locals in its table (made at their first use), not in the interpreted caller's.
  // Leaving closes only such a frame. So does a compiled method calling one that runs
  // interpreted, named by the method record its code keeps and at its line, so that the call
  // chain shows the level.
  void EnterCompiledCall(const uint8_t* method = nullptr, nexa::sLONG line = 0);
  void LeaveCompiledCall();
  VDebugContext* GetDebugContext() const { return fDebugContext.Get(); }
  // The level number of the top frame, 0 when no method runs.
  nexa::sLONG GetCurrentCallLevel() const;
  // 0 locals of the level (the top frame's for level 0), 1 the process, 2 interprocess.
  VQzVariables* GetVariableTable(uint8_t scope, nexa::sLONG level) const;
  // Temporary cells for the interpreter, recycled: at most 20 are kept.
  ValueCell* TakeValueCell();
  void GiveBackValueCell(ValueCell* cell);
  // Evaluates tokens with the locals of a frame of the call chain (the debugger's watches).
  nexa::sWORD EvaluateInFrame(const AStackFrame* frame, VQzTokens* tokens, ValueCell* result);

 protected:
  ~VDBLanguageContext_interpreted() override;

 private:
  // Runs loaded code in the block, with a frame of its own in the call chain. `stackAmple`: the
  // caller found room enough on the stack for any line of the run, which then need not measure.
  // `from`: the run at the top of the call chain, when the caller has it in hand.
  nexa::sWORD CallFromRunHere(VDBLanguageContext* blockContext, calcblock& caller, VCodeDescriptor* descriptor,
                              VQzTokens* code, nexa::sLONG count, ValueCell* cells, nexa::sLONG startLine = 0,
                              const NumberResume* resume = nullptr);
  // A call of the method of a direct site from the run `from` at the top of the call chain
  // (of block `caller`, with its stack measured): its first lines frameless, the rest with a frame.
  // Null `from`: a call from elsewhere, which runs the usual way.
  // `numbers`: the method's program of numbers, when `from` is given and the method is one.
  nexa::sWORD CallSiteFrom(calcblock& caller, const InterpreterState* from, MethodCallSite& site, VQzTokens* code,
                           const DecodedCode& decoded, nexa::sLONG count, ValueCell* cells,
                           const NumberProgram* numbers);
  // The rest of a CallSiteFrom call its frameless lines did not end, in a frame of its own.
  nexa::sWORD FinishSiteCallInFrame(calcblock& caller, VDBLanguageContext* blockContext, VCodeDescriptor* descriptor,
                                    VQzTokens* code,
                                    const DecodedCode& decoded, nexa::sLONG count, ValueCell* cells,
                                    nexa::sLONG startLine, const NumberResume& resume);
  // CallDirect and CallNumbers: false, with nothing done, when the site's method may no longer be
  // called straight (unavailable, run on the server, or through a host context).
  bool CallSite(calcblock& caller, const InterpreterState* from, MethodCallSite& site, nexa::sLONG count,
                ValueCell* cells, nexa::sWORD* outError);
  nexa::sWORD RunCode(calcblock* block, VCodeDescriptor* descriptor, VQzTokens* code, bool stackAmple = false,
                      const InterpreterState* from = nullptr, nexa::sLONG startLine = 0,
                      const NumberResume* resume = nullptr);

  // An empty table of locals for a frame, and one a frame leaves.
  VQzVariables* TakeLocals();
  void GiveBackLocals(VQzVariables* locals);

  VDBLanguageRoot_interpreted* fInterpretedRoot;
  nexa::VRefPtr<VQzVariables> fProcessVariables;
  nexa::VRefPtr<AStack> fCallChain;
  // Below this stack address calls of methods of numbers are not run on reals: such a run from a
  // frame above met the stack's limit, and the usual run goes on from there (null: none did).
  const char* fNoRealsBelow = nullptr;
  nexa::VRefPtr<VDebugContext> fDebugContext;
  std::vector<ValueCell*> fFreeCells;
  // Local tables of calls that ended, emptied, for the next calls.
  std::vector<VQzVariables*> fFreeLocals;
};

// Formulas being evaluated program-wide, nested.
nexa::sLONG GetFormulaNestingCount();
