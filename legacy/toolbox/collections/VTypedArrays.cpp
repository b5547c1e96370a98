#include "legacy/toolbox/collections/VTypedArrays.h"

#include <cstring>
#include <vector>

#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

namespace {

constexpr uLONG kTypedArrayNullCode = MakeFourCharCode('N', 'U', 'L', 'L');
constexpr uLONG kTypedArrayStrList = MakeFourCharCode('S', 'T', 'R', '#');

// The typed searches' conditions for ordered elements (cmp: element against value).
bool TypedArrayMeets(sLONG code, sLONG cmp) {
  switch (code) {
    case 0: return cmp == 0;
    case 1: return cmp < 0;
    case 2: return cmp <= 0;
    case -1: return cmp > 0;
    case -2: return cmp >= 0;
    default: return false;
  }
}

bool TypedArrayKnownCode(sLONG code) { return code >= -2 && code <= 2; }

// The common scan of the typed searches: bisection on an ascending auto-sorted array searched
// from 1 forward for equality, else a step-by-step scan. compare(i) orders element i against
// the value.
template <class Compare>
sLONG TypedArrayFind(const VArrayValue& array, sLONG start, bool forward, sLONG code, Compare compare) {
  sLONG count = array.GetCount();
  if (count == 0 || start < 1 || start > count) return -1;
  if (array.IsAutoSort() && start == 1 && forward && code == 0) {
    sLONG lo = 1;
    sLONG hi = count;
    while (lo <= hi) {
      sLONG mid = lo + (hi - lo) / 2;
      sLONG cmp = compare(mid);
      if (cmp == 0) return mid;
      if (cmp < 0)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    return -1;
  }
  if (!TypedArrayKnownCode(code)) return start;
  for (sLONG i = start; i >= 1 && i <= count; i += forward ? 1 : -1)
    if (TypedArrayMeets(code, compare(i))) return i;
  return -1;
}

// Reads the count of an array's stream form; -1 when the stream cannot hold that many
// elements of the given least size (the stream's status says why).
sLONG TypedArrayReadCount(VStream* stream, sLONG leastBytes) {
  sLONG count = stream->GetLong();
  if (stream->GetError() != kStreamOK) return -1;
  if (stream->CheckReadLength(sLONG8(count) * leastBytes) != kStreamOK) return -1;
  return count;
}

}  // namespace

// ---- booleans

VArrayBoolean::VArrayBoolean(sLONG count) {
  fElementSize = 0;
  SetCount(count, false);
}

VArrayBoolean::VArrayBoolean(const VArrayBoolean& other) { CopyHeader(other); }

VArrayBoolean& VArrayBoolean::operator=(const VArrayBoolean& other) {
  if (this != &other) {
    LinkTo(nullptr);
    CopyHeader(other);
  }
  return *this;
}

bool VArrayBoolean::Bit(sLONG index) const {
  return (uBYTE((*fData)[fHeaderOffset + (index - 1) / 8]) >> ((index - 1) % 8)) & 1;
}

void VArrayBoolean::SetBit(sLONG index, bool value) {
  char& byte = (*fData)[fHeaderOffset + (index - 1) / 8];
  uBYTE mask = uBYTE(1u << ((index - 1) % 8));
  byte = char(value ? uBYTE(byte) | mask : uBYTE(byte) & ~mask);
}

bool VArrayBoolean::GetBoolean(sLONG index) const { return ResolveIndex(index) && Bit(index); }

void VArrayBoolean::FromBoolean(bool value, sLONG index) {
  if (ResolveIndex(index)) SetBit(index, value);
}

void VArrayBoolean::FromString(const VString& text, sLONG index) { FromBoolean(text.GetBoolean(), index); }

sLONG VArrayBoolean::CompareTo(const VValue& other, bool, sLONG index) const {
  bool mine = GetBoolean(index);
  bool theirs = other.GetBoolean();
  if (mine == theirs) return 0;
  return mine ? 1 : -1;
}

void VArrayBoolean::SetCount(sLONG count, bool force) {
  if (count == fCount) return;
  if (count < 0) count = 0;
  if (fCapacity < count || force) {
    sLONG bits = (count + 7) / 8 * 8;
    if (!ResizeData(bits / 8 + fHeaderOffset)) return;
    fCapacity = bits;
  }
  // Bits cut off and taken again later read as zero.
  for (sLONG i = count + 1; i <= fCount && i <= fCapacity; ++i) SetBit(i, false);
  fCount = count;
  if (fCurrent > count) fCurrent = count;
}

sLONG VArrayBoolean::Find(const VValue& value, sLONG start, bool forward, sLONG code) const {
  return FindBoolean(value.GetBoolean(), start, forward, code);
}

sLONG VArrayBoolean::FindBoolean(bool value, sLONG start, bool forward, sLONG) const {
  if (fCount == 0 || start < 1 || start > fCount) return -1;
  for (sLONG i = start; i >= 1 && i <= fCount; i += forward ? 1 : -1)
    if (Bit(i) == value) return i;
  return -1;
}

void VArrayBoolean::Reorder(const sLONG* permutation) {
  std::vector<bool> copy(static_cast<size_t>(fCount));
  for (sLONG i = 1; i <= fCount; ++i) copy[size_t(i - 1)] = Bit(i);
  for (sLONG i = 0; i < fCount; ++i)
    if (permutation[i] >= 0 && permutation[i] < fCount) SetBit(i + 1, copy[size_t(permutation[i])]);
}

void VArrayBoolean::MoveElements(sLONG from, sLONG to, sLONG count) {
  if (from < 1 || from > fCount || to < 1 || to > fCount || from == to || count < 1) return;
  if (to + count - 1 > fCapacity) return;
  if (to > from) {
    for (sLONG i = count - 1; i >= 0; --i) SetBit(to + i, Bit(from + i));
  } else {
    for (sLONG i = 0; i < count; ++i) SetBit(to + i, Bit(from + i));
  }
  // The bits left behind are cleared as the other arrays clear their bytes, so inserted
  // elements start false rather than repeating the ones that moved.
  if (to > from) {
    for (sLONG i = from; i < to && i < from + count; ++i) SetBit(i, false);
  } else {
    for (sLONG i = to + count > from ? to + count : from; i < from + count; ++i) SetBit(i, false);
  }
}

sLONG VArrayBoolean::WriteToStream(VStream* stream, uLONG tag) {
  if (tag == kTagValue) stream->PutLong(GetValueKind());
  stream->PutLong(fCount);
  if (fCount != 0) stream->PutData(*fData + fHeaderOffset, (fCount + 7) / 8);
  return stream->GetError();
}

sLONG VArrayBoolean::ReadFromStream(VStream* stream, uLONG) {
  sLONG count = stream->GetLong();
  if (stream->GetError() != kStreamOK) return stream->GetError();
  if (count < 0 || stream->CheckReadLength((sLONG8(count) + 7) / 8) != kStreamOK) return stream->GetError();
  SetCount(count, false);
  if (count != 0 && fCount != count) return VMemoryMgr::Get()->GetError();
  if (count != 0) {
    sLONG bytes = (count + 7) / 8;
    stream->GetData(*fData + fHeaderOffset, &bytes);
  }
  return stream->GetError();
}

// ---- numbers

template <class T>
void VNumericArrayOf<T>::SetFromBuffer(const T* values, sLONG count) {
  this->SetCount(count, true);
  if (this->fCount != count) return;
  if (count > 0) std::memcpy(this->ElementAddress(1), values, size_t(count) * sizeof(T));
  this->SortIfAuto();
}

template <class T>
sLONG VNumericArrayOf<T>::CompareElements(const void* first, const void* second) const {
  T a;
  T b;
  std::memcpy(&a, first, sizeof(T));
  std::memcpy(&b, second, sizeof(T));
  if (a == b) return 0;
  return a < b ? -1 : 1;
}

template <class T>
sLONG VNumericArrayOf<T>::FindValue(T value, sLONG start, bool forward, sLONG code) const {
  return TypedArrayFind(*this, start, forward, code, [&](sLONG i) {
    T element = ElementAt(i);
    return element == value ? 0 : element < value ? -1 : 1;
  });
}

template <class T>
sLONG VNumericArrayOf<T>::WriteToStream(VStream* stream, uLONG tag) {
  if (tag == kTagValue) stream->PutLong(this->GetValueKind());
  stream->PutLong(this->fCount);
  for (sLONG i = 1; i <= this->fCount && stream->GetError() == kStreamOK; ++i) {
    T value = ElementAt(i);
    if constexpr (sizeof(T) == 2)
      stream->PutWord(value);
    else if constexpr (std::is_floating_point_v<T>)
      stream->PutReal(value);
    else
      stream->PutLong(value);
  }
  return stream->GetError();
}

template <class T>
sLONG VNumericArrayOf<T>::ReadFromStream(VStream* stream, uLONG) {
  sLONG least = std::is_floating_point_v<T> ? stream->GetReadRealSize() : sLONG(sizeof(T));
  sLONG count = TypedArrayReadCount(stream, least);
  if (count < 0) return stream->GetError() != kStreamOK ? stream->GetError() : sLONG(kStreamNoMemory);
  this->SetCount(count, false);
  if (count != 0 && this->fCount != count) return VMemoryMgr::Get()->GetError();
  for (sLONG i = 1; i <= count && stream->GetError() == kStreamOK; ++i) {
    T value;
    if constexpr (sizeof(T) == 2)
      value = stream->GetWord();
    else if constexpr (std::is_floating_point_v<T>)
      value = stream->GetReal();
    else
      value = stream->GetLong();
    SetElement(i, value);
  }
  return stream->GetError();
}

template class VNumericArrayOf<sWORD>;
template class VNumericArrayOf<sLONG>;
template class VNumericArrayOf<double>;

VArrayWord& VArrayWord::operator=(const VArrayWord& other) {
  if (this != &other) {
    LinkTo(nullptr);
    CopyHeader(other);
  }
  return *this;
}

void VArrayWord::GetString(VString& target, const VValue* format, sLONG index) const {
  target.FromWord(Read(index));
  target.ApplyValueFormat(format, true);
}
void VArrayWord::FromReal(double value, sLONG index) { Store(index, sWORD(TruncateRealToLong(value))); }
void VArrayWord::FromString(const VString& text, sLONG index) { Store(index, text.GetWord()); }

sWORD VArrayWord::GetMaximum() const {
  sWORD maximum = -32768;
  for (sLONG i = 1; i <= fCount; ++i)
    if (ElementAt(i) > maximum) maximum = ElementAt(i);
  return maximum;
}

VArrayLong& VArrayLong::operator=(const VArrayLong& other) {
  if (this != &other) {
    LinkTo(nullptr);
    CopyHeader(other);
  }
  return *this;
}

void VArrayLong::GetString(VString& target, const VValue* format, sLONG index) const {
  target.FromLong(Read(index));
  target.ApplyValueFormat(format, true);
}
void VArrayLong::FromReal(double value, sLONG index) { Store(index, TruncateRealToLong(value)); }
void VArrayLong::FromString(const VString& text, sLONG index) { Store(index, text.GetLong()); }

VArrayReal& VArrayReal::operator=(const VArrayReal& other) {
  if (this != &other) {
    LinkTo(nullptr);
    CopyHeader(other);
  }
  return *this;
}

void VArrayReal::GetString(VString& target, const VValue* format, sLONG index) const {
  target.FromReal(Read(index));
  target.ApplyValueFormat(format, true);
}
void VArrayReal::FromString(const VString& text, sLONG index) { Store(index, text.GetReal()); }

void VArrayReal::AppendFromBuffer(const double* values, sLONG count) {
  sLONG start = fCount;
  SetCount(fCount + count, true);
  if (fCount != start + count) return;
  if (count > 0) std::memcpy(ElementAddress(start + 1), values, size_t(count) * sizeof(double));
  SortIfAuto();
}

double VArrayReal::GetSum() const {
  double sum = 0.0;
  for (sLONG i = 1; i <= fCount; ++i) sum += ElementAt(i);
  return sum;
}

double VArrayReal::GetAverage() const { return fCount ? GetSum() / fCount : 0.0; }

double VArrayReal::GetSquaredDeviation() const {
  if (fCount == 0) return 0.0;
  double average = GetAverage();
  double sum = 0.0;
  for (sLONG i = 1; i <= fCount; ++i) sum += (ElementAt(i) - average) * (ElementAt(i) - average);
  return sum;
}

double VArrayReal::GetVariance() const { return fCount ? GetSquaredDeviation() / fCount : 0.0; }

VArrayHour& VArrayHour::operator=(const VArrayHour& other) {
  VArrayLong::operator=(other);
  return *this;
}

void VArrayHour::GetString(VString& target, const VValue* format, sLONG index) const {
  target.FromTime(Read(index));
  target.ApplyValueFormat(format, false);
}
void VArrayHour::FromString(const VString& text, sLONG index) { Store(index, text.GetTime()); }

// ---- dates

VArrayDate::VArrayDate(sLONG count) {
  fElementSize = sLONG(sizeof(VDateRecord));
  SetCount(count, false);
}

VArrayDate& VArrayDate::operator=(const VArrayDate& other) {
  if (this != &other) {
    LinkTo(nullptr);
    CopyHeader(other);
  }
  return *this;
}

void VArrayDate::GetDate(VDateRecord& out, sLONG index) const {
  out = VDateRecord{};
  if (ResolveIndex(index)) std::memcpy(&out, ElementAddress(index), sizeof out);
}

void VArrayDate::GetString(VString& target, const VValue* format, sLONG index) const {
  VDateRecord date;
  GetDate(date, index);
  target.FromDate(date);
  target.ApplyValueFormat(format, false);
}

void VArrayDate::GetValue(VValue& target, sLONG index) const {
  VDateRecord date;
  GetDate(date, index);
  target.FromDate(date);
}

void VArrayDate::FromDate(const VDateRecord& date, sLONG index) {
  if (ResolveIndex(index)) std::memcpy(ElementAddress(index), &date, sizeof date);
}

void VArrayDate::FromString(const VString& text, sLONG index) {
  VDateRecord date;
  text.GetDate(date);
  FromDate(date, index);
}

void VArrayDate::FromValue(const VValue& value, sLONG index) {
  VDateRecord date;
  value.GetDate(date);
  FromDate(date, index);
}

sLONG VArrayDate::CompareTo(const VValue& other, bool, sLONG index) const {
  VDateRecord mine;
  VDateRecord theirs;
  GetDate(mine, index);
  other.GetDate(theirs);
  return CompareDateRecords(mine, theirs);
}

sLONG VArrayDate::Find(const VValue& value, sLONG start, bool forward, sLONG code) const {
  VDateRecord date;
  value.GetDate(date);
  return FindDate(date, start, forward, code);
}

sLONG VArrayDate::FindDate(const VDateRecord& value, sLONG start, bool forward, sLONG code) const {
  return TypedArrayFind(*this, start, forward, code, [&](sLONG i) {
    VDateRecord element;
    std::memcpy(&element, ElementAddress(i), sizeof element);
    return CompareDateRecords(element, value);
  });
}

sLONG VArrayDate::CompareElements(const void* first, const void* second) const {
  VDateRecord a;
  VDateRecord b;
  std::memcpy(&a, first, sizeof a);
  std::memcpy(&b, second, sizeof b);
  return CompareDateRecords(a, b);
}

sLONG VArrayDate::WriteToStream(VStream* stream, uLONG tag) {
  if (tag == kTagValue) stream->PutLong(GetValueKind());
  stream->PutLong(fCount);
  for (sLONG i = 1; i <= fCount && stream->GetError() == kStreamOK; ++i) {
    VDateRecord date;
    std::memcpy(&date, ElementAddress(i), sizeof date);
    stream->PutWord(date.fDay);
    stream->PutWord(date.fMonth);
    stream->PutWord(date.fYear);
  }
  return stream->GetError();
}

sLONG VArrayDate::ReadFromStream(VStream* stream, uLONG) {
  sLONG count = TypedArrayReadCount(stream, 6);
  if (count < 0) return stream->GetError();
  SetCount(count, false);
  if (count != 0 && fCount != count) return VMemoryMgr::Get()->GetError();
  for (sLONG i = 1; i <= count && stream->GetError() == kStreamOK; ++i) {
    VDateRecord date;
    date.fDay = stream->GetWord();
    date.fMonth = stream->GetWord();
    date.fYear = stream->GetWord();
    std::memcpy(ElementAddress(i), &date, sizeof date);
  }
  return stream->GetError();
}

// ---- owned objects

VObjectArray::~VObjectArray() { DisposeElementsAt(1, fCount); }

void VObjectArray::SetCount(sLONG count, bool force) {
  if (count < fCount) DisposeElementsAt(count < 0 ? 1 : count + 1, fCount - (count < 0 ? 0 : count));
  VArrayValue::SetCount(count, force);
}

void VObjectArray::DuplicateElements() {
  for (sLONG i = 1; i <= fCount; ++i)
    if (VValue* object = ObjectAt(i)) SetObject(i, object->Clone());
}

void VObjectArray::DisposeElementsAt(sLONG start, sLONG count) {
  if (start < 1) start = 1;
  for (sLONG i = start; i < start + count && i <= fCount; ++i) {
    delete ObjectAt(i);
    SetObject(i, nullptr);
  }
}

void VObjectArray::TakeObject(VValue* object, sLONG index) {
  if (!ResolveIndex(index)) {
    delete object;
    return;
  }
  VValue* old = ObjectAt(index);
  if (old != object) delete old;
  SetObject(index, object);
}

VValue* VObjectArray::DetachObject(sLONG index) {
  if (!ResolveIndex(index)) return nullptr;
  VValue* object = ObjectAt(index);
  SetObject(index, nullptr);
  return object;
}

sLONG VObjectArray::AppendObject(VValue* object, bool propagate) {
  sLONG saved;
  sLONG index = BeginAppend(propagate, &saved);
  TakeObject(object, index);
  SortIfAuto();
  return EndAppend(saved, index);
}

void VObjectArray::AssignObjects(const VObjectArray& other) {
  if (this == &other) return;
  LinkTo(nullptr);
  VObjectArray::SetCount(0, false);
  CopyHeader(other);
  DuplicateElements();
}

VArrayString::VArrayString(const VArrayString& other) {
  CopyHeader(other);
  DuplicateElements();
}

VArrayString& VArrayString::operator=(const VArrayString& other) {
  AssignObjects(other);
  return *this;
}

VString* VArrayString::GetStringPtr(sLONG index) const {
  return ResolveIndex(index) ? static_cast<VString*>(ObjectAt(index)) : nullptr;
}

VString* VArrayString::DetachString(sLONG index) { return static_cast<VString*>(DetachObject(index)); }

void VArrayString::SetStringPtr(VString* text, sLONG index) { TakeObject(text, index); }

sLONG VArrayString::AppendStringPtr(VString* text, bool propagate) { return AppendObject(text, propagate); }

bool VArrayString::GetBoolean(sLONG index) const {
  VString* text = GetStringPtr(index);
  return text && text->GetBoolean();
}

sWORD VArrayString::GetWord(sLONG index) const {
  VString* text = GetStringPtr(index);
  return text ? text->GetWord() : sWORD(0);
}

sLONG VArrayString::GetLong(sLONG index) const {
  VString* text = GetStringPtr(index);
  return text ? text->GetLong() : 0;
}

sLONG VArrayString::GetTime(sLONG index) const {
  VString* text = GetStringPtr(index);
  return text ? text->GetTime() : 0;
}

double VArrayString::GetReal(sLONG index) const {
  VString* text = GetStringPtr(index);
  return text ? text->GetReal() : 0.0;
}

void VArrayString::GetDate(VDateRecord& out, sLONG index) const {
  out = VDateRecord{};
  if (VString* text = GetStringPtr(index)) text->GetDate(out);
}

void VArrayString::GetString(VString& target, const VValue* format, sLONG index) const {
  VString* text = GetStringPtr(index);
  if (!text) {
    target.Clear();
    return;
  }
  target.AssignValue(*text);
  target.SetNull(text->IsNull());
  target.ApplyValueFormat(format, false);
}

void VArrayString::GetValue(VValue& target, sLONG index) const {
  VString* text = GetStringPtr(index);
  if (text)
    target.FromString(*text);
  else
    target.Clear();
}

VString* VArrayString::ElementForWrite(sLONG index, sLONG capacity) {
  if (!ResolveIndex(index)) return nullptr;
  if (VString* text = static_cast<VString*>(ObjectAt(index))) return text;
  VString* made = nullptr;
  switch (capacity) {
    case 31: made = new (std::nothrow) VStr<31>; break;
    case 80: made = new (std::nothrow) VStr<80>; break;
    default: made = new (std::nothrow) VText; break;
  }
  if (made) SetObject(index, made);
  return made;
}

// The text setters: into the element, made of the capacity when missing; a change of an
// element that existed sorts again when asked.
template <class Write>
void VArrayString::WriteElement(sLONG index, sLONG capacity, bool sortIfExisted, Write write) {
  bool existed = GetStringPtr(index) != nullptr;
  if (VString* text = ElementForWrite(index, capacity)) {
    write(*text);
    if (existed && sortIfExisted) SortIfAuto();
  }
}

void VArrayString::FromBoolean(bool value, sLONG index) {
  WriteElement(index, 31, true, [&](VString& text) { text.FromBoolean(value); });
}

void VArrayString::FromWord(sWORD value, sLONG index) {
  WriteElement(index, 31, true, [&](VString& text) { text.FromWord(value); });
}

void VArrayString::FromLong(sLONG value, sLONG index) {
  WriteElement(index, 31, true, [&](VString& text) { text.FromLong(value); });
}

void VArrayString::FromTime(sLONG value, sLONG index) {
  WriteElement(index, 80, false, [&](VString& text) { text.FromTime(value); });
}

void VArrayString::FromReal(double value, sLONG index) {
  WriteElement(index, 80, true, [&](VString& text) { text.FromReal(value); });
}

void VArrayString::FromDate(const VDateRecord& date, sLONG index) {
  WriteElement(index, 80, false, [&](VString& text) { text.FromDate(date); });
}

void VArrayString::FromBigLong(const VValue& value, sLONG index) {
  WriteElement(index, 80, false, [&](VString& text) { value.GetString(text); });
}

void VArrayString::FromValue(const VValue& value, sLONG index) {
  WriteElement(index, 0, false, [&](VString& text) { text.FromValue(value); });
}

void VArrayString::FromString(const VString& source, sLONG index) {
  if (!ResolveIndex(index)) return;
  VString* text = static_cast<VString*>(ObjectAt(index));
  if (text && text->GetMaxLength() >= source.GetLength()) {
    text->AssignValue(source);
  } else {
    auto* copy = static_cast<VString*>(source.Clone());
    if (!copy) return;
    TakeObject(copy, index);
  }
  SortIfAuto();
}

sLONG VArrayString::CompareTo(const VValue& other, bool flag, sLONG index) const {
  VString* text = GetStringPtr(index);
  if (!text) return -1;
  VStr<255> theirs;
  other.GetString(theirs);
  return text->Compare(theirs, flag);
}

sLONG VArrayString::Find(const VValue& value, sLONG start, bool forward, sLONG code) const {
  VStr<255> text;
  value.GetString(text);
  return FindString(text, start, forward, code);
}

sLONG VArrayString::FindString(const VString& value, sLONG start, bool forward, sLONG code) const {
  sLONG count = fCount;
  if (count == 0 || start < 1 || start > count) return -1;
  auto order = [&](sLONG i) {
    VString* text = static_cast<VString*>(ObjectAt(i));
    return text ? text->Compare(value, false) : sLONG(-1);
  };
  if (fAutoSort && start == 1 && forward && code == 0) return TypedArrayFind(*this, start, forward, code, order);
  if (!TypedArrayKnownCode(code)) return start;
  for (sLONG i = start; i >= 1 && i <= count; i += forward ? 1 : -1) {
    VString* text = static_cast<VString*>(ObjectAt(i));
    sLONG cmp = text ? text->Compare(value, false) : 0;
    bool meets = false;
    switch (code) {
      case 0: meets = text && cmp == 0; break;
      case 1: meets = text && cmp > 0; break;
      case 2: meets = text && cmp >= 0; break;
      case -1: meets = !text || cmp < 0; break;
      case -2: meets = !text || cmp <= 0; break;
    }
    if (meets) return i;
  }
  return -1;
}

sLONG VArrayString::CompareElements(const void* first, const void* second) const {
  VString* a;
  VString* b;
  std::memcpy(&a, first, sizeof a);
  std::memcpy(&b, second, sizeof b);
  if (!a && !b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  sLONG cmp = a->CompareStrict(*b, false);
  return cmp < 0 ? -1 : cmp > 0 ? 1 : 0;
}

sLONG VArrayString::WriteToStream(VStream* stream, uLONG tag) {
  if (tag == kTagValue) stream->PutLong(GetValueKind());
  stream->PutLong(fCount);
  for (sLONG i = 1; i <= fCount && stream->GetError() == kStreamOK; ++i) {
    if (VString* text = static_cast<VString*>(ObjectAt(i))) {
      stream->PutLong(text->GetStringKind());
      text->WriteToStream(stream, 0);
    } else {
      stream->PutLong(sLONG(kTypedArrayNullCode));
    }
  }
  return stream->GetError();
}

sLONG VArrayString::ReadFromStream(VStream* stream, uLONG) {
  sLONG count = TypedArrayReadCount(stream, 4);
  if (count < 0) return stream->GetError();
  SetCount(count, false);
  if (count != 0 && fCount != count) return VMemoryMgr::Get()->GetError();
  for (sLONG i = 1; i <= count && stream->GetError() == kStreamOK; ++i) {
    sLONG kind = stream->GetLong();
    if (stream->GetError() != kStreamOK) break;
    delete ObjectAt(i);
    SetObject(i, nullptr);
    VString* text = kind >= 1 && kind <= 6 ? NewStringOfKind(kind) : nullptr;
    if (!text) continue;
    SetObject(i, text);
    text->ReadFromStream(stream, 0);
  }
  return stream->GetError();
}

sWORD VArrayString::SaveToResource(VResourceFile* file, sWORD number, const VString* name) const {
  if (!file) return -1;
  const std::vector<uBYTE> list = MakeStringListData(*this);
  if (file->ResourceExists(kTypedArrayStrList, number)) file->RemoveResource(kTypedArrayStrList, number);
  return file->AddResource(kTypedArrayStrList, number, name, list.data(), sLONG(list.size()));
}

void VArrayString::LoadFromResource(VResourceFile* file, sWORD number) {
  SetCount(0, false);
  AppendFromResource(file, number);
}

void VArrayString::AppendFromResource(VResourceFile* file, sWORD number) {
  if (file) file->AppendStringList(number, *this);
}

// ---- pictures

VArrayImage::VArrayImage(const VArrayImage& other) {
  CopyHeader(other);
  DuplicateElements();
}

VArrayImage& VArrayImage::operator=(const VArrayImage& other) {
  AssignObjects(other);
  return *this;
}

void VArrayImage::GetValue(VValue& target, sLONG index) const {
  VValue* picture = GetPicturePtr(index);
  if (picture)
    target.FromValue(*picture);
  else
    target.Clear();
}

void VArrayImage::FromValue(const VValue& value, sLONG index) {
  if (!ResolveIndex(index)) return;
  TakeObject(value.GetValueKind() == kValuePicture ? value.Clone() : nullptr, index);
}

VValue* VArrayImage::GetPicturePtr(sLONG index) const { return ResolveIndex(index) ? ObjectAt(index) : nullptr; }
VValue* VArrayImage::DetachPicture(sLONG index) { return DetachObject(index); }
void VArrayImage::SetPicturePtr(VValue* picture, sLONG index) { TakeObject(picture, index); }
void VArrayImage::SetPictureClone(const VValue& picture, sLONG index) { TakeObject(picture.Clone(), index); }
sLONG VArrayImage::AppendPicturePtr(VValue* picture, bool propagate) { return AppendObject(picture, propagate); }

}  // namespace oldbox
