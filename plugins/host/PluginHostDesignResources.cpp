#include "plugins/host/PluginHostDesignResources.h"

#include <algorithm>
#include <cstring>

#include "database/VQzDatabase.h"
#include "platform/vuzorere/MacMemory.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "legacy/compat/MacCharset.h"

using namespace nexa;

namespace {

CPseudoResManager* gDesignResourceManager = nullptr;

vuzorere::Handle BlockHandle(const QzHostCallBlock& b) { return reinterpret_cast<vuzorere::Handle>(b.handle); }

}  // namespace

CPseudoResManager* GetDesignResourceManager() {
  if (gDesignResourceManager) return gDesignResourceManager;
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  return database ? database->GetPseudoResourceManager() : nullptr;
}

void SetDesignResourceManager(CPseudoResManager* manager) { gDesignResourceManager = manager; }

CPseudoResContainer* GetDesignStore(sLONG number) {
  CPseudoResManager* manager = GetDesignResourceManager();
  return manager ? manager->GetStore(number) : nullptr;
}

bool DispatchDesignResourceService(int16_t service, QzHostCallBlock* block) {
  QzHostCallBlock& b = *block;
  CPseudoResManager* manager = GetDesignResourceManager();
  switch (service) {
    case 310: {
      CPseudoResContainer* store = GetDesignStore(b.param1);
      vuzorere::Handle h = BlockHandle(b);
      if (!store || !h) {
        b.error = store ? sWORD(-1) : kResErr_NoCurrentContainer;
        return true;
      }
      const OsType type = OsType(b.long1);
      sLONG id = sWORD(b.long2);
      if (b.flag) {
        sWORD error = 0;
        id = store->UniqueID(type, &error);
        if (error != 0) {
          b.error = error;
          return true;
        }
      } else if (store->HasResource(type, id)) {
        // Replacing would dispose of the handle legacy code may still hold.
        b.error = -1;
        return true;
      }
      b.error = store->AddResource(h, type, id, nullptr, false);
      // A store that keeps nothing (a server's) answers 0 too; the toolbox disposes of the handle.
      if (b.error == 0 && !store->OwnsHandle(h)) b.error = -1;
      if (b.error != 0) return true;
      const uint8_t length = std::min<uint8_t>(b.name[0], 80);
      if (length > 0) {
        VString name;
        MacStringToVString(b.name + 1, length, name);
        store->SetResourceName(type, id, name);
      }
      b.long2 = id;
      return true;
    }
    case 314:
      if (manager) manager->SetHandleEntryFlag(BlockHandle(b));
      b.error = 0;
      return true;
    case 315:
      b.error = manager && manager->DetachResource(BlockHandle(b)) ? 0 : kResErr_NoCurrentContainer;
      return true;
    case 316: {
      const sWORD error = manager ? manager->ChangedResource(BlockHandle(b)) : kResErr_NoCurrentContainer;
      // The manager says -3 for a handle no store owns; the toolbox knows that as -4.
      b.error = error == -3 ? kResErr_NoCurrentContainer : error;
      return true;
    }
    case 322: {
      CPseudoResContainer* store = GetDesignStore(b.param1);
      if (!store) {
        b.error = kResErr_NoCurrentContainer;
        return true;
      }
      if (b.flag)
        store->LockResource(BlockHandle(b));
      else
        store->UnlockResource(BlockHandle(b));
      b.error = 0;
      return true;
    }
    case 348:
    case 384:
      b.error = 0;
      return true;
    case 392: {
      CPseudoResContainer* store = manager ? manager->GetStore(0) : nullptr;
      if (!store) {
        b.error = kResErr_NoCurrentContainer;
        return true;
      }
      sWORD error = 0;
      b.long2 = store->UniqueID(OsType(b.long1), &error);
      b.error = error;
      return true;
    }
    default:
      return false;
  }
}
