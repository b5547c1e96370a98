#include "design/VUndoLayout.h"

#include "runtime/QzStringLists.h"

using namespace nexa;

VUndoCmdContainer::~VUndoCmdContainer() {
  for (VUndoCmd* c = fFirst; c;) {
    VUndoCmd* older = c->next;
    delete c;
    c = older;
  }
}

VUndoLayout::~VUndoLayout() { Clear(); }

void VUndoLayout::DeleteList(VUndoCmdContainer*& list) {
  while (list) {
    VUndoCmdContainer* older = list->GetNext();
    delete list;
    list = older;
  }
}

void VUndoLayout::DiscardList(VUndoCmdContainer* list, bool inUndoList) {
  for (VUndoCmdContainer* a = list; a; a = a->GetNext())
    for (VUndoCmd* c = a->GetFirstCommand(); c; c = c->next) c->Discard(inUndoList);
}

void VUndoLayout::Begin(VUndoCmdContainer* action) {
  CloseAction();
  ClearRedo();
  action->SetNext(fUndo);
  fUndo = action;
  fCurrent = action;
}

void VUndoLayout::BeginAction(sWORD id) { Begin(new VUndoCmdContainer(id, VString())); }

VUndoCmdContainer* VUndoLayout::BeginNamedAction(const VString& name) {
  auto* action = new VUndoCmdContainer(-1, name);
  Begin(action);
  return action;
}

void VUndoLayout::CloseAction() {
  VUndoCmdContainer* action = fCurrent;
  fCurrent = nullptr;
  if (!action || action->GetFirstCommand()) return;
  VUndoCmdContainer* before = nullptr;
  for (VUndoCmdContainer* a = fUndo; a; before = a, a = a->GetNext()) {
    if (a != action) continue;
    if (before)
      before->SetNext(a->GetNext());
    else
      fUndo = a->GetNext();
    delete a;
    return;
  }
}

VUndoCmdContainer* VUndoLayout::AddCommand(VUndoCmd* command) {
  if (!command) return fCurrent;
  if (!fCurrent) {
    delete command;
    return nullptr;
  }
  fCurrent->PushCommand(command);
  return fCurrent;
}

void VUndoLayout::PlayBack(VUndoCmdContainer*& from, VUndoCmdContainer*& to, VLayoutDocument& document,
                           bool keepInverses) {
  VUndoCmdContainer* action = from;
  if (!action) return;
  // Off its list first: a command's Undo may record nothing, but the lists stay consistent.
  from = action->GetNext();
  action->SetNext(nullptr);
  if (action == fCurrent) fCurrent = nullptr;
  VUndoCmd* inverses = nullptr;
  for (VUndoCmd* c = action->GetFirstCommand(); c;) {
    VUndoCmd* older = c->next;
    VUndoCmd* inverse = c->Undo(document, keepInverses);
    if (inverse) {
      inverse->next = inverses;
      inverses = inverse;
    }
    if (fSavedMark == c) fSavedMark = inverse;
    delete c;
    c = older;
  }
  action->SetFirstCommand(inverses);
  if (keepInverses && inverses) {
    action->SetNext(to);
    to = action;
  } else {
    delete action;
  }
}

void VUndoLayout::Undo(VLayoutDocument& document, bool keepRedo) { PlayBack(fUndo, fRedo, document, keepRedo); }

void VUndoLayout::Redo(VLayoutDocument& document) { PlayBack(fRedo, fUndo, document, true); }

void VUndoLayout::ClearRedo() {
  DiscardList(fRedo, false);
  // A saved state among what is dropped can no longer be reached: the mark would name a
  // deleted command.
  for (VUndoCmdContainer* a = fRedo; a && fSavedMark; a = a->GetNext())
    for (VUndoCmd* c = a->GetFirstCommand(); c; c = c->next)
      if (c == fSavedMark) fSavedMark = nullptr;
  DeleteList(fRedo);
}

void VUndoLayout::Clear() {
  DeleteList(fUndo);
  ClearRedo();
  fCurrent = nullptr;
  fSavedMark = nullptr;
}

void VUndoLayout::NotifyDiscard() {
  DiscardList(fUndo, true);
  DiscardList(fRedo, false);
}

void VUndoLayout::SetSavedMark() { fSavedMark = fUndo ? fUndo->GetFirstCommand() : nullptr; }

void VUndoLayout::RevertToSavedMark(VLayoutDocument& document) {
  bool inRedo = false;
  if (fSavedMark) {
    for (VUndoCmdContainer* a = fRedo; a && a->GetFirstCommand() && !inRedo; a = a->GetNext())
      for (VUndoCmd* c = a->GetFirstCommand(); c && !inRedo; c = c->next) inRedo = c == fSavedMark;
  }
  if (inRedo) {
    while (fRedo && fRedo->GetFirstCommand()) {
      bool holdsMark = false;
      for (VUndoCmd* c = fRedo->GetFirstCommand(); c && !holdsMark; c = c->next) holdsMark = c == fSavedMark;
      Redo(document);
      if (holdsMark) break;
    }
    return;
  }
  while (fUndo && fUndo->GetFirstCommand() && fUndo->GetFirstCommand() != fSavedMark) Undo(document, true);
}

void VUndoLayout::GetUndoActionName(VString& out) const {
  if (fUndo)
    fUndo->GetName(out);
  else
    out.Clear();
}

void VUndoLayout::GetRedoActionName(VString& out) const {
  if (fRedo)
    fRedo->GetName(out);
  else
    out.Clear();
}

VString UndoMenuItemText(const VUndoLayout& undo, bool redo) {
  VString text;
  LookupIndexedString(text, 804, redo ? 3 : 4);
  const sWORD id = redo ? undo.GetRedoActionId() : undo.GetUndoActionId();
  VString name;
  if (id > 0) {
    LookupIndexedString(name, 804, id + 4);
  } else if (id == -1) {
    if (redo)
      undo.GetRedoActionName(name);
    else
      undo.GetUndoActionName(name);
  }
  if (!name.IsEmpty()) {
    text.AppendUniChar(' ');
    text.AppendString(name);
  }
  return text;
}
