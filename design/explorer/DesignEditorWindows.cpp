#include "design/explorer/DesignEditorWindows.h"

#include <algorithm>
#include <utility>

#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VCodeDescriptor.h"
#include "design/VMethodInfo.h"
#include "design/VMethodList.h"
#include "forms/records/VFormList.h"
#include "network/protocol/QzChangeNotices.h"
#include "runtime/QzAlerts.h"

using namespace nexa;

namespace {

std::vector<IDesignEditorWindow*>& Windows() {
  static std::vector<IDesignEditorWindow*> windows;
  return windows;
}

bool IsRegistered(IDesignEditorWindow* window) {
  return std::find(Windows().begin(), Windows().end(), window) != Windows().end();
}

}  // namespace

void RegisterDesignEditorWindow(IDesignEditorWindow* window) {
  if (window && !IsRegistered(window)) Windows().push_back(window);
}

void UnregisterDesignEditorWindow(IDesignEditorWindow* window) {
  Windows().erase(std::remove(Windows().begin(), Windows().end(), window), Windows().end());
}

std::vector<IDesignEditorWindow*> GetDesignEditorWindows() { return Windows(); }

IDesignEditorWindow* FindMethodEditorWindow(const IQzLanguageDatabase* database, sLONG methodID) {
  for (IDesignEditorWindow* window : Windows()) {
    const VCodeDescriptor* code = window->GetCodeDescriptor();
    if (code && code->GetDatabase() == database && code->GetIdentifier() == methodID) return window;
  }
  return nullptr;
}

IDesignEditorWindow* FindFormEditorWindow(const void* formListOwner, sLONG formKey) {
  for (IDesignEditorWindow* window : Windows())
    if (!window->GetCodeDescriptor() && window->GetFormListOwner() == formListOwner && window->GetFormKey() == formKey)
      return window;
  return nullptr;
}

bool OpenMethodEditor(const VCodeDescriptor* descriptor, sLONG line) {
  IDesignEditorWindow* window =
      descriptor ? FindMethodEditorWindow(descriptor->GetDatabase(), descriptor->GetIdentifier()) : nullptr;
  if (!window) return false;
  window->BringToFront();
  if (line != 0) window->HandleEditorCommand(kEditorCommandGotoLine, line);
  return true;
}

namespace {
// The program's openers of new editor windows, one of each kind.
template <class Opener>
Opener& InstalledOpener() {
  static Opener opener;
  return opener;
}
CodeDescriptorEditorOpener& Opener() { return InstalledOpener<CodeDescriptorEditorOpener>(); }
FormEditorOpener& FormOpener() { return InstalledOpener<FormEditorOpener>(); }
FormPropertiesOpener& PropertiesOpener() { return InstalledOpener<FormPropertiesOpener>(); }

// The other clients hear who opens which method (action 0x40000).
void TellMethodOpened(sLONG id, sLONG table, sLONG parameter) {
  VStructInfo notice(0x40000, id, table);
  notice.parameter = parameter;
  notice.Send();
}
}  // namespace

sLONG GetTriggerOfTable(VQzDatabase* database, const VDBQzTableProxy* table) {
  VQzDatabase_application_impl* application = database ? database->GetApplicationDatabase() : nullptr;
  return application && table && !table->GetParent() ? application->GetTriggerMethodId(table) : 0;
}

bool EditTrigger(VQzDatabase* database, VDBQzTableProxy* table) {
  const sLONG id = GetTriggerOfTable(database, table);
  if (id == 0) return false;
  TellMethodOpened(id, table->GetTableNumber(), 3);
  auto descriptor = VRefPtr<VTriggerMethodDesc>::Adopt(new VTriggerMethodDesc(database, table->GetTableNumber(), id));
  return OpenCodeDescriptorEditor(descriptor.Get());
}

bool EditDatabaseMethod(VQzDatabase* database, sLONG kind) {
  const sLONG id = database ? database->GetDatabaseMethod(kind) : 0;
  if (id == 0) return false;
  TellMethodOpened(id, 0, 1);
  auto descriptor = VRefPtr<VDatabaseMethodDesc>::Adopt(
      new VDatabaseMethodDesc(database, id, VString(GetDatabaseMethodName(kind)), sWORD(kind)));
  return OpenCodeDescriptorEditor(descriptor.Get());
}

void SetFormPropertiesOpener(FormPropertiesOpener opener) { PropertiesOpener() = std::move(opener); }

bool ShowFormPropertiesByKey(VQzDatabase* database, VDBQzTableProxy* table, sLONG formKey) {
  VFormList* forms = table ? table->GetFormList() : database ? database->GetProjectFormList() : nullptr;
  if (!forms || forms->FindFormByKey(formKey) == 0) return false;
  return PropertiesOpener() && PropertiesOpener()(database, table, formKey);
}

void SetCodeDescriptorEditorOpener(CodeDescriptorEditorOpener opener) { Opener() = std::move(opener); }

bool OpenCodeDescriptorEditor(const VCodeDescriptor* descriptor) {
  if (!descriptor) return false;
  if (OpenMethodEditor(descriptor, 0)) return true;
  return Opener() && Opener()(*descriptor);
}

void SetFormEditorOpener(FormEditorOpener opener) { FormOpener() = std::move(opener); }

bool EditFormOrFormMethod(VQzDatabase* database, VDBQzTableProxy* table, sLONG formKey, bool method) {
  VFormList* forms = table ? table->GetFormList() : database ? database->GetProjectFormList() : nullptr;
  if (!forms || forms->FindFormByKey(formKey) == 0) return false;
  if (method) {
    auto info = VRefPtr<VFormInfo>::Adopt(forms->NewFormInfoByKey(formKey));
    IDesignEditorWindow* window = info && info->GetFormMethodID() != 0
                                      ? FindMethodEditorWindow(database, info->GetFormMethodID())
                                      : nullptr;
    if (window) window->BringToFront();
    return window != nullptr;
  }
  // A project form's list is the database's.
  const void* owner = table ? static_cast<const void*>(table) : static_cast<const void*>(database);
  if (IDesignEditorWindow* window = FindFormEditorWindow(owner, formKey)) {
    window->BringToFront();
    return true;
  }
  return FormOpener() && FormOpener()(database, table, formKey);
}

bool EditProjectMethod(VQzDatabase* database, sLONG methodID, bool alert, sLONG line) {
  if (!database || methodID == 0) return false;
  auto descriptor = VRefPtr<VProjectMethodDesc>::Adopt(new VProjectMethodDesc(database, methodID));
  if (OpenMethodEditor(descriptor.Get(), line)) return true;
  VMethodList* methods = database->GetMethodList();
  auto info = VRefPtr<VMethodInfo>::Adopt(methods ? methods->RetainMethodInfoById(methodID, database) : nullptr);
  if (info && !info->CanModify()) {
    if (alert) ShowIndexedAlert(QzWindowRef(0), 444, 1);
    return false;
  }
  if (!Opener() || !Opener()(*descriptor)) return false;
  if (line != 0) OpenMethodEditor(descriptor.Get(), line);
  return true;
}

void RetitleMethodEditor(const IQzLanguageDatabase* database, sLONG methodID) {
  IDesignEditorWindow* window = FindMethodEditorWindow(database, methodID);
  if (!window) return;
  VString title;
  window->GetCodeDescriptor()->GetName(title, 0);
  window->SetTitle(title);
}

void RetitleFormEditor(const void* formListOwner, sLONG formKey, const VString& title) {
  if (IDesignEditorWindow* window = FindFormEditorWindow(formListOwner, formKey)) window->SetTitle(title);
}

void CloseMethodEditorOf(const IQzLanguageDatabase* database, sLONG methodID) {
  if (IDesignEditorWindow* window = FindMethodEditorWindow(database, methodID))
    window->HandleEditorCommand(kEditorCommandClose, 0);
}

void CloseFormEditorOf(const void* formListOwner, sLONG formKey) {
  if (IDesignEditorWindow* window = FindFormEditorWindow(formListOwner, formKey))
    window->HandleEditorCommand(kEditorCommandClose, 0);
}

void SaveAllDesignWindows(sLONG process) {
  for (IDesignEditorWindow* window : GetDesignEditorWindows())
    if (IsRegistered(window) && window->GetProcess() == process) window->HandleEditorCommand(kEditorCommandSave, 0);
}

void CloseDesignWindowsOfProcess(sLONG process) {
  // Each window is asked once: one that refuses to close stays, and the walk still ends.
  std::vector<IDesignEditorWindow*> handled;
  for (;;) {
    IDesignEditorWindow* next = nullptr;
    for (IDesignEditorWindow* window : Windows())
      if (window->GetProcess() == process && std::find(handled.begin(), handled.end(), window) == handled.end()) {
        next = window;
        break;
      }
    if (!next) break;
    handled.push_back(next);
    next->HandleEditorCommand(kEditorCommandClose, 0);
  }
}
