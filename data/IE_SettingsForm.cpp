// The columns of a run taken from a table's current form: what the legacy commands move is what
// the form shows, in the form's order.
#include "data/IE_Settings.h"

#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "design/FieldObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/VCurrentForm.h"
#include "design/VLayoutDocument.h"
#include "design/VarObject.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/VDBLanguageContext.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

// The layout of the table's form of that name, or without one of its current form of the slot
// (0 input, 1 output); null without such a form.
nexa::VRefPtr<VLayoutDocument> IECurrentFormLayout(VDBLanguageContext* context, sWORD table, int slot,
                                                   const VString* named, VString& outName) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  VDBTableContext* tableContext = base && table > 0 ? base->GetTableContextByNumber(table, true) : nullptr;
  VQzDatabase* database = base ? base->GetDatabase() : nullptr;
  if (!tableContext || !database) return nullptr;
  VDBQzTableProxy* proxy = nullptr;
  sLONG key = 0;
  if (named) {
    proxy = tableContext->GetTableProxy();
    VFormList* forms = database->GetTableFormList(proxy);
    if (!forms || !forms->GetFormAt(forms->FindFormByName(*named), &key, nullptr)) return nullptr;
    outName = *named;
  } else {
    VCurrentForm* form = VCurrentForm::FromSlot(tableContext->GetFormSlot(slot));
    if (!form || !form->HasForm()) return nullptr;
    proxy = form->GetTable();
    key = form->GetFormKey();
    outName = form->GetFormName();
  }
  nexa::VRefPtr<VLayoutDocument> layout =
      nexa::VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(proxy, key, 0, database));
  if (!layout->LoadFromResource(-1)) return nullptr;
  return layout;
}

// Every object of every page in the document's order, groups and lists descended.
template <typename Visit>
void VisitIEFormObjects(VLayoutDocument& layout, Visit visit) {
  for (sLONG page = 0; page <= layout.CountPages(); ++page) {
    LayoutObjectIterator objects(layout.GetPageFirstObject(page), false, true, true);
    for (LayoutObject* object = objects.GetCurrent(); object; objects.Advance(), object = objects.GetCurrent())
      visit(*object);
  }
}

// A variable object that names a plain variable: an entry area, not a button or an expression.
bool IsIEPlainVariableObject(const LayoutObject& object) {
  if (!object.IsVariable()) return false;
  const auto& variable = static_cast<const VarObject&>(object);
  return variable.displayType == 0 && variable.calculationTokens.empty() && !variable.variableName.IsEmpty();
}

}  // namespace

bool IE_Settings::ExportColumnsFromForm(VDBLanguageContext* context, const VString* formName) {
  VString name;
  nexa::VRefPtr<VLayoutDocument> layout = IECurrentFormLayout(context, fTable, 1, formName, name);
  if (!layout) return false;
  fFormName = name;
  DeleteExportColumns();
  VisitIEFormObjects(*layout, [&](const LayoutObject& object) {
    std::unique_ptr<IE_Field> column;
    IE_Item item;
    const EditableObject* entry = nullptr;
    if (object.IsField()) {
      const auto& field = static_cast<const FieldObject&>(object);
      if (!field.IsValidField()) return;
      item.Set(field.GetFieldTable(), sWORD(field.fieldNumber), nullptr);
      column = std::make_unique<IE_CritField>(fEngine.get(), item);
      entry = &field;
    } else if (IsIEPlainVariableObject(object)) {
      const auto& variable = static_cast<const VarObject&>(object);
      item.Set(nullptr, 0, &variable.variableName);
      // Alpha until a value is read: the variable's own kind then decides.
      column = std::make_unique<IE_VarField>(fEngine.get(), item);
      entry = &variable;
    } else {
      return;
    }
    // Dates and times keep the form's built-in format by number, other kinds its format text.
    uint8_t kind = column->GetKind();
    if (kind == VT_DATE || kind == VT_TIME) {
      if (entry->IsBuiltInFormat()) column->SetFormatNumber(sWORD(entry->format[3]));
    } else if (!entry->GetFormatString().IsEmpty()) {
      column->SetDisplayFormat(entry->GetFormatString());
    }
    fExportColumns.push_back(std::move(column));
  });
  return true;
}

bool IE_Settings::ImportColumnsFromForm(VDBLanguageContext* context, const VString* formName) {
  VString name;
  nexa::VRefPtr<VLayoutDocument> layout = IECurrentFormLayout(context, fTable, 0, formName, name);
  if (!layout) return false;
  fFormName = name;
  size_t next = 0;
  VisitIEFormObjects(*layout, [&](const LayoutObject& object) {
    IE_Item item;
    if (object.IsField()) {
      const auto& field = static_cast<const FieldObject&>(object);
      if (!field.IsValidField()) return;
      item.Set(field.GetFieldTable(), sWORD(field.fieldNumber), nullptr);
    } else if (IsIEPlainVariableObject(object)) {
      item.Set(nullptr, 0, &static_cast<const VarObject&>(object).variableName);
    } else {
      return;
    }
    // Columns run out silently.
    if (next < fImportColumns.size()) fImportColumns[next++]->SetItem(&item, false);
  });
  return true;
}
