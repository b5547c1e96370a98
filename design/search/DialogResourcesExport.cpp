#include "design/search/DialogResourcesExport.h"

#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/LayoutObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/VLayoutDocument.h"
#include "design/VMethodList.h"
#include "forms/records/VFormList.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VLegacyResourceFile.h"
#include "runtime/StandardFolder.h"

using namespace nexa;

namespace {

constexpr sLONG kLastResourceID = 32767;  // resource numbers are 16-bit

// A code resource copied into the file under the next id; 0 when there is none to copy.
sLONG CopyCode(CPseudoResManager& resources, VLegacyResourceFile& file, sLONG code, sLONG& next) {
  std::vector<uBYTE> bytes;
  if (code == 0 || !resources.GetResource(kResType_MethodCode, code, bytes) || next > kLastResourceID) return 0;
  const sLONG id = next++;
  return file.AddResource(kResType_MethodCode, sWORD(id), VString(), bytes.data(), bytes.size()) == 0 ? id : 0;
}

// Each form's layout under the next id, its form method's and objects' code under the ids after
// it, and the list, its entries pointing at them, as 'TFQZ' of the block's number.
bool ExportFormList(VQzDatabase& database, VDBQzTableProxy* table, VFormList* forms, const std::filesystem::path& path,
                    sLONG block, sLONG& next) {
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  if (!resources || !VLegacyResourceFile::CreateEmpty(path.string())) return false;
  VRefPtr<VLegacyResourceFile> file;
  if (VLegacyResourceFile::Open(path.string(), file) != 0 || !file) return false;
  file->SetReadOnly(false);
  std::unique_ptr<VFormList> list(forms ? VFormList::FromBlock(forms->GetBlock()) : nullptr);
  for (sLONG i = 1; list && i <= list->CountForms(); ++i) {
    sLONG key = 0;
    VString name;
    if (!list->GetFormAt(i, &key, &name) || key == 0) continue;
    auto document = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(table, key, &database));
    if (!document->LoadFromResource(-1) || document->GetLoadError() != 0 || next > kLastResourceID) return false;
    const sLONG id = next++;
    for (sLONG page = 0; page <= document->CountPages(); ++page)
      for (LayoutObjectIterator it(document->GetPageFirstObject(page), false, true, true); LayoutObject* o = it.GetCurrent();
           it.Advance())
        if (const sLONG code = o->GetObjectMethodID()) o->SetObjectMethodID(CopyCode(*resources, *file, code, next));
    std::vector<uBYTE> layout;
    if (!WriteLayout(layout, *document, false) ||
        file->AddResource(kResType_Form, sWORD(id), name, layout.data(), layout.size()) != 0)
      return false;
    auto info = VRefPtr<VFormInfo>::Adopt(list->NewFormInfoByIndex(i));
    list->SetKeyAtIndex(i, id);
    list->SetFormMethodAtIndex(i, CopyCode(*resources, *file, info ? info->GetFormMethodID() : 0, next));
  }
  std::vector<uBYTE> empty;
  const std::vector<uBYTE>& bytes = list ? list->GetBlock() : empty;
  return file->AddResource(kResType_FormList, sWORD(block), VString(), bytes.data(), bytes.size()) == 0 &&
         file->Update() == 0;
}

}  // namespace

std::filesystem::path DialogResourcesFolder(VQzDatabase* database) {
  if (!database) return {};
  std::filesystem::path base = database->IsRemoteDatabase()
                                   ? GetStandardFolder(MakeOsType('E', 'X', 'E', 'C'), false, database)
                                   : database->GetDataFilePath().parent_path();
  return base.empty() ? base : base / "DialQz Resources";
}

bool ExportDialogDatabaseResources(VQzDatabase* database, sLONG block) {
  const std::filesystem::path folder = DialogResourcesFolder(database);
  if (folder.empty() || block < 0) return false;
  // The files of an earlier run never survive beside the new ones.
  std::error_code error;
  if (std::filesystem::exists(folder, error)) {
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
      std::filesystem::remove_all(entry.path(), error);
  } else {
    std::filesystem::create_directories(folder, error);
  }
  if (error || !std::filesystem::is_directory(folder)) return false;
  sLONG next = block * 3000;
  if (!ExportFormList(*database, nullptr, database->GetProjectFormList(), folder / "project_forms.rsrc", block, next))
    return false;
  for (sLONG number = 1; number <= database->CountTableProxies(); ++number) {
    VDBQzTableProxy* table = database->GetTableProxy(number);
    if (!table) continue;
    VString name;
    GetTableName(table, name);
    name.AppendCString(".rsrc");
    if (!ExportFormList(*database, table, database->GetTableFormList(table), folder / name.ToUTF8(), block, next))
      return false;
  }
  VMethodList* methods = database->GetMethodList();
  return methods && methods->ExportToResourceFile(folder.string(), "project_methods.rsrc", next);
}
