#pragma once
// Design locks on objects kept as resources of a structure: the style sheets, the picture
// library's list and each of its pictures. They are the engine's design locks (the ones tables
// and fields take), so that two users of one structure never edit the same object at once.
//
// A lock belongs to an engine base context. A lock taken under a parent belongs to the parent's
// owner; one owner asking again for an object it holds gets the lock it holds (retained), which
// is released when its last reference goes. A refused lock is told to the user through the
// refusal alert (when one is installed) and answers null.
#include <map>
#include <utility>

#include "platform/fundus/VString.h"
#include "platform/storex/DBQzBag.h"
#include "platform/storex/DBQzUUID.h"

namespace nexa {
class CDBQzBase;
class CDBQzBaseContext;
}  // namespace nexa

class VQzDesignLock : public nexa::VRefCountable {
 public:
  nexa::CDBQzBaseContext* GetOwner() const { return fOwner.Get(); }
  const nexa::VString& GetObjectKind() const { return fKind; }
  nexa::sLONG GetObjectID() const { return fID; }

 protected:
  ~VQzDesignLock() override;

 private:
  friend class VQzEngineDesignLocks;
  VQzDesignLock(nexa::CDBQzBaseContext* owner, const nexa::DBQzUUID& object, const nexa::VString& kind, nexa::sLONG id);

  nexa::VRefPtr<nexa::CDBQzBaseContext> fOwner;  // null: a structure without engine (nothing to lock)
  nexa::DBQzUUID fObject;
  nexa::VString fKind;
  nexa::sLONG fID;
};

class VQzEngineDesignLocks {
 public:
  // Title key, explanation key, the holder's description, the object's name, the window.
  using RefusalAlert = void (*)(const char* titleKey, const char* explainKey, const nexa::DBQzBag* holder,
                                const nexa::VString& objectName, void* window);
  static void SetRefusalAlert(RefusalAlert alert);

  // New locks (the caller releases them) or null when another owner holds the object. The owner
  // is the parent's when a parent is given, else `owner`; a structure without engine base
  // (owner null and no parent) gets a lock that guards nothing.
  static VQzDesignLock* LockPictureList(nexa::CDBQzBaseContext* owner, void* window, VQzDesignLock* parent);
  static VQzDesignLock* LockPicture(nexa::sLONG number, const nexa::VString& name, nexa::CDBQzBaseContext* owner,
                                    void* window, VQzDesignLock* parent);
  // `tell`: the refusal is shown to the user.
  static VQzDesignLock* LockStyleSheets(nexa::CDBQzBaseContext* owner, void* window, bool tell);
  // A table's or the project's list of forms, by the list's id; a refusal asks to retry later.
  static VQzDesignLock* LockFormList(nexa::sLONG id, nexa::CDBQzBaseContext* owner, void* window,
                                     VQzDesignLock* parent);
  // A form while it is edited, by its key (its descriptor's resource id, unique in the
  // structure); a refusal tells who edits it and that it cannot be edited now.
  static VQzDesignLock* LockForm(nexa::sLONG formKey, const nexa::VString& name, nexa::CDBQzBaseContext* owner,
                                 void* window, bool tell = true);
  // The one compilation of a structure at a time.
  static VQzDesignLock* LockCompiler(nexa::CDBQzBaseContext* owner, void* window);

  // The object an engine design lock stands for: the same kind and id always give the same one.
  static nexa::DBQzUUID ObjectOf(const nexa::VString& kind, nexa::sLONG id);

 private:
  friend class VQzDesignLock;
  static VQzDesignLock* Lock(const char* kind, nexa::sLONG id, const nexa::VString& name, const char* titleKey,
                             nexa::CDBQzBaseContext* owner, void* window, VQzDesignLock* parent, bool tell,
                             const char* explainKey = "LOCKED_CS_ExplainCantEdit");
  using Key = std::pair<nexa::CDBQzBase*, nexa::DBQzUUID>;
  static std::map<Key, VQzDesignLock*>& Held();
};
