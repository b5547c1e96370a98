#pragma once
// The language root and language context as the compiled kinds see them: the shared state they
// read (database, host and parent links, context registry, abort and error-handler state, the
// current calculation block) and the virtual operations they supply. The full root and context
// classes take this place; until then the compiled and compiled-mode kinds build on this.
#include <map>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class calcblock;
class ICompiledCodeDatabase;
class IQzLanguageContext;
class VCodeDescriptor;
class VDBBaseContext;
class VDBLanguageContext_compiled;
class VDBLanguageRoot_compiled;
struct ValueCell;
struct VariableReference;
using Handle = char**;

// Scopes of variables.
enum ELanguageScope : nexa::sLONG { kScopeLocal = 0, kScopeProcess = 1, kScopeInterprocess = 2 };

// A method to run: its identifier (none: nothing runs) and, when the caller has one, its
// parameter list, cell 0 being the result.
struct LanguageMethodCall {
  const nexa::sLONG* identifier = nullptr;
  bool hasParameters = false;
  nexa::sLONG count = 0;       // parameters, the result not counted
  ValueCell** cells = nullptr;  // count + 1 cells
};

class IQzLanguageRoot;

// Makes the interpreted root of a database; until the interpreted kind is built, whoever has one
// installs it here.
using InterpretedRootFactory = IQzLanguageRoot* (*)(ICompiledCodeDatabase* database, IQzLanguageRoot* parentRoot);
void SetInterpretedRootFactory(InterpretedRootFactory factory);
IQzLanguageRoot* CreateInterpretedRoot(ICompiledCodeDatabase* database, IQzLanguageRoot* parentRoot);

class IQzLanguageRoot : public nexa::VRefCountable {
 public:
  IQzLanguageRoot(ICompiledCodeDatabase* database, IQzLanguageRoot* parentRoot, bool unicodeMode);

  ICompiledCodeDatabase* GetDatabase() const { return fDatabase; }
  IQzLanguageRoot* GetParentRoot() const { return fParentRoot; }
  IQzLanguageRoot* GetHostRoot() const { return fHostRoot; }
  void SetHostRoot(IQzLanguageRoot* host) { fHostRoot = host; }
  nexa::sLONG GetSerial() const { return fSerial; }
  bool IsUnicodeMode() const { return fUnicodeMode; }
  // Host, then parent, then host.
  IQzLanguageRoot* GetOutermostRoot();

  virtual IQzLanguageRoot* GetInterpretedRoot() { return nullptr; }
  virtual VDBLanguageRoot_compiled* GetCompiledRoot() { return nullptr; }
  virtual void SetRealComparisonLevel(double level) = 0;
  virtual double GetRealComparisonLevel() const = 0;
  virtual bool LoadCode(ICompiledCodeDatabase* /*database*/) { return true; }
  virtual IQzLanguageContext* NewContext(VDBBaseContext* baseContext, IQzLanguageContext* parentContext) = 0;

  // The context registry of the outermost root. With `interprocess`, the first context of the
  // root whose serial is the identifier's low 10 bits.
  IQzLanguageContext* FindContextById(nexa::sLONG identifier, bool interprocess);
  void RegisterContext(IQzLanguageContext* context);
  void UnregisterContext(IQzLanguageContext* context);

 protected:
  ~IQzLanguageRoot() override;

 private:
  ICompiledCodeDatabase* fDatabase;
  IQzLanguageRoot* fParentRoot;
  IQzLanguageRoot* fHostRoot = nullptr;
  nexa::sLONG fSerial;
  bool fUnicodeMode;
  std::map<nexa::sLONG, IQzLanguageContext*> fContexts;
  std::multimap<nexa::sLONG, IQzLanguageContext*> fContextsByRoot;
};

class IQzLanguageContext : public nexa::VRefCountable {
 public:
  IQzLanguageContext(IQzLanguageRoot* root, VDBBaseContext* baseContext, IQzLanguageContext* parentContext);

  nexa::sLONG GetContextId() const { return fIdentifier; }
  VDBBaseContext* GetBaseContext() const { return fBaseContext; }
  IQzLanguageContext* GetHostContext() const { return fHostContext; }
  void SetHostContext(IQzLanguageContext* host) { fHostContext = host; }
  IQzLanguageContext* GetParentContext() const { return fParentContext; }
  // Host, then parent, then host: where per-process state lives.
  IQzLanguageContext* GetMainContext();
  // The first context along the host links: where per-database state lives.
  IQzLanguageContext* GetFirstOfHostChain();

  // Per-database contexts of the main context: 0 the main context, i component i.
  void SetComponentContexts(const std::vector<IQzLanguageContext*>& contexts);
  const std::vector<IQzLanguageContext*>& GetComponentContexts();

  bool GetErrorHandlerFlag();
  void SetErrorHandlerFlag(bool installed);
  bool GetProcessOption();
  virtual void SetProcessOption(bool option);
  void AbortExecution(bool forGood);
  void ClearAbort();
  bool IsAborting();
  calcblock* GetCurrentCalcblock();
  calcblock* SwapCurrentCalcblock(calcblock* block);

  virtual bool LinkComponentContexts(ICompiledCodeDatabase* /*database*/,
                                     const std::vector<IQzLanguageContext*>& /*contexts*/) {
    return true;
  }
  virtual IQzLanguageRoot* GetRoot() const { return fRoot; }
  virtual nexa::sLONG DeclareVariable(nexa::sLONG scope, const uint8_t* name, uint8_t type, nexa::sLONG length) = 0;
  virtual bool GetVariableInfo(nexa::sLONG scope, const uint8_t* name, nexa::sLONG owner, ValueCell* value,
                               bool* declared, bool* flag, nexa::uLONG* stamp) = 0;
  virtual nexa::sLONG SetVariableInfo(nexa::sLONG scope, const uint8_t* name, nexa::sLONG owner, ValueCell* value,
                                      nexa::sLONG options, const bool* flag, const nexa::uLONG* stamp) = 0;
  virtual nexa::sLONG StoreVariable(nexa::sLONG scope, const uint8_t* name, nexa::sLONG owner, ValueCell* value) = 0;
  virtual bool MakeVariableReference(nexa::sLONG scope, const uint8_t* name, nexa::sLONG element,
                                     VariableReference* reference) = 0;
  virtual bool ReadVariableReference(const VariableReference* reference, nexa::sLONG* scope, uint8_t* name,
                                     nexa::sLONG capacity, nexa::sLONG* element) = 0;
  virtual bool ResolveVariableName(nexa::sLONG /*scope*/, uint8_t* /*name*/, nexa::sLONG* /*owner*/) { return false; }
  // Scope byte, then the name as a length-prefixed string.
  virtual bool PackVariableName(nexa::sLONG scope, const uint8_t* name, uint8_t* buffer, nexa::sLONG capacity,
                                nexa::sLONG* size);
  virtual bool UnpackVariableName(const uint8_t* buffer, nexa::sLONG size, nexa::sLONG* consumed, nexa::sLONG* scope,
                                  uint8_t* name, nexa::sLONG capacity, bool resolve);
  virtual bool MarkVariableDeclared(nexa::sLONG scope, const uint8_t* name) = 0;
  virtual bool GetCurrentMethodInfo(nexa::VString& name, bool withDatabase, nexa::sLONG* line);
  virtual bool GetCurrentMethodId(nexa::sLONG* identifier);
  virtual bool GetCurrentCodeText(nexa::VString& text);
  virtual VCodeDescriptor* RetainCurrentCodeDescriptor(nexa::sLONG* line);
  virtual IQzLanguageContext* GetInterpretedContext() { return nullptr; }
  virtual VDBLanguageContext_compiled* GetCompiledContext() { return nullptr; }
  virtual bool CompareVariableReferences(const VariableReference* a, const VariableReference* b) = 0;
  // The record of a variable: 16-bit flags, 32-bit stamp, then its cell; null when absent.
  virtual uint8_t* PeekVariable(nexa::sLONG /*scope*/, const uint8_t* /*name*/, nexa::sLONG /*level*/) { return nullptr; }
  virtual void OnAbort() {}
  virtual void OnClearAbort() {}
  virtual nexa::sWORD ExecuteMethodCall(calcblock* block, const LanguageMethodCall& call) = 0;
  virtual nexa::sWORD ExecuteFormula(calcblock* block, Handle tokens, ValueCell* result) = 0;

 protected:
  ~IQzLanguageContext() override;

 private:
  nexa::sLONG fIdentifier;
  IQzLanguageRoot* fRoot;
  VDBBaseContext* fBaseContext;
  IQzLanguageContext* fHostContext = nullptr;
  IQzLanguageContext* fParentContext;
  std::vector<IQzLanguageContext*> fComponentContexts;  // retained
  bool fErrorHandlerInstalled = false;
  bool fAborting = false;
  bool fAbortForGood = false;
  bool fProcessOption = true;
  calcblock* fCurrentBlock = nullptr;
};
