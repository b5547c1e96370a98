#include "listbox/VGridColumn.h"

#include <algorithm>

#include "design/VLayoutWebView.h"
#include "forms/DesignNamingServices.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueCell.h"
#include "listbox/VFormGrid.h"
#include "listbox/VGridCellControls.h"
#include "listbox/VGridDropDown.h"
#include "lists/VTree.h"
#include "lists/VTreeCommands.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

// ---- defaults

namespace {
VGridFont MakeFont(sLONG size, bool bold) {
  VGridFont font;
  font.SetName("Arial");
  font.SetSize(size);
  font.SetBold(bold);
  return font;
}

// A data element of the bag ("font_face", "datasource"...) made into column data.
VGridData* ReadData(const VValueBag& bag, const char* key, IQzDatabase* structure) {
  return NewGridDataFromBag(VString(key), bag, structure);
}
}  // namespace

const VGridFont& DefaultBodyFont() {
  static const VGridFont font = MakeFont(12, false);
  return font;
}
const VGridFont& DefaultHeaderFont() {
  static const VGridFont font = MakeFont(12, true);
  return font;
}
const VGridFont& DefaultFooterFont() {
  static const VGridFont font = MakeFont(12, false);
  return font;
}
const VGridFormat& DefaultGridFormat() {
  static const VGridFormat format;
  return format;
}
const VGridColor& DefaultGridColor() {
  static const VGridColor color = [] {
    VGridColor c;
    c.Even().SetColor(VColor(255, 255, 255));
    c.Odd().SetColor(VColor(255, 255, 255));
    return c;
  }();
  return color;
}

// ---- VGridHeader

VGridHeader::VGridHeader(VGridColumn* column)
    : fColumn(column), fVariable(VRefPtr<VGridVariable>::Adopt(new VGridVariable())) {}

VGridHeader::~VGridHeader() = default;

void VGridHeader::SetTitle(const VString& title) {
  fTitle = title;
  if (fColumn) fColumn->SetHeaderTitle(title);
}

VGridFont& VGridHeader::GetOrCreateFont() {
  if (!fFont) fFont = std::make_unique<VGridFont>(DefaultHeaderFont());
  return *fFont;
}

void VGridHeader::SetIcon(sLONG source, const VString& name, sLONG location) {
  fIconSource = source;
  fIconName = name;
  fIconLocation = location;
  ++fChangeCounter;
}

void VGridHeader::SetVariable(VGridVariable* variable) {
  fVariable = variable ? VRefPtr<VGridVariable>(variable) : VRefPtr<VGridVariable>::Adopt(new VGridVariable);
}

void VGridHeader::BindVariables(VFormGrid* listBox) {
  if (!fVariable->GetName().IsEmpty())
    fVariable->BindByName(listBox);
  else
    fVariable->BindDynamic(listBox, VT_LONGINT, false);
}

void VGridHeader::SaveToBag(VValueBag& bag) const {
  if (!fObjectName.IsEmpty()) bag.SetString("object_name", fObjectName);
  if (!fTitle.IsEmpty()) bag.SetString("title", fTitle);
  VString kind;
  if (!fVariable->GetName().IsEmpty()) fVariable->SaveToBag(*bag.AddElement("variable"), kind);
  if (fFont) fFont->SaveToBag(*bag.AddElement("font"), kind);
  if (!fIconName.IsEmpty()) {
    VValueBag* icon = bag.AddElement("icon");
    if (fIconSource != 1) icon->SetLong("source", fIconSource);
    if (fIconLocation != 1) icon->SetLong("location", fIconLocation);
    icon->SetString("name_id", fIconName);
  }
  SaveTip(bag);
}

void VGridHeader::LoadFromDefinition(const VValueBag& bag) {
  bag.GetString("object_name", fObjectName);
  LoadTip(bag);
  VString title;
  bag.GetString("title", title);
  SetTitle(title);
  if (const VValueBag* variable = bag.GetElement("variable")) fVariable->ReadFromBag(*variable);
  if (const VValueBag* font = bag.GetElement("font")) GetOrCreateFont().LoadFromBag(*font);
  if (const VValueBag* icon = bag.GetElement("icon")) {
    sLONG source = 1, location = 1;
    VString name;
    icon->GetLong("source", source);
    icon->GetLong("location", location);
    icon->GetString("name_id", name);
    SetIcon(source, name, location);
  }
}

// ---- VGridCellTip

sLONG VGridCellTip::SetTip(const VString& text) {
  fHasTip = true;
  fTip = text.GetLength() > kMaxLength ? text.GetSubString(1, kMaxLength) : text;
  return text.GetLength();
}

void VGridCellTip::SaveTip(VValueBag& bag) const {
  if (fHasTip) bag.SetString("help_tip", fTip);
}

void VGridCellTip::LoadTip(const VValueBag& bag) {
  VString tip;
  if (bag.GetString("help_tip", tip)) SetTip(tip);
}

// ---- VGridFooter

VGridFooter::VGridFooter(VGridColumn* column)
    : fColumn(column), fVariable(VRefPtr<VGridVariable>::Adopt(new VGridVariable())) {}

VGridFooter::~VGridFooter() = default;

void VGridFooter::SetVariable(VGridVariable* variable) {
  fVariable = variable ? VRefPtr<VGridVariable>(variable) : VRefPtr<VGridVariable>::Adopt(new VGridVariable);
}

void VGridFooter::BindVariables(VFormGrid* listBox) {
  if (!fVariable->GetName().IsEmpty())
    fVariable->BindByName(listBox);
  else
    fVariable->BindDynamic(listBox, VT_REAL, false);
}

void VGridFooter::SaveToBag(VValueBag& bag) const {
  if (!fObjectName.IsEmpty()) bag.SetString("object_name", fObjectName);
  if (fContent != 0) bag.SetLong("footercontent", fContent);
  VString kind;
  if (!fVariable->GetName().IsEmpty()) fVariable->SaveToBag(*bag.AddElement("variable"), kind);
  if (fValueKind != 1) bag.SetLong("value_kind", fValueKind);
  VRefPtr<VValueBag> display = VRefPtr<VValueBag>::Adopt(new VValueBag);
  fDisplayer.SaveToBag(*display);
  if (!display->IsEmpty()) bag.AddElement("display", display.Get());
  SaveTip(bag);
}

void VGridFooter::LoadFromDefinition(const VValueBag& bag) {
  bag.GetString("object_name", fObjectName);
  LoadTip(bag);
  bag.GetLong("footercontent", fContent);
  if (const VValueBag* variable = bag.GetElement("variable")) fVariable->ReadFromBag(*variable);
  bag.GetLong("value_kind", fValueKind);
  if (const VValueBag* display = bag.GetElement("display")) fDisplayer.LoadFromBag(*display);
}

// ---- VGridColumn

VGridColumn::VGridColumn()
    : fHeader(VRefPtr<VGridHeader>::Adopt(new VGridHeader(this))),
      fFooter(VRefPtr<VGridFooter>::Adopt(new VGridFooter(this))) {
  SetWidthLimits(kDefaultMinWidth, kDefaultMaxWidth);
  SetWidth(kDefaultWidth);
}

void VGridColumn::Stretch(GReal width) {
  if (!IsStretched()) fOwnWidth = GetWidth();
  ForceWidth(width);
  fStretchedTo = GetWidth();
}

void VGridColumn::Unstretch() {
  if (!IsStretched()) return;
  if (GetWidth() == fStretchedTo) ForceWidth(fOwnWidth);
  fOwnWidth = fStretchedTo = -1;
}

VGridColumn::~VGridColumn() = default;

VGridData* VGridColumn::GetRowStyleData(sLONG type) const {
  return type >= 0 && type < 3 ? fRowStyle[type].Get() : nullptr;
}

void VGridColumn::SetRowStyleData(sLONG type, VGridData* data) {
  if (type >= 0 && type < 3) fRowStyle[type].Set(data);
}

VGridCellDisplayer* VGridColumn::GetDisplayer(sLONG level) const {
  const sLONG levels = sLONG(fLevelDisplayers.size());
  if (levels == 0 || level == 0) return const_cast<VGridCellDisplayer*>(&fDefaultDisplayer);
  if (level < 0 || level > levels) level = levels;
  return fLevelDisplayers[size_t(level - 1)].get();
}

VGridCellDisplayer* VGridColumn::GetOrCreateDisplayer(sLONG level) {
  if (level <= 0) return &fDefaultDisplayer;
  if (sLONG(fLevelDisplayers.size()) < level) fLevelDisplayers.resize(size_t(level));
  auto& slot = fLevelDisplayers[size_t(level - 1)];
  if (!slot) slot = std::make_unique<VGridCellDisplayer>();
  return slot.get();
}

void VGridColumn::GetFont(VGridFont& out, sLONG level) const {
  const VGridCellDisplayer* d = GetDisplayer(level);
  if (d && d->GetFont())
    out = *d->GetFont();
  else if (level > 0 && fDefaultDisplayer.GetFont())
    out = *fDefaultDisplayer.GetFont();
  else
    out = DefaultBodyFont();
}

void VGridColumn::SetFont(const VGridFont& font, sLONG mask, sLONG level) {
  const VGridFont* base = fDefaultDisplayer.GetFont() ? fDefaultDisplayer.GetFont() : &DefaultBodyFont();
  GetOrCreateDisplayer(level)->SetFont(font, mask, base);
  if (level == 0)
    for (auto& d : fLevelDisplayers)
      if (d) d->SetFont(font, mask, base);
}

void VGridColumn::GetFormat(VGridFormat& out, sLONG level) const {
  const VGridCellDisplayer* d = GetDisplayer(level);
  if (d && d->GetFormat())
    out = *d->GetFormat();
  else if (fDefaultDisplayer.GetFormat())
    out = *fDefaultDisplayer.GetFormat();
  else
    out = DefaultGridFormat();
}

void VGridColumn::GetColor(VGridColor& out, sLONG level) const {
  const VGridCellDisplayer* d = GetDisplayer(level);
  if (d && d->GetBackColor())
    out = *d->GetBackColor();
  else if (level > 0 && fDefaultDisplayer.GetBackColor())
    out = *fDefaultDisplayer.GetBackColor();
  else
    out = DefaultGridColor();
}

void VGridColumn::SetColor(const VGridColor& color, sLONG mask, sLONG level) {
  if (level == 0) {
    for (auto& d : fLevelDisplayers)
      if (d) d->ClearBackColor();
    fDefaultDisplayer.SetBackColor(color, mask, &DefaultGridColor());
    return;
  }
  GetOrCreateDisplayer(level)->SetBackColor(color, mask, &DefaultGridColor());
}

void VGridColumn::ResetDisplayerColors() {
  fDefaultDisplayer.ResolveBackColorsToWhite();
  fDefaultDisplayer.ResolveFontColor();
  for (auto& d : fLevelDisplayers) {
    if (!d) continue;
    d->ResolveBackColorsToWhite();
    d->ResolveFontColor();
  }
}

void VGridColumn::SaveToBag(VValueBag& bag, VString& outKind) const {
  if (!fObjectName.IsEmpty()) bag.SetString("object_name", fObjectName);
  SaveGridDataToBag(fData.Get(), "datasource", bag);
  bag.AddElement("sizing");
  if (!IsResizable()) bag.SetBool("resizable", false);
  if (GetOwnWidth() != GReal(kDefaultWidth)) bag.SetLong("width", sLONG(GetOwnWidth()));
  if (GetMinWidth() != GReal(kDefaultMinWidth)) bag.SetLong("min_width", sLONG(GetMinWidth()));
  if (GetMaxWidth() != GReal(kDefaultMaxWidth)) bag.SetLong("max_width", sLONG(GetMaxWidth()));
  VValueBag* display = bag.AddElement("display");
  if (!IsVisible()) display->SetBool("visible", false);
  if (fFormatKind != 1) display->SetLong("format_kind", fFormatKind);
  fDefaultDisplayer.SaveToBag(*display);
  if (fRowStyle[0] || fRowStyle[1] || fRowStyle[2]) {
    VValueBag* style = bag.AddElement("data_style");
    SaveGridDataToBag(fRowStyle[0].Get(), "font_face", *style);
    SaveGridDataToBag(fRowStyle[1].Get(), "font_color", *style);
    SaveGridDataToBag(fRowStyle[2].Get(), "back_color", *style);
  }
  VValueBag* entry = bag.AddElement("enterability");
  if (!fEnterable) entry->SetBool("enterable", false);
  if (fContextMenu) entry->SetBool("contextualmenu", true);
  if (!fEntryFilter.IsEmpty()) entry->SetString("entry_filter", fEntryFilter);
  if (fListIds[kChoiceList] != -1) entry->SetLong("choice_list", fListIds[kChoiceList]);
  if (fListIds[kRequiredList] != -1) entry->SetLong("required_list", fListIds[kRequiredList]);
  if (fListIds[kExcludedList] != -1) entry->SetLong("excluded_list", fListIds[kExcludedList]);
  if (fSaveMode != 1) entry->SetLong("choice_list_savemode", fSaveMode);
  if (fAutoInsert) entry->SetBool("choice_list_autoinsert", true);
  if (fAllowDeletion) entry->SetBool("choice_list_allowdeletion", true);
  if (fScript != 0 || !fScriptFlags.IsEmpty()) {
    VValueBag* language = bag.AddElement("language");
    if (fScript != 0) language->SetLong("script", fScript);
    if (!fScriptFlags.IsEmpty()) language->SetString("script_flags", fScriptFlags);
  }
  for (const VString& value : fDefaultValues) bag.AddElement("default_values")->SetString("default_value", value);
  fHeader->SaveToBag(*bag.AddElement("header"));
  fFooter->SaveToBag(*bag.AddElement("footer"));
  outKind = "column";
}

void VGridColumn::SetChoiceItems(std::vector<VString> items, bool required) {
  fChoiceItems = std::move(items);
  fChoicesRequired = required;
  // Made again with the new items at its next use.
  ResetDropDown();
}

bool VGridColumn::HasRequiredChoices() const {
  return fLists[kRequiredList] || (fChoicesRequired && !fChoiceItems.empty());
}

bool VGridColumn::HasChoiceList() const { return fLists[kChoiceList] || !fChoiceItems.empty(); }

sWORD VGridColumn::GetListId(sLONG kind) const { return kind >= 0 && kind < 3 ? fListIds[kind] : sWORD(-1); }

sLONG VGridColumn::GetListRef(sLONG kind) const {
  return kind >= 0 && kind < 3 && fLists[kind] ? fLists[kind]->GetListRef() : 0;
}

void VGridColumn::ResetDropDown() {
  fDropDown = nullptr;
  fDropDownBuilt = false;
}

void VGridColumn::SetList(sLONG kind, VTree* list) {
  if (fLists[kind].Get() == list) return;
  fLists[kind].Set(list);
  // The drop-down is made again for the lists there are now.
  ResetDropDown();
}

void VGridColumn::SetListId(sLONG kind, sWORD id, VQzDatabase* database) {
  if (kind < 0 || kind >= 3) return;
  if (id == 0) id = -1;
  if (id == fListIds[kind] && (id == -1 || fLists[kind])) return;
  SetList(kind, nullptr);
  fListIds[kind] = id;
  if (database) LoadLists(database);
}

void VGridColumn::SetListRef(sLONG kind, sLONG reference) {
  if (kind < 0 || kind >= 3) return;
  fListIds[kind] = -1;
  VTree* list = reference != 0 ? RetainTreeFromRef(reference) : nullptr;
  SetList(kind, list);
  if (list) list->Release();
}

void VGridColumn::ClearLists() {
  for (sLONG kind = 0; kind < 3; ++kind) {
    fListIds[kind] = -1;
    SetList(kind, nullptr);
  }
}

void VGridColumn::LoadLists(VQzDatabase* database) {
  if (!database) return;
  for (sLONG kind = 0; kind < 3; ++kind) {
    if (fListIds[kind] == -1 || fLists[kind]) continue;
    VTree* list = NewTreeFromChoiceList(fListIds[kind], database);
    if (!list) continue;
    SetList(kind, list);
    // The column's hold is the one that keeps it; the language never named this copy.
    list->DropLanguageOwnership();
    list->Release();
  }
}

void VGridColumn::SetChoiceSaveMode(sLONG mode) {
  if (mode == fSaveMode) return;
  fSaveMode = mode;
  ResetDropDown();
}

std::vector<VString> VGridColumn::GetChoiceValues(std::vector<sLONG>* outRefs) const {
  std::vector<VString> texts;
  if (outRefs) outRefs->clear();
  const VTree* list = fLists[kRequiredList] ? fLists[kRequiredList].Get() : fLists[kChoiceList].Get();
  if (!list) {
    texts = fChoiceItems;
  } else {
    VTreeItemIterator items(list);
    while (const VTreeItem* item = items.Next()) {
      texts.push_back(item->GetTextRef());
      if (outRefs) outRefs->push_back(item->GetRef());
    }
  }
  // An item may be a reference to an application text: the list keeps it, the cell shows the text.
  for (VString& text : texts) ResolveLocalizedReference(text);
  return texts;
}

bool VGridColumn::AcceptsText(const VString& text) const {
  if (fLists[kExcludedList] && fLists[kExcludedList]->FindItemByText(text)) return false;
  if (fLists[kRequiredList]) return fLists[kRequiredList]->FindItemByText(text) != nullptr;
  return true;
}

bool VGridColumn::InsertTypedChoice(const VString& text) {
  VTree* list = fLists[kChoiceList].Get();
  if (!list || !fAutoInsert || fSaveMode != 1 || text.IsEmpty() || list->FindItemByText(text)) return false;
  list->AppendItem(text, 0);
  RefreshDropDownItems();
  return true;
}

void VGridColumn::RefreshDropDownItems() {
  if (!fDropDown || fDropDown->GetKind() == VGridDropDown::kKindBoolean) return;
  std::vector<sLONG> refs;
  fDropDown->SetItems(GetChoiceValues(&refs));
  // Only a list's items are stored by reference; items of an array by their position.
  if (!fLists[kRequiredList] && !fLists[kChoiceList]) refs.clear();
  fDropDown->SetItemRefs(std::move(refs));
}

VGridDropDown* VGridColumn::GetDropDown() {
  if (!fDropDownBuilt) {
    fDropDownBuilt = true;
    fDropDown = nullptr;
    const VGridFormat* own = fDefaultDisplayer.GetFormat();
    if (fData && fData->GetValueType() == VT_BOOLEAN) {
      if (own && own->GetBooleanKind() == 1)
        fDropDown = VRefPtr<VGridDropDown>::Adopt(new VGridDropDown(
            std::vector<VString>{own->GetTrueText(), own->GetFalseText()}, true, VGridDropDown::kKindBoolean));
    } else if (fData && (HasChoiceList() || fLists[kRequiredList])) {
      // Save mode 2 keeps the item's reference (or position) rather than its text.
      fDropDown = VRefPtr<VGridDropDown>::Adopt(new VGridDropDown(
          std::vector<VString>{}, HasRequiredChoices(),
          fSaveMode == 2 ? VGridDropDown::kKindPosition : VGridDropDown::kKindText));
      RefreshDropDownItems();
    }
  }
  if (fDropDown) {
    fDropDown->SetEnabled(fEnterable);
    fDropDown->SetColumn(this);
  }
  return fDropDown.Get();
}

void VGridColumn::SetEnterable(bool v) {
  fEnterable = v;
  if (fDropDown) fDropDown->SetEnabled(v);
  if (fCheckBox) fCheckBox->SetEnabled(v);
}

VGridControl* VGridColumn::GetCellControl() {
  if (VGridDropDown* dropDown = GetDropDown()) return dropDown;
  if (!fData || fData->GetValueType() != VT_BOOLEAN) return nullptr;
  if (!fCheckBox) {
    fCheckBox = VRefPtr<VGridCheckBox>::Adopt(new VGridCheckBox(false));
    fCheckBox->SetColumn(this);
  }
  fCheckBox->SetEnabled(fEnterable);
  return fCheckBox.Get();
}

VGridTreeItem* VGridColumn::GetTreeControl() {
  if (!fTreeControl) {
    fTreeControl = VRefPtr<VGridTreeItem>::Adopt(new VGridTreeItem());
    fTreeControl->SetColumn(this);
  }
  return fTreeControl.Get();
}

VGridControl* VGridColumn::PrepareCellControl(VGridControl* control, const VRect& cell, sLONG row,
                                              const VValueSingle* value) {
  if (!control) return nullptr;
  control->SetBoundsQuietly(cell);
  control->SetRow(row);
  control->SetValue(const_cast<VValueSingle*>(value), false);
  return control;
}

void VGridColumn::ReleaseCellControl(VGridControl* control) {
  if (!control) return;
  control->SetPressed(false);
  control->SetFocused(false);
  control->SetSelected(false);
}

bool VGridColumn::ClickInCell(const VRect& cell, sLONG row, VMouseEvent* event, const VPoint& point,
                              const VValueSingle* value) {
  VGridControl* control = GetCellControl();
  if (!control || !fData || !control->IsEnabled()) return false;
  // Kept alive: the method that hears of the new value may delete the column.
  VRefPtr<VGridControl> keep(control);
  PrepareCellControl(control, cell, row, value);
  const bool handled = control->TrackClick(event, point, row);
  ReleaseCellControl(control);
  return handled;
}

bool VGridColumn::HitCellControl(const VRect& cell, sLONG row, const VPoint& point, const VValueSingle* value) {
  VGridControl* control = GetCellControl();
  if (!control) return false;
  PrepareCellControl(control, cell, row, value);
  VPoint local = point;
  local.Offset(-cell.GetX(), -cell.GetY());
  const bool hit = control->DoHitTest(local);
  ReleaseCellControl(control);
  return hit;
}

bool VGridColumn::ClickInTree(const VRect& rect, sLONG row, VMouseEvent* event, const VPoint& point,
                              const VValueSingle* value) {
  VRefPtr<VGridTreeItem> control(GetTreeControl());
  PrepareCellControl(control.Get(), rect, row, value);
  const bool handled = value && control->TrackClick(event, point, row);
  ReleaseCellControl(control.Get());
  return handled;
}

void VGridColumn::FitControlToCell(GReal rowHeight) {
  VGridControl* control = GetCellControl();
  if (control && control->SizesToCell()) control->SetControlSize(sLONG(GetWidth()), sLONG(rowHeight));
}

uLONG8 VGridColumn::GetEventMask() const {
  return fScriptFlags.IsEmpty() ? ~uLONG8(0) : EventMaskFromText(fScriptFlags);
}

void VGridColumn::SetEventMask(uLONG8 mask) { fScriptFlags = EventMaskToText(mask); }

void VGridColumn::LoadFromDefinition(const VValueBag& bag, IQzDatabase* structure, bool arrayColumn) {
  if (!bag.GetString("object_name", fObjectName)) bag.GetString("name", fObjectName);
  fData = VRefPtr<VGridData>::Adopt(ReadData(bag, "datasource", structure));
  VString source;
  if (!fData && bag.GetString("variable", source))
    fData = VRefPtr<VGridData>::Adopt(NewGridDataFromText(source, arrayColumn, structure));
  bag.GetLong("method", fScript);
  if (bag.GetElement("sizing")) {
    bool resizable = true;
    sLONG width = kDefaultWidth, minWidth = kDefaultMinWidth, maxWidth = kDefaultMaxWidth;
    bag.GetBool("resizable", resizable);
    bag.GetLong("width", width);
    bag.GetLong("min_width", minWidth);
    bag.GetLong("max_width", maxWidth);
    // Limits that leave the width out are moved to it.
    if (minWidth > width) minWidth = width;
    if (maxWidth < width) maxWidth = width;
    SetResizable(resizable);
    SetWidthLimits(minWidth, maxWidth);
    SetWidth(width);
  }
  if (const VValueBag* display = bag.GetElement("display")) {
    bool visible = true;
    display->GetBool("visible", visible);
    SetVisible(visible);
    fFormatKind = 1;
    display->GetLong("format_kind", fFormatKind);
    fDefaultDisplayer.LoadFromBag(*display);
  }
  if (const VValueBag* style = bag.GetElement("data_style")) {
    fRowStyle[0] = VRefPtr<VGridData>::Adopt(ReadData(*style, "font_face", structure));
    fRowStyle[1] = VRefPtr<VGridData>::Adopt(ReadData(*style, "font_color", structure));
    fRowStyle[2] = VRefPtr<VGridData>::Adopt(ReadData(*style, "back_color", structure));
  }
  if (const VValueBag* entry = bag.GetElement("enterability")) {
    entry->GetBool("enterable", fEnterable);
    entry->GetBool("contextualmenu", fContextMenu);
    entry->GetString("entry_filter", fEntryFilter);
    entry->GetWord("choice_list", fListIds[kChoiceList]);
    entry->GetWord("required_list", fListIds[kRequiredList]);
    entry->GetWord("excluded_list", fListIds[kExcludedList]);
    entry->GetLong("choice_list_savemode", fSaveMode);
    entry->GetBool("choice_list_autoinsert", fAutoInsert);
    entry->GetBool("choice_list_allowdeletion", fAllowDeletion);
  }
  if (const VValueBag* language = bag.GetElement("language")) {
    language->GetLong("script", fScript);
    language->GetString("script_flags", fScriptFlags);
  }
  if (const VBagArray* values = bag.GetElements("default_values")) {
    fDefaultValues.clear();
    for (VIndex i = 1; i <= values->GetCount(); ++i) {
      VString value;
      values->GetNth(i)->GetString("default_value", value);
      fDefaultValues.push_back(value);
    }
  }
  if (const VValueBag* header = bag.GetElement("header")) {
    fHeader = VRefPtr<VGridHeader>::Adopt(new VGridHeader(this));
    fHeader->LoadFromDefinition(*header);
  }
  // A column always gets a footer, empty when the definition has none.
  fFooter = VRefPtr<VGridFooter>::Adopt(new VGridFooter(this));
  if (const VValueBag* footer = bag.GetElement("footer")) fFooter->LoadFromDefinition(*footer);
}
