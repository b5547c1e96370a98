#include "design/mover/VDBMoverDelegate.h"

#include <algorithm>

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/mover/MoverNaming.h"
#include "design/mover/VAbstractQzMethod.h"
#include "design/mover/VDBMover.h"
#include "design/mover/VDBMoverPrefs.h"
#include "design/mover/VQzForm.h"
#include "design/mover/VQzPict.h"
#include "forms/input/DialQzRec.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"
#include "lists/VEnumManager.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fundus/VValueBag.h"
#include "resources/VPictureLibrary.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

VDBMoverDelegate* gCurrentDelegate = nullptr;

constexpr uBYTE kBooleanArray = 22;
constexpr uBYTE kTextArray = 34;
constexpr uBYTE kLongArray = 16;

const char* const kRowArrays[][2] = {
    {"MOV_C_arrObjectNames", "t"},     {"MOV_C_arrObjectTypes", "t"},    {"MOV_C_arrHandleObject", "b"},
    {"MOV_C_arrMovingType", "l"},      {"MOV_C_arrAlternateObjects", "t"}, {"MOV_C_arrVQzObjectPtr", "l"},
    {"MOV_C_arrColors", "l"},          {"MOV_C_arrStyles", "l"},          {"MOV_C_arrActionNames", "t"},
};

bool Contains(const std::vector<VString>& names, const VString& name) {
  return std::any_of(names.begin(), names.end(), [&name](const VString& n) { return n.EqualToString(name, false); });
}

void AddSorted(std::vector<VString>& names, const VString& name) {
  if (name.IsEmpty() || Contains(names, name)) return;
  names.insert(std::upper_bound(names.begin(), names.end(), name,
                                [](const VString& a, const VString& b) { return a.CompareToString(b) == CR_SMALLER; }),
               name);
}

// The display name of a kind (string list 350).
VString KindText(const VQzObject& o) {
  static const char* const kDefaults[] = {"Choice list", "Style sheet", "Filter",      "Picture",
                                          "Menu bar",    "Tip",         "Table",       "Form",
                                          "Project method", "Method",    "String list"};
  sLONG k = 0;
  if (o.IsList()) k = 1;
  else if (o.IsStyleSheet()) k = 2;
  else if (o.IsFilter()) k = 3;
  else if (o.IsPicture()) k = 4;
  else if (o.IsMenuBar()) k = 5;
  else if (o.IsTip()) k = 6;
  else if (o.IsTable()) k = 7;
  else if (o.IsForm()) k = 8;
  else if (o.IsProjectMethod()) k = 9;
  else if (o.IsMethod()) k = 10;
  else if (o.IsStringList()) k = 11;
  VString out;
  if (k > 0 && !LookupIndexedString(out, 350, k)) out = VString(kDefaults[k - 1]);
  return out;
}

VString ListString(sLONG index, const char* fallback) {
  VString out;
  if (!LookupIndexedString(out, 682, index)) out = VString(fallback);
  return out;
}

// An object of the flat list that is a dependency of another object of it (below the top).
bool IsDependencyInList(const VQzObjectList& list, const VQzObject& object, sLONG level) {
  for (VQzObject* element : list) {
    if (!element) continue;
    if (element->GetDependencies()) {
      if (IsDependencyInList(*element->GetDependencies(), object, level + 1)) return true;
    } else if (level != 1 && element->IsEqual(object)) {
      return true;
    }
  }
  return false;
}

// A copy of a dialog array, read element by element (0 or false outside it).
class StDialogArray {
 public:
  StDialogArray(DialQzRec* record, const char* name) {
    fOk = record && GetDialogVariable(record, VString(name), &fCell) == 0;
  }
  ~StDialogArray() { ClearValueCell(&fCell); }
  StDialogArray(const StDialogArray&) = delete;
  StDialogArray& operator=(const StDialogArray&) = delete;
  bool Has(sLONG n) const { return fOk && n >= 1 && n <= GetArrayValueCount(&fCell); }
  bool Boolean(sLONG n) const { return Has(n) && (fCell.type == VT_ARRAY_BOOLEAN ? GetBooleanElement(&fCell, n) : GetLongElement(&fCell, n) != 0); }
  sLONG Long(sLONG n) const { return Has(n) ? GetLongElement(&fCell, n) : 0; }

 private:
  ValueCell fCell{};
  bool fOk = false;
};

}  // namespace

VDBMoverDelegate::VDBMoverDelegate(VQzDatabase* target, VQzObjectList* objects, const VValueBag* header)
    : fHeader(header), fObjects(objects), fTarget(target) {
  SetMoverCancelled(false);
  gCurrentDelegate = this;
}

VDBMoverDelegate::~VDBMoverDelegate() {
  if (gCurrentDelegate == this) gCurrentDelegate = nullptr;
}

bool VDBMoverDelegate::IsLocal() const { return fHeader && IsLocalTransfer(fTarget, *fHeader); }

void VDBMoverDelegate::CollectTargetNames() {
  for (auto* set : {&fListNames, &fStyleSheetNames, &fFilterNames, &fPictureNames, &fPictureFileNames, &fTipNames,
                    &fMenuBarNames, &fTableNames})
    set->clear();
  if (!fTarget) return;
  VEnumIterator lists(fTarget);
  while (VEnumInfo* info = lists.Next()) {
    VString name;
    info->GetName(name);
    AddSorted(fListNames, name);
  }
  if (VPictureLibrary* library = GetMoverPictureLibrary(fTarget))
    for (const auto& [number, name] : library->GetPictures()) AddSorted(fPictureNames, name);
  for (sLONG n = GetNextTableNumber(fTarget, 0); n != 0; n = GetNextTableNumber(fTarget, n)) {
    VDBQzTableProxy* proxy = GetDatabaseTableProxy(fTarget, n);
    if (!proxy || proxy->IsTrashed()) continue;
    VString name;
    GetTableName(proxy, name);
    AddSorted(fTableNames, name);
  }
}

const std::vector<VString>* VDBMoverDelegate::GetNameSet(const VQzObject& o) const {
  if (o.IsList()) return &fListNames;
  if (o.IsStyleSheet()) return &fStyleSheetNames;
  if (o.IsFilter()) return &fFilterNames;
  if (o.IsPicture())
    return static_cast<const VQzPict&>(o).fPictureKind == 1 ? &fPictureFileNames : &fPictureNames;
  if (o.IsTip()) return &fTipNames;
  if (o.IsMenuBar()) return &fMenuBarNames;
  if (o.IsTable()) return &fTableNames;
  return nullptr;
}

sLONG VDBMoverDelegate::DialogDefaultAction(VQzObject& o, bool exists, bool local) const {
  if (local) return kMoverUseExisting;
  const VDBMoverPrefs* prefs = GetMoverPrefs();
  VDBMoverPrefs defaults(nullptr);
  if (!prefs) prefs = &defaults;
  sLONG setting = kMoverCopy;
  if (o.IsList()) setting = prefs->fLists;
  else if (o.IsStyleSheet()) setting = prefs->fStyleSheets;
  else if (o.IsFilter()) setting = prefs->fFilters;
  else if (o.IsPicture()) setting = prefs->fPictures;
  else if (o.IsTip()) setting = prefs->fTips;
  else if (o.IsMenuBar()) setting = prefs->fMenuBars;
  else if (o.IsTable()) setting = prefs->fTables;
  else if (o.IsForm()) setting = prefs->fForms;
  else if (o.IsMethod() || o.IsFolder() || o.IsField()) setting = kMoverCopy;
  else if (o.IsProjectMethod()) setting = kMoverReplace;
  if (setting == kMoverReplace && !exists) setting = kMoverCopy;
  if (o.IsTable() && setting > 4) setting -= 2;
  return setting;
}

std::vector<sLONG> VDBMoverDelegate::GetActionList(VQzObject& o) {
  const bool exists = o.ExistsIn(fTarget);
  const std::vector<VString>* names = GetNameSet(o);
  const bool kindPresent = names && !names->empty();
  std::vector<sLONG> out = {0, exists ? 3 : 1};
  if (o.IsList() || o.IsStyleSheet() || o.IsFilter() || o.IsPicture() || o.IsTip()) {
    if (exists) out.push_back(2);
    if (kindPresent) out.push_back(4);
  } else if (o.IsMenuBar()) {
    if (kindPresent) out.push_back(4);
  } else if (o.IsTable()) {
    if (kindPresent) out.push_back(4);
    if (exists) out.push_back(5);
  } else if (exists) {
    out.push_back(2);
  }
  return out;
}

sLONG VDBMoverDelegate::ShownToAction(VQzObject& o, sLONG shown) {
  const bool exists = o.ExistsIn(fTarget);
  const std::vector<VString>* names = GetNameSet(o);
  const bool kindPresent = names && !names->empty();
  if (o.IsList() || o.IsStyleSheet() || o.IsFilter() || o.IsPicture() || o.IsTip()) {
    if (shown == 3) return exists ? kMoverReplace : kMoverUseOther;
    if (shown == 4) return kMoverUseOther;
  } else if (o.IsMenuBar()) {
    if (shown == 3) return kMoverUseOther;
  } else if (o.IsTable()) {
    if (shown == 3) return kindPresent ? kMoverUseOther : kMoverUseExistingTable;
    if (shown == 4) return kMoverUseOther;
  }
  return shown;
}

sLONG VDBMoverDelegate::ActionToShown(VQzObject& o, sLONG action) {
  const bool exists = o.ExistsIn(fTarget);
  const std::vector<VString>* names = GetNameSet(o);
  const bool kindPresent = names && !names->empty();
  if (o.IsList() || o.IsStyleSheet() || o.IsFilter() || o.IsPicture() || o.IsTip()) {
    if (action == kMoverUseOther) return exists ? 4 : 3;
  } else if (o.IsMenuBar()) {
    if (action == kMoverUseOther) return 3;
  } else if (o.IsTable()) {
    if (action == kMoverUseOther) return 3;
    if (action == kMoverUseExistingTable) return kindPresent ? 4 : 3;
  }
  return action;
}

bool VDBMoverDelegate::NameExistsInTarget(VQzObject& o, const VString& name) {
  if (const std::vector<VString>* names = GetNameSet(o)) return Contains(*names, name);
  std::unique_ptr<VQzObject> probe(CreateObject(o.fKind, fTarget, 0));
  if (!probe) return false;
  probe->fName = name;
  if (o.IsForm()) static_cast<VQzForm&>(*probe).fTableNumber = static_cast<VQzForm&>(o).fTableNumber;
  return probe->ExistsIn(fTarget);
}

void VDBMoverDelegate::MakeAlternateName(VQzObject& o, size_t row, VString& ioName) {
  VString from = ioName;
  if (o.ExistsIn(fTarget)) o.GetUniqueName(from, fTarget);
  VString base;
  sLONG width = 0;
  const sLONG number = SplitTrailingNumber(from, base, &width);
  const sLONG maximum = (o.IsForm() || o.IsProjectMethod() || o.IsTable()) ? 31 : o.IsTip() ? 15 : 32000;
  ioName = MakeUniqueObjectName(base, number, width, maximum, [&](const VString& candidate) {
    for (size_t i = 0; i < fRows.size(); ++i)
      if (i != row && fRows[i].alternate.EqualToString(candidate, false)) return false;
    return !NameExistsInTarget(o, candidate);
  });
}

void VDBMoverDelegate::RememberRow(const Row& row) {
  RowState& state = fStates[row.object];
  state.alternate = row.alternate;
  state.action = ShownToAction(*row.object, row.shown);
  state.handled = row.handled;
}

void VDBMoverDelegate::FillRow(VQzObject& o, sLONG& ioNumber, bool& someExist, bool& someDependencies) {
  Row row;
  row.object = &o;
  const bool exists = o.ExistsIn(fTarget);
  row.kindText = KindText(o);
  row.name = o.fName;
  sLONG action;
  auto known = fStates.find(&o);
  if (known == fStates.end()) {
    action = DialogDefaultAction(o, exists, IsLocal());
    VString alternate;
    o.GetUniqueName(alternate, fTarget);
    MakeAlternateName(o, fRows.size(), alternate);
    // An object used as the target has it keeps its name: a proposed one would name nothing there.
    if (!alternate.EqualToString(o.fName, false) && action != kMoverReplace && action != kMoverUseOther &&
        action != kMoverUseExisting)
      row.alternate = alternate;
    row.handled = action != kMoverSkip;
  } else {
    action = known->second.action;
    row.alternate = known->second.alternate;
    row.handled = known->second.handled;
  }
  o.fAction = action;
  row.shown = ActionToShown(o, action);
  const bool dependency = fObjects && IsDependencyInList(*fObjects, o, 1);
  if (auto it = fObjectToIndex.find(&o); it != fObjectToIndex.end()) {
    row.index = it->second;
  } else {
    row.index = sLONG(fObjectToIndex.size());
    fObjectToIndex[&o] = row.index;
    fIndexToObject[row.index] = &o;
  }
  row.style = (exists ? 1 : 0) + (dependency ? 2 : 0);
  someExist |= exists;
  someDependencies |= dependency;
  fRows.push_back(row);
  RememberRow(fRows.back());
  ++ioNumber;
}

namespace {

bool HasName(const std::vector<VString>& names, const VString& name) {
  return std::any_of(names.begin(), names.end(), [&](const VString& n) { return n.EqualToString(name, false); });
}

// The project methods that the methods copied call and that neither come with them nor are in the
// target, named in a line of the message; empty when there are none.
VString CalledMethodsLeftOut(const VQzObjectList& objects, VQzDatabase* target) {
  std::vector<VString> copied, left;
  for (VQzObject* o : objects)
    if (o && o->fAction != kMoverSkip && o->IsProjectMethod()) copied.push_back(o->fName);
  for (VQzObject* o : objects) {
    const auto* method = dynamic_cast<const VAbstractQzMethod*>(o);
    if (!method || o->fAction == kMoverSkip) continue;
    for (const VString& name : method->GetCalledMethodNames())
      if (!HasName(copied, name) && !HasName(left, name) && !(target && target->FindProjectMethod(name) > 0))
        left.push_back(name);
  }
  if (left.empty()) return VString();
  VString line("Methods called and not copied (the target has none of these): ");
  for (size_t i = 0; i < left.size(); ++i) {
    if (i > 0) line.AppendString(VString(", "));
    line.AppendString(left[i]);
  }
  line.AppendUniChar('.');
  return line;
}

}  // namespace

void VDBMoverDelegate::ShowPage(sLONG page) {
  fPage = page;
  fRows.clear();
  bool someExist = false, someDependencies = false;
  sLONG number = 1;
  if (fObjects) {
    for (VQzObject* o : *fObjects) {
      if (!o) continue;
      if (page == 2 && o->fAction == kMoverSkip) {
        if (auto it = fStates.find(o); it != fStates.end()) it->second.handled = false;
        continue;
      }
      FillRow(*o, number, someExist, someDependencies);
    }
  }
  if (page == 1) {
    fMessage = ListString(7, "These objects are about to be copied. Uncheck those to leave out.");
    if (someDependencies) {
      fMessage.AppendUniChar(10);
      fMessage.AppendString(ListString(18, "Objects in italics are used by the others."));
    }
    if (someExist) {
      fMessage.AppendUniChar(10);
      fMessage.AppendString(ListString(19, "Objects in bold exist in the target already."));
    }
  } else {
    fMessage = ListString(8, "Choose what becomes of each object in the target.");
  }
  // A method copied without the methods it calls stops at its first call of one in the target.
  if (const VString left = fObjects ? CalledMethodsLeftOut(*fObjects, fTarget) : VString(); !left.IsEmpty()) {
    fMessage.AppendUniChar(10);
    fMessage.AppendString(left);
  }
}

void VDBMoverDelegate::ClickHandled(size_t row, bool alternate) {
  if (row >= fRows.size()) return;
  if (alternate) {
    const bool to = !fRows[row].handled;
    for (Row& r : fRows) r.handled = to;
  }
  ApplyHandled();
}

void VDBMoverDelegate::ApplyHandled() {
  for (Row& row : fRows) {
    VQzObject& o = *row.object;
    if (!row.handled) {
      o.fAction = kMoverSkip;
    } else if (o.fAction == kMoverSkip) {
      o.fAction = DialogDefaultAction(o, o.ExistsIn(fTarget), IsLocal());
      row.shown = ActionToShown(o, o.fAction);
    }
    RowState& state = fStates[&o];
    state.handled = row.handled;
    state.action = o.fAction;
    state.alternate = row.alternate;
  }
}

void VDBMoverDelegate::ApplyAction(size_t rowIndex, sLONG shown, const std::vector<size_t>& selected) {
  if (rowIndex >= fRows.size()) return;
  std::vector<size_t> rows = {rowIndex};
  for (size_t s : selected)
    if (s != rowIndex && s < fRows.size() && fRows[s].kindText == fRows[rowIndex].kindText) rows.push_back(s);
  for (size_t r : rows) {
    Row& row = fRows[r];
    VQzObject& o = *row.object;
    const sLONG action = ShownToAction(o, shown);
    if (action != o.fAction) {
      row.shown = shown;
      o.fAction = action;
    }
    if (!row.alternate.IsEmpty()) {
      if (action == kMoverReplace) row.alternate.Clear();
    } else if (action != kMoverUseExisting && action != kMoverUseOther && action != kMoverReplace) {
      VString proposed = o.fName;
      MakeAlternateName(o, r, proposed);
      if (!proposed.EqualToString(o.fName, false)) row.alternate = proposed;
    }
    RememberRow(row);
  }
}

sLONG VDBMoverDelegate::Check() {
  sLONG rejected = 0;
  for (size_t i = 0; i < fRows.size(); ++i) {
    Row& row = fRows[i];
    row.colour = 0;
    row.style = 0;
    VQzObject* o = row.object;
    if (!o) continue;
    const sLONG action = ShownToAction(*o, row.shown);
    if (action == kMoverSkip || action == kMoverUseExisting || o->IsMethod() || o->IsField() || row.alternate.IsEmpty())
      continue;
    bool bad = false;
    for (size_t j = 0; j < i && !bad; ++j) bad = fRows[j].alternate.EqualToString(row.alternate, false);
    const bool there = NameExistsInTarget(*o, row.alternate);
    if (action == kMoverUseOther ? !there : there) bad = true;
    if (bad) {
      row.colour = 0xFF0000;
      row.style = 1;
      ++rejected;
    }
  }
  return rejected;
}

void VDBMoverDelegate::Accept() {
  ApplyHandled();
  if (!fObjects) return;
  for (VQzObject* o : *fObjects) {
    if (!o) continue;
    if (o->fAction == kMoverSkip) {
      o->fAction = kMoverUseExisting;
      continue;
    }
    if (o->IsMethod() || o->IsField()) continue;
    auto it = std::find_if(fRows.begin(), fRows.end(), [o](const Row& r) { return r.object == o; });
    if (it == fRows.end()) continue;
    o->fAction = ShownToAction(*o, it->shown);
    if (o->fAction != kMoverUseExisting && !it->alternate.IsEmpty() && !it->alternate.EqualToString(o->fName, false))
      o->fName = it->alternate;
  }
}

// --- the dialog ---

void VDBMoverDelegate::WriteRows(VQzDialog& dialog) {
  DialQzRec* record = dialog.GetRecord();
  if (!record) return;
  for (const auto& [name, kind] : kRowArrays)
    NewDialogArray(record, VString(name), kind[0] == 't' ? kTextArray : kind[0] == 'b' ? kBooleanArray : kLongArray);
  NewDialogArray(record, VString("MOV_C_ListBox"), kBooleanArray);
  NewDialogArray(record, VString("MOV_C_ListBox1"), kBooleanArray);
  sLONG n = 0;
  for (const Row& row : fRows) {
    ++n;
    SetDialogTextElement(record, VString("MOV_C_arrObjectNames"), n, row.name);
    SetDialogTextElement(record, VString("MOV_C_arrObjectTypes"), n, row.kindText);
    SetDialogLongElement(record, VString("MOV_C_arrHandleObject"), n, row.handled ? 1 : 0);
    SetDialogLongElement(record, VString("MOV_C_arrMovingType"), n, row.shown);
    // What the shown number means for this row: the name of that entry of its pop-up list.
    const std::vector<sLONG> actions = GetActionList(*row.object);
    VString actionName;
    if (row.shown >= 1 && size_t(row.shown) <= actions.size()) GetMoverActionName(actions[size_t(row.shown - 1)] + 1, actionName);
    SetDialogTextElement(record, VString("MOV_C_arrActionNames"), n, actionName);
    SetDialogTextElement(record, VString("MOV_C_arrAlternateObjects"), n, row.alternate);
    SetDialogLongElement(record, VString("MOV_C_arrVQzObjectPtr"), n, row.index);
    SetDialogLongElement(record, VString("MOV_C_arrColors"), n, row.colour);
    SetDialogLongElement(record, VString("MOV_C_arrStyles"), n, row.style);
    SetDialogLongElement(record, VString("MOV_C_ListBox"), n, 0);
    SetDialogLongElement(record, VString("MOV_C_ListBox1"), n, 0);
  }
  dialog.SetTextVariable(VString("MOV_C_Message"), fMessage);
  dialog.SetObjectVisible(VString("btn_C_Previous"), false, fPage != 1);
  dialog.SetObjectVisible(VString("btn_C_Next"), false, fPage != 2);
  if (dialog.GetCurrentPage() != fPage) dialog.GotoPage(fPage);
  dialog.RefreshIfChanged();
}

void VDBMoverDelegate::ReadRows(VQzDialog& dialog) {
  DialQzRec* record = dialog.GetRecord();
  if (!record) return;
  const StDialogArray handled(record, "MOV_C_arrHandleObject");
  const StDialogArray moving(record, "MOV_C_arrMovingType");
  for (size_t i = 0; i < fRows.size(); ++i) {
    const sLONG n = sLONG(i + 1);
    Row& row = fRows[i];
    // Each page reads back what it shows: the check boxes on page 1, actions and names on page 2.
    if (fPage == 1) {
      row.handled = handled.Boolean(n);
      continue;
    }
    const sLONG shown = moving.Long(n);
    const sLONG count = sLONG(GetActionList(*row.object).size());
    if (shown >= 1 && shown <= count) row.shown = shown;
    row.alternate = GetDialogTextElement(record, VString("MOV_C_arrAlternateObjects"), n);
  }
}

std::vector<size_t> VDBMoverDelegate::SelectedRows(VQzDialog& dialog, const char* listBox) {
  std::vector<size_t> out;
  const StDialogArray selection(dialog.GetRecord(), listBox);
  for (size_t i = 0; i < fRows.size(); ++i)
    if (selection.Boolean(sLONG(i + 1))) out.push_back(i);
  return out;
}

void VDBMoverDelegate::DialogCreated(VQzDialog* dialog) {
  fDialog = dialog;
  CollectTargetNames();
  // Filled before the window shows, so its first drawing has the rows and the message.
  ShowPage(1);
  WriteRows(*dialog);
}

void VDBMoverDelegate::DialogOpened(VQzDialog* dialog) {
  ShowPage(1);
  WriteRows(*dialog);
}

bool VDBMoverDelegate::CanAccept(VQzDialog* dialog) {
  ReadRows(*dialog);
  const sLONG rejected = Check();
  WriteRows(*dialog);
  if (rejected > 0 && !fAlertOpen) {
    VString text = ListString(14, "{number} names cannot be used: choose others.");
    std::string s = text.ToUTF8();
    if (auto at = s.find("{number}"); at != std::string::npos) s.replace(at, 8, std::to_string(rejected));
    fAlertOpen = true;
    ShowAlert(VString(s.c_str()), 0);
    fAlertOpen = false;
  }
  return rejected == 0;
}

void VDBMoverDelegate::DialogAccepted(VQzDialog* dialog) {
  ReadRows(*dialog);
  Accept();
}

void VDBMoverDelegate::ObjectDataChanged(VQzDialog* dialog, VFormObject*) {
  const std::vector<Row> before = fRows;
  ReadRows(*dialog);
  for (size_t i = 0; i < fRows.size(); ++i) {
    if (fRows[i].shown != before[i].shown) {
      const sLONG shown = fRows[i].shown;
      fRows[i].shown = before[i].shown;
      ApplyAction(i, shown, SelectedRows(*dialog, "MOV_C_ListBox1"));
    } else {
      RememberRow(fRows[i]);
    }
  }
  WriteRows(*dialog);
}

void VDBMoverDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  const std::string n = name.ToUTF8();
  ReadRows(*dialog);
  if (n == "MOV_C_ListBox") {
    const sLONG selected = GetDialogArraySelection(dialog->GetRecord(), VString("MOV_C_arrObjectNames"));
    std::vector<size_t> rows = SelectedRows(*dialog, "MOV_C_ListBox");
    const size_t row = selected >= 1 ? size_t(selected - 1) : (rows.empty() ? 0 : rows.front());
    ClickHandled(row, nexa::VEventMgr::IsAlternateKeyDown());
  } else if (n == "btn_C_Previous") {
    ApplyHandled();
    ShowPage(1);
  } else if (n == "btn_C_Next") {
    ApplyHandled();
    ShowPage(2);
  } else {
    ApplyHandled();
  }
  WriteRows(*dialog);
}

bool RunMoverDialog(VQzDatabase* target, VQzObjectList& flat, const VValueBag& header) {
  VDBMoverDelegate delegate(target, &flat, &header);
  const int result = RunProgramDialogForm(VString("MOV_ObjectList"), VString("Copying objects"), delegate);
  return result == 1;
}
