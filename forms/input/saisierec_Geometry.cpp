// The input form controller's saved window geometry: written when a form shown in a window
// opened to keep it closes, read back when that window opens again.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "database/FormGeometryFile.h"
#include "forms/VFormContext.h"
#include "forms/VFormGeometry.h"
#include "forms/VFormListContext.h"
#include "forms/input/InputForms.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

VJSONObject* BuildGeometryJSON(saisierec& controller, bool includeObjects) {
  VFormContext* form = controller.GetFormContext();
  VFormRecord* definition = form ? form->GetFormDefinition() : nullptr;
  if (!definition) return nullptr;
  auto* document = new VJSONObject();
  if (definition->saveObjectGeometry || includeObjects) {
    // What each object of every page keeps of itself: its place, whether it is hidden, a value.
    auto objects = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
    for (VFormObjectIterator it(form); VObjectRecord* record = it.GetCurrent(); it.Next())
      if (VFormObject* object = GetRecordFormObject(record)) object->ExportJSON(objects.Get());
    document->SetProperty(VString("objects"), VJSONValue(objects.Get()));
    document->SetProperty(VString("page"), VJSONValue(form->GetCurrentPage()));
  }
  WriteFormSizing(document, *definition);
  VWindow window = VWindow::FindByNativeWindow(WindowID(controller.GetNativeWindow()));
  if (!window.IsNull()) WriteBounds(document, "bounds", window.GetBounds());
  document->SetProperty(VString("geometryStamp"), VJSONValue(sLONG8(definition->geometryStamp)));
  return document;
}

void SaveGeometryFile(saisierec& controller, bool includeObjects, const std::string& path) {
  if (path.empty()) return;
  auto document = VRefPtr<VJSONObject>::Adopt(BuildGeometryJSON(controller, includeObjects));
  if (!document) return;
  VString text;
  if (VJSONValue(document.Get()).Stringify(text, 9) != VE_OK) return;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  if (error) return;
  const std::string bytes = text.ToUTF8();
  ReplaceFileContent(VFilePath(VString(std::string_view(path))), bytes.data(), bytes.size());
}

bool RestoreFormGeometry(saisierec& controller) {
  VFormContext* form = controller.GetFormContext();
  VFormRecord* definition = form ? form->GetFormDefinition() : nullptr;
  if (!definition) return false;
  auto geometry = VRefPtr<VFormGeometry>::Adopt(VFormGeometry::LoadFromFile(
      FindFormGeometryFile(controller.GetDatabase(), form->GetTable(), form->GetName()), definition->geometryStamp));
  if (!geometry) return false;
  // The objects where they were left, then the page that showed.
  for (VFormObjectIterator it(form); VObjectRecord* record = it.GetCurrent(); it.Next()) {
    VFormObject* object = GetRecordFormObject(record);
    VJSONObject* entry = object ? geometry->GetObjectEntry(record->name) : nullptr;
    if (!entry) continue;
    object->ApplyJSONBounds(0, entry);
    VJSONValue hidden = entry->GetProperty(VString("hidden"));
    object->SetHidden(hidden.IsBool() && hidden.GetBool(), false);
  }
  sLONG page = 0;
  if (geometry->GetPage(&page) && page >= 1 && page <= controller.GetPageCount()) form->SetPage(page);
  return true;
}

void saisierec::SaveFormGeometry(bool includeObjects) {
  VFormContext* form = GetFormContext();
  VWindow window = VWindow::FindByNativeWindow(WindowID(GetNativeWindow()));
  if (window.IsNull() || !form || !form->GetCurrentObjects()) return;
  SaveGeometryFile(*this, includeObjects, FindFormGeometryFile(GetDatabase(), form->GetTable(), form->GetName()));
}

sWORD FitControlToTitle(saisierec& controller, const VString& name, const VString& title, sWORD shift) {
  VFormContext* form = controller.GetFormContext();
  VObjectRecord* record = form ? form->FindObjectRecordByName(VString(name.View().substr(0, 31))) : nullptr;
  auto* control = dynamic_cast<VFormObject_Control*>(GetRecordFormObject(record));
  if (!control) return 0;
  if (!title.IsEmpty()) control->SetTitle(title, 0);
  // The width its title takes, with the frame of a button around it.
  VString shown;
  control->GetTitle(shown);
  GReal width = 0;
  if (VGraphicContext* context = VGraphicContext::CreateForComputingMetrics()) {
    width = context->GetTextWidth(shown) + 6;
    context->Release();
  }
  // The right edge stays: a button too narrow for its title grows to the left.
  const LegacyRect before = control->GetDefinitionRect();
  LegacyRect after = before;
  const sLONG wanted = sLONG(std::ceil(width)) + 20;
  if (after.right - after.left < wanted) after.left = sWORD(after.right - wanted);
  after.left = sWORD(after.left + shift);
  after.right = sWORD(after.right + shift);
  if (after == before) return 0;
  control->SetBounds(after, true);
  return sWORD(after.left - before.left);
}

// --- layout shifts -------------------------------------------------------------------------------

namespace {

// The first pixels of a list form, which never move.
constexpr sLONG kListFormFixedPixels = 20;

// The part of a change at the position that lies beyond the limit: a growth ending before it is
// nothing, a shrink stops at it. False when nothing is left to shift.
bool LimitShiftToBeyond(sLONG limit, sLONG& position, sLONG& amount) {
  if (amount > 0) {
    if (position + amount <= limit) return false;
    if (position <= limit) {
      amount = position + amount - limit;
      position = limit;
    }
  } else if (amount < 0) {
    if (position < limit) return false;
    if (position + amount < limit) amount = limit - position;
  }
  return amount != 0;
}

void ShiftRecordBounds(VObjectRecord* record, sLONG position, sLONG amount, bool horizontal) {
  LegacyRect rect = record->bounds;
  sWORD& low = horizontal ? rect.left : rect.top;
  sWORD& high = horizontal ? rect.right : rect.bottom;
  if (low >= position) {
    low = sWORD(low + amount);
    high = sWORD(high + amount);
  } else if (high > position) {
    high = sWORD(std::max<sLONG>(low, high + amount));
  } else {
    return;
  }
  if (VFormObject* object = GetRecordFormObject(record))
    object->SetBounds(rect, true);
  else
    record->bounds = rect;
}

// Every page, the current one (with page 0) first, then the others from the last down.
void ShiftEveryPage(VFormContext& context, sLONG position, sLONG amount, bool horizontal) {
  VFormRecord* definition = context.GetFormDefinition();
  if (!definition || amount == 0) return;
  const sLONG current = context.GetCurrentPage();
  ShiftObjectsOnPage(context, 0, position, amount, horizontal);
  if (current > 0) ShiftObjectsOnPage(context, current, position, amount, horizontal);
  for (sLONG page = definition->GetLastPageIndex(); page >= 1; --page)
    if (page != current) ShiftObjectsOnPage(context, page, position, amount, horizontal);
}

void ShiftObjectsBy(VFormContext& context, sLONG position, sLONG amount, bool horizontal) {
  if (!context.IsResizable()) return;
  if (!context.AllowsResize(horizontal)) {
    // The form keeps its size: only what lies beyond its objects' extent gives way.
    sWORD width = 0, height = 0;
    context.GetSize(&width, &height);
    sLONG extent = horizontal ? width : height;
    if (amount < 1) {
      extent = 0;
      for (VFormObjectIterator it(&context); VObjectRecord* record = it.GetCurrent(); it.Next())
        extent = std::max<sLONG>(extent, horizontal ? record->bounds.right : record->bounds.bottom);
    }
    if (!LimitShiftToBeyond(extent, position, amount)) return;
  }
  ShiftEveryPage(context, position, amount, horizontal);
}

// The bands of a list form at or below the line follow the objects (never above the line).
void MoveListMarkersBeyond(VFormContext& context, sLONG position, sLONG amount) {
  for (sLONG marker = VFormContext::kFooterMarker; marker <= VFormContext::kBreakMarker; ++marker) {
    const sLONG at = context.GetGeometryBlock()[marker];
    if (at >= position) context.SetMarker(marker, sWORD(std::max(position, at + amount)));
  }
}

}  // namespace

void ShiftObjectsOnPage(VFormContext& context, sLONG page, sLONG position, sLONG amount, bool horizontal) {
  VFormRecord* definition = context.GetFormDefinition();
  if (!definition || amount == 0 || page < 0 || page > definition->GetLastPageIndex()) return;
  const VFormRecord::Page& objects = definition->pages[size_t(page)];
  VObjectRecord* end = objects.last ? objects.last->next : nullptr;
  for (VObjectRecord* record = objects.first; record && record != end; record = record->next)
    ShiftRecordBounds(record, position, amount, horizontal);
}

void ShiftObjectsHorizontally(VFormContext& context, sLONG position, sLONG amount) {
  ShiftObjectsBy(context, position, amount, true);
}

void ShiftObjectsVertically(VFormContext& context, sLONG position, sLONG amount) {
  // A list form's height is its bands': they follow their own rule.
  if (context.IsList()) {
    ShiftListFormObjects(context, position, amount);
    return;
  }
  ShiftObjectsBy(context, position, amount, false);
}

void ShiftListFormObjects(VFormContext& context, sLONG position, sLONG amount) {
  if (!LimitShiftToBeyond(kListFormFixedPixels, position, amount)) return;
  ShiftEveryPage(context, position, amount, false);
  MoveListMarkersBeyond(context, position, amount);
}

void GrowObjectInForm(VFormObject* object, sLONG amount) {
  VFormContext* context = object ? object->GetFormContext() : nullptr;
  VObjectRecord* record = object ? object->GetRecord() : nullptr;
  if (!context || !record || amount == 0) return;
  LegacyRect rect = record->bounds;
  const sLONG below = rect.bottom;
  rect.bottom = sWORD(std::max<sLONG>(rect.top, rect.bottom + amount));
  // What lies below it on its page moves with it (the object's own bottom is on the line).
  ShiftObjectsOnPage(*context, object->GetPage(), below, amount, false);
  object->SetBounds(rect, true);
  if (context->IsList()) MoveListMarkersBeyond(*context, below, amount);
}

void saisierec::QueueGrowth(VFormObject* object, sLONG amount) {
  if (growthSuspended != 0 || amount == 0 || !object) return;
  std::erase_if(fPendingGrowth, [object](const std::pair<VFormObject*, sLONG>& g) { return g.first == object; });
  fPendingGrowth.emplace_back(object, amount);
}

void saisierec::ApplyPendingGrowth() {
  while (!fPendingGrowth.empty()) {
    const auto [object, amount] = fPendingGrowth.back();
    fPendingGrowth.pop_back();
    GrowObjectInForm(object, amount);
  }
}
