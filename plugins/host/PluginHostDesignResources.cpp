#include "plugins/host/PluginHostDesignResources.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "database/VQzDatabase.h"
#include "platform/vuzorere/MacMemory.h"
#include "resources/CPseudoResManager.h"
#include "legacy/compat/MacCharset.h"

using namespace nexa;

namespace {

CPseudoResManager* gDesignResourceManager = nullptr;

constexpr sWORD kServiceNoStore = -4;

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

bool DispatchDesignResourceService(int16_t selector, QzHostCallBlock* block) {
  const int16_t service = selector < 0 && selector != -32768 ? int16_t(-selector) : selector;
  QzHostCallBlock& b = *block;
  CPseudoResManager* manager = GetDesignResourceManager();
  switch (service) {
    case 310: {
      CPseudoResContainer* store = GetDesignStore(b.param1);
      vuzorere::Handle h = BlockHandle(b);
      if (!store || !h) {
        b.error = store ? sWORD(-1) : kServiceNoStore;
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
      }
      b.error = store->AddResource(h, type, id, nullptr, false);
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
      b.error = manager && manager->DetachResource(BlockHandle(b)) ? 0 : kServiceNoStore;
      return true;
    case 316: {
      const sWORD error = manager ? manager->ChangedResource(BlockHandle(b)) : kServiceNoStore;
      // The manager says -3 for a handle no store owns; the toolbox knows that as -4.
      b.error = error == -3 ? kServiceNoStore : error;
      return true;
    }
    case 322: {
      CPseudoResContainer* store = GetDesignStore(b.param1);
      if (!store) {
        b.error = kServiceNoStore;
        return true;
      }
      if (b.flag)
        store->LockResource(BlockHandle(b));
      else
        store->UnlockResource(BlockHandle(b));
      b.error = 0;
      return true;
    }
    case 326: {
      b.handle = nullptr;
      CPseudoResContainer* store = GetDesignStore(b.param1);
      if (!store) {
        b.error = kServiceNoStore;
        return true;
      }
      const std::vector<OsType> types = store->GetResourceTypes();
      b.error = 0;
      if (types.empty()) return true;
      vuzorere::Handle h = vuzorere::NewHandle(vuzorere::Size(types.size() * 4));
      if (!h) {
        b.error = -108;
        return true;
      }
      for (size_t i = 0; i < types.size(); ++i) {
        const uint32_t type = types[i];
        std::memcpy(*h + i * 4, &type, 4);
      }
      b.handle = reinterpret_cast<QzHandle>(h);
      return true;
    }
    case 348:
    case 384:
      b.error = 0;
      return true;
    case 392: {
      CPseudoResContainer* store = manager ? manager->GetMainContainer() : nullptr;
      if (!store && manager) store = manager->GetStore(0);
      if (!store) {
        b.error = kServiceNoStore;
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
