#pragma once
// The eight typed arrays: bits, 16-bit and 32-bit integers, reals, times, dates, and the owned
// string and picture objects; their conversions, orders, searches and stream forms.
#include <cstring>
#include <type_traits>

#include "legacy/toolbox/collections/VArrayValue.h"
#include "legacy/toolbox/core/VScalarValues.h"

namespace oldbox {

class VResourceFile;

// A bit per element: element i is bit (i - 1) mod 8 of byte (i - 1) / 8.
class VArrayBoolean : public VArrayValue {
 public:
  explicit VArrayBoolean(sLONG count = 0);
  VArrayBoolean(const VArrayBoolean& other);
  VArrayBoolean& operator=(const VArrayBoolean& other);
  VValue* Clone() const override { return new (std::nothrow) VArrayBoolean(*this); }
  bool IsSingle() const override { return true; }
  sLONG GetValueKind() const override { return 100; }
  sLONG GetElementKind() const override { return kValueBoolean; }
  bool GetBoolean(sLONG index = -1) const override;
  sWORD GetWord(sLONG index = -1) const override { return GetBoolean(index); }
  sLONG GetLong(sLONG index = -1) const override { return GetBoolean(index); }
  sLONG GetTime(sLONG index = -1) const override { return GetBoolean(index); }
  double GetReal(sLONG index = -1) const override { return GetBoolean(index); }
  void GetBigLong(VValue& target, sLONG index = -1) const override { target.FromLong(GetBoolean(index)); }
  void GetValue(VValue& target, sLONG index = -1) const override { target.FromBoolean(GetBoolean(index)); }
  void FromBoolean(bool value, sLONG index = -1) override;
  void FromWord(sWORD value, sLONG index = -1) override { FromBoolean(value != 0, index); }
  void FromLong(sLONG value, sLONG index = -1) override { FromBoolean(value != 0, index); }
  void FromTime(sLONG value, sLONG index = -1) override { FromBoolean(value != 0, index); }
  void FromReal(double value, sLONG index = -1) override { FromBoolean(value != 0.0, index); }
  void FromBigLong(const VValue& value, sLONG index = -1) override { FromBoolean(value.GetLong() != 0, index); }
  void FromString(const VString& text, sLONG index = -1) override;
  void FromValue(const VValue& value, sLONG index = -1) override { FromBoolean(value.GetBoolean(), index); }
  sLONG CompareTo(const VValue& other, bool flag, sLONG index = -1) const override;
  void SetCount(sLONG count, bool force = false) override;
  sLONG Find(const VValue& value, sLONG start, bool forward, sLONG code) const override;
  sLONG FindBoolean(bool value, sLONG start, bool forward, sLONG code) const;
  void Sort(bool) override {}
  void Reverse() override {}
  void Reorder(const sLONG* permutation) override;
  void MoveElements(sLONG from, sLONG to, sLONG count) override;
  sLONG CompareElements(const void*, const void*) const override { return 0; }
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;

 private:
  bool Bit(sLONG index) const;
  void SetBit(sLONG index, bool value);
};

// What the word, long, real and time arrays share: elements of one numeric type.
template <class T>
class VNumericArrayOf : public VArrayValue {
 public:
  bool IsSingle() const override { return true; }
  bool IsNumeric() const override { return true; }
  T ElementAt(sLONG index) const {
    T value;
    std::memcpy(&value, ElementAddress(index), sizeof(T));
    return value;
  }
  void SetElement(sLONG index, T value) { std::memcpy(ElementAddress(index), &value, sizeof(T)); }
  // Replaces the elements by the values, sorting again when auto-sorted.
  void SetFromBuffer(const T* values, sLONG count);
  sLONG CompareElements(const void* first, const void* second) const override;
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;

 protected:
  VNumericArrayOf() { fElementSize = sLONG(sizeof(T)); }
  // Stores at a resolved index and sorts again when auto-sorted.
  void Store(sLONG index, T value) {
    if (!ResolveIndex(index)) return;
    SetElement(index, value);
    SortIfAuto();
  }
  // The element, or zero outside the array.
  T Read(sLONG index) const { return ResolveIndex(index) ? ElementAt(index) : T{}; }
  sLONG CompareElement(sLONG index, T other) const {
    if (!ResolveIndex(index)) return -1;
    T value = ElementAt(index);
    return value == other ? 0 : value > other ? 1 : -1;
  }
  sLONG FindValue(T value, sLONG start, bool forward, sLONG code) const;
};

class VArrayWord : public VNumericArrayOf<sWORD> {
 public:
  explicit VArrayWord(sLONG count = 0) { SetCount(count, false); }
  VArrayWord(const VArrayWord& other) { CopyHeader(other); }
  VArrayWord& operator=(const VArrayWord& other);
  VValue* Clone() const override { return new (std::nothrow) VArrayWord(*this); }
  sLONG GetValueKind() const override { return 101; }
  sLONG GetElementKind() const override { return kValueWord; }
  bool GetBoolean(sLONG index = -1) const override { return Read(index) != 0; }
  sWORD GetWord(sLONG index = -1) const override { return Read(index); }
  sLONG GetLong(sLONG index = -1) const override { return Read(index); }
  sLONG GetTime(sLONG index = -1) const override { return Read(index); }
  double GetReal(sLONG index = -1) const override { return Read(index); }
  void GetBigLong(VValue& target, sLONG index = -1) const override { target.FromLong(Read(index)); }
  void GetString(VString& target, const VValue* format = nullptr, sLONG index = -1) const override;
  void GetValue(VValue& target, sLONG index = -1) const override { target.FromWord(Read(index)); }
  void FromBoolean(bool value, sLONG index = -1) override { Store(index, sWORD(value ? 1 : 0)); }
  void FromWord(sWORD value, sLONG index = -1) override { Store(index, value); }
  void FromLong(sLONG value, sLONG index = -1) override { Store(index, sWORD(value)); }
  void FromTime(sLONG value, sLONG index = -1) override { Store(index, sWORD(value)); }
  void FromReal(double value, sLONG index = -1) override;
  void FromBigLong(const VValue& value, sLONG index = -1) override { Store(index, sWORD(value.GetLong())); }
  void FromString(const VString& text, sLONG index = -1) override;
  void FromValue(const VValue& value, sLONG index = -1) override { Store(index, value.GetWord()); }
  sLONG CompareTo(const VValue& other, bool, sLONG index = -1) const override {
    return CompareElement(index, other.GetWord());
  }
  sLONG Find(const VValue& value, sLONG start, bool forward, sLONG code) const override {
    return FindWord(value.GetWord(), start, forward, code);
  }
  sLONG FindWord(sWORD value, sLONG start, bool forward, sLONG code) const {
    return FindValue(value, start, forward, code);
  }
  // -32768 for an empty array.
  sWORD GetMaximum() const;
};

class VArrayLong : public VNumericArrayOf<sLONG> {
 public:
  explicit VArrayLong(sLONG count = 0) { SetCount(count, false); }
  VArrayLong(const VArrayLong& other) { CopyHeader(other); }
  VArrayLong& operator=(const VArrayLong& other);
  VValue* Clone() const override { return new (std::nothrow) VArrayLong(*this); }
  sLONG GetValueKind() const override { return 102; }
  sLONG GetElementKind() const override { return kValueLong; }
  bool GetBoolean(sLONG index = -1) const override { return Read(index) != 0; }
  sWORD GetWord(sLONG index = -1) const override { return sWORD(Read(index)); }
  sLONG GetLong(sLONG index = -1) const override { return Read(index); }
  sLONG GetTime(sLONG index = -1) const override { return Read(index); }
  double GetReal(sLONG index = -1) const override { return Read(index); }
  void GetBigLong(VValue& target, sLONG index = -1) const override { target.FromLong(Read(index)); }
  void GetString(VString& target, const VValue* format = nullptr, sLONG index = -1) const override;
  void GetValue(VValue& target, sLONG index = -1) const override { target.FromLong(Read(index)); }
  void FromBoolean(bool value, sLONG index = -1) override { Store(index, value ? 1 : 0); }
  void FromWord(sWORD value, sLONG index = -1) override { Store(index, value); }
  void FromLong(sLONG value, sLONG index = -1) override { Store(index, value); }
  void FromTime(sLONG value, sLONG index = -1) override { Store(index, value); }
  void FromReal(double value, sLONG index = -1) override;
  void FromBigLong(const VValue& value, sLONG index = -1) override { Store(index, value.GetLong()); }
  void FromString(const VString& text, sLONG index = -1) override;
  void FromValue(const VValue& value, sLONG index = -1) override { Store(index, value.GetLong()); }
  sLONG CompareTo(const VValue& other, bool, sLONG index = -1) const override {
    return CompareElement(index, other.GetLong());
  }
  sLONG Find(const VValue& value, sLONG start, bool forward, sLONG code) const override {
    return FindLong(value.GetLong(), start, forward, code);
  }
  sLONG FindLong(sLONG value, sLONG start, bool forward, sLONG code) const {
    return FindValue(value, start, forward, code);
  }
};

class VArrayReal : public VNumericArrayOf<double> {
 public:
  explicit VArrayReal(sLONG count = 0) { SetCount(count, false); }
  VArrayReal(const VArrayReal& other) { CopyHeader(other); }
  VArrayReal& operator=(const VArrayReal& other);
  VValue* Clone() const override { return new (std::nothrow) VArrayReal(*this); }
  sLONG GetValueKind() const override { return 104; }
  sLONG GetElementKind() const override { return kValueReal; }
  bool GetBoolean(sLONG index = -1) const override { return Read(index) != 0.0; }
  sWORD GetWord(sLONG index = -1) const override { return sWORD(TruncateRealToLong(Read(index))); }
  sLONG GetLong(sLONG index = -1) const override { return TruncateRealToLong(Read(index)); }
  sLONG GetTime(sLONG index = -1) const override { return TruncateRealToLong(Read(index)); }
  double GetReal(sLONG index = -1) const override { return Read(index); }
  void GetBigLong(VValue& target, sLONG index = -1) const override { target.FromReal(Read(index)); }
  void GetString(VString& target, const VValue* format = nullptr, sLONG index = -1) const override;
  void GetValue(VValue& target, sLONG index = -1) const override { target.FromReal(Read(index)); }
  void FromBoolean(bool value, sLONG index = -1) override { Store(index, value ? 1.0 : 0.0); }
  void FromWord(sWORD value, sLONG index = -1) override { Store(index, value); }
  void FromLong(sLONG value, sLONG index = -1) override { Store(index, value); }
  void FromTime(sLONG value, sLONG index = -1) override { Store(index, value); }
  void FromReal(double value, sLONG index = -1) override { Store(index, value); }
  void FromBigLong(const VValue& value, sLONG index = -1) override { Store(index, value.GetReal()); }
  void FromString(const VString& text, sLONG index = -1) override;
  void FromValue(const VValue& value, sLONG index = -1) override { Store(index, value.GetReal()); }
  sLONG CompareTo(const VValue& other, bool, sLONG index = -1) const override {
    return CompareElement(index, other.GetReal());
  }
  sLONG Find(const VValue& value, sLONG start, bool forward, sLONG code) const override {
    return FindReal(value.GetReal(), start, forward, code);
  }
  sLONG FindReal(double value, sLONG start, bool forward, sLONG code) const {
    return FindValue(value, start, forward, code);
  }
  void AppendFromBuffer(const double* values, sLONG count);
  double GetSum() const;
  double GetAverage() const;
  double GetSquaredDeviation() const;
  // The population variance.
  double GetVariance() const;
};

// Times of day: a long array whose elements read and write as times.
class VArrayHour : public VArrayLong {
 public:
  explicit VArrayHour(sLONG count = 0) : VArrayLong(count) {}
  VArrayHour(const VArrayHour& other) : VArrayLong(other) {}
  VArrayHour& operator=(const VArrayHour& other);
  VValue* Clone() const override { return new (std::nothrow) VArrayHour(*this); }
  sLONG GetValueKind() const override { return 105; }
  sLONG GetElementKind() const override { return kValueTime; }
  void GetString(VString& target, const VValue* format = nullptr, sLONG index = -1) const override;
  void GetValue(VValue& target, sLONG index = -1) const override { target.FromTime(Read(index)); }
  void FromBigLong(const VValue& value, sLONG index = -1) override { Store(index, value.GetTime()); }
  void FromString(const VString& text, sLONG index = -1) override;
  void FromValue(const VValue& value, sLONG index = -1) override { Store(index, value.GetTime()); }
  sLONG CompareTo(const VValue& other, bool, sLONG index = -1) const override {
    return CompareElement(index, other.GetTime());
  }
  sLONG Find(const VValue& value, sLONG start, bool forward, sLONG code) const override {
    return FindTime(value.GetTime(), start, forward, code);
  }
  sLONG FindTime(sLONG value, sLONG start, bool forward, sLONG code) const {
    return FindValue(value, start, forward, code);
  }
};

class VArrayDate : public VArrayValue {
 public:
  explicit VArrayDate(sLONG count = 0);
  VArrayDate(const VArrayDate& other) { CopyHeader(other); }
  VArrayDate& operator=(const VArrayDate& other);
  VValue* Clone() const override { return new (std::nothrow) VArrayDate(*this); }
  bool IsSingle() const override { return true; }
  sLONG GetValueKind() const override { return 106; }
  sLONG GetElementKind() const override { return kValueDate; }
  void GetDate(VDateRecord& out, sLONG index = -1) const override;
  void GetString(VString& target, const VValue* format = nullptr, sLONG index = -1) const override;
  void GetValue(VValue& target, sLONG index = -1) const override;
  // Stores the fields as given, without sorting again.
  void FromDate(const VDateRecord& date, sLONG index = -1) override;
  void FromString(const VString& text, sLONG index = -1) override;
  void FromValue(const VValue& value, sLONG index = -1) override;
  sLONG CompareTo(const VValue& other, bool flag, sLONG index = -1) const override;
  sLONG Find(const VValue& value, sLONG start, bool forward, sLONG code) const override;
  sLONG FindDate(const VDateRecord& value, sLONG start, bool forward, sLONG code) const;
  sLONG CompareElements(const void* first, const void* second) const override;
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;
};

// Elements point to owned objects (or are null); the string and picture arrays.
class VObjectArray : public VArrayValue {
 public:
  ~VObjectArray() override;
  void SetCount(sLONG count, bool force = false) override;
  void DuplicateElements() override;
  void DisposeElementsAt(sLONG start, sLONG count) override;

 protected:
  VObjectArray() { fElementSize = sLONG(sizeof(VValue*)); }
  VValue* ObjectAt(sLONG index) const {
    VValue* object;
    std::memcpy(&object, ElementAddress(index), sizeof object);
    return object;
  }
  void SetObject(sLONG index, VValue* object) { std::memcpy(ElementAddress(index), &object, sizeof object); }
  // Takes the object (deleting it when the index lies outside), deleting the old one.
  void TakeObject(VValue* object, sLONG index);
  VValue* DetachObject(sLONG index);
  sLONG AppendObject(VValue* object, bool propagate);
  void AssignObjects(const VObjectArray& other);
};

class VArrayString : public VObjectArray {
 public:
  explicit VArrayString(sLONG count = 0) { VObjectArray::SetCount(count, false); }
  VArrayString(const VArrayString& other);
  VArrayString& operator=(const VArrayString& other);
  VValue* Clone() const override { return new (std::nothrow) VArrayString(*this); }
  bool IsSingle() const override { return true; }
  sLONG GetValueKind() const override { return 107; }
  sLONG GetElementKind() const override { return kValueString; }
  bool GetBoolean(sLONG index = -1) const override;
  sWORD GetWord(sLONG index = -1) const override;
  sLONG GetLong(sLONG index = -1) const override;
  sLONG GetTime(sLONG index = -1) const override;
  double GetReal(sLONG index = -1) const override;
  void GetDate(VDateRecord& out, sLONG index = -1) const override;
  void GetString(VString& target, const VValue* format = nullptr, sLONG index = -1) const override;
  void GetBigLong(VValue& target, sLONG index = -1) const override { GetValue(target, index); }
  void GetValue(VValue& target, sLONG index = -1) const override;
  void FromBoolean(bool value, sLONG index = -1) override;
  void FromWord(sWORD value, sLONG index = -1) override;
  void FromLong(sLONG value, sLONG index = -1) override;
  void FromTime(sLONG value, sLONG index = -1) override;
  void FromReal(double value, sLONG index = -1) override;
  void FromDate(const VDateRecord& date, sLONG index = -1) override;
  void FromBigLong(const VValue& value, sLONG index = -1) override;
  void FromString(const VString& text, sLONG index = -1) override;
  void FromValue(const VValue& value, sLONG index = -1) override;
  sLONG CompareTo(const VValue& other, bool flag, sLONG index = -1) const override;
  sLONG Find(const VValue& value, sLONG start, bool forward, sLONG code) const override;
  sLONG FindString(const VString& value, sLONG start, bool forward, sLONG code) const;
  // Null elements first, then the strict (total) order of the texts.
  sLONG CompareElements(const void* first, const void* second) const override;
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;

  VString* GetStringPtr(sLONG index) const;
  // The caller owns the string; the element becomes null.
  VString* DetachString(sLONG index);
  // The array takes the string.
  void SetStringPtr(VString* text, sLONG index);
  sLONG AppendStringPtr(VString* text, bool propagate);
  // A 'STR#' list of the elements; the new resource's number, -1 when refused.
  sWORD SaveToResource(VResourceFile* file, sWORD number, const VString* name) const;
  void LoadFromResource(VResourceFile* file, sWORD number);
  void AppendFromResource(VResourceFile* file, sWORD number);

 private:
  // The element's string, made of the given capacity when missing; null when it cannot be.
  VString* ElementForWrite(sLONG index, sLONG capacity);
  template <class Write>
  void WriteElement(sLONG index, sLONG capacity, bool sortIfExisted, Write write);
};

// Pictures (kind 10) owned by the array; they have no order and no stream form here.
class VArrayImage : public VObjectArray {
 public:
  explicit VArrayImage(sLONG count = 0) { VObjectArray::SetCount(count, false); }
  VArrayImage(const VArrayImage& other);
  VArrayImage& operator=(const VArrayImage& other);
  VValue* Clone() const override { return new (std::nothrow) VArrayImage(*this); }
  bool IsSingle() const override { return false; }
  sLONG GetValueKind() const override { return 109; }
  sLONG GetElementKind() const override { return kValuePicture; }
  void GetValue(VValue& target, sLONG index = -1) const override;
  void FromValue(const VValue& value, sLONG index = -1) override;
  sLONG CompareTo(const VValue&, bool, sLONG = -1) const override { return kNotComparable; }
  sLONG Find(const VValue&, sLONG, bool, sLONG) const override { return -1; }
  sLONG CompareElements(const void*, const void*) const override { return kNotComparable; }
  // Pictures have no order.
  void Sort(bool) override {}
  sLONG ReadFromStream(VStream*, uLONG) override { return kNotSupported; }
  sLONG WriteToStream(VStream*, uLONG) override { return kNotSupported; }

  VValue* GetPicturePtr(sLONG index) const;
  VValue* DetachPicture(sLONG index);
  void SetPicturePtr(VValue* picture, sLONG index);
  void SetPictureClone(const VValue& picture, sLONG index);
  sLONG AppendPicturePtr(VValue* picture, bool propagate);
};

}  // namespace oldbox
