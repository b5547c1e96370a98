#include "legacy/toolbox/core/VValue.h"

#include <new>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VBigLong.h"
#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/core/VScalarValues.h"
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
  switch (kind) {
    case kValueBoolean: return new (std::nothrow) VBoolean(0);
    case kValueWord: return new (std::nothrow) VWord(0);
    case kValueLong: return new (std::nothrow) VLong(0);
    case kValueBigLong: return new (std::nothrow) VBigLong(16, 0);
    case kValueReal: return new (std::nothrow) VReal(0.0);
    case kValueTime: return new (std::nothrow) VHour(-1);
    case kValueDate: return new (std::nothrow) VDate;
    case kValueString: return new (std::nothrow) VStr<255>;
    case 100: return new (std::nothrow) VArrayBoolean(0);
    case 101: return new (std::nothrow) VArrayWord(0);
    case 102: return new (std::nothrow) VArrayLong(0);
    case 104: return new (std::nothrow) VArrayReal(0);
    case 105: return new (std::nothrow) VArrayHour(0);
    case 106: return new (std::nothrow) VArrayDate(0);
    case 107: return new (std::nothrow) VArrayString(0);
    case 109: return new (std::nothrow) VArrayImage(0);
    default: return new (std::nothrow) VEmpty;
  }
}

sLONG ArrayKindToElementKind(sLONG kind) { return kind >= 100 && kind <= 109 ? kind - 99 : 0; }
sLONG ElementKindToArrayKind(sLONG kind) { return kind >= 1 && kind <= 10 ? kind + 99 : 0; }

}  // namespace oldbox
