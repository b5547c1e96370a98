#include "design/search/StructureExport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "database/VQzDatabase.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus_ipc/VProcessLauncher.h"
#include "platform/fundus/VFilePath.h"
#include "resources/CPseudoResManager.h"
#include "resources/PseudoResourceFolder.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzFileDialog.h"
#include "runtime/QzStringLists.h"
#include "xml/XSLTCommands.h"
#include "security/VSecurityManager.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzIndex.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/storex/DBQzBagXML.h"
#include "platform/storex/DBQzDefinition.h"

using nexa::DBQzBag;
using nexa::VRefPtr;

const char* const kStructureDTDSystemId = "http://www.qzdeskrun.org/dtd/2007/base.dtd";

std::string StructureDTDSystemId() {
  // An address a line of XML can hold as a system literal: no quote, no line end.
  const char* chosen = std::getenv("QZ_STRUCTURE_DTD");
  if (!chosen || !*chosen || std::strpbrk(chosen, "\"\r\n")) return kStructureDTDSystemId;
  return chosen;
}

namespace {

struct ElementOrder {
  const char* parent;
  const char* children[10];
};

// StructureElementOrder: the parent, then its children in the order they are written.
const ElementOrder kStructureElementOrder[] = {
    {"base", {"table", "relation", "index", "base_extra"}},
    {"base_extra", {"temp_folder", "journal_file", "editor_base_info"}},
    {"editor_base_info", {"color"}},
    {"schema", {}},
    {"table", {"field", "table_extra"}},
    {"table_extra", {"comment", "editor_table_info"}},
    {"editor_table_info", {"color", "coordinates"}},
    {"field", {"index_ref", "field_extra"}},
    {"field_extra", {"qt_spatial_settings", "tip", "comment", "editor_field_info"}},
    {"editor_field_info", {"color"}},
    {"relation", {"related_field", "relation_extra"}},
    {"related_field", {"field_ref"}},
    {"", {}},
};

int Rank(const ElementOrder* order, const std::string& child) {
  if (!order) return 0;
  for (int i = 0; i < 10 && order->children[i]; ++i)
    if (child == order->children[i]) return i;
  return 10;
}

}  // namespace

void SortByStructureElementOrder(DBQzBag& element, const std::string& name) {
  const ElementOrder* order = nullptr;
  for (const ElementOrder& row : kStructureElementOrder)
    if (row.parent[0] && name == row.parent) order = &row;
  std::vector<std::pair<std::string, VRefPtr<DBQzBag>>> children;
  for (nexa::sLONG i = 0; i < element.CountElements(); ++i)
    children.emplace_back(element.GetElementName(i), VRefPtr<DBQzBag>(element.GetElementAt(i)));
  std::stable_sort(children.begin(), children.end(),
                   [order](const auto& a, const auto& b) { return Rank(order, a.first) < Rank(order, b.first); });
  while (element.CountElements() > 0) element.RemoveElementAt(element.CountElements() - 1);
  for (auto& [childName, child] : children) {
    SortByStructureElementOrder(*child, childName);
    element.AddElement(childName, child);
  }
}

void AddIndexReferencesToFields(const nexa::CDBQzBase& base, DBQzBag& definition) {
  std::map<std::string, DBQzBag*> fields;
  for (DBQzBag* table : definition.GetElements("table"))
    for (DBQzBag* field : table->GetElements("field")) {
      nexa::VString uuid;
      if (field->GetString("uuid", uuid)) fields.emplace(uuid.ToUTF8(), field);  // the first one stays
    }
  for (const VRefPtr<nexa::CDBQzIndex>& index : base.GetIndexes()) {
    for (const auto& [tableNumber, fieldNumber] : index->GetFields()) {
      VRefPtr<nexa::CDBQzTable> table = base.RetainTable(tableNumber);
      VRefPtr<nexa::CDBQzField> field = table ? table->RetainField(fieldNumber) : nullptr;
      if (!field) continue;
      auto found = fields.find(field->GetUUID().ToText());
      if (found == fields.end()) continue;
      found->second->AddElement("index_ref")->SetString("uuid", nexa::VString(index->GetUUID().ToText().c_str()));
    }
  }
}

VRefPtr<DBQzBag> RetainStructureDefinition(VQzDatabase* database, bool indexReferences) {
  nexa::CDBQzBase* base = database ? database->GetEngineDatabase() : nullptr;
  if (!base) return nullptr;
  VRefPtr<DBQzBag> definition = nexa::DBQzExportDefinition(*base);
  if (!definition) return nullptr;
  if (indexReferences) AddIndexReferencesToFields(*base, *definition);
  SortByStructureElementOrder(*definition, "base");
  return definition;
}

std::string StructureDefinitionXML(const DBQzBag& definition) {
  nexa::DBQzXMLWriteOptions options;
  options.declaration = true;
  options.doctypeSystemId = StructureDTDSystemId();
  return nexa::WriteBagToXML(definition, "base", options);
}

bool WriteStructureDefinitionFile(VQzDatabase* database, const std::string& path, bool indexReferences) {
  VRefPtr<DBQzBag> definition = RetainStructureDefinition(database, indexReferences);
  if (!definition) return false;
  const std::string text = StructureDefinitionXML(*definition);
  // Through a temp file of its own beside it, on disk before it takes the old file's place: a
  // crash leaves the one or the other, and two exports never write into one temp file.
  return nexa::ReplaceFileContent(nexa::VFilePath(nexa::VString(path.c_str())), text.data(), text.size()) == nexa::VE_OK;
}

bool ExportStructureDefinitionToFolder(VQzDatabase* database, const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!database || !std::filesystem::is_directory(folder, ec)) return false;
  CPseudoResManager* resources = database->GetPseudoResourceManager();
  CPseudoResContainer* container = resources ? resources->GetMainContainer() : nullptr;
  const bool exported = !container || ExportAllResources(folder, *container);
  return WriteStructureDefinitionFile(database, (std::filesystem::path(folder) / "StructureDefinition.xml").string(),
                                      false) &&
         exported;
}

namespace {

// The exports write the whole structure out: for designers only.
bool MayExportStructure(VQzDatabase* database) {
  VSecurityManager* security = database ? database->GetSecurityManager() : nullptr;
  return security && security->CheckUserAccess(security->GetDesignAccessGroup());
}

}  // namespace

void ExportStructureDefinitionAsXML(VQzDatabase* database) {
  if (!MayExportStructure(database)) return;
  nexa::VString name;
  database->GetName(name, true);
  name.AppendCString(".xml");
  std::vector<nexa::VFilePath> chosen;
  if (!ShowFileDialog(nexa::VFilePath(), name, nexa::VString("xml"), nexa::VString(), kFileDialogSave, chosen, 0) ||
      chosen.empty())
    return;
  WriteStructureDefinitionFile(database, chosen.front().GetPath().ToUTF8(), true);
}

void ExportStructureAndResources(VQzDatabase* database) {
  nexa::VFilePath folder;
  if (!MayExportStructure(database) || !ShowFolderDialog(nexa::VFilePath(), nexa::VString("Select an export folder"), folder, 0)) return;
  ExportStructureDefinitionToFolder(database, folder.GetPath().ToUTF8());
}

namespace {

std::filesystem::path LocalizedResourcesFolder() {
  return std::filesystem::path(GetApplicationResourcesFolder());
}

}  // namespace

std::filesystem::path FindStructureStyleSheet(VQzDatabase* database) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const char* const kName = "structure_to_html.xsl";
  if (database) {
    const fs::path data(database->GetDataFile().ToUTF8());
    if (!data.empty() && fs::is_regular_file(data.parent_path() / kName, ec)) return data.parent_path() / kName;
  }
  const fs::path resources = LocalizedResourcesFolder();
  if (resources.empty()) return {};
  std::vector<std::string> languages;
  if (VQzLocalizationManager* localization = VQzLocalizationManager::GetApplicationManager())
    languages.push_back(localization->GetLanguage());
  languages.push_back("en");
  for (const std::string& language : languages) {
    const fs::path candidate = resources / (language + ".lproj") / kName;
    if (!language.empty() && fs::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

std::filesystem::path WriteStructureHTMLExport(VQzDatabase* database, const std::filesystem::path& folder,
                                               const std::filesystem::path& styleSheet, std::string* outProblem) {
  namespace fs = std::filesystem;
  auto fail = [outProblem](const fs::path& path, const std::string& reason) {
    if (outProblem) *outProblem = path.string() + ": " + reason;
    return fs::path();
  };
  VRefPtr<DBQzBag> definition = RetainStructureDefinition(database, true);
  if (!definition) return fail(folder, "the structure definition could not be read");
  nexa::DBQzXMLWriteOptions options;
  options.declaration = true;  // the transformation's input: no document type to fetch
  const std::string xml = nexa::WriteBagToXML(*definition, "base", options);
  std::string html;
  if (XSLTCommands::TransformBlobWithStylesheet(xml, styleSheet, html) != nexa::VE_OK || html.empty())
    return fail(styleSheet, "the style sheet did not transform the structure");
  nexa::VString name;
  database->GetName(name, true);
  const fs::path target = folder / (name.ToUTF8() + " Structure Export");
  std::error_code ec;
  fs::create_directories(target / "images", ec);
  if (ec) return fail(target, ec.message());
  const fs::path page = target / (name.ToUTF8() + ".html");
  if (const nexa::VError error =
          nexa::ReplaceFileContent(nexa::VFilePath(nexa::VString(page.string().c_str())), html.data(), html.size());
      error != nexa::VE_OK) {
    return fail(page, "the page could not be written (error " + std::to_string(nexa::ErrorCode(error)) + ")");
  }
  // The pictures the page shows; one that is missing is left out.
  const fs::path pictures = LocalizedResourcesFolder() / "Images" / "StructureEditor";
  std::vector<std::string> files;
  for (int n = 1; n <= 12; ++n) files.push_back("Field_" + std::to_string(n) + ".png");
  files.push_back("tick.png");
  for (const std::string& file : files)
    fs::copy_file(pictures / file, target / "images" / file, fs::copy_options::overwrite_existing, ec);
  return page;
}

bool ExportStructureDefinitionAsHTML(VQzDatabase* database) {
  const std::filesystem::path styleSheet = FindStructureStyleSheet(database);
  if (styleSheet.empty()) {
    ExportStructureDefinitionAsXML(database);
    return true;
  }
  nexa::VFilePath folder;
  nexa::VString prompt, done;
  GetLocalizedStringOrDefault(prompt, nexa::VString("Export Label 1"), "Select the folder of the structure export");
  if (!MayExportStructure(database) || !ShowFolderDialog(nexa::VFilePath(), prompt, folder, 0)) return true;
  std::string problem;
  const std::filesystem::path page = WriteStructureHTMLExport(database, folder.GetPath().ToUTF8(), styleSheet, &problem);
  if (page.empty()) {
    ShowAlert(nexa::VString(("The structure could not be exported: " + problem).c_str()), QzWindowRef(0));
    return false;
  }
  GetLocalizedStringOrDefault(done, nexa::VString("Export Label 2"), "The structure was exported. Open it now?");
  if (AskConfirmation(QzWindowRef(0), done)) nexa::LaunchDesktopOpener(page.string());
  return true;
}
