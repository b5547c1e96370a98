#include "language/interpreter/QzDatabaseFiles.h"

#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFolder.h"
#include "platform/fundus/VValueBag.h"

using nexa::sLONG;
using nexa::VString;

nexa::VFile* GetMaintenanceLogFile(const VString& baseName, const nexa::VFolder* folder, sLONG kind) {
  if (!folder) return nullptr;
  VString name;
  switch (kind) {
    case kVerifyLog:
      name = baseName;
      name.AppendCString("_Verify_Log.xml");
      break;
    case kCompactLog:
      name = baseName;
      name.AppendCString("_Compact_Log.xml");
      break;
    case kRepairLog:
      name = baseName;
      name.AppendCString("_Repair_Log.xml");
      break;
    case kDataConversionLog:
      name = VString("DataConversion_Log.log");
      break;
    default:
      // A file without a name would stand for the folder itself: no log is written there.
      return nullptr;
  }
  nexa::VFilePath path = folder->GetPath();
  if (!path.ToSubFile(name)) return nullptr;
  return new nexa::VFile(path);
}

bool WriteStructureDefinition(const nexa::VValueBag& bag, const VString& rootName, const VString& documentTypeName,
                              const nexa::VFile& destination) {
  VString text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  if (!documentTypeName.IsEmpty()) {
    text.AppendCString("<!DOCTYPE ").AppendString(rootName).AppendCString(" SYSTEM \"");
    text.AppendString(documentTypeName).AppendCString("\" >\n");
  }
  if (bag.DumpXML(text, rootName, true) != nexa::VE_OK) return false;
  return destination.SetContentAsString(text) == nexa::VE_OK;
}

nexa::VValueBag* ReadStructureDefinition(const nexa::VFile& file) {
  if (!file.Exists()) return nullptr;
  nexa::StErrorContextInstaller quiet(false, true);
  std::vector<nexa::uBYTE> data;
  if (file.GetContent(data) != nexa::VE_OK) return nullptr;
  auto* bag = new nexa::VValueBag;
  VString root;
  if (bag->LoadFromXMLBytes(data.data(), data.size(), &root) != nexa::VE_OK || root != VString("base")) {
    bag->Release();
    return nullptr;
  }
  return bag;
}
