#include "design/methodeditor/VOMSignalHolder.h"

#include <algorithm>
#include <utility>

#include "design/VCodeDescriptor.h"

using namespace nexa;

namespace {

std::vector<VOMSignalHolder*> gHolders;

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

bool VOMSignalHolder::IsRemoved(const VCodeDescriptor* code, const RemovedCode& removed) {
  if (!code || !removed.database || code->GetDatabase() != removed.database) return false;
  sLONG table = 0, form = 0;
  const bool ofForm = FormOfCode(code, table, form);
  switch (removed.kind) {
    case RemovedCode::Kind::Method:
      return (code->GetKind() == kCodeProjectMethod || code->GetKind() == kCodeExecuteOnServer) &&
             code->GetIdentifier() == removed.id;
    case RemovedCode::Kind::Form:
      return ofForm && table == removed.table && form == removed.id;
    case RemovedCode::Kind::Table:
      if (removed.table <= 0) return false;
      if (ofForm) return table == removed.table;
      return code->GetKind() == kCodeTriggerMethod && code->GetIdentifier() == removed.table;
  }
  return false;
}

void VOMSignalHolder::CodeRemoved(const RemovedCode& removed) {
  // A window that closes takes its holder out of the list.
  const std::vector<VOMSignalHolder*> holders = gHolders;
  for (VOMSignalHolder* holder : holders)
    if (std::find(gHolders.begin(), gHolders.end(), holder) != gHolders.end() && IsRemoved(holder->fCode.Get(), removed))
      holder->fTarget.CloseRemovedCode();
}

VOMSignalHolder::VOMSignalHolder(IMethodEditorSignalTarget& target, CodeEditorSignals& area, VCodeDescriptor* code,
                                 VTask* eventTask)
    : fTarget(target), fCode(code) {
  IMethodEditorSignalTarget* t = &target;
  VTask* task = eventTask ? eventTask : VTask::GetCurrent();
  // A message already posted, or one whose waiting raiser gave up, still runs after the window
  // is gone; the flag, cleared on disconnecting, makes it a no-op instead of a call into freed memory.
  auto live = [alive = fAlive](auto call) {
    return [alive, call](auto&&... args) {
      if (alive->load()) call(std::forward<decltype(args)>(args)...);
    };
  };
  // Connected through hold, which keeps how to disconnect each.
  auto hold = [this, task](auto& signal, auto call) {
    signal.Connect(this, task, std::move(call));
    fDisconnects.push_back([&signal, this] { signal.Disconnect(this); });
  };
  hold(area.stateChanged, live([t] { t->UpdateCommandStates(); }));
  hold(area.caretChanged, live([t] { t->UpdateStatusVariables(); }));
  hold(area.plainNotification, [] {});
  hold(area.contextMenuRequested, live([t](sLONG x, sLONG y, bool) { t->ShowEditorContextMenu(x, y); }));
  hold(area.textCopied, live([t](const VString& text) { t->AddCopiedText(text); }));
  hold(area.tipsRequested,
       live([t](const std::vector<CompletionTip>& tips, sLONG x, sLONG y) { t->ShowTips(tips, x, y); }));
  hold(area.tipsClosed, live([t] { t->CloseTips(); }));
  hold(area.tipsUpdateRequested, live([t] { t->FollowTips(); }));
  hold(area.currentTipRequested, live([t](const std::shared_ptr<CodeEditorSignals::TipCell>& cell) {
         CompletionTip selected;
         if (t->GetSelectedTip(selected)) cell->Fill(selected);
       }));
  hold(area.commandRequested,
       live([t](uLONG code, sLONG value, sLONG extra, const std::shared_ptr<std::atomic<bool>>& handled) {
         if (t->HandleEditorCommand(code, value, extra)) *handled = true;
       }));
  hold(area.keyTyped, [](uLONG) {});
  hold(area.macroRequested, live([t](sLONG index) { t->RunMacroAtCaret(index); }));
  hold(area.userClipboardRequested, live([t](sLONG index, bool store) { t->UseUserClipboard(index, store); }));
  hold(area.tipsWindowQuery, live([t](const std::shared_ptr<std::atomic<bool>>& shown) {
         if (t->HasTips()) *shown = true;
       }));
  gHolders.push_back(this);
}

VOMSignalHolder::~VOMSignalHolder() { Disconnect(); }

void VOMSignalHolder::Disconnect() {
  *fAlive = false;
  for (const auto& disconnect : fDisconnects) disconnect();
  fDisconnects.clear();
  std::erase(gHolders, this);
}
