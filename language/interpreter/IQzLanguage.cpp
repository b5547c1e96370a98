#include "language/interpreter/IQzLanguage.h"

#include <algorithm>
#include <cstring>

#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;

namespace {

InterpretedRootFactory gInterpretedRootFactory = nullptr;
sLONG gRootSerialCounter = 0;
sLONG gContextCounter = 0;

}  // namespace

void SetInterpretedRootFactory(InterpretedRootFactory factory) { gInterpretedRootFactory = factory; }

IQzLanguageRoot* CreateInterpretedRoot(ICompiledCodeDatabase* database, IQzLanguageRoot* parentRoot) {
  return gInterpretedRootFactory ? gInterpretedRootFactory(database, parentRoot) : nullptr;
}

IQzLanguageRoot::IQzLanguageRoot(ICompiledCodeDatabase* database, IQzLanguageRoot* parentRoot, bool unicodeMode)
    : fDatabase(database), fParentRoot(parentRoot), fSerial(++gRootSerialCounter), fUnicodeMode(unicodeMode) {}

IQzLanguageRoot::~IQzLanguageRoot() = default;

IQzLanguageRoot* IQzLanguageRoot::GetOutermostRoot() {
  IQzLanguageRoot* root = fHostRoot ? fHostRoot : this;
  if (root->fParentRoot) root = root->fParentRoot;
  return root->fHostRoot ? root->fHostRoot : root;
}

IQzLanguageContext* IQzLanguageRoot::FindContextById(sLONG identifier, bool interprocess) {
  IQzLanguageRoot* outer = GetOutermostRoot();
  if (interprocess) {
    auto found = outer->fContextsByRoot.find(identifier & 0x3FF);
    return found == outer->fContextsByRoot.end() ? nullptr : found->second;
  }
  auto found = outer->fContexts.find(identifier);
  return found == outer->fContexts.end() ? nullptr : found->second;
}

void IQzLanguageRoot::RegisterContext(IQzLanguageContext* context) {
  IQzLanguageRoot* outer = GetOutermostRoot();
  outer->fContexts[context->GetContextId()] = context;
  outer->fContextsByRoot.emplace(fSerial & 0x3FF, context);
}

void IQzLanguageRoot::UnregisterContext(IQzLanguageContext* context) {
  IQzLanguageRoot* outer = GetOutermostRoot();
  outer->fContexts.erase(context->GetContextId());
  auto [first, last] = outer->fContextsByRoot.equal_range(context->GetContextId() & 0x3FF);
  for (auto it = first; it != last; ++it) {
    if (it->second == context) {
      outer->fContextsByRoot.erase(it);
      break;
    }
  }
}

IQzLanguageContext::IQzLanguageContext(IQzLanguageRoot* root, VDBBaseContext* baseContext,
                                       IQzLanguageContext* parentContext)
    : fIdentifier((++gContextCounter << 10) | (root->GetSerial() & 0x3FF)),
      fRoot(root),
      fBaseContext(baseContext),
      fParentContext(parentContext) {
  fRoot->Retain();
  fRoot->RegisterContext(this);
}

IQzLanguageContext::~IQzLanguageContext() {
  fRoot->UnregisterContext(this);
  for (IQzLanguageContext* context : fComponentContexts) {
    if (context && context != this) context->Release();
  }
  fRoot->Release();
}

IQzLanguageContext* IQzLanguageContext::GetMainContext() {
  IQzLanguageContext* context = fHostContext ? fHostContext : this;
  if (context->fParentContext) context = context->fParentContext;
  return context->fHostContext ? context->fHostContext : context;
}

IQzLanguageContext* IQzLanguageContext::GetFirstOfHostChain() { return fHostContext ? fHostContext : this; }

void IQzLanguageContext::SetComponentContexts(const std::vector<IQzLanguageContext*>& contexts) {
  IQzLanguageContext* main = GetMainContext();
  for (IQzLanguageContext* context : contexts) {
    if (context && context != main) context->Retain();
  }
  for (IQzLanguageContext* context : main->fComponentContexts) {
    if (context && context != main) context->Release();
  }
  main->fComponentContexts = contexts;
}

const std::vector<IQzLanguageContext*>& IQzLanguageContext::GetComponentContexts() {
  return GetMainContext()->fComponentContexts;
}

bool IQzLanguageContext::GetErrorHandlerFlag() { return GetFirstOfHostChain()->fErrorHandlerInstalled; }
void IQzLanguageContext::SetErrorHandlerFlag(bool installed) { GetFirstOfHostChain()->fErrorHandlerInstalled = installed; }
bool IQzLanguageContext::GetProcessOption() { return GetFirstOfHostChain()->fProcessOption; }
void IQzLanguageContext::SetProcessOption(bool option) { GetFirstOfHostChain()->fProcessOption = option; }

void IQzLanguageContext::AbortExecution(bool forGood) {
  IQzLanguageContext* main = GetMainContext();
  main->fAborting = true;
  main->fAbortForGood = main->fAbortForGood || forGood;
  if (main->fComponentContexts.empty()) {
    main->OnAbort();
    return;
  }
  for (IQzLanguageContext* context : main->fComponentContexts) {
    if (context) context->OnAbort();
  }
}

void IQzLanguageContext::ClearAbort() {
  if (GetPendingLanguageErrorCode() == -1000) SetPendingLanguageErrorCode(0);
  IQzLanguageContext* main = GetMainContext();
  if (main->fAbortForGood) return;
  main->fAborting = false;
  if (main->fComponentContexts.empty()) {
    main->OnClearAbort();
    return;
  }
  for (IQzLanguageContext* context : main->fComponentContexts) {
    if (context) context->OnClearAbort();
  }
}

bool IQzLanguageContext::IsAborting() { return GetMainContext()->fAborting; }

calcblock* IQzLanguageContext::GetCurrentCalcblock() { return GetMainContext()->fCurrentBlock; }

calcblock* IQzLanguageContext::SwapCurrentCalcblock(calcblock* block) {
  IQzLanguageContext* main = GetMainContext();
  calcblock* previous = main->fCurrentBlock;
  main->fCurrentBlock = block;
  return previous;
}

bool IQzLanguageContext::PackVariableName(sLONG scope, const uint8_t* name, uint8_t* buffer, sLONG capacity, sLONG* size) {
  sLONG length = name[0];
  if (capacity < length + 2) return false;
  buffer[0] = uint8_t(scope);
  std::memcpy(buffer + 1, name, size_t(length) + 1);
  if (size) *size = length + 2;
  return true;
}

bool IQzLanguageContext::UnpackVariableName(const uint8_t* buffer, sLONG size, sLONG* consumed, sLONG* scope,
                                            uint8_t* name, sLONG capacity, bool /*resolve*/) {
  if (size > 2 && buffer[0] <= 3 && size >= buffer[1] + 2) {
    if (scope) *scope = buffer[0];
    if (capacity > 0) {
      sLONG length = std::min<sLONG>(buffer[1], capacity - 1);
      name[0] = uint8_t(length);
      std::memcpy(name + 1, buffer + 2, size_t(length));
    }
    if (consumed) *consumed = buffer[1] + 2;
    return true;
  }
  if (scope) *scope = kScopeProcess;
  if (capacity > 0) name[0] = 0;
  return false;
}

bool IQzLanguageContext::GetCurrentMethodInfo(nexa::VString& name, bool, sLONG* line) {
  name.Clear();
  if (line) *line = 0;
  return false;
}

bool IQzLanguageContext::GetCurrentMethodId(sLONG* identifier) {
  if (identifier) *identifier = 0;
  return false;
}

bool IQzLanguageContext::GetCurrentCodeText(nexa::VString& text) {
  text.Clear();
  return false;
}

VCodeDescriptor* IQzLanguageContext::RetainCurrentCodeDescriptor(sLONG*) { return nullptr; }
