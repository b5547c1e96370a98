// The language services of the database object.
#include <vector>

#include "design/debugger/VDebugger.h"
#include "app/base/taskuser.h"
#include "database/VDBBaseContext.h"
#include "database/VDBFieldAccess.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "database/VQzCompiledCodeDatabase.h"
#include "language/interpreter/CompiledEntryTable.h"
#include "language/interpreter/VDBLanguageRoot_modecomp.h"
#include "platform/storex/CDBQzBase.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot_modeinterp.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VQzTokens.h"
#include "legacy/compat/MacCharset.h"
#include "runtime/VErrorQz_generic.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VIntlMgr.h"
#include "resources/QzResourceTypes.h"
#include "runtime/VQzScheduler.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {


VMethodInfo* MethodOf(const nexa::VRefPtr<nexa::VRefCountable>& entry) { return static_cast<VMethodInfo*>(entry.Get()); }

sWORD SetProcessVariable(VDBLanguageContext* context, const char* name, ValueCell* cell) {
  uint8_t pname[32];
  size_t length = std::char_traits<char>::length(name);
  pname[0] = uint8_t(length);
  std::char_traits<char>::copy(reinterpret_cast<char*>(pname + 1), name, length);
  return context->SetVariableInfo(kScopeProcess, pname, 0, cell, kAssignTake | kAssignConvert, nullptr, nullptr);
}

}  // namespace

VMethodInfo* VQzDatabase::FindMethodInfo(const VString& name) {
  const VDatabaseServices& services = GetDatabaseServices();
  if (fMethodList && services.retainMethodInfo) {
    if (sLONG id = services.findMethodID(*fMethodList, name)) return services.retainMethodInfo(*fMethodList, *this, id);
  }
  auto it = fRegisteredMethods.find(name.ToU16());
  if (it == fRegisteredMethods.end()) return nullptr;
  VMethodInfo* method = MethodOf(it->second);
  method->Retain();
  return method;
}

VMethodInfo* VQzDatabase::RetainMethodInfo(sLONG identifier) {
  const VDatabaseServices& services = GetDatabaseServices();
  if (fMethodList && services.retainMethodInfo)
    if (VMethodInfo* method = services.retainMethodInfo(*fMethodList, *this, identifier)) return method;
  for (auto& [name, entry] : fRegisteredMethods) {
    VMethodInfo* method = MethodOf(entry);
    if (method->GetIdentifier() != identifier) continue;
    method->Retain();
    return method;
  }
  return nullptr;
}

bool VQzDatabase::GetMethodName(sLONG identifier, VString& out) {
  const VDatabaseServices& services = GetDatabaseServices();
  if (fMethodList && services.getMethodName && services.getMethodName(*fMethodList, identifier, out)) return true;
  for (auto& [name, entry] : fRegisteredMethods) {
    if (MethodOf(entry)->GetIdentifier() != identifier) continue;
    out = VString(std::u16string_view(name));
    return true;
  }
  out.Clear();
  return false;
}

bool VQzDatabase::HasCodeResource(sLONG identifier) {
  return FindCurrentMethodCode(identifier) || GetMethodCodeStamp(identifier) != 0;
}

namespace {

// The database this thread last looked at for outside changes, and the scheduler's round then.
struct CodeLook {
  const VQzDatabase* database = nullptr;
  nexa::uLONG8 round = 0;
};
thread_local CodeLook tLastCodeLook;

}  // namespace

void VQzDatabase::CheckForCodeChanges() {
  // Asked at every process's outermost call: the processes a round resumes, many short web
  // requests under load, look once between them (a look costs a system call). Outside a round,
  // every call looks.
  if (VQzScheduler* scheduler = VQzScheduler::Get(); scheduler && scheduler->IsInRound()) {
    const nexa::uLONG8 round = scheduler->GetRoundNumber();
    if (tLastCodeLook.database == this && tLastCodeLook.round == round) return;
    tLastCodeLook = {this, round};
  } else {
    tLastCodeLook = {};
  }
  if (CPseudoResManager* resources = GetPseudoResourceManager()) {
    for (const auto& container : resources->GetContainers())
      if (nexa::CDBQzBase* base = container->IsClosed() ? nullptr : container->GetBase()) base->CheckForOutsideChanges();
  } else if (nexa::CDBQzBase* engine = GetEngineDatabase()) {
    engine->CheckForOutsideChanges();
  }
}

namespace {

// The first line (from 1) stored as typed because it did not parse, with its text; 0 for none.
sLONG FindUnparsedLine(const VQzTokens& tokens, VString& outText) {
  for (sLONG n = 1; n <= tokens.CountLines(); ++n) {
    Handle line = tokens.GetLine(n);
    const sLONG size = GetHandleSizeOrZero(line);
    if (size < kTokenLineHeaderSize + 5) continue;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*line);
    if (bytes[kTokenLineHeaderSize] != kTokenUnrecognisedText || !(bytes[kTokenLineHeaderSize + 1] & kTokenUnparsedLine))
      continue;
    const uint8_t count = std::min<uint8_t>(bytes[kTokenLineHeaderSize + 4], uint8_t(size - kTokenLineHeaderSize - 5));
    const uint8_t* text = bytes + kTokenLineHeaderSize + 5;
    if (GetTokenLineVersion(bytes, size_t(size)) >= kUTF8TokenFormatVersion)
      outText.FromUTF8(std::string_view(reinterpret_cast<const char*>(text), count));
    else
      MacStringToVString(text, count, outText);
    return n;
  }
  return 0;
}

}  // namespace

VQzTokens* VQzDatabase::LoadCodeTokens(sLONG identifier, sWORD* outError) {
  nexa::VRefPtr<VQzTokens> tokens = LoadMethodTokens(identifier, outError);
  // A method holding a line that did not parse (stored as it was typed) is refused whole before
  // any of it runs: run, it would stop half way, or a line would do something else than it says.
  VString text;
  if (const sLONG line = tokens ? FindUnparsedLine(*tokens, text) : 0) {
    VString name;
    const VDatabaseServices& services = GetDatabaseServices();
    if (!fMethodList || !services.getMethodName || !services.getMethodName(*fMethodList, identifier, name))
      name = VString::Printf("%d", int(identifier));
    VString detail = VString::Printf("line %d of \"", int(line));
    detail.AppendString(name).AppendCString("\": ").AppendString(text);
    nexa::VTask::GetCurrent()->PushRetainedError(new VErrorQz_generic(kErrMethodLineDoesNotRead, VString(), detail, VString()));
    if (outError) *outError = kErrMethodLineDoesNotRead;
    return nullptr;
  }
  // The caller's reference is the one the answer holds.
  return tokens.Forget();
}

bool VQzDatabase::IsMethodTraceable(sLONG identifier) { return identifier != 0; }

nexa::VIntlMgr* VQzDatabase::GetIntlMgr() { return nexa::VIntlMgr::GetDefaultMgr(); }

VDBLanguageContext* VQzDatabase::GetCurrentLanguageContext() {
  if (IsDialogDatabase()) return nullptr;
  taskuser* record = GetCurrentTaskUser();
  VDBLanguageContext* main = record ? record->GetLanguageContext() : nullptr;
  if (!main || !IsComponent()) return main;
  return main->GetComponentContext(GetComponentNumber());
}

VDBLanguageContext* VQzDatabase::NewProcessContext(VDBBaseContext* baseContext, VDBLanguageContext* parentContext) {
  VDBLanguageRoot* root = GetLanguageRoot();
  if (!root) return nullptr;
  return VDBLanguageContext::NewLanguageContext(root, baseContext, parentContext,
                                                parentContext ? nullptr : GetIntlMgr());
}

sWORD VQzDatabase::CallErrorHandler(VDBLanguageContext* context, sWORD code) {
  VString handler;
  context->GetErrorHandlerName(handler);
  if (handler.IsEmpty()) return 0;
  context->CountHandledError();
  VString methodName;
  sLONG line = 0;
  context->GetCurrentMethodInfo(methodName, 0, &line);
  context->SetErrorHandlerFlag(false);
  ValueCell cell;
  cell.marker = 0;
  cell.type = VT_LONGINT;
  cell.u.longint = code;
  SetProcessVariable(context, "Error", &cell);
  cell.type = VT_LONGINT;
  cell.u.longint = line;
  SetProcessVariable(context, "Error line", &cell);
  StringToTextCell(methodName, &cell);
  SetProcessVariable(context, "Error method", &cell);
  sWORD err = VDBLanguageContext::CallProjectMethodByName(context, handler, 0, nullptr, nullptr, nullptr, 0, 0);
  context->SetErrorHandlerFlag(true);
  return err;
}

void VQzDatabase::RegisterMethod(const VString& name, VMethodInfo* method) {
  fRegisteredMethods[name.ToU16()].Set(method);
  nexa::CDBQzBase::NoteResourceChange();  // a name may now find another method
}

bool VQzDatabase::Init_LanguageRuntime() {
  // Running code reaches the fields of its records through the table contexts.
  InstallFieldAccess();
  VQzDatabase* host = IsComponent() ? GetHostDatabase() : nullptr;
  VDBLanguageRoot* root = nullptr;
  if (IsCompiledMode() && !host) {
    // The compiled code runs where it can; where it cannot be loaded the database runs
    // interpreted (its errors stay on the error stack).
    fCompiledCodeDatabase = std::make_unique<VQzCompiledCodeDatabase>(this);
    root = CanRunCompiledCode() ? NewModeCompRoot(fCompiledCodeDatabase.get(), nullptr) : nullptr;
    if (!root) {
      fCompiledCodeDatabase.reset();
      SetCompiledMode(false);
    }
  }
  if (!root) root = NewModeInterpRoot(this, host ? host->GetLanguageRoot() : nullptr);
  fLanguageRoot = nexa::VRefPtr<nexa::VRefCountable>::Adopt(root);
  // The current user's break points and catches (a component shares its host's debugger).
  if (root && !host && !IsDialogDatabase())
    if (VDebugger* debugger = root->GetDebugger()) debugger->LoadLists();
  return root != nullptr;
}

VDBLanguageRoot* VQzDatabase::GetLanguageRoot() const { return static_cast<VDBLanguageRoot*>(fLanguageRoot.Get()); }

bool VQzDatabase::InitProcessLanguage(taskuser* record) {
  if (!record) return false;
  if (!record->GetBaseContext()) {
    // The record keeps the base context for the process's life: it is released with the
    // process's language state.
    record->SetBaseContext(NewBaseContextForProcess(this, record, nullptr).Forget());
  }
  VDBLanguageContext* main = NewProcessContext(record->GetBaseContext(), nullptr);
  if (!main) return false;
  if (!VDBLanguageContext::BuildComponentContexts(main)) {
    main->ClearContextChain();
    main->Release();
    return false;
  }
  record->SetLanguageContext(main);
  // An abort asked before the process had its language (it had not run yet) stops it at its
  // first line, as it would have at its next one.
  if (record->IsAbortRequested()) main->AbortExecution(true);
  return true;
}
