#include "legacy/toolbox/engine/VEngineObjectDialog.h"

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/engine/VEngineObject.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/resources/VToolboxResources.h"

namespace oldbox {

namespace {

constexpr uLONG kStringList = MakeFourCharCode('S', 'T', 'R', '#');

std::u16string Units(const VString& text) {
  std::u16string out;
  for (sLONG i = 1; i <= text.GetLength(); ++i) out.push_back(char16_t(text.GetCharAt(i)));
  return out;
}

// A string list of the current resource file, else of the toolbox's own.
std::vector<std::u16string> LoadFormats(sWORD id) {
  std::vector<std::u16string> out;
  VArrayString* list = GetHostResourceFile() ? GetHostResourceFile()->GetStringList(id) : nullptr;
  if (!list && GetToolboxResources()) list = GetToolboxResources()->GetStringList(id);
  if (!list) return out;
  for (sLONG i = 1; i <= list->GetCount(); ++i) {
    VStr<255> text;
    list->GetString(text, nullptr, i);
    out.push_back(Units(text));
  }
  delete list;
  return out;
}

VHandle CopyHandle(VHandle source) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!source || !memory) return nullptr;
  const sLONG size = memory->GetHandleSize(source);
  VHandle copy = memory->NewHandleFromData(memory->LockHandle(source), size);
  memory->UnlockHandle(source);
  return copy;
}

// The program's alert over the editor: what the user did is not taken, and why, in the
// program's language.
void ShowAlert(sLONG owner, sWORD message) {
  VAlertDialog alert(owner);
  VStr<255> text;
  GetToolboxString(text, kEditorMessagesList, message);
  alert.SetText("vMessage", text);
  alert.RunModal();
}

bool IsAlphaKind(sLONG type) { return type == 0 || type == 2 || type == 24 || type == 33; }
bool IsNumberKind(sLONG type) { return type == 1 || type == 8 || type == 9; }

}  // namespace

VEngineObjectDialog::VEngineObjectDialog(sLONG ownerValue, VEngineObject* object)
    : VDialQz(ownerValue, "EditEngineObject"), fObject(object) {
  fTable = object->GetTable() > 0 ? object->GetTable() : 1;
  fField = object->GetField() > 0 ? object->GetField() : 1;
  fFormula = CopyHandle(object->GetFormula());
  fFormat.AssignValue(object->GetFormatText());
  fTimeIndex = object->GetTimeFormatIndex();
  fDateIndex = object->GetDateFormatIndex();
  fAlphaFormats = LoadFormats(156);
  fNumberFormats = LoadFormats(74);
  fDateFormats = LoadFormats(VEngineObject::kDateFormatsList);
  fTimeFormats = LoadFormats(VEngineObject::kTimeFormatsList);
  fBooleanFormats = LoadFormats(450);
  for (const FormatList* list : {&fAlphaFormats, &fNumberFormats, &fDateFormats, &fTimeFormats, &fBooleanFormats})
    fAllFormats.insert(fAllFormats.end(), list->begin(), list->end());
}

VEngineObjectDialog::~VEngineObjectDialog() {
  if (fFormula && VMemoryMgr::Get()) VMemoryMgr::Get()->DisposeHandle(fFormula);
}

bool VEngineObjectDialog::ApplyResult() {
  fObject->SetFormula(nullptr);
  fObject->SetFormatText(fFormat);
  fObject->SetFormatIndexes(fDateIndex, fTimeIndex);
  if (GetLong("vTab") == 1) {
    fObject->SetTableAndField(fTable, fField);
  } else {
    fObject->SetTableAndField(0, 0);
    fObject->SetFormula(fFormula);
    fFormula = nullptr;
  }
  fObject->RefreshName();
  return true;
}

bool VEngineObjectDialog::CanAccept(const VString&, sLONG) {
  // The formula tab without a formula would leave an object that names nothing.
  if (GetLong("vTab") == 1 || fFormula) return true;
  ShowAlert(GetOwnerValue(), kMessageNoFormula);
  return false;
}

bool VEngineObjectDialog::PrepareOpen() {
  SetArrayFromList("vTab", kStringList, 11003);
  for (const char* button : {"bOK", "bCancel", "bEdit"}) SetLong(button, 0);
  VStr<255> formula;
  if (fObject->IsFormula()) formula.AssignValue(fObject->GetName());
  SetText("vFormula", formula);
  SetText("vFormat", fFormat);
  ClearTextArray("vFormats");
  return true;
}

bool VEngineObjectDialog::Opened() {
  FillFieldList("vFields", 0, 1, true);
  SelectField("vFields", fTable, fField);
  GotoObject("vFields");
  // The tabs show the page the editor opens on: accepting reads the mode from them.
  SetLong("vTab", fFormula ? 2 : 1);
  if (fFormula) GotoPage(2);
  FillFormats(fFormula != nullptr);
  return true;
}

void VEngineObjectDialog::ShowFormats(const FormatList& list) {
  ClearTextArray("vFormats");
  sLONG index = 0;
  for (const std::u16string& text : list) {
    VStr<255> value;
    value.SetUniCString(reinterpret_cast<const UniChar*>(text.c_str()));
    SetTextElement("vFormats", ++index, value);
  }
}

sLONG VEngineObjectDialog::PositionIn(const FormatList& list, const VString& text) {
  const std::u16string wanted = Units(text);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == wanted) return sLONG(i + 1);
  return 0;
}

void VEngineObjectDialog::FillFormats(bool formulaMode) {
  const FormatList* list = &fAllFormats;
  if (!formulaMode) {
    const sLONG type = VEngine::GetFieldType(fTable, fField, true);
    if (type == 0 || type == 2) {
      list = &fAlphaFormats;
    } else if (IsNumberKind(type)) {
      list = &fNumberFormats;
    } else if (type == 6) {
      list = &fBooleanFormats;
    } else if (type == 4 || type == 11) {
      ShowFormats(type == 4 ? fDateFormats : fTimeFormats);
      SetLong("vFormats", type == 4 ? fDateIndex : fTimeIndex);
      return;
    } else {
      ClearTextArray("vFormats");
      SetLong("vFormats", 0);
      return;
    }
  }
  ShowFormats(*list);
  SetLong("vFormats", PositionIn(*list, fFormat));
}

bool VEngineObjectDialog::SplitAllFormatsEntry(sLONG p) {
  const sLONG before = sLONG(fAlphaFormats.size() + fNumberFormats.size());
  if (p <= before) {
    fDateIndex = fTimeIndex = 0;
    return false;
  }
  p -= before;
  if (p <= sLONG(fDateFormats.size())) {
    fDateIndex = p;
    fTimeIndex = 0;
  } else {
    fTimeIndex = p - sLONG(fDateFormats.size());
    fDateIndex = 0;
  }
  fFormat.Clear();
  return true;
}

void VEngineObjectDialog::TakeFieldFormat(sLONG type, sLONG position, bool fromList) {
  if (IsAlphaKind(type) || IsNumberKind(type) || (fromList && type == 6)) {
    fDateIndex = fTimeIndex = 0;
    if (!fromList) SetLong("vFormats", position);
    return;
  }
  if (type == 4 || type == 11) {
    (type == 4 ? fDateIndex : fTimeIndex) = position;
    (type == 4 ? fTimeIndex : fDateIndex) = 0;
    fFormat.Clear();
    if (!fromList) SetLong("vFormats", position);
    return;
  }
  fDateIndex = fTimeIndex = 0;
  fFormat.Clear();
  if (!fromList) SetLong("vFormats", 0);
}

void VEngineObjectDialog::ObjectHit(const VString& object, sLONG page) {
  VStr<31> name;
  name.AssignValue(object);
  const auto is = [&](const char* text) { return IsName(name, text); };
  if (is("vTab")) {
    FillFormats(page == 2);
  } else if (is("vFormat")) {
    GetText("vFormat", fFormat);
    if (page == 1) {
      const sLONG type = VEngine::GetFieldType(fTable, fField, true);
      const FormatList& list = IsAlphaKind(type) ? fAlphaFormats
                               : IsNumberKind(type) ? fNumberFormats
                               : type == 4          ? fDateFormats
                                                    : fTimeFormats;
      TakeFieldFormat(type, PositionIn(list, fFormat), false);
    } else {
      const sLONG p = PositionIn(fAllFormats, fFormat);
      if (SplitAllFormatsEntry(p)) SetLong("vFormats", p);
    }
  } else if (is("vFormats")) {
    const sLONG n = GetLong("vFormats");
    if (n >= 1 && n <= sLONG(fAllFormats.size())) {
      GetArrayText("vFormats", n, fFormat);
      SetText("vFormat", fFormat);
    }
    if (page == 1)
      TakeFieldFormat(VEngine::GetFieldType(fTable, fField, true), n, true);
    else
      SplitAllFormatsEntry(n);
  } else if (is("vFields")) {
    GetSelectedField("vFields", &fTable, &fField);
    FillFormats(false);
  } else if (is("bEdit")) {
    VStr<255> text;
    GetText("vFormula", text);
    ShowWindow(false);
    const bool edited = VEngine::EditFormulaText(text);
    ShowWindow(true);
    if (!edited) return;
    if (VHandle formula = VEngineObject::NewFormulaFromText(text)) {
      if (fFormula && VMemoryMgr::Get()) VMemoryMgr::Get()->DisposeHandle(fFormula);
      fFormula = formula;
      SetText("vFormula", text);
    } else {
      ShowAlert(GetOwnerValue(), kMessageFormulaNotKept);
    }
  }
}

void VEngineObjectDialog::DoDoubleClick(const VString& object, sLONG, sLONG, sLONG) {
  if (!IsName(object, "vFields")) return;
  GetSelectedField("vFields", &fTable, &fField);
  FillFormats(false);
  AcceptDialog();
}

}  // namespace oldbox
