#include "app/process/QzLanguageProcess.h"

#include "app/base/LanguageProcessTable.h"
#include "app/process/ErrorStackArrays.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/VErrorLocalizer.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzLegacyGlobals.h"
#include "runtime/VQzScheduler.h"

using nexa::sLONG;

namespace {

void (*gEndHook)(taskuser*) = nullptr;

void RunLanguageProcess(void* data) {
  auto* record = static_cast<taskuser*>(data);
  record->SetProcessNumber(CurrentProcessNumber());
  if (LanguageProcessEntry entry = record->GetEntry()) entry(record);
  EndLanguageProcess(record);
}

}  // namespace

sLONG CreateLanguageProcess(LanguageProcessEntry entry, const nexa::VString& name, sLONG kind, sLONG options,
                            size_t stackSize, void* entryData, bool background) {
  auto owned = std::make_unique<taskuser>(background, name, kind, options);
  taskuser* record = owned.get();
  record->SetEntry(entry);
  record->SetEntryData(entryData);
  LanguageProcessTable::Get().Add(std::move(owned));
  bool onMainTask = CurrentProcessNumber() == 0;
  taskuser* previous = GetCurrentTaskUser();
  SetCurrentTaskUser(record);
  // Resource files are not chosen by the options yet: the process starts with the current one.
  sLONG number = NewProcess(name, RunLanguageProcess, 1, stackSize + 40960, VQzLegacyGlobals::GetResFile(), record);
  SetCurrentTaskUser(previous);
  if (number < 0) {
    LanguageProcessTable::Get().Remove(record);
    return -1;
  }
  // From a process, the new one may already have run and ended: it numbers its record itself,
  // unless it has not run yet, when the creator's lookups by name must already find it.
  if (onMainTask || (LanguageProcessTable::Get().Contains(record) && record->GetProcessNumber() <= 0))
    record->SetProcessNumber(number);
  return number;
}

void EndLanguageProcess(taskuser* record) {
  if (!record) return;
  if (record->IsAbortRequested()) NoteProcessStopped();
  if (gEndHook) gEndHook(record);
  record->SetEnded(true);
  if (GetCurrentTaskUser() == record) SetCurrentTaskUser(nullptr);
  LanguageProcessTable::Get().Remove(record);
}

void SetLanguageProcessEndHook(void (*hook)(taskuser* record)) { gEndHook = hook; }

void RunLanguageProcesses(const std::function<bool()>& quit) {
  if (!VQzScheduler::Get()) return;
  while (!quit() && LanguageProcessTable::Get().GetCount() > 0) WaitNextProcessEvent(60, 0xFFFF);
}

void RegisterErrorLocalizers() {
  auto localizer = nexa::VRefPtr<VErrorLocalizer>::Adopt(new VErrorLocalizer());
  nexa::VErrorBase::RegisterLocalizer(kQzRuntimeComponent, localizer.Get());
  InstallErrorStackArrays();
}

nexa::sLONG ProcessKindForName(const nexa::VString& name) {
  return name.GetLength() > 0 && name.GetCPointer()[0] == '$' ? kLocalProcessKind : kProcessKind;
}
