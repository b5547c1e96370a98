#include "legacy/toolbox/core/VObject.h"

#include <new>

#include "legacy/toolbox/streams/VStream.h"
#include "platform/vuzorere/MacSystem.h"

namespace oldbox {

namespace {

// Length-prefixed warnings, as the debugger display takes them.
constexpr unsigned char kCopyWarning[] =
    "\x5AWarning !!!\nUse of default copy construcutor\nPlease fix this situation as soon as possible";
constexpr unsigned char kAssignWarning[] =
    "\x53Warning !!!\nUse of default = operator\nPlease fix this situation as soon as possible";
constexpr unsigned char kEqualWarning[] =
    "\x54Warning !!!\nUse of default == operator\nPlease fix this situation as soon as possible";
static_assert(sizeof(kCopyWarning) == 92 && sizeof(kAssignWarning) == 85 && sizeof(kEqualWarning) == 86);

template <class TStream>
sLONG RunObjectStream(VObject& object, TStream& stream, uLONG tag, bool reading) {
  sLONG status = reading ? stream.OpenReading() : stream.OpenWriting();
  if (status != 0) return status;
  sLONG result = reading ? object.ReadFromStream(&stream, tag) : object.WriteToStream(&stream, tag);
  sLONG closed = reading ? stream.CloseReading() : stream.CloseWriting(true);
  return result != 0 ? result : closed;
}

}  // namespace

VObject::VObject(const VObject&) { vuzorere::DebugStr(kCopyWarning); }

VObject& VObject::operator=(const VObject&) {
  vuzorere::DebugStr(kAssignWarning);
  return *this;
}

bool VObject::operator==(const VObject&) const {
  vuzorere::DebugStr(kEqualWarning);
  return false;
}

sLONG VObject::ReadFromStream(VStream*, uLONG) { return kNotSupported; }
sLONG VObject::WriteToStream(VStream*, uLONG) { return kNotSupported; }

sLONG VObject::LoadFromHandle(VHandle handle, uLONG tag) {
  VHandleStream stream(handle);
  return RunObjectStream(*this, stream, tag, true);
}

sLONG VObject::SaveToHandle(VHandle handle, uLONG tag) {
  VHandleStream stream(handle);
  return RunObjectStream(*this, stream, tag, false);
}

sLONG VObject::LoadFromBlock(const void* data, sLONG size, uLONG tag) {
  VPtrStream stream(data, size);
  return RunObjectStream(*this, stream, tag, true);
}

bool VObject::QueryInfo(sLONG, sLONG* outValue) {
  if (outValue) *outValue = 0;
  return true;
}

void* VObject::operator new(size_t size) { return ::operator new(size); }
void VObject::operator delete(void* block) { ::operator delete(block); }
void* VObject::operator new(size_t size, const std::nothrow_t&) noexcept { return ::operator new(size, std::nothrow); }
void VObject::operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }

void IRefCountable::Release() {
  if (--fRefCount <= 0) {
    ++fRefCount;
    delete this;
  }
}

}  // namespace oldbox
