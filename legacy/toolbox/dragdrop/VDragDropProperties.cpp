#include "legacy/toolbox/dragdrop/VDragDropProperties.h"

#include <cstring>
#include <new>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/dragdrop/VDragger.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VFrame.h"

namespace oldbox {

VDragDropProperties::VDragDropProperties() : fBlock(kHeaderSize + kEntrySize, 0) {
  SetWord(0, 1);
  SetWord(22, 1);
}

VDragDropProperties::VDragDropProperties(const VDragDropProperties& other) : VObject() {
  const sLONG count = other.GetCount();
  fBlock.assign(other.fBlock.begin(), other.fBlock.begin() + ptrdiff_t(kHeaderSize + kEntrySize * size_t(count)));
  SetWord(22, count);
}

bool VDragDropProperties::IsValidBlock(const void* block, size_t size) {
  if (!block || size < kHeaderSize) return false;
  const auto* b = static_cast<const uBYTE*>(block);
  const sLONG capacity = sLONG(b[22] | (b[23] << 8));
  const sLONG count = sLONG(b[24] | (b[25] << 8));
  return count <= capacity && size >= kHeaderSize + kEntrySize * size_t(capacity);
}

bool VDragDropProperties::Assign(const void* block, size_t size) {
  if (!IsValidBlock(block, size)) return false;
  const auto* b = static_cast<const uBYTE*>(block);
  const sLONG capacity = sLONG(b[22] | (b[23] << 8));
  fBlock.assign(b, b + kHeaderSize + kEntrySize * size_t(capacity));
  return true;
}

sLONG VDragDropProperties::Long(size_t at) const {
  const uBYTE* p = fBlock.data() + at;
  return sLONG(uLONG(p[0]) | uLONG(p[1]) << 8 | uLONG(p[2]) << 16 | uLONG(p[3]) << 24);
}

void VDragDropProperties::SetLong(size_t at, sLONG value) {
  uBYTE* p = fBlock.data() + at;
  for (int i = 0; i < 4; ++i) p[i] = uBYTE(uLONG(value) >> (8 * i));
}

sLONG VDragDropProperties::Word(size_t at) const { return sLONG(uWORD(fBlock[at] | fBlock[at + 1] << 8)); }

void VDragDropProperties::SetWord(size_t at, sLONG value) {
  fBlock[at] = uBYTE(value);
  fBlock[at + 1] = uBYTE(uLONG(value) >> 8);
}

void VDragDropProperties::GetMargins(sLONG& left, sLONG& top, sLONG& widthExtra, sLONG& heightExtra) const {
  left = Long(2), top = Long(6), widthExtra = Long(10), heightExtra = Long(14);
}

void VDragDropProperties::SetMargins(sLONG left, sLONG top, sLONG widthExtra, sLONG heightExtra) {
  SetLong(2, left), SetLong(6, top), SetLong(10, widthExtra), SetLong(14, heightExtra);
}

void VDragDropProperties::NameOf(sLONG index, VString& out) const {
  const uBYTE* name = Entry(index) + 2;
  UniChar units[kNameUnits];
  sLONG n = 0;
  for (; n < kNameUnits; ++n) {
    units[n] = UniChar(name[2 * n] | name[2 * n + 1] << 8);
    if (!units[n]) break;
  }
  out.FromUniBlock(units, 0, n);
}

sLONG VDragDropProperties::Find(const VString& name) const {
  VStr<40> entryName;
  for (sLONG i = 0; i < GetCount(); ++i) {
    NameOf(i, entryName);
    if (entryName.Compare(name, false) == 0) return i;
  }
  return -1;
}

bool VDragDropProperties::AddType(bool offers, bool accepts, const VString& name) {
  sLONG at = Find(name);
  if (at < 0) {
    const sLONG count = GetCount();
    if (count >= GetCapacity()) {
      try {
        fBlock.resize(kHeaderSize + kEntrySize * size_t(count + 1), 0);
      } catch (const std::bad_alloc&) {
        return false;
      }
      SetWord(22, count + 1);
    }
    at = count;
    SetWord(24, count + 1);
    uBYTE* entry = Entry(at);
    std::memset(entry, 0, kEntrySize);
    UniChar units[kNameUnits] = {};
    const sLONG length = name.GetLength() < kNameUnits ? name.GetLength() : kNameUnits;
    for (sLONG i = 0; i < length; ++i) units[i] = name.GetCharAt(i + 1);
    for (sLONG i = 0; i < kNameUnits; ++i) {
      entry[2 + 2 * i] = uBYTE(units[i]);
      entry[3 + 2 * i] = uBYTE(units[i] >> 8);
    }
  }
  uBYTE* entry = Entry(at);
  if (offers) entry[0] = 1;
  if (accepts) entry[1] = 1;
  return true;
}

bool VDragDropProperties::AddTypes(bool offers, bool accepts, const VArrayString& names) {
  for (sLONG i = 1; i <= names.GetCount(); ++i) {
    const VString* name = names.GetStringPtr(i);
    if (name && !AddType(offers, accepts, *name)) return false;
  }
  return true;
}

void VDragDropProperties::DeleteEntry(sLONG index) {
  const sLONG count = GetCount();
  if (index < 0 || index >= count) return;
  std::memmove(Entry(index), Entry(index + 1), kEntrySize * size_t(count - index - 1));
  std::memset(Entry(count - 1), 0, kEntrySize);
  SetWord(24, count - 1);
}

void VDragDropProperties::RemoveType(bool offers, bool accepts, const VString& name) {
  const sLONG at = Find(name);
  if (at < 0) return;
  uBYTE* entry = Entry(at);
  if (offers) entry[0] = 0;
  if (accepts) entry[1] = 0;
  if (!entry[0] && !entry[1]) DeleteEntry(at);
}

bool VDragDropProperties::Offers(const VString& name) const {
  const sLONG at = Find(name);
  return at >= 0 && Entry(at)[0];
}

bool VDragDropProperties::Accepts(const VString& name) const {
  const sLONG at = Find(name);
  return at >= 0 && Entry(at)[1];
}

sLONG VDragDropProperties::CountTypes(bool offers, bool accepts) const {
  sLONG n = 0;
  for (sLONG i = 0; i < GetCount(); ++i)
    if ((offers && Entry(i)[0]) || (accepts && Entry(i)[1])) ++n;
  return n;
}

void VDragDropProperties::GetTypeNames(bool offers, bool accepts, VArrayString& names) const {
  names.SetCount(0);
  for (sLONG i = 0; i < GetCount(); ++i) {
    if (!((offers && Entry(i)[0]) || (accepts && Entry(i)[1]))) continue;
    auto* name = new VStr<40>;
    NameOf(i, *name);
    names.AppendStringPtr(name, false);
  }
}

void VDragDropProperties::ClearFlagEverywhere(size_t flagOffset) {
  for (sLONG i = GetCount() - 1; i >= 0; --i) {
    uBYTE* entry = Entry(i);
    entry[flagOffset] = 0;
    if (!entry[0] && !entry[1]) DeleteEntry(i);
  }
}

void VDragDropProperties::RemoveAllOffered() { ClearFlagEverywhere(0); }
void VDragDropProperties::RemoveAllAccepted() { ClearFlagEverywhere(1); }

bool VDragDropProperties::AcceptsDragOf(VDragger& dragger) const {
  if ((dragger.GetKinds() & GetKinds()) == 0) return false;
  const VDragDropProperties* source = dragger.GetSourceProperties();
  if (!source && dragger.GetSource()) source = dragger.GetSource()->GetDragDropProperties();
  if (!source) return false;
  VStr<40> name;
  for (sLONG i = 0; i < GetCount(); ++i) {
    if (!Entry(i)[1]) continue;
    NameOf(i, name);
    if (source->Offers(name)) return true;
  }
  return false;
}

}  // namespace oldbox
