#include "platform/fundus/VValue.h"

#include "platform/fundus/VString.h"

namespace nexa {

VValue::~VValue() = default;
VError VValue::WriteToStream(VStream*, sLONG) const { return VE_UNIMPLEMENTED; }
VError VValue::ReadFromStream(VStream*, sLONG) { return VE_UNIMPLEMENTED; }

VValueSingle::~VValueSingle() = default;
bool VValueSingle::GetBoolean() const { return GetLong8() != 0; }
sWORD VValueSingle::GetWord() const { return sWORD(GetLong()); }
sLONG VValueSingle::GetLong() const { return sLONG(GetLong8()); }
sLONG8 VValueSingle::GetLong8() const { return sLONG8(GetReal()); }
Real VValueSingle::GetReal() const { return 0.0; }
void VValueSingle::GetString(VString& out) const { out.Clear(); }
void VValueSingle::FromBoolean(bool v) { FromLong8(v ? 1 : 0); }
void VValueSingle::FromWord(sWORD v) { FromLong(v); }
void VValueSingle::FromLong(sLONG v) { FromLong8(v); }
void VValueSingle::FromLong8(sLONG8 v) { FromReal(Real(v)); }
void VValueSingle::FromReal(Real) {}
void VValueSingle::FromString(const VString&) {}

}  // namespace nexa
