#include "ui/dialogs/FormRecordUtilities.h"

#include <filesystem>

#include "forms/VFormContext.h"
#include "forms/input/DialQzRec.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "lists/VTree.h"
#include "lists/VTreeDisplayLink.h"
#include "runtime/StandardFolder.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

void SetFolder(const fs::path& folder, VString& out) {
  if (folder.empty()) {
    out.Clear();
    return;
  }
  std::string text = folder.string();
  if (text.back() != '/') text += '/';
  out = VString(text.c_str());
}

}  // namespace

void GetLanguageFolderPath(const IStandardFolderDatabase* database, VString& ioPath, sLONG selector, bool create) {
  static const struct {
    sLONG selector, kind;
    bool forceCreate;
  } kFolders[] = {{-1, 34, false}, {0, 4, false}, {1, 26, true}, {2, 24, true}, {4, 3, false},
                  {5, 3, false},   {6, 40, true}, {7, 44, true}};
  if (selector == 3) {
    if (database && database->IsApplicationConstructFlagSet()) SetFolder(GetStandardFolder(3, create, database), ioPath);
    return;
  }
  if (selector == 8) {
    if (database) SetFolder(database->GetStructureFilePath().parent_path(), ioPath);
    return;
  }
  for (const auto& f : kFolders)
    if (f.selector == selector) {
      SetFolder(GetStandardFolder(f.kind, f.forceCreate || create, database), ioPath);
      return;
    }
}

uWORD LegacyJustification(uWORD word) { return uWORD((word >> 8) & 0xB); }

uWORD LegacyStyleToFlags(uWORD style) {
  uWORD flags = 0;
  if (style & 0x8) flags |= 1 << 11;
  if ((style & 0x6) == 0x4) flags |= 1 << 9;
  if (style & 0x1) flags |= 1 << 8;
  return flags;
}

uWORD StyleFlagsToLegacy(uWORD flags) { return uWORD(((flags >> 4) & 1) | (flags & 0xA)); }

uWORD LegacyFontStyleBits(uWORD style) {
  const uWORD bits = uWORD(((style & 0x8) ? 0x4 : 0) | ((style & 0x2) ? 0x1 : 0) | ((style & 0x1) ? 0x8 : 0));
  return uWORD(bits * 2);
}

void FormatTextStyleKey(const VString& name, sLONG size, uLONG flags, VString& out) {
  out.Clear();
  if (name.IsEmpty() && size == 0) return;
  const uLONG number = (flags & 1) + ((flags & 6) ? 2 : 0) + (flags & 8) + (flags & 16);
  out = name;
  out += VString(("{{{}}}" + std::to_string(size) + "{{{}}}" + std::to_string(number)).c_str());
}

namespace {

VFormContext* DialogForm(DialQzRec* record) {
  saisierec* controller = record ? record->GetController() : nullptr;
  return controller ? controller->GetFormContext() : nullptr;
}

}  // namespace

VFormObject* FindDialogObject(DialQzRec* record, const VString& name) {
  VFormContext* form = DialogForm(record);
  if (!form) return nullptr;
  for (VFormObjectIterator i(form); i.GetCurrent(); i.Next())
    if (i.GetCurrent()->name.EqualToString(name, true)) return GetRecordFormObject(i.GetCurrent());
  return nullptr;
}

void EnableDialogObject(DialQzRec* record, const VString& name, bool enabled) {
  if (VFormObject* object = FindDialogObject(record, name)) object->SetEnabled(enabled);
}

IDisplayLink* DialogListView(VTree* list, DialQzRec* record) {
  IDisplayLink* link = list->FindBestDisplay(true, DialogForm(record));
  return link && link->GetDisplayKind() == ETreeDisplayKind::kArea ? link : nullptr;
}

VTreeItem* RetainDialogListSelection(VTree* list, DialQzRec* record) {
  if (IDisplayLink* view = DialogListView(list, record)) return view->RetainSelectedItemAt(1);
  if (list->HasPendingReferences()) {
    for (sLONG i = 1; i <= list->GetItemCount(); ++i)
      if (list->GetItemAt(i)->GetRef() == list->GetPendingReference(1)) return list->RetainItemAt(i);
  }
  if (list->HasPendingPositions()) return list->RetainItemAt(list->GetPendingPosition(1));
  return nullptr;
}

void SelectDialogListItem(VTree* list, DialQzRec* record, VTreeItem* item) {
  if (IDisplayLink* view = DialogListView(list, record)) {
    view->ClearSelection();
    view->SelectItem(item, false);
    view->RedrawDisplay();
    return;
  }
  list->ClearPendingSelection();
  list->AddPendingPosition(list->IndexOfItem(item));
}
