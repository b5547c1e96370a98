#include "legacy/toolbox/core/VObject.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <typeinfo>
#include <unordered_map>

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

// The objects made with new, by the address of their block. Their class is asked of the object
// when counted, so the object is noted by its constructor: the allocation leaves its bounds to
// the thread, where the object's VObject part, constructed before any member, finds them.
struct MadeObject {
  const VObject* object = nullptr;
  size_t size = 0;
};
struct Census {
  std::mutex lock;
  std::unordered_map<const void*, MadeObject> objects;
};
Census& TheCensus() {
  static Census* census = new Census;  // outlives the objects static destructors delete
  return *census;
}
thread_local const char* tAllocated = nullptr;
thread_local size_t tAllocatedSize = 0;

void* NoteAllocated(void* block, size_t size) {
  tAllocated = static_cast<const char*>(block);
  tAllocatedSize = size;
  return block;
}

void NoteFreed(void* block) {
  if (!block) return;
  Census& census = TheCensus();
  std::lock_guard<std::mutex> guard(census.lock);
  census.objects.erase(block);
}

std::string Demangled(const char* name) {
  int status = 0;
  char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = status == 0 && readable ? readable : name;
  std::free(readable);
  return out;
}

}  // namespace

VObject::VObject() { NoteMade(); }

VObject::VObject(const VObject&) {
  NoteMade();
  vuzorere::DebugStr(kCopyWarning);
}

void VObject::NoteMade() {
  const char* self = reinterpret_cast<const char*>(this);
  if (!tAllocated || self < tAllocated || self >= tAllocated + tAllocatedSize) return;
  Census& census = TheCensus();
  {
    std::lock_guard<std::mutex> guard(census.lock);
    census.objects[tAllocated] = MadeObject{this, tAllocatedSize};
  }
  tAllocated = nullptr;
}

std::vector<VObjectClassCount> GetLiveObjectsByClass() {
  std::map<std::string, VObjectClassCount> byClass;
  {
    Census& census = TheCensus();
    std::lock_guard<std::mutex> guard(census.lock);
    std::unordered_map<const std::type_info*, std::pair<sLONG8, sLONG8>> byType;
    for (const auto& [block, made] : census.objects) {
      auto& [objects, bytes] = byType[&typeid(*made.object)];
      ++objects;
      bytes += sLONG8(made.size);
    }
    for (const auto& [type, counts] : byType) {
      VObjectClassCount& entry = byClass[Demangled(type->name())];
      entry.objects += counts.first;
      entry.bytes += counts.second;
    }
  }
  std::vector<VObjectClassCount> out;
  for (auto& [name, entry] : byClass) {
    entry.className = name;
    out.push_back(entry);
  }
  return out;
}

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

void* VObject::operator new(size_t size) { return NoteAllocated(::operator new(size), size); }
void VObject::operator delete(void* block) {
  NoteFreed(block);
  ::operator delete(block);
}
void* VObject::operator new(size_t size, const std::nothrow_t&) noexcept {
  void* block = ::operator new(size, std::nothrow);
  return block ? NoteAllocated(block, size) : nullptr;
}
void VObject::operator delete(void* block, const std::nothrow_t&) noexcept {
  NoteFreed(block);
  ::operator delete(block);
}

void IRefCountable::Release() {
  if (--fRefCount <= 0) {
    ++fRefCount;
    delete this;
  }
}

}  // namespace oldbox
