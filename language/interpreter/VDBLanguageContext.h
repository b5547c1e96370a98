#pragma once
// What one language process owns for one database: its variables (through its kind), the current
// calculation block, the error handler, the abort state, the form and menu event stacks, the
// process's named sets and selections. Contexts are linked as roots are: per-process state lives
// in the main context (host, then parent, then host), per-database state in the first context of
// the host chain (followed by host links only). Every accessor below makes these walks itself.
//
// Scopes: 0 the locals of a call level, 1 the process, 2 interprocess. Names are length-prefixed
// strings in the legacy character set.
#include <memory>
#include <utility>
#include <vector>

#include "language/values/ValueCell.h"
#include "language/values/VariableReference.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VCollator;
class VErrorContext;
class VIntlMgr;
class VJSGlobalContext;
}  // namespace nexa
class calcblock;
class IInterpreterContext;
class VCodeDescriptor;
class VDataSource;
class VDBBaseContext;
class VDBLanguageRoot;
class VMethodInfo;
class VNamedSelectionList;
class VNamedSetList;
class IQzLanguageDatabase;
class VQzFileManager;
class VQzLanguageErrorContext;
class VQzTokens;
class VQzVariables;
struct VariableRecord;

enum : uint8_t {
  kScopeLocal = 0,
  kScopeProcess = 1,
  kScopeInterprocess = 2,
};

// Language error codes of the entry points.
enum : nexa::sWORD {
  kErrProcessAborted = -1000,
  kErrNotEnoughStack = -9996,
  kErrMethodWithoutCode = -9991,
  // The method holds a line that did not parse: it is not run.
  kErrMethodLineDoesNotRead = -9773,
  kErrMethodMissing = -10508,
};

// A method call needs this much free stack, else it fails with kErrNotEnoughStack.
constexpr nexa::sLONG kMinimumFreeStack = 32768;
// An interpreted call also leaves the method it starts the room its frames take down to the reader
// of its first line, whose own check of the stack would otherwise meet the shortage there: a stack
// that runs short is told at the calling line, wherever the frames of the levels above ended.
constexpr nexa::sLONG kCalleeLinesRoom = 32768;

// The declaring, reading and storing of variables and their references, as a context that keeps
// its own does them; declared at once in its class.
#define QZ_LANGUAGE_VARIABLE_OVERRIDES                                                                                  \
  nexa::sWORD DeclareVariable(uint8_t scope, const uint8_t* name, uint8_t type, nexa::sLONG declaredLength) override;   \
  bool GetVariableInfo(uint8_t scope, const uint8_t* name, nexa::sLONG level, ValueCell* outValue, bool* outDeclared,   \
                       bool* outVariableFlag, nexa::uLONG* outStamp) override;                                          \
  nexa::sWORD SetVariableInfo(uint8_t scope, const uint8_t* name, nexa::sLONG level, ValueCell* value,                  \
                              nexa::sLONG options, const bool* variableFlag, const nexa::uLONG* stamp) override;        \
  nexa::sWORD StoreVariable(uint8_t scope, const uint8_t* name, nexa::sLONG level, ValueCell* value) override;          \
  bool MakeVariableReference(uint8_t scope, const uint8_t* name, nexa::sLONG element, VariableReference* out) override; \
  bool ReadVariableReference(const VariableReference& reference, uint8_t* outScope, nexa::VString* outName,             \
                             nexa::sLONG nameCapacity, nexa::sLONG* outElement) override

// The tracing of a context that runs methods, and the debugger's window over it.
#define QZ_LANGUAGE_TRACING_OVERRIDES                                                 \
  void StartTracing(nexa::sLONG reason, const nexa::VString* messageSource) override; \
  void StopTracing() override;                                                        \
  bool IsCurrentMethodTraceable() override;                                           \
  bool CurrentMethodHasCode() override;                                               \
  void HideDebugWindow() override;                                                    \
  void HideIdleDebugWindow() override

// What a context that runs methods tells of the method it runs now.
#define QZ_LANGUAGE_CURRENT_METHOD_OVERRIDES                                                           \
  bool GetCurrentMethodInfo(nexa::VString& outName, nexa::sLONG flags, nexa::sLONG* outLine) override; \
  bool GetCurrentMethodId(nexa::sLONG* outIdentifier) override;                                        \
  bool GetCurrentCodeText(nexa::VString& outText) override;                                            \
  VCodeDescriptor* RetainCurrentCodeDescriptor(nexa::sLONG* outLine) override

// The running of calls and formulas by a context that runs methods, and its abort.
#define QZ_LANGUAGE_EXECUTION_OVERRIDES                                                       \
  void OnAbort() override;                                                                    \
  void OnClearAbort() override;                                                               \
  nexa::sWORD ExecuteMethodCall(calcblock* block, VCodeDescriptor* descriptor) override;      \
  nexa::sWORD ExecuteFormula(calcblock* block, VQzTokens* tokens, ValueCell* result) override

class VDBLanguageContext : public nexa::VRefCountable {
 public:
  // Takes the next identifier and registers in the outermost root of its root.
  VDBLanguageContext(VDBLanguageRoot* root, VDBBaseContext* baseContext, VDBLanguageContext* parentContext);

  virtual bool LinkComponentContexts(IQzLanguageDatabase* database, std::vector<VDBLanguageContext*>& contexts);
  virtual VDBLanguageRoot* GetRoot() const = 0;
  virtual VDBBaseContext* GetBaseContext() const;
  virtual nexa::sWORD DeclareVariable(uint8_t scope, const uint8_t* name, uint8_t type, nexa::sLONG declaredLength) = 0;
  virtual bool GetVariableInfo(uint8_t scope, const uint8_t* name, nexa::sLONG level, ValueCell* outValue,
                               bool* outDeclared, bool* outVariableFlag, nexa::uLONG* outStamp) = 0;
  // -1 for a scope without table. Options: bit 0 new stamp, bit 1 take over, bit 2 convert.
  virtual nexa::sWORD SetVariableInfo(uint8_t scope, const uint8_t* name, nexa::sLONG level, ValueCell* value,
                                      nexa::sLONG options, const bool* variableFlag, const nexa::uLONG* stamp) = 0;
  virtual nexa::sWORD StoreVariable(uint8_t scope, const uint8_t* name, nexa::sLONG level, ValueCell* value) = 0;
  virtual bool MakeVariableReference(uint8_t scope, const uint8_t* name, nexa::sLONG element,
                                     VariableReference* out) = 0;
  // The name is cut to the capacity in characters.
  virtual bool ReadVariableReference(const VariableReference& reference, uint8_t* outScope, nexa::VString* outName,
                                     nexa::sLONG nameCapacity, nexa::sLONG* outElement) = 0;
  virtual bool ResolveVariableName(uint8_t scope, uint8_t* name, nexa::sLONG* outOwner);
  // The scope byte, then the name's length byte and characters.
  virtual bool PackVariableName(uint8_t scope, const uint8_t* name, uint8_t* buffer, nexa::sLONG capacity,
                                nexa::sLONG* outSize);
  // On failure the scope reads 1 and the name is empty.
  virtual bool UnpackVariableName(const uint8_t* buffer, nexa::sLONG size, nexa::sLONG* outConsumed,
                                  uint8_t* outScope, nexa::VString* outName, nexa::sLONG nameCapacity);
  virtual void ClearFormVariables(nexa::sLONG formNumber);
  virtual bool MarkVariableDeclared(uint8_t scope, const uint8_t* name) = 0;
  // The table of process variables where this kind of context keeps them in one, with the
  // collator its searches use; null otherwise.
  virtual VQzVariables* GetProcessVariableTable(nexa::VCollator** outCollator) {
    (void)outCollator;
    return nullptr;
  }
  // With no message source, the reason is item reason + 1 of string list 870.
  virtual void StartTracing(nexa::sLONG reason, const nexa::VString* messageSource);
  virtual void StopTracing();
  virtual bool IsCurrentMethodTraceable();
  virtual bool CurrentMethodHasCode();
  virtual void AbortExecution(bool forGood);
  virtual void ClearAbort();
  virtual void HideDebugWindow();
  virtual void HideIdleDebugWindow();
  virtual bool GetCurrentMethodInfo(nexa::VString& outName, nexa::sLONG flags, nexa::sLONG* outLine);
  virtual bool GetCurrentMethodId(nexa::sLONG* outIdentifier);
  virtual bool GetCurrentCodeText(nexa::VString& outText);
  // Retained; null when no method runs.
  virtual VCodeDescriptor* RetainCurrentCodeDescriptor(nexa::sLONG* outLine);
  virtual VDBLanguageContext* GetInterpretedContext();
  virtual VDBLanguageContext* GetCompiledContext();
  virtual VDBLanguageContext* GetJavaScriptContext();
  virtual void SetProcessOption(bool flag);
  virtual bool CompareVariableReferences(const VariableReference& a, const VariableReference& b) = 0;
  // The record of a variable, read and written in place; null when missing.
  virtual VariableRecord* PeekVariable(uint8_t scope, const uint8_t* name, nexa::sLONG level);
  virtual void OnAbort();
  virtual void OnClearAbort();
  virtual nexa::sWORD ExecuteMethodCall(calcblock* block, VCodeDescriptor* descriptor) = 0;
  virtual nexa::sWORD ExecuteFormula(calcblock* block, VQzTokens* tokens, ValueCell* result) = 0;

  // Links and walks.
  nexa::sLONG GetIdentifier() const { return fIdentifier; }
  VDBLanguageContext* GetHostContext() const { return fHostContext; }
  void SetHostContext(VDBLanguageContext* host) { fHostContext = host; }
  VDBLanguageContext* GetParentContext() const { return fParentContext; }
  VDBLanguageContext* GetMainContext() {
    VDBLanguageContext* context = fHostContext ? fHostContext : this;
    if (context->fParentContext) context = context->fParentContext;
    if (context->fHostContext) context = context->fHostContext;
    return context;
  }
  // The first context of the host chain, which keeps the per-database state.
  VDBLanguageContext* GetDatabaseContext();
  // This context when its root serves the database, else the main context's entry that does.
  VDBLanguageContext* FindContextForDatabase(IQzLanguageDatabase* database);
  VDBLanguageContext* GetComponentContext(nexa::sLONG index);
  void GetContextChain(std::vector<VDBLanguageContext*>& out);
  // Empties the per-database list (the end of the process): the main context no longer holds
  // itself there.
  void ClearContextChain();

  // Per database.
  bool GetErrorHandlerFlag();
  void SetErrorHandlerFlag(bool installed);
  void GetErrorHandlerName(nexa::VString& out);
  void SetErrorHandlerName(const nexa::VString& name);
  // How many errors the error method was called for: a caller that must stop at an error its
  // code raised, even one the method handled, compares the count before and after.
  nexa::sLONG GetHandledErrorCount();
  void CountHandledError();
  nexa::sWORD GetDefaultTable();
  void SetDefaultTable(nexa::sWORD table);
  bool GetProcessOption();

  // Per process.
  nexa::sWORD GetRunningDatabaseMethod();
  void SetRunningDatabaseMethod(nexa::sWORD number);
  // How the method text commands read and write code (0, 1 or 2), kept for the process.
  nexa::sLONG GetMethodCodeMode();
  void SetMethodCodeMode(nexa::sLONG mode);
  bool IsAborting();
  calcblock* GetCurrentCalcblock();
  // Installs a block as the process's current one; callers put the previous one back.
  calcblock* SwapCurrentCalcblock(calcblock* block) {
    VDBLanguageContext* main = GetMainContext();
    calcblock* previous = main->fCurrentBlock;
    main->fCurrentBlock = block;
    return previous;
  }
  // Where the process's current block is kept: a run that installs its block and puts the
  // previous one back walks to the main context once.
  calcblock*& CurrentCalcblockSlot() { return GetMainContext()->fCurrentBlock; }
  // The errors of the current task's error context kept as the last errors; the language error
  // code of those errors, 0 when there are none.
  nexa::sWORD CollectLastErrors();
  nexa::VErrorContext* GetLastErrors();
  // The event code goes with the form event for the language's "Form event code".
  void PushFormEvent(void* formContext, void* formObject, nexa::sLONG event = 0);
  void PopFormEvent();
  // The code of the form event running; 0 outside one.
  nexa::sLONG GetEventCode();
  void* GetEventFormContext();
  void* GetEventFormObject();
  // Whether a form event running, at any depth, is one of the object's.
  bool IsEventFormObject(const void* formObject);
  void PushMenuSelection(nexa::sLONG value, uint8_t flag);
  void PopMenuSelection();
  // 0 when the stack is empty.
  nexa::sLONG GetMenuSelection(uint8_t* outFlag);
  VNamedSetList* GetNamedSetListOfProcess(bool create);
  VNamedSelectionList* GetNamedSelectionListOfProcess(bool create);
  nexa::VIntlMgr* GetIntlMgr();
  // Every variable name of the process is compared with it.
  nexa::VCollator* GetCollator();
  bool GetWebSessionText(nexa::VString& out);
  void SetWebSessionText(const nexa::VString& text);
  // The process's SQL state (sessions, login), whose kind the SQL layer defines; released with
  // the process's resources.
  nexa::VRefCountable* GetSQLState();
  void SetSQLState(nexa::VRefCountable* state);
  // The process's XSLT transformer (parameters, last error, compiled stylesheets), made by its
  // first XSLT command; released with the process's resources.
  nexa::VRefCountable* GetXSLTState();
  void SetXSLTState(nexa::VRefCountable* state);
  // The process's HTTP client with its server and proxy credentials, made by its first HTTP
  // command; released with the process's resources.
  nexa::VRefCountable* GetHTTPState();
  void SetHTTPState(nexa::VRefCountable* state);
  // The process's graph (its data and settings), made by its first graph command, so that the
  // settings command redraws what the drawing command last stored; released with the process's
  // resources.
  nexa::VRefCountable* GetGraphState();
  void SetGraphState(nexa::VRefCountable* state);
  // The process's printing form, kept from its opening command to its closing one or the end of
  // the process.
  nexa::VRefCountable* GetPrintingFormState();
  void SetPrintingFormState(nexa::VRefCountable* state);
  // The environment variables the process gives its next external program, whose kind the
  // external process commands define; released with the process's resources.
  nexa::VRefCountable* GetEnvironmentVariables();
  void SetEnvironmentVariables(nexa::VRefCountable* variables);
  // The process's JavaScript context, made on first use and kept while the process runs, so that
  // what one script sets is there for the next; null when the engine cannot start.
  nexa::VJSGlobalContext* GetJSGlobalContext();
  // Raised while a command evaluates a formula through ExecuteCode.
  nexa::sLONG GetExecuteCodeDepth();
  void AdjustExecuteCodeDepth(bool raise);
  // "$form." + the form number in hexadecimal + "." (+ a counter for a new dynamic name).
  static void MakeFormVariablePrefix(nexa::sLONG formNumber, nexa::VString& out);
  void NewDynamicVariableName(nexa::sLONG formNumber, nexa::VString& out);
  VQzFileManager* GetFileManager();
  bool CompareVariableDesignations(const VariableReference& a, const VariableReference& b);
  bool CompareVariableDesignationHandles(Handle a, Handle b);

  // The context as the runtime's error path sees it.
  VQzLanguageErrorContext* GetErrorContext();

  void ReleaseProcessResources();
  void ResetProcessContexts();

  // Reuse. The root keeps the main contexts of ended processes for later processes
  // (VDBLanguageRoot::KeepContext): a kept context is reset to what a new one holds, and its
  // process variables are made as new at its next start (InitSystemVariables).
  // False, with nothing changed, when this context cannot be kept: held elsewhere, a component's
  // or its database has components, or of a kind that does not reset.
  bool PrepareForReuse();
  // The kind's own state can be reset.
  virtual bool CanBeReset() const { return false; }
  // Everything a process changes back to a new context's state; the context leaves its root's
  // registry and its base context.
  virtual void ResetForReuse();
  // A kept context taken by a new process: a new identifier, registered, on that base context.
  virtual void Reuse(VDBBaseContext* baseContext);
  void CloseWindowsFromLevel(nexa::sLONG level);

  // Creation of the contexts of a process.
  static VDBLanguageContext* NewLanguageContext(VDBLanguageRoot* root, VDBBaseContext* baseContext,
                                                VDBLanguageContext* parentContext, nexa::VIntlMgr* settings);
  static bool BuildComponentContexts(VDBLanguageContext* context);

  // Running code.
  static nexa::sWORD ExecuteCode(VDBLanguageContext* context, VQzTokens* tokens, void* tableProxy,
                                 void* formContext, nexa::sLONG callOption, ValueCell* result,
                                 nexa::sLONG parameterCount, ValueCell* parameters);
  // The caller holds the method for the call. `hasCode`: the caller knows the method has code
  // (a call site found it at the current code epoch); `code`: its tokens as the site loaded them
  // at that epoch, held by the caller for the call (null: loaded by the call).
  static nexa::sWORD CallProjectMethod(VDBLanguageContext* context, VMethodInfo* method, nexa::sLONG parameterCount,
                                       ValueCell* parameters, void* tableProxy, void* formContext,
                                       nexa::sWORD tableNumber, nexa::sLONG callOption, bool hasCode = false,
                                       VQzTokens* code = nullptr);
  static nexa::sWORD CallProjectMethodByName(VDBLanguageContext* context, const nexa::VString& name,
                                             nexa::sLONG parameterCount, ValueCell* parameters, void* tableProxy,
                                             void* formContext, nexa::sWORD tableNumber, nexa::sLONG callOption);

  // Variable access routed to the context that owns the variable: for process variables the
  // owner is a context identifier, for interprocess ones an identifier whose low 10 bits name the
  // owning root, for locals a call level. When no owning context exists the read answers false
  // with an undefined value and the flag set; the writes answer -1.
  static bool RouteGetVariableInfo(VDBLanguageContext* context, uint8_t scope, const uint8_t* name, nexa::sLONG owner,
                                   ValueCell* outValue, bool* outDeclared, bool* outVariableFlag,
                                   nexa::uLONG* outStamp);
  static nexa::sWORD RouteSetVariableInfo(VDBLanguageContext* context, uint8_t scope, const uint8_t* name,
                                          nexa::sLONG owner, ValueCell* value, nexa::sLONG options,
                                          const bool* variableFlag, const nexa::uLONG* stamp);

  // System variables.
  void InitSystemVariables();
  // The declarations themselves, which InitSystemVariables copies from an earlier context when it can.
  void DeclareSystemVariables();
  void SetOK(bool ok);
  bool IsOK();
  void SetDocumentVariable(const nexa::VString& text);
  // The table holds as many variables as the system variables InitSystemVariables copies.
  static bool HasTheSystemVariableCount(const VQzVariables& table);
  // How the interpreter sees this context: made once, kept for the context's life, so that a
  // call makes no object for it.
  IInterpreterContext* GetInterpreterView() { return fInterpreterView ? fInterpreterView.get() : MakeInterpreterView(); }

 protected:
  ~VDBLanguageContext() override;

 private:
  IInterpreterContext* MakeInterpreterView();
  using FormEvent = std::pair<void*, void*>;
  using MenuSelection = std::pair<nexa::sLONG, uint8_t>;

  nexa::sLONG fIdentifier;
  VDBLanguageRoot* fRoot;  // the root that made the context; not retained
  nexa::VRefPtr<VDBBaseContext> fBaseContext;
  VDBLanguageContext* fHostContext = nullptr;
  VDBLanguageContext* fParentContext;
  std::vector<nexa::VRefPtr<VDBLanguageContext>> fDatabaseContexts;  // main context only
  nexa::VString fErrorHandlerName;
  bool fErrorHandlerInstalled = false;
  nexa::sLONG fHandledErrors = 0;
  nexa::VRefPtr<nexa::VErrorContext> fLastErrors;
  bool fAborting = false;
  bool fAbortForGood = false;
  nexa::sWORD fRunningDatabaseMethod = 0;
  nexa::sLONG fMethodCodeMode = 0;
  calcblock* fCurrentBlock = nullptr;
  std::unique_ptr<IInterpreterContext> fInterpreterView;
  std::vector<FormEvent> fFormEvents;
  std::vector<nexa::sLONG> fFormEventCodes;  // beside fFormEvents
  nexa::sWORD fDefaultTable = 0;
  nexa::VRefPtr<VNamedSetList> fNamedSets;
  nexa::VRefPtr<VNamedSelectionList> fNamedSelections;
  nexa::VRefPtr<nexa::VIntlMgr> fIntlMgr;
  nexa::VRefPtr<nexa::VCollator> fCollator;
  // Made when first used.
  VDataSource* SystemVariableSource(nexa::VRefPtr<VDataSource>& source, const char* text, nexa::sLONG options);
  nexa::VRefPtr<VDataSource> fOKVariable;
  nexa::VRefPtr<VDataSource> fDocumentVariable;
  nexa::sLONG fDynamicVariableCounter = 0;
  bool fProcessOption;
  nexa::VString fWebSessionText;
  nexa::VRefPtr<nexa::VRefCountable> fSQLState;
  nexa::VRefPtr<nexa::VRefCountable> fXSLTState;
  nexa::VRefPtr<nexa::VRefCountable> fHTTPState;
  nexa::VRefPtr<nexa::VRefCountable> fGraphState;
  nexa::VRefPtr<nexa::VRefCountable> fPrintingFormState;
  nexa::VRefPtr<nexa::VRefCountable> fEnvironmentVariables;
  nexa::VRefPtr<nexa::VRefCountable> fJSGlobalContext;
  std::vector<MenuSelection> fMenuSelections;
  nexa::sLONG fExecuteCodeDepth = 0;
  std::unique_ptr<VQzLanguageErrorContext> fErrorContext;
};

// Runs one method call in the context: -9996 when the stack runs short, else the kind's result.
// A negative table number is taken as its absolute value. `code`: the method's tokens when the
// caller already holds them for the call (the block carries them to the run).
nexa::sWORD RunMethod(VDBLanguageContext* context, void* tableProxy, void* formContext, nexa::sWORD tableNumber,
                      nexa::sLONG callOption, nexa::sLONG parameterCount, ValueCell* parameters,
                      VCodeDescriptor* descriptor, VQzTokens* code = nullptr);
// The context that owns a process or interprocess variable of that owner; the context itself
// for locals, for owner 0 and for its own identifier. Null when the owner has no context.
VDBLanguageContext* ResolveOwnerContext(VDBLanguageContext* context, uint8_t scope, nexa::sLONG owner);
VariableRecord* PeekVariableOf(VDBLanguageContext* context, uint8_t scope, const uint8_t* name, nexa::sLONG owner);
nexa::sWORD StoreVariableOf(VDBLanguageContext* context, uint8_t scope, const uint8_t* name, nexa::sLONG owner,
                            ValueCell* value);
// The low 8 bits of the process variables FldDelimit and RecDelimit (0 when not numbers).
void GetDelimiterVariables(VDBLanguageContext* context, nexa::sWORD* outFieldDelimiter,
                           nexa::sWORD* outRecordDelimiter);
