#include "design/methodeditor/VOMSignalHolder.h"

#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VCodeDescriptor.h"
#include "design/explorer/GroupMgr.h"

using namespace nexa;

namespace {

// The removal is of the edited code's database: a number alone names code in every database.
bool SameDatabase(const VCodeDescriptor* code, const GroupMgr* groups) {
  if (!code || !groups || !groups->GetDatabase()) return false;
  return code->GetDatabase() == static_cast<const IQzLanguageDatabase*>(groups->GetDatabase());
}

// The table and form of a form's code, false for other code.
bool FormOfCode(const VCodeDescriptor* code, sLONG& table, sLONG& form) {
  if (const auto* method = dynamic_cast<const VFormMethodDesc*>(code)) {
    table = method->GetTableNumber(), form = method->GetFormID();
    return true;
  }
  if (const auto* object = dynamic_cast<const VFormObjectMethodDesc*>(code)) {
    table = object->GetTableNumber(), form = object->GetFormID();
    return true;
  }
  return false;
}

}  // namespace

bool VOMSignalHolder::IsRemovedMethod(const VCodeDescriptor* code, const GroupMgr* groups, sLONG method) {
  if (!SameDatabase(code, groups)) return false;
  const sWORD kind = code->GetKind();
  return (kind == kCodeProjectMethod || kind == kCodeExecuteOnServer) && code->GetIdentifier() == method;
}

bool VOMSignalHolder::IsRemovedForm(const VCodeDescriptor* code, const GroupMgr* groups, sLONG table, sLONG form) {
  sLONG codeTable = 0, codeForm = 0;
  return SameDatabase(code, groups) && FormOfCode(code, codeTable, codeForm) && codeTable == table && codeForm == form;
}

bool VOMSignalHolder::IsRemovedTable(const VCodeDescriptor* code, const GroupMgr* groups, sLONG table) {
  if (!SameDatabase(code, groups) || table <= 0) return false;
  // Only code that belongs to a table goes with it: a project method numbered as a table stays.
  sLONG codeTable = 0, codeForm = 0;
  if (FormOfCode(code, codeTable, codeForm)) return codeTable == table;
  return code->GetKind() == kCodeTriggerMethod && code->GetIdentifier() == table;
}

VOMSignalHolder::VOMSignalHolder(IMethodEditorSignalTarget& target, CodeEditorSignals& area, VCodeDescriptor* code,
                                 GroupMgr* groups, VTask* eventTask)
    : fTarget(target), fArea(area), fGroups(groups) {
  IMethodEditorSignalTarget* t = &target;
  VTask* task = eventTask ? eventTask : VTask::GetCurrent();
  area.stateChanged.Connect(this, task, [t] { t->UpdateCommandStates(); });
  area.caretChanged.Connect(this, task, [t] { t->UpdateStatusVariables(); });
  area.plainNotification.Connect(this, task, [] {});
  area.contextMenuRequested.Connect(this, task, [t](sLONG x, sLONG y, bool) { t->ShowEditorContextMenu(x, y); });
  area.textCopied.Connect(this, task, [t](const VString& text) { t->AddCopiedText(text); });
  area.tipsRequested.Connect(this, task,
                             [t](const std::vector<CompletionTip>& tips, sLONG x, sLONG y) { t->ShowTips(tips, x, y); });
  area.tipsClosed.Connect(this, task, [t] { t->CloseTips(); });
  area.tipsUpdateRequested.Connect(this, task, [t] { t->FollowTips(); });
  area.currentTipRequested.Connect(this, task, [t](const std::shared_ptr<CompletionTip>& tip) {
    CompletionTip selected;
    if (t->GetSelectedTip(selected)) *tip = selected;
  });
  area.commandRequested.Connect(
      this, task, [t](uLONG code, sLONG value, sLONG extra, const std::shared_ptr<std::atomic<bool>>& handled) {
        if (t->HandleEditorCommand(code, value, extra)) *handled = true;
      });
  area.keyTyped.Connect(this, task, [](uLONG) {});
  area.macroRequested.Connect(this, task, [t](sLONG index) { t->RunMacroAtCaret(index); });
  area.userClipboardRequested.Connect(this, task, [t](sLONG index, bool store) { t->UseUserClipboard(index, store); });
  area.tipsWindowQuery.Connect(this, task, [t](const std::shared_ptr<std::atomic<bool>>& shown) {
    if (t->HasTips()) *shown = true;
  });
  if (!fGroups) return;
  const VRefPtr<VCodeDescriptor> kept(code);
  GroupMgr* manager = fGroups.Get();
  fMethodConnection = manager->GetMethodSignal().Connect([t, kept, manager](sLONG id) {
    if (IsRemovedMethod(kept.Get(), manager, id)) t->CloseRemovedCode();
  });
  fFormConnection = manager->GetFormSignal().Connect([t, kept, manager](VDBQzTableProxy* table, sLONG form) {
    if (IsRemovedForm(kept.Get(), manager, table ? table->GetTableNumber() : 0, form)) t->CloseRemovedCode();
  });
  fTableConnection = manager->GetTableSignal().Connect([t, kept, manager](VDBQzTableProxy* table) {
    if (table && IsRemovedTable(kept.Get(), manager, table->GetTableNumber())) t->CloseRemovedCode();
  });
}

VOMSignalHolder::~VOMSignalHolder() { Disconnect(); }

void VOMSignalHolder::Disconnect() {
  fArea.stateChanged.Disconnect(this);
  fArea.caretChanged.Disconnect(this);
  fArea.plainNotification.Disconnect(this);
  fArea.contextMenuRequested.Disconnect(this);
  fArea.textCopied.Disconnect(this);
  fArea.tipsRequested.Disconnect(this);
  fArea.tipsClosed.Disconnect(this);
  fArea.tipsUpdateRequested.Disconnect(this);
  fArea.currentTipRequested.Disconnect(this);
  fArea.commandRequested.Disconnect(this);
  fArea.keyTyped.Disconnect(this);
  fArea.macroRequested.Disconnect(this);
  fArea.userClipboardRequested.Disconnect(this);
  fArea.tipsWindowQuery.Disconnect(this);
  if (!fGroups) return;
  fGroups->GetMethodSignal().Disconnect(fMethodConnection);
  fGroups->GetFormSignal().Disconnect(fFormConnection);
  fGroups->GetTableSignal().Disconnect(fTableConnection);
  fGroups = nullptr;
}
