#include "resources/VQzDesignLock.h"

#include <mutex>

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"

using namespace nexa;

namespace {

std::mutex gHeldLock;
VQzEngineDesignLocks::RefusalAlert gRefusalAlert = nullptr;

}  // namespace

VQzDesignLock::VQzDesignLock(CDBQzBaseContext* owner, const DBQzUUID& object, const VString& kind, sLONG id)
    : fOwner(owner), fObject(object), fKind(kind), fID(id) {}

VQzDesignLock::~VQzDesignLock() {
  if (!fOwner) return;
  {
    std::lock_guard<std::mutex> lock(gHeldLock);
    VQzEngineDesignLocks::Held().erase({fOwner->GetBase(), fObject});
  }
  fOwner->GetBase()->ReleaseDesignLock(fObject, fOwner.Get());
}

void VQzEngineDesignLocks::SetRefusalAlert(RefusalAlert alert) { gRefusalAlert = alert; }

std::map<VQzEngineDesignLocks::Key, VQzDesignLock*>& VQzEngineDesignLocks::Held() {
  static std::map<Key, VQzDesignLock*> held;
  return held;
}

DBQzUUID VQzEngineDesignLocks::ObjectOf(const VString& kind, sLONG id) {
  // A name-based identifier: FNV-1a of the kind and the id, marked so that it never reads as a
  // random (version 4) identifier of a table or field.
  uLONG8 hash = 0xcbf29ce484222325ull;
  auto mix = [&](uBYTE b) { hash = (hash ^ b) * 0x100000001b3ull; };
  for (char c : kind.ToUTF8()) mix(uBYTE(c));
  for (int shift = 0; shift < 32; shift += 8) mix(uBYTE(uLONG(id) >> shift));
  uBYTE bytes[16] = {'Q', 'Z', 'D', 'L', 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) bytes[8 + i] = uBYTE(hash >> (8 * i));
  for (int i = 0; i < 4; ++i) bytes[4 + i] = uBYTE(uLONG(id) >> (8 * i));
  DBQzUUID object;
  object.FromBytes(bytes);
  return object;
}

VQzDesignLock* VQzEngineDesignLocks::Lock(const char* kind, sLONG id, const VString& name, const char* titleKey,
                                              CDBQzBaseContext* owner, void* window, VQzDesignLock* parent, bool tell,
                                              const char* explainKey) {
  if (parent) owner = parent->GetOwner();
  const VString kindText(kind);
  const DBQzUUID object = ObjectOf(kindText, id);
  if (!owner || !owner->GetBase()) return new VQzDesignLock(nullptr, object, kindText, id);
  CDBQzBase* base = owner->GetBase();
  {
    std::lock_guard<std::mutex> lock(gHeldLock);
    auto it = Held().find({base, object});
    if (it != Held().end() && it->second->GetOwner() == owner) {
      it->second->Retain();
      return it->second;
    }
  }
  VRefPtr<DBQzBag> holder;
  if (!base->TryDesignLock(object, owner, &holder)) {
    if (tell && gRefusalAlert) gRefusalAlert(titleKey, explainKey, holder.Get(), name, window);
    return nullptr;
  }
  auto* granted = new VQzDesignLock(owner, object, kindText, id);
  std::lock_guard<std::mutex> lock(gHeldLock);
  Held()[{base, object}] = granted;
  return granted;
}

VQzDesignLock* VQzEngineDesignLocks::LockPictureList(CDBQzBaseContext* owner, void* window, VQzDesignLock* parent) {
  return Lock("picture_lib", 128, VString(), "LOCKED_CS_PictureList", owner, window, parent, true);
}

VQzDesignLock* VQzEngineDesignLocks::LockPicture(sLONG number, const VString& name, CDBQzBaseContext* owner,
                                                     void* window, VQzDesignLock* parent) {
  return Lock("picture", number, name, "LOCKED_CS_Picture", owner, window, parent, true);
}

VQzDesignLock* VQzEngineDesignLocks::LockFormList(sLONG id, CDBQzBaseContext* owner, void* window,
                                                      VQzDesignLock* parent) {
  return Lock("form_list", id, VString(), "LOCKED_CS_FormList", owner, window, parent, true,
              "LOCKED_CS_ExplainRetryLater");
}

VQzDesignLock* VQzEngineDesignLocks::LockForm(sLONG formKey, const VString& name, CDBQzBaseContext* owner,
                                                  void* window, bool tell) {
  return Lock("form", formKey, name, "LOCKED_CS_Form", owner, window, nullptr, tell);
}

VQzDesignLock* VQzEngineDesignLocks::LockStyleSheets(CDBQzBaseContext* owner, void* window, bool tell) {
  return Lock("stylesheets", 1, VString(), "LOCKED_CS_StyleSheets", owner, window, nullptr, tell);
}

VQzDesignLock* VQzEngineDesignLocks::LockCompiler(CDBQzBaseContext* owner, void* window) {
  return Lock("compiler", 1, VString(), "LOCKED_CS_Compiler", owner, window, nullptr, true, "LOCKED_CS_ExplainRetryLater");
}
