#include "legacy/toolbox/core/VValue.h"

#include <new>

#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

void VValue::SetNull(bool null, sLONG) {
  fNull = null;
  SetModified(true);
}

bool VValue::IsNull(sLONG) const { return fNull; }
bool VValue::GetBoolean(sLONG) const { return false; }
sWORD VValue::GetWord(sLONG) const { return 0; }
sLONG VValue::GetLong(sLONG) const { return 0; }
sLONG8 VValue::GetLong8(sLONG) const { return 0; }
sLONG VValue::GetTime(sLONG) const { return 0; }
double VValue::GetReal(sLONG) const { return 0.0; }
void VValue::GetBigLong(VValue& target, sLONG) const { target.FromValue(*this); }
void VValue::GetDate(VDateRecord& out, sLONG) const { out = VDateRecord{}; }
void VValue::GetString(VString& target, const VValue*, sLONG) const { target.Clear(); }
void VValue::GetValue(VValue& target, sLONG) const { target.Clear(); }
void VValue::FromBoolean(bool, sLONG) {}
void VValue::FromWord(sWORD, sLONG) {}
void VValue::FromLong(sLONG, sLONG) {}
void VValue::FromLong8(sLONG8, sLONG) {}
void VValue::FromTime(sLONG, sLONG) {}
void VValue::FromReal(double, sLONG) {}
void VValue::FromBigLong(const VValue&, sLONG) {}
void VValue::FromDate(const VDateRecord&, sLONG) {}
void VValue::FromString(const VString&, sLONG) {}
void VValue::FromValue(const VValue&, sLONG) {}
const void* VValue::ReadFromBuffer(const void* address, sLONG) { return address; }
void* VValue::WriteToBuffer(void* address, sLONG) const { return address; }

VValue* VEmpty::Clone() const { return new (std::nothrow) VEmpty; }

sLONG VEmpty::ReadFromStream(VStream* stream, uLONG) { return stream->GetError(); }

sLONG VEmpty::WriteToStream(VStream* stream, uLONG tag) {
  if (tag == kTagValue) stream->PutLong(kValueEmpty);
  return stream->GetError();
}

VValue* NewValueOfKind(sLONG kind) {
  if (kind == kValueString) return new (std::nothrow) VStr<255>;
  return new (std::nothrow) VEmpty;
}

sLONG ArrayKindToElementKind(sLONG kind) { return kind >= 100 && kind <= 109 ? kind - 99 : 0; }
sLONG ElementKindToArrayKind(sLONG kind) { return kind >= 1 && kind <= 10 ? kind + 99 : 0; }

}  // namespace oldbox
