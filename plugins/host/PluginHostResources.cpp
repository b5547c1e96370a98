#include "plugins/host/PluginHostResources.h"

#include <algorithm>
#include <vector>

#include "runtime/LegacyHandles.h"

#include "database/VQzDatabase.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VString.h"
#include "plugins/host/PluginHostRecords.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"

using nexa::OsType;
using nexa::sLONG;
using nexa::VString;

namespace {

constexpr int16_t kResNoContainer = -4, kResNotFound = -5;

CPseudoResManager* ResManager() {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  return database ? database->GetPseudoResourceManager() : nullptr;
}

// The store that holds a resource handle the host gave out; null for a handle no store owns
// (blocks of the plug-in's own included: they are only compared, never read).
CPseudoResContainer* ResOwnerOf(const QzHostCallBlock& b) {
  CPseudoResManager* manager = ResManager();
  return manager && b.handle ? manager->FindContainerOfHandle(static_cast<Handle>(b.handle)) : nullptr;
}

// 310: the plug-in's bytes written as a resource; with byte 8 the store picks an unused id.
void ResAddResource(QzHostCallBlock& b, const QzHostCallBlockUni* unicode) {
  CPseudoResContainer* container = PluginResourceContainer(b.param1);
  if (!container) {
    b.error = kResNoContainer;
    return;
  }
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!ReadPluginBlock(b.handle, data, size)) {
    b.error = -109;
    return;
  }
  const OsType type = OsType(b.long1);
  if (b.flag) {
    nexa::sWORD error = 0;
    b.long2 = container->UniqueID(type, &error);
    if (error != 0) {
      b.error = error;
      return;
    }
  }
  const VString name = PluginNameOf(b, unicode);
  b.error = container->WriteResource(type, b.long2, data, size, name.IsEmpty() ? nullptr : &name);
}

// 311: by its handle, or by type and id (an id of 0 with a name: the id of that name).
void ResRemoveResource(QzHostCallBlock& b, const QzHostCallBlockUni* unicode) {
  CPseudoResManager* manager = ResManager();
  OsType type = OsType(b.long1);
  sLONG id = b.long2;
  if (b.handle) {
    CPseudoResContainer* owner = ResOwnerOf(b);
    if (!owner || !owner->GetResourceInfo(static_cast<Handle>(b.handle), id, type)) {
      b.error = kResNotFound;
      return;
    }
  } else if (id == 0 && manager) {
    const VString name = PluginNameOf(b, unicode);
    if (!name.IsEmpty()) id = manager->GetResourceIDByName(type, name);
  }
  b.error = manager && manager->RemoveResource(type, id) == 0 ? 0 : kResNotFound;
}

// 318: what a handle is (its type, id, name and size), or the name (or id by name) and size of
// a resource by type and id.
void ResResourceInformation(QzHostCallBlock& b, QzHostCallBlockUni* unicode) {
  CPseudoResManager* manager = ResManager();
  VString name;
  if (b.handle) {
    CPseudoResContainer* owner = ResOwnerOf(b);
    sLONG id = 0;
    OsType type = 0;
    if (!owner || !owner->GetResourceInfo(static_cast<Handle>(b.handle), id, type)) {
      b.error = kResNoContainer;
      return;
    }
    b.long1 = int32_t(type);
    b.long2 = id;
    b.shortValue = int16_t(id);
    owner->GetResourceName(type, id, name);
    b.long3 = owner->GetResourceSize(type, id);
  } else {
    if (!manager) {
      b.error = kResNoContainer;
      return;
    }
    const OsType type = OsType(b.long1);
    const VString given = PluginNameOf(b, unicode);
    if (b.long2 == 0 && !given.IsEmpty()) {
      b.long2 = manager->GetResourceIDByName(type, given);
      name = given;
    } else {
      b.error = manager->GetResourceName(type, b.long2, name);
    }
    b.long3 = manager->GetResourceSize(type, b.long2);
  }
  PluginAnswerName(b, unicode, name);
}

// 343: the container closed, its changes written, and forgotten; the database's own main
// container is the database's to close.
void ResCloseContainer(const QzHostCallBlock& b) {
  CPseudoResContainer* container = b.param1 > 0 ? GetPseudoResContainerAt(b.param1) : nullptr;
  CPseudoResManager* manager = ResManager();
  if (!container || (manager && container == manager->GetMainContainer())) return;
  nexa::VRefPtr<CPseudoResContainer> keep(container);
  container->Close(true);
  if (manager) manager->RemoveContainer(container);
}

// 417: the modification stamp of a resource, of the numbered container or of the first holding
// it; type and id where the path keeps them, the stamp too.
void ResStamp(QzHostCallBlock& b, const QzHostCallBlockUni* unicode) {
  const OsType type = OsType(uint32_t(unicode ? b.long1 : b.longValue));
  const sLONG id = unicode ? b.long2 : b.shortValue;
  int32_t& answer = unicode ? b.long3 : b.long1;
  answer = 0;
  nexa::sLONG8 stamp = 0;
  CPseudoResContainer* container = b.param1 != 0 ? GetPseudoResContainerAt(b.param1) : nullptr;
  CPseudoResManager* manager = ResManager();
  const nexa::sWORD error = container ? container->GetResourceStamp(type, id, stamp)
                                      : manager ? manager->GetResourceStamp(type, id, stamp) : kResNotFound;
  if (error != 0 || stamp <= 0) {
    b.error = kResNotFound;
    return;
  }
  answer = int32_t(std::min<nexa::sLONG8>(stamp, INT32_MAX));
}

}  // namespace

CPseudoResContainer* PluginResourceContainer(int32_t number) {
  if (number != 0) return GetPseudoResContainerAt(number);
  CPseudoResManager* manager = ResManager();
  return manager ? manager->GetCurrentContainer() : nullptr;
}

bool DispatchResourceSelector(int16_t s, QzHostCallBlock* block, const QzHostCallBlockUni* unicode) {
  QzHostCallBlock& b = *block;
  switch (s) {
    case 310: ResAddResource(b, unicode); return true;
    case 311: ResRemoveResource(b, unicode); return true;
    case 343: ResCloseContainer(b); return true;
    case 417: ResStamp(b, unicode); return true;
    case 318: ResResourceInformation(b, const_cast<QzHostCallBlockUni*>(unicode)); return true;
    case 439: return true;
    case 312:
    case 313:
    case 317:
    case 319:
    case 320:
    case 321:
    case 324:
      // The legacy path's 324 is another service.
      if (!unicode) return false;
      break;
    case 392:
    case 325: break;
    default: return false;
  }
  CPseudoResContainer* container = PluginResourceContainer(b.param1);
  if (!container) {
    if (s == 313 || s == 312 || s == 324 || s == 325) b.handle = nullptr;
    b.error = kResNoContainer;
    return true;
  }
  const OsType type = OsType(b.long1);
  switch (s) {
    case 312: {
      nexa::sWORD error = 0;
      b.handle = container->GetResource(type, b.long2, &error);
      b.flag = 0;
      b.error = error;
      break;
    }
    case 313:
      // Indexes count from 1, as the stores count them.
      b.handle = b.long2 >= 1 ? container->GetResourceAt(type, b.long2) : nullptr;
      if (!b.handle) b.error = kResNotFound;
      break;
    case 317: b.long3 = container->CountResourcesOfType(type); break;
    case 319: {
      const VString name = PluginNameOf(b, unicode);
      sLONG id = b.long2;
      OsType named = type;
      if (b.handle) {
        CPseudoResContainer* owner = ResOwnerOf(b);
        if (!owner || !owner->GetResourceInfo(static_cast<Handle>(b.handle), id, named)) {
          b.error = kResNoContainer;
          break;
        }
        container = owner;
        b.long1 = int32_t(named);
        b.long2 = id;
        b.shortValue = int16_t(id);
      }
      b.error = container->SetResourceName(named, id, name);
      break;
    }
    case 320: b.long3 = container->CountTypes(); break;
    case 321: b.long1 = int32_t(container->GetTypeAt(b.long3)); break;
    case 324:
    case 325: {
      // The ids of the type as 32-bit numbers in a new block the plug-in frees; none for none.
      const std::vector<sLONG> ids = container->GetResourceIDs(type);
      b.handle = ids.empty() ? nullptr : NewPluginBlock(ids.data(), ids.size() * sizeof(sLONG));
      if (!ids.empty() && !b.handle) b.error = -108;
      break;
    }
    case 392: {
      nexa::sWORD error = 0;
      b.long2 = container->UniqueID(type, &error);
      b.error = error;
      break;
    }
    default: break;
  }
  return true;
}
