// The input form controller's saved window geometry: written when a form shown in a window
// opened to keep it closes, read back when that window opens again.
#include <cmath>
#include <filesystem>
#include <string>

#include "database/FormGeometryFile.h"
#include "forms/VFormContext.h"
#include "forms/VFormGeometry.h"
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
