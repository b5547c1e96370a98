#include "design/mover/VQzSTRSharp.h"

#include <filesystem>

#include "database/VQzDatabase.h"
#include "design/mover/VDBMover.h"
#include "platform/fundus/VValueBag.h"
#include "resources/QzResourceTypes.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VResourceChain.h"

using namespace nexa;

namespace {

void NameOfNumber(sLONG id, VString& out) {
  out.Clear();
  if (id > 0) out = VString::Printf(":%d", int(id));
}

VLegacyResourceFile* StructureResourceFile(VQzDatabase* database, bool create) {
  const sWORD ref = OpenStructureResourceFile(database, create);
  return ref == -1 ? nullptr : VLegacyResourceFile::FromRefNum(ref);
}

}  // namespace

std::string GetStructureResourceFilePath(VQzDatabase* database) {
  const VString structure = database ? database->GetStructureFile() : VString();
  if (structure.IsEmpty()) return std::string();
  return std::filesystem::path(structure.ToUTF8()).replace_extension("RSR").string();
}

sWORD OpenStructureResourceFile(VQzDatabase* database, bool create) {
  const std::string path = GetStructureResourceFilePath(database);
  if (path.empty()) return -1;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    if (!create || CreateLegacyResourceFile(path) != 0) return -1;
  }
  sWORD ref = -1;
  bool already = false;
  if (OpenResourceFileOfFile(path, false, ref, &already) != 0 || ref == -1) return -1;
  if (VResourceChain* chain = database->GetResourceChain(); chain && !chain->FindResourceFile(ref))
    chain->AddResourceFile(ref, true);
  return ref;
}

bool WriteStringList(VQzDatabase* database, sLONG& ioID, const std::vector<VString>& strings, bool replace) {
  if (!database || !database->GetResourceChain()) return false;
  VLegacyResourceFile* file = StructureResourceFile(database, true);
  if (!file) return false;
  std::vector<uBYTE> held;
  sLONG id = ioID > 0 ? ioID : 1;
  // The last number taken too leaves no free one: the list is refused, not written over it.
  if (!replace)
    while (id <= 32767 && file->GetResource(kResType_StringList, id, held)) ++id;
  if (id > 32767 || strings.size() > 32767) return false;
  const std::vector<uBYTE> bytes = MakeStringList(strings);
  if (file->AddResource(kResType_StringList, sWORD(id), VString(), bytes.data(), bytes.size()) != 0) return false;
  if (file->Update() != 0) return false;
  ioID = sLONG(sWORD(id));
  return true;
}

VQzSTRSharp::VQzSTRSharp(VQzDatabase* database, sLONG id) : VQzObject(database, id, kMoverKindStrings) {
  NameOfNumber(id, fName);
}

std::unique_ptr<MoverData> VQzSTRSharp::ExportData() {
  VResourceChain* chain = fDatabase ? fDatabase->GetResourceChain() : nullptr;
  if (!chain) return nullptr;
  OpenStructureResourceFile(fDatabase, false);
  std::vector<uBYTE> bytes;
  std::vector<VString> strings;
  if (!chain->GetResource(kResType_StringList, fID, bytes) || !ReadStringList(bytes, strings)) return nullptr;
  VValueBag bag;
  for (const VString& s : strings) bag.AddElement(VString("strings"))->SetString(VString("text"), s);
  return BagToData(bag);
}

bool VQzSTRSharp::ExistsIn(VQzDatabase* database) {
  if (!database) database = fDatabase;
  VLegacyResourceFile* file = database ? StructureResourceFile(database, false) : nullptr;
  std::vector<uBYTE> held;
  return file && file->GetResource(kResType_StringList, fID, held);
}

bool VQzSTRSharp::GetUniqueName(VString& outName, VQzDatabase*) {
  NameOfNumber(fID, outName);
  return !outName.IsEmpty();
}

bool VQzSTRSharp::Withdraw(VQzDatabase* target) {
  VLegacyResourceFile* file = target && fImported ? StructureResourceFile(target, false) : nullptr;
  return file && fID > 0 && fID <= 32767 && file->RemoveResource(kResType_StringList, sWORD(fID)) == 0 &&
         file->Update() == 0;
}

bool VQzSTRSharp::Import(VQzDatabase* target, bool, bool) {
  if (fAction == kMoverSkip) return false;
  if (!target) target = fDatabase;
  if (fImported || !target || !fData || fAction == kMoverUseExisting || fAction == kMoverUseOther) return fImported;
  VValueBag bag;
  if (!DataToBag(*fData, bag)) return fImported;
  std::vector<VString> strings;
  if (const VBagArray* elements = bag.GetElements(VString("strings")))
    for (VIndex i = 1; i <= elements->GetCount(); ++i) {
      VString text;
      if (const VValueBag* e = elements->GetNth(i)) e->GetString(VString("text"), text);
      strings.push_back(text);
    }
  // The list written over in place, put back when the paste is refused after it.
  std::vector<uBYTE> original;
  VLegacyResourceFile* file = fAction == kMoverReplace ? StructureResourceFile(target, false) : nullptr;
  const bool over = file && fID > 0 && fID <= 32767 && file->GetResource(kResType_StringList, fID, original);
  const sLONG number = fID;
  // A written list counts as imported, so a list that several objects use is written once.
  if (WriteStringList(target, fID, strings, fAction == kMoverReplace)) {
    fDatabase = target;
    fImported = true;
    if (over && fID == number)
      RestoreReplacedOnRefusal(*this, [target, number, original] {
        VLegacyResourceFile* into = StructureResourceFile(target, false);
        return into && into->AddResource(kResType_StringList, sWORD(number), VString(), original.data(), original.size()) == 0 &&
               into->Update() == 0;
      });
  }
  NameOfNumber(fID, fName);
  return fImported;
}
