#include "platform/fundus/VPackedValueDictionary.h"

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VByte.h"
#include "platform/fundus/VDuration.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VWord.h"

namespace nexa {

namespace {

constexpr size_t kPackedDictLinearLimit = 5;
// A name of 255 bytes or more is written as this length byte followed by a 32-bit length.
constexpr uBYTE kPackedDictLongName = 0xFF;

// Only the plain value classes of the toolbox have a packed form that gives the very same value
// back; anything else (null values, subclasses of higher layers) stays an object.
bool PackedDictIsPackableClass(const VValueSingle& value) {
  const std::type_info& t = typeid(value);
  return t == typeid(VBoolean) || t == typeid(VByte) || t == typeid(VWord) || t == typeid(VLong) ||
         t == typeid(VLong8) || t == typeid(VReal) || t == typeid(VFloat) || t == typeid(VTime) ||
         t == typeid(VDuration) || t == typeid(VString);
}

bool PackedDictIsPackable(const VValueSingle& value) { return !value.IsNull() && PackedDictIsPackableClass(value); }

// Bytes of a packed value after its kind word.
VSize PackedDictBodySize(const VValueSingle& value) {
  if (value.GetValueKind() == VK_STRING) {
    return sizeof(sLONG) + VSize(static_cast<const VString&>(value).GetLength()) * sizeof(UniChar);
  }
  return value.GetSpace();
}

uLONG PackedDictHash(const std::string& name) {
  // FNV-1a: short names, exact bytes.
  uLONG h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

// --- entries ---------------------------------------------------------------------------------

VPackedValueDictionary::Entry::Entry(const Entry& other) : keyOffset(other.keyOffset), valueIndex(other.valueIndex) {
  VValueSingle* o = other.object.load(std::memory_order_acquire);
  object.store(o ? static_cast<VValueSingle*>(o->Clone()) : nullptr, std::memory_order_relaxed);
}

VPackedValueDictionary::Entry::Entry(Entry&& other) noexcept : keyOffset(other.keyOffset), valueIndex(other.valueIndex) {
  object.store(other.object.exchange(nullptr), std::memory_order_relaxed);
}

VPackedValueDictionary::Entry::~Entry() { delete object.load(std::memory_order_acquire); }

// --- life ------------------------------------------------------------------------------------

VPackedValueDictionary::VPackedValueDictionary() = default;
VPackedValueDictionary::~VPackedValueDictionary() = default;

VPackedValueDictionary::VPackedValueDictionary(const VPackedValueDictionary& other) { CopyFrom(other); }

VPackedValueDictionary& VPackedValueDictionary::operator=(const VPackedValueDictionary& other) {
  if (this != &other) {
    Clear();
    CopyFrom(other);
  }
  return *this;
}

void VPackedValueDictionary::swap(VPackedValueDictionary& other) noexcept {
  fKeys.swap(other.fKeys);
  fEntries.swap(other.fEntries);
  fHashIndex.swap(other.fHashIndex);
  fValues.swap(other.fValues);
  std::swap(fChanged, other.fChanged);
}

void VPackedValueDictionary::CopyFrom(const VPackedValueDictionary& other) {
  fKeys = other.fKeys;
  fEntries.reserve(other.fEntries.size());
  for (const Entry& e : other.fEntries) fEntries.emplace_back(e);
  fHashIndex = other.fHashIndex;
  fValues = other.fValues;
  fChanged = other.fChanged;
}

void VPackedValueDictionary::Clear() {
  fKeys.clear();
  fEntries.clear();
  fHashIndex.clear();
  fValues.clear();
}

// --- names -----------------------------------------------------------------------------------

namespace {

// The name at an offset of the key buffer.
std::string_view PackedDictKeyAt(const std::vector<uBYTE>& keys, uLONG offset) {
  const uBYTE* p = keys.data() + offset;
  uLONG length = p[0];
  ++p;
  if (length == kPackedDictLongName) {
    std::memcpy(&length, p, sizeof(length));
    p += sizeof(length);
  }
  return {reinterpret_cast<const char*>(p), length};
}

}  // namespace

bool VPackedValueDictionary::KeyEquals(uLONG keyOffset, const std::string& name) const {
  std::string_view key = PackedDictKeyAt(fKeys, keyOffset);
  if (key.size() != name.size()) return false;
  size_t n = key.size();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uLONG a, b;
    std::memcpy(&a, key.data() + i, 4);
    std::memcpy(&b, name.data() + i, 4);
    if (a != b) return false;
  }
  for (; i < n; ++i) {
    if (key[i] != name[i]) return false;
  }
  return true;
}

VString VPackedValueDictionary::GetNameAt(VIndex position) const {
  if (position < 0 || position >= Count()) return VString();
  return VString(PackedDictKeyAt(fKeys, fEntries[position].keyOffset));
}

void VPackedValueDictionary::BuildHashIndex() const {
  fHashIndex.clear();
  fHashIndex.reserve(fEntries.size());
  for (size_t i = 0; i < fEntries.size(); ++i) {
    std::string_view key = PackedDictKeyAt(fKeys, fEntries[i].keyOffset);
    fHashIndex.emplace(PackedDictHash(std::string(key)), uLONG(i));
  }
}

bool VPackedValueDictionary::UseHashIndex() const {
  if (fHashIndex.empty() && fEntries.size() > kPackedDictLinearLimit) BuildHashIndex();
  return !fHashIndex.empty();
}

VIndex VPackedValueDictionary::Find(const VString& name) const {
  std::string key = name.ToUTF8();
  if (UseHashIndex()) {
    auto [first, last] = fHashIndex.equal_range(PackedDictHash(key));
    // Equal hashes come back in no set order: the lowest position wins, as in a linear search.
    VIndex best = Count();
    for (auto it = first; it != last; ++it) {
      if (VIndex(it->second) < best && KeyEquals(fEntries[it->second].keyOffset, key)) best = VIndex(it->second);
    }
    return best;
  }
  for (size_t i = 0; i < fEntries.size(); ++i) {
    if (KeyEquals(fEntries[i].keyOffset, key)) return VIndex(i);
  }
  return Count();
}

void VPackedValueDictionary::AppendKey(const VString& name, uLONG valueIndex) {
  std::string key = name.ToUTF8();
  size_t keysEnd = fKeys.size();
  size_t entriesEnd = fEntries.size();
  try {
    uLONG offset = uLONG(fKeys.size());
    if (key.size() < kPackedDictLongName) {
      fKeys.push_back(uBYTE(key.size()));
    } else {
      fKeys.push_back(kPackedDictLongName);
      uLONG length = uLONG(key.size());
      const uBYTE* l = reinterpret_cast<const uBYTE*>(&length);
      fKeys.insert(fKeys.end(), l, l + sizeof(length));
    }
    fKeys.insert(fKeys.end(), key.begin(), key.end());
    fEntries.emplace_back(offset, valueIndex);
    if (!fHashIndex.empty()) {
      fHashIndex.emplace(PackedDictHash(key), uLONG(fEntries.size() - 1));
    } else {
      UseHashIndex();  // the sixth name builds the index
    }
  } catch (...) {
    // A half-added name never stays.
    fKeys.resize(keysEnd);
    while (fEntries.size() > entriesEnd) fEntries.pop_back();
    fHashIndex.clear();
    throw;
  }
}

// --- values ----------------------------------------------------------------------------------

VSize VPackedValueDictionary::GetPackedSize(const VValueSingle& value) {
  if (!PackedDictIsPackable(value)) return sizeof(uWORD);
  return sizeof(uWORD) + PackedDictBodySize(value);
}

uLONG VPackedValueDictionary::ReserveValue(VSize size) {
  uLONG index = uLONG(fValues.size());
  fValues.resize(fValues.size() + (size + 1) / 2, 0);
  return index;
}

const uBYTE* VPackedValueDictionary::ValueBytes(uLONG valueIndex) const {
  return reinterpret_cast<const uBYTE*>(fValues.data() + valueIndex + 1);
}

void VPackedValueDictionary::WritePacked(uLONG valueIndex, const VValueSingle& value) {
  bool packable = PackedDictIsPackable(value);
  fValues[valueIndex] = uWORD(packable ? value.GetValueKind() : VK_EMPTY);
  if (!packable) return;
  uBYTE* body = reinterpret_cast<uBYTE*>(fValues.data() + valueIndex + 1);
  if (value.GetValueKind() == VK_STRING) {
    const auto& s = static_cast<const VString&>(value);
    sLONG length = s.GetLength();
    std::memcpy(body, &length, sizeof(length));
    std::memcpy(body + sizeof(length), s.GetCPointer(), size_t(length) * sizeof(UniChar));
  } else {
    value.WriteToPtr(body);
  }
}

VValueSingle* VPackedValueDictionary::MakeObject(uLONG valueIndex) const {
  auto kind = ValueKind(fValues[valueIndex]);
  const uBYTE* body = ValueBytes(valueIndex);
  if (kind == VK_STRING) {
    sLONG length = 0;
    std::memcpy(&length, body, sizeof(length));
    std::u16string text(size_t(length), u'\0');
    std::memcpy(text.data(), body + sizeof(length), size_t(length) * sizeof(UniChar));
    return new VString(std::u16string_view(text));
  }
  std::unique_ptr<VValue> made(VStream::CreateValue(kind));
  auto* single = dynamic_cast<VValueSingle*>(made.get());
  if (!single) return new VEmpty;
  made.release();
  single->LoadFromPtr(body);
  return single;
}

const VValueSingle* VPackedValueDictionary::GetValueObjectAt(VIndex position) const {
  if (position < 0 || position >= Count()) return nullptr;
  const Entry& e = fEntries[position];
  if (VValueSingle* o = e.object.load(std::memory_order_acquire)) return o;
  VValueSingle* made = MakeObject(e.valueIndex);
  VValueSingle* expected = nullptr;
  // Readers of a shared bag may race to make the object: one keeps it, the others drop theirs.
  if (!e.object.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
    delete made;
    return expected;
  }
  return made;
}

bool VPackedValueDictionary::GetValueAt(VIndex position, VValueSingle& out) const {
  if (position < 0 || position >= Count()) return false;
  const Entry& e = fEntries[position];
  if (VValueSingle* o = e.object.load(std::memory_order_acquire)) {
    out.FromValue(*o);
    return true;
  }
  auto kind = ValueKind(fValues[e.valueIndex]);
  if (kind == VK_STRING && typeid(out) == typeid(VString)) {
    const uBYTE* body = ValueBytes(e.valueIndex);
    sLONG length = 0;
    std::memcpy(&length, body, sizeof(length));
    auto& s = static_cast<VString&>(out);
    UniChar* chars = s.GetCPointerForWrite(length);
    std::memcpy(chars, body + sizeof(length), size_t(length) * sizeof(UniChar));
    s.Validate(length);
    s.SetNull(false);
    return true;
  }
  if (kind == out.GetValueKind() && typeid(out) != typeid(VString) && PackedDictIsPackableClass(out)) {
    out.LoadFromPtr(ValueBytes(e.valueIndex));
    return true;
  }
  out.FromValue(*GetValueObjectAt(position));
  return true;
}

ValueKind VPackedValueDictionary::GetKindAt(VIndex position) const {
  if (position < 0 || position >= Count()) return VK_EMPTY;
  const Entry& e = fEntries[position];
  if (VValueSingle* o = e.object.load(std::memory_order_acquire)) return o->GetValueKind();
  return ValueKind(fValues[e.valueIndex]);
}

bool VPackedValueDictionary::IsPackedAt(VIndex position) const {
  return position >= 0 && position < Count() && !fEntries[position].object.load(std::memory_order_acquire);
}

bool VPackedValueDictionary::Replace(const VString& name, const VValueSingle& value) {
  VIndex position = Find(name);
  if (position >= Count()) return false;
  Entry& e = fEntries[position];
  VValueSingle* o = e.object.load(std::memory_order_acquire);
  if (!o && PackedDictIsPackable(value)) {
    auto oldKind = ValueKind(fValues[e.valueIndex]);
    VSize oldSize = sizeof(uWORD);
    if (oldKind != VK_EMPTY) {
      if (oldKind == VK_STRING) {
        sLONG length = 0;
        std::memcpy(&length, ValueBytes(e.valueIndex), sizeof(length));
        oldSize += sizeof(sLONG) + VSize(length) * sizeof(UniChar);
      } else {
        std::unique_ptr<VValue> probe(VStream::CreateValue(oldKind));
        oldSize += probe ? probe->GetSpace() : 0;
      }
    }
    if (oldKind != VK_EMPTY && oldSize == GetPackedSize(value)) {
      WritePacked(e.valueIndex, value);
      return true;
    }
  }
  if (o && typeid(*o) == typeid(value)) {
    o->FromValue(value);
    o->SetNull(value.IsNull());
  } else {
    auto* copy = static_cast<VValueSingle*>(value.Clone());
    delete e.object.exchange(copy, std::memory_order_acq_rel);
  }
  fChanged = true;
  return true;
}

void VPackedValueDictionary::Append(const VString& name, const VValueSingle& value) {
  size_t valuesEnd = fValues.size();
  uLONG index = ReserveValue(GetPackedSize(value));
  try {
    AppendKey(name, index);
  } catch (...) {
    fValues.resize(valuesEnd);
    throw;
  }
  WritePacked(index, value);
  if (!PackedDictIsPackable(value)) {
    fEntries.back().object.store(static_cast<VValueSingle*>(value.Clone()), std::memory_order_release);
  }
}

void VPackedValueDictionary::SetValue(const VString& name, const VValueSingle& value) {
  if (!Replace(name, value)) Append(name, value);
}

void VPackedValueDictionary::SetValueObject(const VString& name, VValueSingle* adopted) {
  std::unique_ptr<VValueSingle> value(adopted);
  if (!value) return;
  VIndex position = Find(name);
  if (position >= Count()) {
    uLONG index = ReserveValue(sizeof(uWORD));
    AppendKey(name, index);
    fValues[index] = uWORD(VK_EMPTY);
    position = Count() - 1;
  }
  delete fEntries[position].object.exchange(value.release(), std::memory_order_acq_rel);
  fChanged = true;
}

void VPackedValueDictionary::RemoveAt(VIndex position) {
  if (position < 0 || position >= Count()) return;
  // Rebuilt without the entry, so that removed names and values leave no dead bytes behind.
  VPackedValueDictionary rebuilt;
  for (VIndex i = 0; i < Count(); ++i) {
    if (i == position) continue;
    const Entry& e = fEntries[i];
    VString name = GetNameAt(i);
    if (VValueSingle* o = e.object.load(std::memory_order_acquire)) {
      rebuilt.SetValueObject(name, static_cast<VValueSingle*>(o->Clone()));
    } else {
      std::unique_ptr<VValueSingle> value(MakeObject(e.valueIndex));
      rebuilt.Append(name, *value);
    }
  }
  swap(rebuilt);
  fChanged = true;
}

}  // namespace nexa
