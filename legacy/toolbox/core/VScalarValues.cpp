#include "legacy/toolbox/core/VScalarValues.h"

#include <cmath>
#include <cstring>
#include <new>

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

}  // namespace

sLONG8 TruncateRealToLong8(double value) {
  if (!(std::fabs(value) < 9223372036854775808.0)) return 0;
  return sLONG8(value);
}

sLONG TruncateRealToLong(double value) { return sLONG(uLONG(uLONG8(TruncateRealToLong8(value)))); }

// ---- booleans

VValue* VBoolInMem::Clone() const { return new (std::nothrow) VBoolean(*fData); }

void VBoolInMem::GetString(VString& target, const VValue* format, sLONG) const {
  target.FromBoolean(*fData != 0);
  target.ApplyValueFormat(format, false);
}

void VBoolInMem::FromBigLong(const VValue& value, sLONG) {
  fNull = value.IsNull();
  if (!fNull) *fData = value.GetLong() != 0;
}

void VBoolInMem::FromString(const VString& text, sLONG) {
  // Unlike the numbers, a null text still leaves its reading here.
  bool null = text.IsNull();
  *fData = text.GetBoolean();
  fNull = null;
}

void VBoolInMem::FromValue(const VValue& value, sLONG) {
  *fData = value.GetBoolean();
  fNull = value.IsNull();
}

sLONG VBoolInMem::CompareTo(const VValue& other, bool, sLONG) const {
  uBYTE theirs = other.GetBoolean();
  if (theirs == *fData) return 0;
  return *fData != 0 ? 1 : -1;
}

sLONG VBoolInMem::ReadFromStream(VStream* stream, uLONG) {
  sWORD word = stream->GetWord();
  if (fData && stream->GetError() == kStreamOK) *fData = word != 0;
  return stream->GetError();
}

sLONG VBoolInMem::WriteToStream(VStream* stream, uLONG tag) {
  WriteScalarKind(stream, tag, kValueBoolean);
  stream->PutWord(fData ? sWORD(*fData) : 0);
  return stream->GetError();
}

// ---- 16-bit integers

VValue* VWordInMem::Clone() const { return new (std::nothrow) VWord(*fData); }

void VWordInMem::GetString(VString& target, const VValue* format, sLONG) const {
  target.FromWord(*fData);
  target.ApplyValueFormat(format, true);
}

void VWordInMem::FromReal(double value, sLONG) { Store(sWORD(TruncateRealToLong(value))); }

void VWordInMem::FromBigLong(const VValue& value, sLONG) {
  fNull = value.IsNull();
  if (!fNull) *fData = sWORD(value.GetLong());
}

void VWordInMem::FromString(const VString& text, sLONG) {
  fNull = text.IsNull();
  if (!fNull) *fData = text.GetWord();
}

void VWordInMem::FromValue(const VValue& value, sLONG) {
  *fData = value.GetWord();
  fNull = value.IsNull();
}

sLONG VWordInMem::CompareTo(const VValue& other, bool, sLONG) const {
  return CompareScalars(sLONG(*fData), other.GetLong());
}

sLONG VWordInMem::ReadFromStream(VStream* stream, uLONG) {
  sWORD word = stream->GetWord();
  if (fData && stream->GetError() == kStreamOK) *fData = word;
  return stream->GetError();
}

sLONG VWordInMem::WriteToStream(VStream* stream, uLONG tag) {
  WriteScalarKind(stream, tag, kValueWord);
  stream->PutWord(fData ? *fData : 0);
  return stream->GetError();
}

// ---- 32-bit integers

VValue* VLongInMem::Clone() const { return new (std::nothrow) VLong(*fData); }

void VLongInMem::GetString(VString& target, const VValue* format, sLONG) const {
  target.FromLong(*fData);
  target.ApplyValueFormat(format, true);
}

void VLongInMem::FromReal(double value, sLONG) { Store(TruncateRealToLong(value)); }

void VLongInMem::FromBigLong(const VValue& value, sLONG) {
  fNull = value.IsNull();
  if (!fNull) *fData = value.GetLong();
}

void VLongInMem::FromString(const VString& text, sLONG) {
  fNull = text.IsNull();
  if (!fNull) *fData = text.GetLong();
}

void VLongInMem::FromValue(const VValue& value, sLONG) {
  *fData = value.GetLong();
  fNull = value.IsNull();
}

sLONG VLongInMem::CompareTo(const VValue& other, bool, sLONG) const { return CompareScalars(*fData, other.GetLong()); }

sLONG VLongInMem::ReadFromStream(VStream* stream, uLONG) {
  sLONG value = stream->GetLong();
  if (fData && stream->GetError() == kStreamOK) *fData = value;
  return stream->GetError();
}

sLONG VLongInMem::WriteToStream(VStream* stream, uLONG tag) {
  WriteScalarKind(stream, tag, kValueLong);
  stream->PutLong(fData ? *fData : 0);
  return stream->GetError();
}

// ---- 64-bit integers

VValue* VLong8InMem::Clone() const { return new (std::nothrow) VLong8(*fData); }

void VLong8InMem::GetString(VString& target, const VValue* format, sLONG) const {
  target.FromLong8(*fData);
  target.ApplyValueFormat(format, true);
}

void VLong8InMem::FromReal(double value, sLONG) { Store(TruncateRealToLong8(value)); }

void VLong8InMem::FromBigLong(const VValue& value, sLONG) {
  fNull = value.IsNull();
  if (!fNull) *fData = value.GetLong8();
}

void VLong8InMem::FromString(const VString& text, sLONG) {
  fNull = text.IsNull();
  if (!fNull) *fData = text.GetLong8();
}

void VLong8InMem::FromValue(const VValue& value, sLONG) {
  *fData = value.GetLong8();
  fNull = value.IsNull();
}

sLONG VLong8InMem::CompareTo(const VValue& other, bool, sLONG) const {
  return CompareScalars(*fData, other.GetLong8());
}

sLONG VLong8InMem::ReadFromStream(VStream* stream, uLONG) {
  sLONG8 value = stream->GetLong8();
  if (fData && stream->GetError() == kStreamOK) *fData = value;
  return stream->GetError();
}

sLONG VLong8InMem::WriteToStream(VStream* stream, uLONG tag) {
  WriteScalarKind(stream, tag, kValueLong8);
  stream->PutLong8(fData ? *fData : 0);
  return stream->GetError();
}

// ---- reals

VValue* VRealInMem::Clone() const { return new (std::nothrow) VReal(*fData); }

sWORD VRealInMem::GetWord(sLONG) const { return sWORD(TruncateRealToLong(*fData)); }
sLONG VRealInMem::GetLong(sLONG) const { return TruncateRealToLong(*fData); }
sLONG8 VRealInMem::GetLong8(sLONG) const { return TruncateRealToLong8(*fData); }

void VRealInMem::GetString(VString& target, const VValue* format, sLONG) const {
  target.FromReal(*fData);
  target.ApplyValueFormat(format, true);
}

void VRealInMem::FromBigLong(const VValue& value, sLONG) {
  fNull = value.IsNull();
  if (!fNull) *fData = value.GetReal();
}

void VRealInMem::FromString(const VString& text, sLONG) {
  fNull = text.IsNull();
  if (!fNull) *fData = text.GetReal();
}

void VRealInMem::FromValue(const VValue& value, sLONG) {
  *fData = value.GetReal();
  fNull = value.IsNull();
}

sLONG VRealInMem::CompareTo(const VValue& other, bool, sLONG) const {
  double theirs = other.GetReal();
  if (*fData == theirs) return 0;
  return theirs < *fData ? 1 : -1;
}

sLONG VRealInMem::ReadFromStream(VStream* stream, uLONG) {
  if (!fData) return stream->SkipBytes(stream->GetReadRealSize());
  double value = stream->GetReal();
  if (stream->GetError() == kStreamOK) *fData = value;
  return stream->GetError();
}

sLONG VRealInMem::WriteToStream(VStream* stream, uLONG tag) {
  WriteScalarKind(stream, tag, kValueReal);
  stream->PutReal(fData ? *fData : 0.0);
  return stream->GetError();
}

}  // namespace oldbox
