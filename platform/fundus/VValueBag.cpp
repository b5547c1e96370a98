#include "platform/fundus/VValueBag.h"

#include <algorithm>
#include <utility>

#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VByteSwap.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VWord.h"

namespace nexa {

namespace {

constexpr sLONG kBagTag = sLONG(MakeOsType('V', 'B', 'A', 'G'));
constexpr sWORD kBagVersion = 1;

// Texts read "true" and "false" as booleans, as the XML form writes them.
bool ValueToBool(const VValueSingle& value) {
  VBoolean b;
  b.FromValue(value);
  return b.Get();
}

}  // namespace

struct VValueBag::ElementList {
  VString name;
  VRefPtr<VBagArray> bags;
};

// --- life -----------------------------------------------------------------------------------

VValueBag::VValueBag() = default;
VValueBag::VValueBag(const VValueBag& other) : VValue(other), IRefCountable() { CopyFrom(other); }
VValueBag::~VValueBag() = default;

VValueBag& VValueBag::operator=(const VValueBag& other) {
  if (this != &other) {
    VValueBag copy(other);  // other may be inside this tree
    fAttributes.swap(copy.fAttributes);
    fElements.swap(copy.fElements);
    fIsNull = other.fIsNull;
  }
  return *this;
}

void VValueBag::CopyFrom(const VValueBag& other) {
  fAttributes = other.fAttributes;
  fElements.reserve(other.fElements.size());
  for (const ElementList& e : other.fElements) {
    fElements.push_back({e.name, VRefPtr<VBagArray>::Adopt(e.bags->Clone())});
  }
}

sLONG VValueBag::Retain(const char*) const { return fRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

sLONG VValueBag::Release(const char*) const {
  sLONG count = fRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0) delete this;
  return count;
}

bool VValueBag::IsEmpty() const { return fAttributes.IsEmpty() && fElements.empty(); }

void VValueBag::Destroy() {
  fAttributes.Clear();
  fElements.clear();
}

// --- attributes -----------------------------------------------------------------------------

sLONG VValueBag::FindAttribute(const VString& name) const {
  VIndex i = fAttributes.Find(name);
  return i < fAttributes.Count() ? sLONG(i) : -1;
}

VIndex VValueBag::GetAttributesCount() const { return fAttributes.Count(); }
bool VValueBag::AttributeExists(const VString& name) const { return FindAttribute(name) >= 0; }

const VValueSingle* VValueBag::GetAttribute(const VString& name) const {
  sLONG i = FindAttribute(name);
  return i < 0 ? nullptr : fAttributes.GetValueObjectAt(i);
}

bool VValueBag::GetAttribute(const VString& name, VValueSingle& out) const {
  sLONG i = FindAttribute(name);
  return i >= 0 && fAttributes.GetValueAt(i, out);
}

const VValueSingle* VValueBag::GetNthAttribute(VIndex index, VString* outName) const {
  if (index < 1 || index > GetAttributesCount()) return nullptr;
  if (outName) *outName = fAttributes.GetNameAt(index - 1);
  return fAttributes.GetValueObjectAt(index - 1);
}

void VValueBag::SetAttribute(const VString& name, const VValueSingle& value) { fAttributes.SetValue(name, value); }

void VValueBag::SetAttribute(const VString& name, VValueSingle* adopted) { fAttributes.SetValueObject(name, adopted); }

void VValueBag::RemoveAttribute(const VString& name) {
  sLONG i = FindAttribute(name);
  if (i >= 0) fAttributes.RemoveAt(i);
}

namespace {

template <class T, class Convert>
bool GetConverted(const VValueBag& bag, const VString& name, T& out, Convert convert) {
  const VValueSingle* v = bag.GetAttribute(name);
  if (!v) return false;
  out = convert(*v);
  return true;
}

}  // namespace

bool VValueBag::GetString(const VString& name, VString& out) const {
  const VValueSingle* v = GetAttribute(name);
  if (v) v->GetString(out);
  return v != nullptr;
}

bool VValueBag::GetBool(const VString& name, bool& out) const { return GetConverted(*this, name, out, ValueToBool); }
bool VValueBag::GetWord(const VString& name, sWORD& out) const {
  return GetConverted(*this, name, out, [](const VValueSingle& v) { return v.GetWord(); });
}
bool VValueBag::GetLong(const VString& name, sLONG& out) const {
  return GetConverted(*this, name, out, [](const VValueSingle& v) { return v.GetLong(); });
}
bool VValueBag::GetLong8(const VString& name, sLONG8& out) const {
  return GetConverted(*this, name, out, [](const VValueSingle& v) { return v.GetLong8(); });
}
bool VValueBag::GetReal(const VString& name, Real& out) const {
  return GetConverted(*this, name, out, [](const VValueSingle& v) { return v.GetReal(); });
}

void VValueBag::SetString(const VString& name, const VString& value) { SetAttribute(name, value); }

void VValueBag::SetBool(const VString& name, bool value) { SetAttribute(name, VBoolean(value)); }
void VValueBag::SetWord(const VString& name, sWORD value) { SetAttribute(name, VWord(value)); }
void VValueBag::SetLong(const VString& name, sLONG value) { SetAttribute(name, VLong(value)); }
void VValueBag::SetLong8(const VString& name, sLONG8 value) { SetAttribute(name, VLong8(value)); }
void VValueBag::SetReal(const VString& name, Real value) { SetAttribute(name, VReal(value)); }
void VValueBag::SetTime(const VString& name, const VTime& value) { SetAttribute(name, value); }
void VValueBag::SetVUUID(const VString& name, const VUUID& value) { SetAttribute(name, value); }

bool VValueBag::GetTime(const VString& name, VTime& out) const {
  const VValueSingle* v = GetAttribute(name);
  if (v) v->GetTime(out);
  return v != nullptr;
}

bool VValueBag::GetVUUID(const VString& name, VUUID& out) const {
  const VValueSingle* v = GetAttribute(name);
  if (v) v->GetVUUID(out);
  return v != nullptr;
}

const VString& VValueBag::CDataAttributeName() {
  // Not an XML name, so it never meets a real attribute.
  static const VString name("#cdata");
  return name;
}

// --- elements -------------------------------------------------------------------------------

const VValueBag::ElementList* VValueBag::FindElements(const VString& name) const {
  for (const ElementList& e : fElements) {
    if (e.name.EqualToStringRaw(name)) return &e;
  }
  return nullptr;
}

VValueBag::ElementList* VValueBag::FindElements(const VString& name) {
  return const_cast<ElementList*>(std::as_const(*this).FindElements(name));
}

VValueBag::ElementList& VValueBag::MakeElements(const VString& name) {
  if (ElementList* e = FindElements(name)) return *e;
  fElements.push_back({name, VRefPtr<VBagArray>::Adopt(new VBagArray)});
  return fElements.back();
}

VIndex VValueBag::GetElementNamesCount() const { return VIndex(fElements.size()); }

const VString* VValueBag::GetNthElementName(VIndex index) const {
  if (index < 1 || index > GetElementNamesCount()) return nullptr;
  return &fElements[index - 1].name;
}

VIndex VValueBag::GetElementsCount(const VString& name) const {
  const ElementList* e = FindElements(name);
  return e ? e->bags->GetCount() : 0;
}

const VBagArray* VValueBag::GetElements(const VString& name) const {
  const ElementList* e = FindElements(name);
  return e ? e->bags.Get() : nullptr;
}

VBagArray* VValueBag::RetainElements(const VString& name) const {
  const ElementList* e = FindElements(name);
  if (!e) return nullptr;
  e->bags->Retain();
  return e->bags.Get();
}

const VValueBag* VValueBag::GetElement(const VString& name, VIndex index) const {
  const ElementList* e = FindElements(name);
  return e ? e->bags->GetNth(index) : nullptr;
}

VValueBag* VValueBag::RetainElement(const VString& name, VIndex index) const {
  const ElementList* e = FindElements(name);
  return e ? e->bags->RetainNth(index) : nullptr;
}

VValueBag* VValueBag::GetOrCreateElement(const VString& name) {
  if (ElementList* e = FindElements(name); e && !e->bags->IsEmpty()) return e->bags->GetNth(1);
  return AddElement(name);
}

void VValueBag::AddElement(const VString& name, VValueBag* bag) {
  if (bag) MakeElements(name).bags->AddTail(bag);
}

VValueBag* VValueBag::AddElement(const VString& name) {
  VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  AddElement(name, bag.Get());
  return bag.Get();
}

void VValueBag::SetElements(const VString& name, VBagArray* bags) {
  if (!bags || bags->IsEmpty()) {
    RemoveElements(name);
    return;
  }
  MakeElements(name).bags.Set(bags);
}

void VValueBag::ReplaceElement(const VString& name, VValueBag* bag) {
  if (!bag) {
    RemoveElements(name);
    return;
  }
  VRefPtr<VValueBag> keep(bag);  // the bag may be one of those removed
  ElementList& e = MakeElements(name);
  e.bags = VRefPtr<VBagArray>::Adopt(new VBagArray);
  e.bags->AddTail(bag);
}

void VValueBag::RemoveElements(const VString& name) {
  auto it = std::find_if(fElements.begin(), fElements.end(),
                         [&](const ElementList& e) { return e.name.EqualToStringRaw(name); });
  if (it != fElements.end()) fElements.erase(it);
}

void VValueBag::RemoveElement(const VString& name, VIndex index) {
  ElementList* e = FindElements(name);
  if (!e) return;
  e->bags->DeleteNth(index);
  if (e->bags->IsEmpty()) RemoveElements(name);
}

// --- paths ----------------------------------------------------------------------------------

void VValueBag::GetKeysFromUTF8PathNoCopy(std::string_view path, std::vector<std::string_view>& outKeys) {
  outKeys.clear();
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view key = path.substr(0, slash);
    if (!key.empty()) outKeys.push_back(key);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
}

namespace {

std::vector<VString> SplitPath(const VString& path) {
  std::string utf8 = path.ToUTF8();
  std::vector<std::string_view> keys;
  VValueBag::GetKeysFromUTF8PathNoCopy(utf8, keys);
  std::vector<VString> out;
  out.reserve(keys.size());
  for (std::string_view k : keys) out.emplace_back(k);
  return out;
}

}  // namespace

const VValueBag* VValueBag::GetElementByPath(const VString& path) const {
  const VValueBag* bag = this;
  for (const VString& key : SplitPath(path)) {
    bag = bag->GetElement(key);
    if (!bag) return nullptr;
  }
  return bag;
}

VValueBag* VValueBag::GetElementByPath(const VString& path, bool create) {
  VValueBag* bag = this;
  for (const VString& key : SplitPath(path)) {
    VValueBag* next = nullptr;
    if (ElementList* e = bag->FindElements(key)) next = e->bags->GetNth(1);
    if (!next) {
      if (!create) return nullptr;
      next = bag->AddElement(key);
    }
    bag = next;
  }
  return bag;
}

const VValueSingle* VValueBag::GetAttributeByPath(const VString& path) const {
  std::vector<VString> keys = SplitPath(path);
  if (keys.empty()) return nullptr;
  const VValueBag* bag = this;
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    bag = bag->GetElement(keys[i]);
    if (!bag) return nullptr;
  }
  return bag->GetAttribute(keys.back());
}

void VValueBag::SetAttributeByPath(const VString& path, const VValueSingle& value) {
  std::vector<VString> keys = SplitPath(path);
  if (keys.empty()) return;
  VValueBag* bag = this;
  for (size_t i = 0; i + 1 < keys.size(); ++i) bag = bag->GetOrCreateElement(keys[i]);
  bag->SetAttribute(keys.back(), value);
}

// --- stream form ----------------------------------------------------------------------------

VError VValueBag::WriteToStream(VStream* stream, sLONG) const {
  if (VError err = stream->PutLong(kBagTag); err != VE_OK) return err;
  if (VError err = stream->PutWord(kBagVersion); err != VE_OK) return err;
  return WriteContent(stream, 0);
}

VError VValueBag::WriteContent(VStream* stream, sLONG depth) const {
  if (depth > kMaxDepth) return VE_INVALID_PARAMETER;
  stream->PutLong(sLONG(fAttributes.Count()));
  for (VIndex i = 0; i < fAttributes.Count(); ++i) {
    stream->PutString(fAttributes.GetNameAt(i));
    stream->PutValue(*fAttributes.GetValueObjectAt(i));
  }
  stream->PutLong(sLONG(fElements.size()));
  for (const ElementList& e : fElements) {
    stream->PutString(e.name);
    stream->PutLong(e.bags->GetCount());
    for (VIndex i = 1; i <= e.bags->GetCount(); ++i) {
      if (VError err = e.bags->GetNth(i)->WriteContent(stream, depth + 1); err != VE_OK) return err;
    }
  }
  return stream->GetLastError();
}

VError VValueBag::ReadFromStream(VStream* stream, sLONG) {
  Destroy();
  sLONG tag = 0;
  if (VError err = stream->GetLong(tag); err != VE_OK) return err;
  bool wasSwapping = stream->NeedSwap();
  if (tag != kBagTag) {
    if (sLONG(ByteSwapLong(uLONG(tag))) != kBagTag) return VE_STREAM_BAD_DATA;
    stream->SetNeedSwap(!wasSwapping);
  }
  sWORD version = 0;
  VError err = stream->GetWord(version);
  if (err == VE_OK && version != kBagVersion) err = VE_STREAM_BAD_DATA;
  if (err == VE_OK) err = ReadContent(stream, 0);
  stream->SetNeedSwap(wasSwapping);
  if (err != VE_OK) Destroy();
  return err;
}

VError VValueBag::ReadContent(VStream* stream, sLONG depth) {
  if (depth > kMaxDepth) return VE_STREAM_BAD_DATA;
  sLONG count = 0;
  if (VError err = stream->GetLong(count); err != VE_OK) return err;
  if (count < 0) return VE_STREAM_BAD_DATA;
  for (sLONG i = 0; i < count; ++i) {
    VString name;
    if (VError err = stream->GetString(name); err != VE_OK) return err;
    std::unique_ptr<VValue> value(stream->GetValue());
    if (!value) return stream->GetLastError() != VE_OK ? stream->GetLastError() : VE_STREAM_BAD_DATA;
    auto* single = dynamic_cast<VValueSingle*>(value.get());
    if (!single) return VE_STREAM_BAD_DATA;
    value.release();
    SetAttribute(name, single);
  }
  if (VError err = stream->GetLong(count); err != VE_OK) return err;
  if (count < 0) return VE_STREAM_BAD_DATA;
  for (sLONG i = 0; i < count; ++i) {
    VString name;
    if (VError err = stream->GetString(name); err != VE_OK) return err;
    sLONG bagCount = 0;
    if (VError err = stream->GetLong(bagCount); err != VE_OK) return err;
    if (bagCount < 0) return VE_STREAM_BAD_DATA;
    for (sLONG k = 0; k < bagCount; ++k) {
      VValueBag* child = AddElement(name);
      if (VError err = child->ReadContent(stream, depth + 1); err != VE_OK) return err;
    }
  }
  return VE_OK;
}

// --- VBagArray ------------------------------------------------------------------------------

VBagArray::VBagArray() = default;
VBagArray::~VBagArray() = default;

const VValueBag* VBagArray::GetNth(VIndex index) const {
  return index >= 1 && index <= GetCount() ? fBags[index - 1].Get() : nullptr;
}

VValueBag* VBagArray::GetNth(VIndex index) {
  return index >= 1 && index <= GetCount() ? fBags[index - 1].Get() : nullptr;
}

VValueBag* VBagArray::RetainNth(VIndex index) const {
  VValueBag* bag = const_cast<VValueBag*>(GetNth(index));
  if (bag) bag->Retain();
  return bag;
}

void VBagArray::AddTail(VValueBag* bag) {
  if (bag) fBags.emplace_back(bag);
}

void VBagArray::Insert(VValueBag* bag, VIndex index) {
  if (!bag) return;
  if (index < 1) index = 1;
  if (index > GetCount()) {
    AddTail(bag);
    return;
  }
  fBags.insert(fBags.begin() + (index - 1), VRefPtr<VValueBag>(bag));
}

void VBagArray::SetNth(VValueBag* bag, VIndex index) {
  if (bag && index >= 1 && index <= GetCount()) fBags[index - 1].Set(bag);
}

void VBagArray::DeleteNth(VIndex index) {
  if (index >= 1 && index <= GetCount()) fBags.erase(fBags.begin() + (index - 1));
}

void VBagArray::Destroy() { fBags.clear(); }

VIndex VBagArray::Find(const VValueBag* bag) const {
  for (size_t i = 0; i < fBags.size(); ++i) {
    if (fBags[i].Get() == bag) return VIndex(i + 1);
  }
  return 0;
}

VBagArray* VBagArray::Clone() const {
  auto* copy = new VBagArray;
  copy->fBags.reserve(fBags.size());
  for (const auto& bag : fBags) copy->fBags.push_back(VRefPtr<VValueBag>::Adopt(new VValueBag(*bag)));
  return copy;
}

}  // namespace nexa
