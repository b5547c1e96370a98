#include "legacy/toolbox/core/VScalarValues.h"

#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/strings/VString.h"

namespace oldbox {

namespace {

sLONG WriteScalarKind(VStream* stream, uLONG tag, sLONG kind) {
  if (tag == kTagValue) stream->PutLong(kind);
  return stream->GetError();
}

// -1, 0 or 1 by the usual order.
template <class T>
sLONG CompareScalars(T mine, T other) {
  return mine == other ? 0 : (mine > other ? 1 : -1);
}

template <class T, class U>
constexpr bool kIs = std::is_same_v<T, U>;

}  // namespace

sLONG8 TruncateRealToLong8(double value) {
  if (!(std::fabs(value) < 9223372036854775808.0)) return 0;
  return sLONG8(value);
}

sLONG TruncateRealToLong(double value) { return sLONG(uLONG(uLONG8(TruncateRealToLong8(value)))); }

namespace {

// A reading into the type T: a boolean keeps only whether it is nonzero, an integer from a real
// is truncated toward zero within its width.
template <class T, class V>
T Narrow(V value) {
  if constexpr (kIs<T, uBYTE>) {
    return value != 0;
  } else if constexpr (kIs<V, double> && kIs<T, sLONG8>) {
    return TruncateRealToLong8(value);
  } else if constexpr (kIs<V, double> && !kIs<T, double>) {
    return T(TruncateRealToLong(value));
  } else {
    return T(value);
  }
}

// The other value's reading of the datum's type.
template <class T>
T ReadAs(const VValue& value) {
  if constexpr (kIs<T, uBYTE>) return value.GetBoolean();
  else if constexpr (kIs<T, sWORD>) return value.GetWord();
  else if constexpr (kIs<T, sLONG>) return value.GetLong();
  else if constexpr (kIs<T, sLONG8>) return value.GetLong8();
  else return value.GetReal();
}

// The widest reading that holds the type T: what a boolean, a 16- or 32-bit integer is set from
// and compared in.
template <class T>
using Wide = std::conditional_t<kIs<T, double>, double, std::conditional_t<kIs<T, sLONG8>, sLONG8, sLONG>>;

template <class T>
Wide<T> ReadWide(const VValue& value) {
  if constexpr (kIs<T, double>) return value.GetReal();
  else if constexpr (kIs<T, sLONG8>) return value.GetLong8();
  else return value.GetLong();
}

void PutInto(VValue& target, uBYTE value) { target.FromBoolean(value != 0); }
void PutInto(VValue& target, sWORD value) { target.FromWord(value); }
void PutInto(VValue& target, sLONG value) { target.FromLong(value); }
void PutInto(VValue& target, sLONG8 value) { target.FromLong8(value); }
void PutInto(VValue& target, double value) { target.FromReal(value); }

// A boolean goes in a stream as a 16-bit integer.
template <class T>
auto ReadStreamed(VStream* stream) {
  if constexpr (kIs<T, uBYTE> || kIs<T, sWORD>) return stream->GetWord();
  else if constexpr (kIs<T, sLONG>) return stream->GetLong();
  else if constexpr (kIs<T, sLONG8>) return stream->GetLong8();
  else return stream->GetReal();
}

void PutStreamed(VStream* stream, uBYTE value) { stream->PutWord(sWORD(value)); }
void PutStreamed(VStream* stream, sWORD value) { stream->PutWord(value); }
void PutStreamed(VStream* stream, sLONG value) { stream->PutLong(value); }
void PutStreamed(VStream* stream, sLONG8 value) { stream->PutLong8(value); }
void PutStreamed(VStream* stream, double value) { stream->PutReal(value); }

}  // namespace

template <class T, class Own, sLONG Kind>
VValue* VScalarValueInMem<T, Own, Kind>::Clone() const {
  return new (std::nothrow) Own(*this->fData);
}

template <class T, class Own, sLONG Kind>
sWORD VScalarValueInMem<T, Own, Kind>::GetWord(sLONG) const {
  return Narrow<sWORD>(*this->fData);
}

template <class T, class Own, sLONG Kind>
sLONG VScalarValueInMem<T, Own, Kind>::GetLong(sLONG) const {
  return Narrow<sLONG>(*this->fData);
}

template <class T, class Own, sLONG Kind>
sLONG8 VScalarValueInMem<T, Own, Kind>::GetLong8(sLONG) const {
  return Narrow<sLONG8>(*this->fData);
}

template <class T, class Own, sLONG Kind>
void VScalarValueInMem<T, Own, Kind>::GetString(VString& target, const VValue* format, sLONG) const {
  PutInto(target, *this->fData);
  target.ApplyValueFormat(format, Kind != kValueBoolean);
}

template <class T, class Own, sLONG Kind>
void VScalarValueInMem<T, Own, Kind>::GetValue(VValue& target, sLONG) const {
  PutInto(target, *this->fData);
}

template <class T, class Own, sLONG Kind>
void VScalarValueInMem<T, Own, Kind>::FromBoolean(bool value, sLONG) {
  this->Store(Narrow<T>(value));
}

template <class T, class Own, sLONG Kind>
void VScalarValueInMem<T, Own, Kind>::FromWord(sWORD value, sLONG) {
  this->Store(Narrow<T>(value));
}

template <class T, class Own, sLONG Kind>
void VScalarValueInMem<T, Own, Kind>::FromLong(sLONG value, sLONG) {
  this->Store(Narrow<T>(value));
}

template <class T, class Own, sLONG Kind>
void VScalarValueInMem<T, Own, Kind>::FromLong8(sLONG8 value, sLONG) {
  this->Store(Narrow<T>(value));
}

template <class T, class Own, sLONG Kind>
void VScalarValueInMem<T, Own, Kind>::FromReal(double value, sLONG) {
  this->Store(Narrow<T>(value));
}

template <class T, class Own, sLONG Kind>
void VScalarValueInMem<T, Own, Kind>::FromBigLong(const VValue& value, sLONG) {
  this->fNull = value.IsNull();
  if (!this->fNull) *this->fData = Narrow<T>(ReadWide<T>(value));
}

template <class T, class Own, sLONG Kind>
void VScalarValueInMem<T, Own, Kind>::FromString(const VString& text, sLONG) {
  if constexpr (Kind == kValueBoolean) {
    // Unlike the numbers, a null text still leaves its reading here.
    bool null = text.IsNull();
    *this->fData = ReadAs<T>(text);
    this->fNull = null;
  } else {
    this->fNull = text.IsNull();
    if (!this->fNull) *this->fData = ReadAs<T>(text);
  }
}

template <class T, class Own, sLONG Kind>
void VScalarValueInMem<T, Own, Kind>::FromValue(const VValue& value, sLONG) {
  *this->fData = ReadAs<T>(value);
  this->fNull = value.IsNull();
}

template <class T, class Own, sLONG Kind>
sLONG VScalarValueInMem<T, Own, Kind>::CompareTo(const VValue& other, bool, sLONG) const {
  // A boolean compares with the other's truth, a number with its widest reading.
  if constexpr (Kind == kValueBoolean) return CompareScalars(sLONG(*this->fData), sLONG(ReadAs<T>(other)));
  else return CompareScalars(Wide<T>(*this->fData), ReadWide<T>(other));
}

template <class T, class Own, sLONG Kind>
sLONG VScalarValueInMem<T, Own, Kind>::ReadFromStream(VStream* stream, uLONG) {
  if constexpr (kIs<T, double>) {
    if (!this->fData) return stream->SkipBytes(stream->GetReadRealSize());
  }
  auto value = ReadStreamed<T>(stream);
  if (this->fData && stream->GetError() == kStreamOK) *this->fData = Narrow<T>(value);
  return stream->GetError();
}

template <class T, class Own, sLONG Kind>
sLONG VScalarValueInMem<T, Own, Kind>::WriteToStream(VStream* stream, uLONG tag) {
  WriteScalarKind(stream, tag, Kind);
  PutStreamed(stream, this->fData ? *this->fData : T{});
  return stream->GetError();
}

template class VScalarValueInMem<uBYTE, VBoolean, kValueBoolean>;
template class VScalarValueInMem<sWORD, VWord, kValueWord>;
template class VScalarValueInMem<sLONG, VLong, kValueLong>;
template class VScalarValueInMem<sLONG8, VLong8, kValueLong8>;
template class VScalarValueInMem<double, VReal, kValueReal>;

}  // namespace oldbox
