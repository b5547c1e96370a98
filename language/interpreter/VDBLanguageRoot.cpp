#include "language/interpreter/VDBLanguageRoot.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "language/interpreter/LanguageHooksInstaller.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VNamedSetList.h"
#include "language/interpreter/VQzFileManager.h"
#include "language/interpreter/VQzSemaphoreList.h"

using nexa::sLONG;

namespace {

// Program-wide, incremented before use.
sLONG gRootSerialCounter = 0;

constexpr sLONG kDBLanguageRootSerialMask = 0x3FF;

// A web server ends the sessions it makes room for in bursts (its default maximum of sessions is
// 100); a few kilobytes each.
constexpr size_t kKeptContexts = 128;

// Stands for the current thread.
const void* ThisThread() {
  thread_local char tag;
  return &tag;
}

}  // namespace

VDBLanguageRoot::VDBLanguageRoot(IQzLanguageDatabase* database, VDBLanguageRoot* parentRoot, bool unicodeMode)
    : fDatabase(database), fParentRoot(parentRoot), fSerial(++gRootSerialCounter), fUnicodeMode(unicodeMode) {
  InstallLanguageContextHooks();
  if (parentRoot) fProcessOptionDefault = parentRoot->GetOutermostRoot()->fProcessOptionDefault;
}

VDBLanguageRoot::~VDBLanguageRoot() {
  ReleaseKeptContexts();
  if (fReusedContexts > 0 && std::getenv("QZ_REPORT_CONTEXT_REUSE"))
    std::fprintf(stderr, "qzdeskrun: %lld language contexts reused\n", static_cast<long long>(fReusedContexts));
}

VDebugger* VDBLanguageRoot::GetDebugger() const { return nullptr; }
VDBLanguageRoot* VDBLanguageRoot::GetInterpretedRoot() { return nullptr; }
VDBLanguageRoot* VDBLanguageRoot::GetCompiledRoot() { return nullptr; }
VDBLanguageRoot* VDBLanguageRoot::GetJavaScriptRoot() { return nullptr; }
bool VDBLanguageRoot::LoadCode(IQzLanguageDatabase*) { return true; }

VDBLanguageRoot* VDBLanguageRoot::GetOutermostRoot() {
  VDBLanguageRoot* root = fHostRoot ? fHostRoot : this;
  if (root->fParentRoot) root = root->fParentRoot;
  if (root->fHostRoot) root = root->fHostRoot;
  return root;
}

bool VDBLanguageRoot::IsRemoteDatabase() const { return fDatabase && fDatabase->IsRemoteDatabase(); }

VQzSemaphoreList* VDBLanguageRoot::GetSemaphoreList() {
  for (VDBLanguageRoot* root = this; root; root = root->fHostRoot) {
    if (root->fSemaphores) return root->fSemaphores.Get();
  }
  return nullptr;
}

void VDBLanguageRoot::CreateSemaphoreList() { fSemaphores = nexa::VRefPtr<VQzSemaphoreList>::Adopt(new VQzSemaphoreList); }

VQzFileManager* VDBLanguageRoot::GetFileManager() {
  VDBLanguageRoot* root = GetOutermostRoot();
  if (!root->fFileManager) root->fFileManager = nexa::VRefPtr<VQzFileManager>::Adopt(new VQzFileManager);
  return root->fFileManager.Get();
}

VNamedSetList* VDBLanguageRoot::GetNamedSetList(bool create) {
  VDBLanguageRoot* root = GetOutermostRoot();
  if (!root->fNamedSets && create) root->fNamedSets = nexa::VRefPtr<VNamedSetList>::Adopt(new VNamedSetList);
  return root->fNamedSets.Get();
}

VNamedSelectionList* VDBLanguageRoot::GetNamedSelectionList(bool create) {
  VDBLanguageRoot* root = GetOutermostRoot();
  if (!root->fNamedSelections && create) {
    root->fNamedSelections = nexa::VRefPtr<VNamedSelectionList>::Adopt(new VNamedSelectionList);
  }
  return root->fNamedSelections.Get();
}

void VDBLanguageRoot::GetAboutMethodName(nexa::VString& out) { out = GetOutermostRoot()->fAboutMethodName; }

void VDBLanguageRoot::SetAboutMethodName(const nexa::VString& name) { GetOutermostRoot()->fAboutMethodName = name; }

void VDBLanguageRoot::SetProcessOption(bool flag) {
  VDBLanguageRoot* root = GetOutermostRoot();
  std::vector<VDBLanguageContext*> contexts;
  for (auto& entry : root->fContextsByRoot) contexts.insert(contexts.end(), entry.second.begin(), entry.second.end());
  for (VDBLanguageContext* context : contexts) context->SetProcessOption(flag);
  root->fProcessOptionDefault = flag;
}

void VDBLanguageRoot::ApplyRealComparisonLevel(double level) {
  SetRealComparisonLevel(level);
  VDBLanguageRoot* root = GetOutermostRoot();
  auto list = root->fContextsByRoot.find(fSerial & kDBLanguageRootSerialMask);
  if (list == root->fContextsByRoot.end()) return;
  for (VDBLanguageContext* context : list->second)
    if (context->GetRoot() == this) context->GetInterpreterView()->SetRealPrecision(level);
}

bool VDBLanguageRoot::GetProcessOptionDefault() { return GetOutermostRoot()->fProcessOptionDefault; }

VDBLanguageContext* VDBLanguageRoot::FindContextById(sLONG identifier, bool interprocess) {
  VDBLanguageRoot* root = GetOutermostRoot();
  if (interprocess) {
    // The first registered of that root.
    auto it = root->fContextsByRoot.find(identifier & kDBLanguageRootSerialMask);
    return it == root->fContextsByRoot.end() || it->second.empty() ? nullptr : it->second.front();
  }
  auto it = root->fContexts.find(identifier);
  return it == root->fContexts.end() ? nullptr : it->second;
}

void VDBLanguageRoot::RegisterContext(VDBLanguageContext* context) {
  VDBLanguageRoot* root = GetOutermostRoot();
  root->fContexts[context->GetIdentifier()] = context;
  root->fContextsByRoot[fSerial & kDBLanguageRootSerialMask].push_back(context);
}

void VDBLanguageRoot::UnregisterContext(VDBLanguageContext* context) {
  VDBLanguageRoot* root = GetOutermostRoot();
  auto it = root->fContexts.find(context->GetIdentifier());
  if (it != root->fContexts.end() && it->second == context) root->fContexts.erase(it);
  auto list = root->fContextsByRoot.find(context->GetIdentifier() & kDBLanguageRootSerialMask);
  if (list == root->fContextsByRoot.end()) return;
  std::vector<VDBLanguageContext*>& contexts = list->second;
  auto found = std::find(contexts.begin(), contexts.end(), context);
  if (found != contexts.end()) contexts.erase(found);
}

bool VDBLanguageRoot::KeepContext(VDBLanguageContext* context) {
  {
    std::lock_guard<std::mutex> lock(fKeptLock);
    if (fKept.size() >= kKeptContexts) return false;
  }
  if (!context || context->GetRoot() != this || !context->PrepareForReuse()) return false;
  std::lock_guard<std::mutex> lock(fKeptLock);
  if (fKept.size() >= kKeptContexts) return false;  // reset all the same: the caller releases it
  fKept.push_back({context, ThisThread()});
  return true;
}

VDBLanguageContext* VDBLanguageRoot::TakeKeptContext() {
  std::lock_guard<std::mutex> lock(fKeptLock);
  const void* thread = ThisThread();
  for (size_t i = fKept.size(); i-- > 0;) {
    if (fKept[i].thread != thread) continue;
    VDBLanguageContext* context = fKept[i].context;
    fKept.erase(fKept.begin() + std::ptrdiff_t(i));
    ++fReusedContexts;
    return context;
  }
  return nullptr;
}

nexa::sLONG8 VDBLanguageRoot::GetReusedContextCount() const {
  std::lock_guard<std::mutex> lock(fKeptLock);
  return fReusedContexts;
}

void VDBLanguageRoot::ReleaseKeptContexts() {
  std::vector<KeptContext> kept;
  {
    std::lock_guard<std::mutex> lock(fKeptLock);
    kept.swap(fKept);
  }
  for (const KeptContext& entry : kept) entry.context->Release();
}
