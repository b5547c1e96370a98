#include "database/DatabaseFileHelpers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <sstream>

#include "database/VParameterResource.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/QzDatabaseFiles.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFolder.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzBagXML.h"
#include "platform/storex/DBQzDefinition.h"
#include "platform/storex/DBQzErrors.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/QzResourceTypes.h"
#include "runtime/StandardFolder.h"
#include "security/VSecurityManager.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr VError kErrNoData = MakeVError(kCOMPONENT_NEXA, 401);
constexpr VError kErrNoEngine = MakeVError(kCOMPONENT_NEXA, 1);

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  out = text.str();
  return !in.bad();
}

}  // namespace

namespace {

std::string LogFileIn(const fs::path& folder, const std::string& base, sLONG kind) {
  if (folder.empty()) return std::string();
  auto logs = VRefPtr<VFolder>::Adopt(new VFolder(VString(folder.string().c_str())));
  auto file = VRefPtr<VFile>::Adopt(GetMaintenanceLogFile(VString(base.c_str()), logs.Get(), kind));
  VString path;
  if (file) file->GetPath(path);
  return path.ToUTF8();
}

}  // namespace

std::string GetDatabaseLogFile(sLONG kind, const VQzDatabase& database) {
  fs::path folder = GetStandardFolder(44, true, &database);
  if (folder.empty()) return std::string();
  VString structure = database.GetStructureFile();
  std::string base = structure.IsEmpty() ? database.GetName() : fs::path(structure.ToUTF8()).stem().string();
  return LogFileIn(folder, base, kind);
}

std::string GetDataFileLogFile(sLONG kind, const std::string& dataFile) {
  fs::path folder = fs::path(dataFile).parent_path() / "Logs";
  std::error_code ec;
  fs::create_directories(folder, ec);
  return LogFileIn(folder, fs::path(dataFile).stem().string(), kind);
}

VError ReadRememberedDataFilePath(const std::string& structureFile, VString& out, sLONG* outKind) {
  out.Clear();
  if (outKind) *outKind = 3;
  VRefPtr<CDBQzManager> manager = CDBQzManager::RetainManager();
  if (!manager) return kErrNoEngine;
  VError err = VE_OK;
  VRefPtr<DBQzBag> info = manager->ReadStructureInfo(structureFile, err);
  if (outKind) {
    bool compiled = structureFile.size() > 4 && structureFile.compare(structureFile.size() - 4, 4, ".QZC") == 0;
    *outKind = !info && compiled ? 1 : 0;
  }
  if (!info) return err != VE_OK ? err : kErrNoData;
  return info->GetString("data_file_path", out) ? VE_OK : kErrNoData;
}

VError GetRememberedDataFilePath(VString& out) {
  out.Clear();
  VQzDatabase* host = VQzDatabase::GetCurrentDatabase();
  if (!host || !host->GetEngineDatabase()) return kErrNoData;
  return host->RetainStructureInfoBag()->GetString("data_file_path", out) ? VE_OK : kErrNoData;
}

VError SetRememberedDataFilePath(VQzDatabase& database, const VString& path) {
  VRefPtr<DBQzBag> info = database.RetainStructureInfoBag();
  info->SetString("data_file_path", path);
  database.StoreStructureInfoBag(*info);
  return VE_OK;
}

std::string ResolveRelativeFilePath(const std::string& referenceFile, const VString& text) {
  std::string t = text.ToUTF8();
  if (t.empty()) return std::string();
  if (t[0] == ':')
    for (char& c : t)
      if (c == ':') c = '\\';
  if (t[0] == '\\') {
    std::string rest = t.substr(1);
    for (char& c : rest)
      if (c == '\\') c = '/';
    fs::path folder = fs::path(referenceFile).parent_path();
    if (folder.empty()) return std::string();
    return (folder / rest).lexically_normal().string();
  }
  return t;
}

VRefPtr<DBQzBag> ReadEngineDefinition(const std::string& file, std::string* problem) {
  std::string xml;
  if (!ReadWholeFile(file, xml)) {
    if (problem) *problem = file + ": cannot be read";
    return nullptr;
  }
  VRefPtr<DBQzBag> bag;
  if (ReadBagFromXML(xml, "base", bag) == VE_OK) return bag;
  // The toolbox's reader says where the text went wrong.
  if (problem) {
    VValueBag probe;
    VString root, reason;
    if (probe.LoadFromXMLBytes(xml.data(), xml.size(), &root, &reason) != VE_OK && !reason.IsEmpty())
      *problem = file + ": " + reason.ToUTF8();
    else
      *problem = file + ": the root element is not \"base\"";
  }
  return nullptr;
}

bool WriteDefaultStructureResources(CPseudoResContainer& container) {
  VParameterData parameters = MakeDefaultParameterResource();
  container.WriteResource(kResType_Parameters, 0, parameters.data(), parameters.size());
  auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(&container));
  security->CreateEmptyAll();
  security->SaveModifiedParts();
  const uBYTE zeros[4] = {0, 0, 0, 0};
  container.WriteResource(kResType_Libraries, 0, zeros, 4);
  container.WriteResource(kResType_GlobalVariables, 0, zeros, 3);
  std::vector<uBYTE> methodList(84, 0);
  methodList[0] = methodList[1] = 0xFF;  // marker -1, no method
  container.WriteResource(kResType_MethodList, 0, methodList.data(), methodList.size());
  container.WriteResource(kResType_HelpList, 0, zeros, 1);
  return true;
}

bool CreateStructureFromDefinition(const std::string& structureFile, const std::string& definitionFile,
                                   std::vector<std::string>* problems) {
  if (definitionFile.empty()) return CreateStructureFromDefinition(structureFile, static_cast<const DBQzBag*>(nullptr), problems);
  std::string problem;
  VRefPtr<DBQzBag> definition = ReadEngineDefinition(definitionFile, &problem);
  if (!definition) {
    if (problems) problems->push_back(problem);
    return false;
  }
  return CreateStructureFromDefinition(structureFile, definition.Get(), problems);
}

bool CreateStructureFromDefinition(const std::string& structureFile, const DBQzBag* source,
                                   std::vector<std::string>* problems, bool unsynced) {
  VRefPtr<CDBQzManager> manager = CDBQzManager::RetainManager();
  if (!manager) return false;
  DBQzBaseOptions options;
  options.unsynced = unsynced;
  VRefPtr<DBQzBag> definition;
  if (source) {
    definition = source->Clone();
    // Choice lists are the application's: a definition from elsewhere names none of ours.
    for (DBQzBag* table : definition->GetElements("table"))
      for (DBQzBag* field : table->GetElements("field"))
        if (field->CountElements("field_extra") == 1) field->FindElement("field_extra")->SetLong("enumeration_id", -1);
    VString text;
    if (definition->GetString("uuid", text)) DBQzUUID::FromText(text.ToUTF8(), options.uuid);
    if (definition->GetString("collation_locale", text)) options.collationLocale = text.ToUTF8();
    definition->GetBool("collator_ignores_middle_wildchar", options.middleWildcardLiteral);
  }
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = manager->CreateBase(structureFile, options, err);
  if (!base) {
    if (problems) problems->push_back(structureFile + ": " + GetDBErrorText(ErrorCode(err)));
    return false;
  }
  bool ok = true;
  if (definition) {
    DBQzImportOptions importOptions;
    importOptions.stopOnFirstError = false;
    std::vector<std::string> importProblems;
    if (DBQzImportDefinition(*base, *definition, importOptions, &importProblems) != VE_OK) {
      ok = false;
      if (problems) problems->insert(problems->end(), importProblems.begin(), importProblems.end());
    }
  }
  if (ok) {
    auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
    WriteDefaultStructureResources(*container);
    container->Close(true);
  }
  base->Close();
  // A structure whose elements could not all be made is not kept half made.
  if (!ok)
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::remove((structureFile + suffix).c_str());
  return ok;
}

std::string GetClientLocalFolder(const std::string& serverName, const std::string& address) {
  fs::path local = GetStandardFolder(1, false, nullptr) / "ClientLocal";
  std::error_code ec;
  if (fs::is_directory(local, ec)) return local.string();
  fs::path cache = GetStandardFolder(45, true, nullptr);
  if (cache.empty()) return std::string();
  std::string text = address;
  for (char& c : text)
    if (c == ',' || c == '.' || c == '/' || c == ':' || c == '\\') c = '_';
  return (cache / (serverName + "_" + text)).string();
}

sLONG PairedCodeToOdd(sLONG code) {
  switch (code) {
    case 20: case 21: return 21;
    case 22: case 23: return 23;
    case 24: case 25: return 25;
    case 30: case 31: return 31;
    case 32: case 33: return 33;
    case 40: case 41: return 41;
    default: return -1;
  }
}

std::vector<std::filesystem::path> ListComponentFiles(const std::filesystem::path& folder, bool compiled) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return {};
  std::vector<fs::path> files, packages;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const fs::path& p = entry.path();
    const std::string extension = p.extension().string();
    if (entry.is_regular_file(ec) && (extension == ".QZB" || extension == ".QZC"))
      files.push_back(p);
    else if (entry.is_directory(ec) && extension == ".qzbase")
      packages.push_back(p);
  }
  std::sort(files.begin(), files.end());
  std::sort(packages.begin(), packages.end());
  for (const fs::path& package : packages) {
    fs::path preferred, other;
    for (const auto& entry : fs::directory_iterator(package, ec)) {
      const std::string extension = entry.path().extension().string();
      if (extension == (compiled ? ".QZC" : ".QZB") && preferred.empty()) preferred = entry.path();
      if (extension == (compiled ? ".QZB" : ".QZC") && other.empty()) other = entry.path();
    }
    if (!preferred.empty() || !other.empty()) files.push_back(preferred.empty() ? other : preferred);
  }
  return files;
}
