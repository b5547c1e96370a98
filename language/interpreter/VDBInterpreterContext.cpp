#include "language/interpreter/VDBInterpreterContext.h"

#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/NativeMethodCalls.h"

#include "runtime/IQzLanguageErrorContext.h"

#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VDBLanguageRoot_modecomp.h"
#include "language/interpreter/VDBLanguageRoot_modeinterp.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueConversions.h"
#include "language/values/VQzVariables.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "design/VMethodInfo.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

// The context whose tables hold the variables the context reads and writes: itself when it
// runs interpreted, the interpreted context of a mode wrapper otherwise. A compiled mode wrapper
// asks its compiled side first: `compiled` is then that side, which keeps some process and
// interprocess variables of its own.
VDBLanguageContext_interpreted* InterpretedTablesOf(VDBLanguageContext* context, VDBLanguageContext_compiled** compiled) {
  *compiled = nullptr;
  if (auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(context)) return interpreted;
  if (auto* wrapper = dynamic_cast<VDBLanguageContext_modeinterp*>(context))
    return dynamic_cast<VDBLanguageContext_interpreted*>(wrapper->GetInterpretedContext());
  if (auto* wrapper = dynamic_cast<VDBLanguageContext_modecomp*>(context)) {
    auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(wrapper->GetInterpretedContext());
    *compiled = interpreted ? dynamic_cast<VDBLanguageContext_compiled*>(wrapper->GetCompiledContext()) : nullptr;
    return *compiled ? interpreted : nullptr;
  }
  return nullptr;
}

bool HasMethod(IQzLanguageDatabase* database, const nexa::VString& name) {
  VMethodInfo* method = database ? database->FindMethodInfo(name) : nullptr;
  if (method) method->Release();
  return method != nullptr;
}

class VDBInterpreterContext : public IInterpreterContext, public IQzLanguageErrorContext {
 public:
  explicit VDBInterpreterContext(VDBLanguageContext* context)
      : fContext(context), fInterpreted(InterpretedTablesOf(context, &fCompiledSide)) {
    if (context && context->GetRoot()) fRealPrecision = context->GetRoot()->GetRealComparisonLevel();
  }

  bool GetVariable(uint8_t scope, const uint8_t* name, sLONG owner, ValueCell* out, bool* outDeclared) override {
    out->type = VT_UNDEFINED;
    if (!fContext) return false;
    bool declared = false;
    bool found = VDBLanguageContext::RouteGetVariableInfo(fContext, scope, name, owner, out, &declared, nullptr,
                                                          nullptr);
    if (outDeclared) *outDeclared = declared;
    return found;
  }

  sWORD SetVariable(uint8_t scope, const uint8_t* name, sLONG owner, ValueCell* value, sLONG options) override {
    if (!fContext) {
      if (options & kAssignTake) ClearValueCell(value);
      return -1;
    }
    // A value read from the variable and changed in place goes back as it is.
    ValueCell current;
    if (VDBLanguageContext::RouteGetVariableInfo(fContext, scope, name, owner, &current, nullptr, nullptr, nullptr) &&
        current.type == value->type && SharesValueStorage(&current, value)) {
      sWORD err = StoreVariableOf(fContext, scope, name, owner, value);
      if (options & kAssignTake) value->type = VT_UNDEFINED;
      return err;
    }
    return VDBLanguageContext::RouteSetVariableInfo(fContext, scope, name, owner, value, options, nullptr, nullptr);
  }

  // A variable of the compiled side's tables is asked by name (the wrapper asks that side
  // first); every other variable is the interpreted side's, as the wrapper would find it. The
  // compiled tables are fixed when the code loads, so a run may keep what it found.
  VQzVariables* GetVariableTable(uint8_t scope, const uint8_t* name) override {
    if (!fInterpreted) return nullptr;
    if (fCompiledSide && scope != kScopeLocal && fCompiledSide->HoldsVariable(scope, name)) return nullptr;
    return fInterpreted->GetVariableTable(scope, 0);
  }

  const nexa::VCollator* GetVariableCollator() override { return fContext ? fContext->GetCollator() : nullptr; }

  sLONG GetVariableOwner(uint8_t scope) override {
    if (!fContext) return 0;
    if (scope == 0) {
      // The context found once at construction answers for itself and for an interpreted wrapper.
      if (fInterpreted) return fInterpreted->GetCurrentCallLevel();
      auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(fContext->GetInterpretedContext());
      return interpreted ? interpreted->GetCurrentCallLevel() : 0;
    }
    return fContext->GetIdentifier();
  }

  sWORD CallProjectMethod(calcblock& caller, const nexa::VString& name, sLONG count, ValueCell* cells) override {
    if (!fContext) return -10508;
    VDBLanguageContext* calling = fContext->GetHostContext() ? fContext->GetHostContext() : fContext;
    IQzLanguageDatabase* database = calling->GetRoot()->GetDatabase();
    sWORD native = 0;
    // Asked first, as no name is offered most of the time: a project method of the name wins.
    if (HasNativeMethod(database, name) && !HasMethod(database, name) &&
        CallNativeMethod(database, caller, name, count, cells, &native))
      return native;
    return VDBLanguageContext::CallProjectMethodByName(calling, name, count, cells, caller.GetTableProxy(),
                                                       caller.GetFormContext(), caller.GetTableNumber(),
                                                       caller.GetCallOption());
  }

  sWORD CallProjectMethodAt(calcblock& caller, const nexa::VString& name, MethodCallSite& site, sLONG count,
                            ValueCell* cells) override {
    if (!fContext) return -10508;
    VDBLanguageContext* calling = fContext->GetHostContext() ? fContext->GetHostContext() : fContext;
    // A context's root, and the root's database, stay what they were made with.
    if (calling != fCallingKnown) {
      fCallingKnown = calling;
      fCallingDatabase = calling->GetRoot()->GetDatabase();
    }
    IQzLanguageDatabase* database = fCallingDatabase;
    const nexa::uLONG8 epoch = database ? database->GetCodeEpoch() : 0;
    if (epoch == 0 || site.epoch != epoch || site.database != database) {
      // What calls still running through the site use stays theirs until they return.
      if (site.active > 0) {
        site.retired.push_back(std::move(site.method));
        site.retired.push_back(std::move(site.code));
      } else {
        site.code = nullptr;
      }
      // Found again: the name may find another method (or none) since.
      VMethodInfo* found = database ? database->FindMethodInfo(name) : nullptr;
      site.method = nexa::VRefPtr<nexa::VRefCountable>::Adopt(found);
      // Asked once per epoch: whether a method has code changes only with a stamp, which moves
      // the epoch (asking may move it too; the next call then asks again).
      site.hasCode = found && !found->IsUnavailable() && found->GetCodeResource(0);
      site.local = found && found->GetDatabase() == database;
      // In a compiled database a method with current code of its own runs compiled: only the
      // others may run straight from the site.
      site.compiled = site.local && fCompiledSide && fCompiledSide->HasCompiledMethod(found->GetCallDescriptor());
      site.database = database;
      site.epoch = epoch;
      site.direct = nullptr;
      site.descriptor = nullptr;
    }
    // The code is loaded by the first of the calls running through the site; the ones it makes
    // through the same site (a recursion) find it held. A failed load is left to the call, which
    // reports it.
    if (!site.code && site.hasCode) {
      VCodeDescriptor* descriptor = static_cast<VMethodInfo*>(site.method.Get())->GetCallDescriptor();
      IQzLanguageDatabase* owner = descriptor ? descriptor->GetDatabase() : nullptr;
      sWORD loadError = 0;
      if (owner)
        site.code = nexa::VRefPtr<nexa::VRefCountable>::Adopt(
            owner->LoadCodeTokens(descriptor->GetIdentifier(), &loadError));
    }
    // A name that is no project method may be a routine the database offers.
    sWORD native = 0;
    if (!site.method && CallNativeMethod(database, caller, name, count, cells, &native)) return native;
    ++site.active;
    auto* method = static_cast<VMethodInfo*>(site.method.Get());
    auto* code = static_cast<VQzTokens*>(site.code.Get());
    sWORD err;
    // A method of this context's own database, interpreted here, runs straight from the site;
    // one marked to run on the server goes the long way, which sends it there from a client.
    if (code && site.local && fInterpreted && calling == fContext && !method->IsUnavailable() &&
        !method->IsExecutedOnServer() && !site.compiled) {
      // Later calls through the site at this epoch may come straight (CallDirect), the ones this
      // call makes through it too: a first recursion then runs as every later one does, and meets
      // the same depth limit.
      if (epoch != 0) {
        site.directView = this;
        site.direct = fInterpreted;
        site.directBlockContext = calling;
        site.descriptor = method->GetCallDescriptor();
        site.languageDatabase = database;
      }
      err = fInterpreted->CallFromRun(calling, caller, method->GetCallDescriptor(), code, count, cells);
    } else {
      err = VDBLanguageContext::CallProjectMethod(calling, method, count, cells, caller.GetTableProxy(),
                                                  caller.GetFormContext(), caller.GetTableNumber(),
                                                  caller.GetCallOption(), site.hasCode, code);
    }
    if (--site.active == 0) VDBLanguageContext_interpreted::LetGoOfSiteCode(site);
    return err;
  }

  bool HasProjectMethod(const nexa::VString& name) override {
    VDBLanguageRoot* root = fContext ? fContext->GetRoot() : nullptr;
    return HasMethod(root ? root->GetDatabase() : nullptr, name);
  }

  bool GetErrorHandlerFlag() override { return fContext && fContext->GetErrorHandlerFlag(); }
  void SetErrorHandlerFlag(bool installed) override {
    if (fContext) fContext->SetErrorHandlerFlag(installed);
  }
  void GetErrorHandlerName(nexa::VString& out) override {
    out.Clear();
    if (fContext) fContext->GetErrorHandlerName(out);
  }
  void CountHandledError() override {
    if (fContext) fContext->CountHandledError();
  }
  sWORD CollectLastErrors() override { return fContext ? fContext->CollectLastErrors() : 0; }
  IQzLanguageErrorContext* GetErrorContext() override { return fContext ? this : nullptr; }
  bool IsAborting() override { return fContext && fContext->IsAborting(); }

  // What the runtime error dialog asks.
  bool HasErrorHandler() const override { return fContext->GetErrorHandlerFlag(); }
  void HandleErrors(nexa::VErrorContext*) override { fContext->CollectLastErrors(); }
  void AbortExecution(bool forGood) override { fContext->AbortExecution(forGood); }
  bool IsAborting() const override { return fContext->IsAborting(); }
  bool IsCurrentMethodTraceable() const override { return fContext->IsCurrentMethodTraceable(); }
  bool CurrentMethodHasCode() const override { return fContext->CurrentMethodHasCode(); }
  void GetCurrentMethodInfo(nexa::VString& location, sLONG& line) const override {
    line = 0;
    fContext->GetCurrentMethodInfo(location, 0, &line);
  }
  void GetCurrentCodeText(nexa::VString& text) const override { fContext->GetCurrentCodeText(text); }
  void StartTracing(sLONG reason) override { fContext->StartTracing(reason, nullptr); }
  void InterruptCurrentBlock() override {
    if (calcblock* block = fContext->GetCurrentCalcblock()) block->SetInterrupted(true);
  }
  bool IsStrictOptionSet() override { return false; }
  bool IsUnicodeMode() override {
    VDBLanguageRoot* root = fContext ? fContext->GetRoot() : nullptr;
    return !root || root->IsUnicodeMode();
  }
  bool GetProcessOption() override { return fContext && fContext->GetProcessOption(); }
  bool CompareVariableReferences(const VariableReference& a, const VariableReference& b) override {
    return fContext && fContext->CompareVariableReferences(a, b);
  }
  calcblock* SwapCurrentCalcblock(calcblock* block) override {
    return fContext ? fContext->SwapCurrentCalcblock(block) : nullptr;
  }
  calcblock* GetCurrentCalcblock() override { return fContext ? fContext->GetCurrentCalcblock() : nullptr; }
  void GetCurrentMethodName(nexa::VString& out) override {
    out.Clear();
    sLONG line = 0;
    if (fContext) fContext->GetCurrentMethodInfo(out, 0, &line);
  }

 private:
  VDBLanguageContext* fContext;
  VDBLanguageContext_compiled* fCompiledSide = nullptr;
  VDBLanguageContext_interpreted* fInterpreted;
  VDBLanguageContext* fCallingKnown = nullptr;
  IQzLanguageDatabase* fCallingDatabase = nullptr;
};

}  // namespace

std::unique_ptr<IInterpreterContext> NewDBInterpreterContext(VDBLanguageContext* context) {
  return std::make_unique<VDBInterpreterContext>(context);
}
