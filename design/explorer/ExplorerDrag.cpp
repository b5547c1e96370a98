#include "design/explorer/ExplorerDrag.h"

#include <string>

#include "design/explorer/ObjectQz.h"
#include "design/explorer/VExplorerCollection.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {
const VString kRoot("explorer_items");
}  // namespace

bool PutExplorerObjectsOnScrap(VScrap& scrap, const std::vector<const ObjectQz*>& objects) {
  if (objects.empty() || !objects.front()) return false;
  VExplorerCollection collection(objects.front()->GetManager());
  VString names;
  for (const ObjectQz* object : objects) {
    if (!object) continue;
    collection.AddObject(object);
    if (!names.IsEmpty()) names += VString("\r\n");
    names += object->GetNameText();
  }
  VValueBag bag;
  collection.WriteToBag(bag);
  VString xml;
  if (bag.DumpXML(xml, kRoot, false) != VE_OK) return false;
  const std::string bytes = xml.ToUTF8();
  scrap.PutData(VScrapKindManager::Get()->GetCode(VString(kExplorerCollectionScrapKind)), bytes.data(), bytes.size());
  scrap.PutText(names);
  return true;
}

bool ReadExplorerObjectsFromScrap(const VScrap& scrap, VExplorerCollection& out) {
  out.clear();
  std::vector<uint8_t> bytes;
  const ScrapKind kind = VScrapKindManager::Get()->GetCode(VString(kExplorerCollectionScrapKind));
  if (!scrap.GetData(kind, bytes) || bytes.empty()) return false;
  VValueBag bag;
  VString root;
  if (bag.LoadFromXMLBytes(bytes.data(), bytes.size(), &root) != VE_OK || !root.EqualToStringRaw(kRoot)) return false;
  out.ReadFromBag(bag);
  if (!out.empty() && out.IsStillValid(nullptr)) return true;
  out.clear();
  return false;
}
