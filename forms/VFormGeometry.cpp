#include "forms/VFormGeometry.h"

#include <cmath>

#include "forms/records/VFormRecords.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VJSONImporter.h"

using namespace nexa;

namespace {

VJSONObject* MemberObject(const VJSONObject* object, const char* key) {
  if (!object) return nullptr;
  VJSONValue value = object->GetProperty(VString(key));
  return value.IsObject() ? value.GetObject() : nullptr;
}

bool ReadNumber(const VJSONObject* object, const char* key, Real* out) {
  VJSONValue value = object ? object->GetProperty(VString(key)) : VJSONValue();
  if (!value.IsNumber()) return false;
  *out = value.GetNumber();
  return true;
}

// Whole numbers read back truncated toward zero, 16-bit fields keeping their low 16 bits.
bool ReadWord(const VJSONObject* object, const char* key, sWORD* out) {
  Real number = 0;
  if (!ReadNumber(object, key, &number) || !std::isfinite(number)) return false;
  *out = sWORD(uWORD(sLONG8(std::trunc(number)) & 0xFFFF));
  return true;
}

}  // namespace

VFormGeometry* VFormGeometry::LoadFromFile(const std::string& path, uLONG stamp) {
  if (path.empty()) return nullptr;
  VString text;
  if (nexa::VFile(nexa::VFilePath(VString(std::string_view(path)))).GetContentAsString(text) != VE_OK) return nullptr;
  VJSONValue document;
  if (VJSONImporter::ParseString(text, document) != VE_OK || !document.IsObject())
    return nullptr;
  Real saved = 0;
  if (!ReadNumber(document.GetObject(), "geometryStamp", &saved) || !std::isfinite(saved) ||
      uLONG(sLONG8(std::trunc(saved))) != stamp)
    return nullptr;
  auto* geometry = new VFormGeometry();
  geometry->SetJSON(document.GetObject());
  return geometry;
}

void VFormGeometry::SetJSON(VJSONObject* object) {
  fJSON.Set(object);
  VJSONObject* subforms = MemberObject(object, "subforms");
  if (!subforms) return;
  for (sLONG i = 0; i < subforms->GetPropertyCount(); ++i) {
    const VJSONValue& value = subforms->GetNthValue(i);
    if (!value.IsObject()) continue;
    auto child = VRefPtr<VFormGeometry>::Adopt(new VFormGeometry());
    child->SetJSON(value.GetObject());
    SetChild(subforms->GetNthName(i), child.Get());
  }
}

void VFormGeometry::SetChild(const VString& name, VFormGeometry* child) {
  if (!child)
    fChildren.erase(name);
  else
    fChildren[name] = VRefPtr<VFormGeometry>(child);
}

VFormGeometry* VFormGeometry::GetChild(const VString& name) const {
  auto it = fChildren.find(name);
  return it == fChildren.end() ? nullptr : it->second.Get();
}

VJSONObject* VFormGeometry::GetObjectEntry(const VString& name) const {
  VJSONObject* objects = MemberObject(fJSON.Get(), "objects");
  if (!objects) return nullptr;
  VJSONValue value = objects->GetProperty(name);
  return value.IsObject() ? value.GetObject() : nullptr;
}

bool VFormGeometry::GetPage(sLONG* outPage) const {
  sWORD page = 0;
  if (!ReadWord(fJSON.Get(), "page", &page)) return false;
  *outPage = page;
  return true;
}

bool VFormGeometry::GetBounds(VRect& outBounds, bool* outMaximized) const {
  if (outMaximized) {
    VJSONValue maximized = fJSON ? fJSON->GetProperty(VString("maximized")) : VJSONValue();
    *outMaximized = maximized.IsBool() && maximized.GetBool();
  }
  return ReadBounds(fJSON.Get(), "bounds", outBounds);
}

bool VFormGeometry::GetMinMax(GReal* outMinWidth, GReal* outMaxWidth, GReal* outMinHeight, GReal* outMaxHeight) const {
  VJSONObject* limits = MemberObject(fJSON.Get(), "minMaxBounds");
  if (!limits) return false;
  const std::pair<const char*, GReal*> members[] = {
      {"minWidth", outMinWidth}, {"maxWidth", outMaxWidth}, {"minHeight", outMinHeight}, {"maxHeight", outMaxHeight}};
  for (const auto& [key, out] : members) {
    Real value = 0;
    if (out) *out = ReadNumber(limits, key, &value) ? GReal(value) : 0;
  }
  return true;
}

void VFormGeometry::GetFormSizing(VFormRecord& record) const {
  const VJSONObject* d = fJSON.Get();
  if (!d) return;
  ReadWord(d, "sizeX", &record.widthProperty);
  ReadWord(d, "sizeY", &record.heightProperty);
  ReadWord(d, "minX", &record.minWidth);
  ReadWord(d, "minY", &record.minHeight);
  ReadWord(d, "maxX", &record.maxWidth);
  ReadWord(d, "maxY", &record.maxHeight);
  VJSONValue resize = d->GetProperty(VString("resizeX"));
  if (resize.IsBool()) record.fixedWidth = resize.GetBool() ? 0 : 1;
  resize = d->GetProperty(VString("resizeY"));
  if (resize.IsBool()) record.fixedHeight = resize.GetBool() ? 0 : 1;
  VJSONValue anchor = d->GetProperty(VString("sizeObjectAnchor"));
  if (anchor.IsString())
    record.sizeAnchorName = anchor.GetString();
  else
    record.sizeAnchorName.Clear();
}

void WriteFormSizing(VJSONObject* object, const VFormRecord& record) {
  const std::pair<const char*, sWORD> numbers[] = {{"sizeX", record.widthProperty}, {"sizeY", record.heightProperty},
                                                   {"minX", record.minWidth},       {"minY", record.minHeight},
                                                   {"maxX", record.maxWidth},       {"maxY", record.maxHeight}};
  for (const auto& [key, value] : numbers) object->SetProperty(VString(key), VJSONValue(sLONG(value)));
  object->SetProperty(VString("resizeX"), VJSONValue(record.fixedWidth == 0));
  object->SetProperty(VString("resizeY"), VJSONValue(record.fixedHeight == 0));
  if (!record.sizeAnchorName.IsEmpty())
    object->SetProperty(VString("sizeObjectAnchor"), VJSONValue(record.sizeAnchorName));
}

void WriteBounds(VJSONObject* object, const char* key, const VRect& bounds) {
  auto rect = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
  rect->SetProperty(VString("left"), VJSONValue(Real(bounds.GetX())));
  rect->SetProperty(VString("top"), VJSONValue(Real(bounds.GetY())));
  rect->SetProperty(VString("width"), VJSONValue(Real(bounds.GetWidth())));
  rect->SetProperty(VString("height"), VJSONValue(Real(bounds.GetHeight())));
  object->SetProperty(VString(key), VJSONValue(rect.Get()));
}

bool ReadBounds(const VJSONObject* object, const char* key, VRect& outBounds) {
  VJSONObject* rect = MemberObject(object, key);
  if (!rect) return false;
  Real left = 0, top = 0, width = 0, height = 0;
  ReadNumber(rect, "left", &left);
  ReadNumber(rect, "top", &top);
  ReadNumber(rect, "width", &width);
  ReadNumber(rect, "height", &height);
  outBounds = VRect(GReal(left), GReal(top), GReal(width), GReal(height));
  return true;
}
