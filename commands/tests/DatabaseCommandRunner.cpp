#include "commands/tests/DatabaseCommandRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "app/base/LanguageProcessTable.h"
#include "app/base/VQzLocalizationManager.h"
#include "app/base/taskuser.h"
#include "commands/tests/CommandTestSupport.h"
#include "database/OpenHostDatabase.h"
#include "security/VPasswordStore.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "design/CParser.h"
#include "design/VMethodList.h"
#include "design/VQzDatabaseDesignView.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "language/values/ValueConversions.h"
#include "plugins/host/IPluginCommandTable.h"
#include "runtime/QzProcessAPI.h"
#include "platform/fundus/VTask.h"
#include "platform/tagwork/VLocalizationManager.h"
#include "tools/MethodSourceTokens.h"
#include "tools/QzStructureBuilder.h"

using nexa::sLONG;
using nexa::VString;
namespace fs = std::filesystem;

namespace {

// What the program loads besides the catalog and the dispatcher: its texts (alerts, error
// texts), its constants, and the method lists of opened structures.
void InstallProgramServices() {
  static bool done = [] {
    InstallShippedCatalog();
    const std::string resources = std::string(QzTestSourceFolder()) + "/app/Resources";
    auto texts = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager);
    texts->LoadLocalizationFolder(resources);
    VQzLocalizationManager::SetApplicationManager(texts.Get());
    auto localizer = nexa::VRefPtr<nexa::VLocalizationManager>::Adopt(new nexa::VLocalizationManager(1033));
    localizer->LoadDefaultLocalizationFolders(resources);
    if (VQzConstantList* constants = CreateConstantList(localizer.Get())) {
      VQzConstantsManager::Get()->AddConstantList(constants);
      constants->Release();
    }
    CParser::FlushLanguageTexts();
    InstallMethodListServices();
    return true;
  }();
  (void)done;
}

// The structures built in this process, by their sources (the definition and the other files): a
// runner made again from the same sources writes a copy of the file built before instead of
// building it again, most of a runner's set-up. Not while a runner made from them is open: two
// databases open at once each have a build of their own, so that their tables' UUIDs differ as
// those of two builds do.
struct BuiltStructure {
  std::string bytes;
  std::string passwords;  // the passwords file beside it, when the build made one
  int open = 0;
};

std::mutex gBuiltLock;
std::map<std::string, BuiltStructure>& BuiltStructures() {
  static auto* built = new std::map<std::string, BuiltStructure>;  // never destroyed: runners may outlive it
  return *built;
}

std::string SourcesKey(const std::string& structureXml, const std::map<std::string, std::string>& sourceFiles) {
  std::string key = structureXml;
  for (const auto& [path, text] : sourceFiles) {
    key += '\0';
    key += path;
    key += '\0';
    key += text;
  }
  return key;
}

std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string NewTemporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / "qzdbrunXXXXXX").string();
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// A length-prefixed name as the language contexts take it.
std::string PascalName(const char* name) {
  size_t length = std::min<size_t>(std::strlen(name), 31);
  return std::string(1, char(length)) + std::string(name, length);
}

}  // namespace

// The structure as the parser sees it: the database's tables and fields, and its project methods.
class DatabaseCommandRunner::Structure : public IQzDatabase {
 public:
  explicit Structure(VQzDatabase* database) : fDatabase(database), fView(database) {}
  sLONG CountTables() const override { return fView.CountTables(); }
  const IQzTableProxy* GetTableProxy(sLONG table) const override { return fView.GetTableProxy(table); }
  sLONG GetTableNumber(const VString& name) const override { return fView.GetTableNumber(name); }
  VMethodInfo* RetainMethodInfoByName(const VString& name) const override { return fDatabase->FindMethodInfo(name); }
  // The loaded plug-ins' commands, when a test loaded some.
  const IPluginCommandTable* GetPluginCommandTable() const override { return InstalledPluginCommandTable(); }
  bool IsNativeMethod(const VString& name) const override { return fView.IsNativeMethod(name); }

 private:
  VQzDatabase* fDatabase;
  VQzDatabaseDesignView fView;
};

DatabaseCommandRunner::DatabaseCommandRunner(const std::string& structureXml)
    : DatabaseCommandRunner(structureXml, {}) {}

DatabaseCommandRunner::DatabaseCommandRunner(const std::string& structureXml,
                                             const std::map<std::string, std::string>& sourceFiles) {
  InstallProgramServices();
  fFolder = NewTemporaryFolder();
  if (fFolder.empty()) {
    fProblems = "no temporary folder";
    return;
  }
  const fs::path source = fs::path(fFolder) / "source";
  fs::create_directory(source);
  std::ofstream(source / "structure.xml", std::ios::binary) << structureXml;
  for (const auto& [path, text] : sourceFiles) {
    fs::create_directories((source / path).parent_path());
    std::ofstream(source / path, std::ios::binary) << text;
  }
  const std::string structureFile = (fs::path(fFolder) / "Test.QZB").string();
  if (!WriteBuiltStructure(SourcesKey(structureXml, sourceFiles), source.string(), structureFile)) return;

  // The process that opens the database gets its language context of it.
  fProcess = std::make_unique<taskuser>(false, VString("Test process"), -1, 0);
  fProcess->SetProcessNumber(1);
  fPreviousProcess = GetCurrentTaskUser();
  SetCurrentTaskUser(fProcess.get());
  auto parameters = nexa::VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
  parameters->fStructureFile = VString(structureFile.c_str());
  parameters->fDataFile = VString((fs::path(fFolder) / "Test.QZD").string().c_str());
  parameters->fCreateDataFile = true;
  fDatabase = OpenHostDatabase(parameters.Get(), false);
  if (!fDatabase || !fProcess->GetLanguageContext()) {
    fProblems = "the database does not open";
    return;
  }
  fStructure = std::make_unique<Structure>(fDatabase.Get());
  CParser::SetHostDatabase(fStructure.get());
  Define("OnErr", "vError:=Error");
  fProcess->GetLanguageContext()->SetErrorHandlerName(VString("OnErr"));
  fProcess->GetLanguageContext()->SetErrorHandlerFlag(true);
}

bool DatabaseCommandRunner::WriteBuiltStructure(std::string key, const std::string& source, const std::string& structureFile) {
  {
    std::lock_guard<std::mutex> guard(gBuiltLock);
    auto found = BuiltStructures().find(key);
    if (found != BuiltStructures().end() && found->second.open == 0) {
      std::ofstream out(structureFile, std::ios::binary);
      out << found->second.bytes;
      if (!out.flush()) {
        fProblems = structureFile + ": cannot be written";
        return false;
      }
      if (!found->second.passwords.empty()) {
        const std::string passwords = VPasswordStore::PathBeside(structureFile);
        std::ofstream(passwords, std::ios::binary) << found->second.passwords;
        fs::permissions(passwords, fs::perms::owner_read | fs::perms::owner_write);
      }
      ++found->second.open;
      fSourcesKey = std::move(key);
      return true;
    }
  }
  std::vector<std::string> problems;
  if (!BuildStructure(source, structureFile, problems)) {
    for (const std::string& p : problems) fProblems += p + "\n";
    return false;
  }
  std::lock_guard<std::mutex> guard(gBuiltLock);
  BuiltStructure& built = BuiltStructures()[key];
  if (built.open == 0) {
    built.bytes = ReadWhole(structureFile);
    const fs::path passwords = VPasswordStore::PathBeside(structureFile);
    built.passwords = fs::exists(passwords) ? ReadWhole(passwords) : std::string();
  }
  ++built.open;
  fSourcesKey = std::move(key);
  return true;
}

DatabaseCommandRunner::~DatabaseCommandRunner() {
  if (fStructure) CParser::SetHostDatabase(nullptr);
  if (fProcess) ReleaseProcessLanguage(fProcess.get());
  fStructure = nullptr;
  if (fDatabase) {
    SetDatabaseOpen(false);
    SetCurrentParameterResource(nullptr);
    VQzDatabase::SetCurrentDatabase(nullptr);
    fDatabase = nullptr;
  }
  if (fProcess) {
    SetCurrentTaskUser(fPreviousProcess);
    fProcess = nullptr;
  }
  nexa::VTask::GetCurrent()->FlushErrors();
  if (!fFolder.empty()) {
    std::error_code ec;
    fs::remove_all(fFolder, ec);
  }
  if (!fSourcesKey.empty()) {
    std::lock_guard<std::mutex> guard(gBuiltLock);
    --BuiltStructures()[fSourcesKey].open;
  }
}

bool DatabaseCommandRunner::IsOpen() const { return fDatabase && fStructure; }

nexa::VRefPtr<VQzTokens> DatabaseCommandRunner::Parse(const std::string& text, bool formula) {
  fParseErrors.clear();
  nexa::VRefPtr<VQzTokens> tokens;
  if (!IsOpen()) return tokens;
  std::vector<MethodSourceError> errors;
  if (!TokeniseMethodSource(VString(text.c_str()), fStructure.get(), tokens, errors, formula)) {
    for (const MethodSourceError& e : errors) fParseErrors += std::to_string(e.line) + ": " + e.message + "\n";
    tokens = nullptr;
  }
  return tokens;
}

bool DatabaseCommandRunner::Define(const char* name, const std::string& text) {
  nexa::VRefPtr<VQzTokens> tokens = Parse(text);
  if (!tokens) return false;
  VMethodList* list = fDatabase->GetMethodList();
  if (!list) {
    fParseErrors = "the structure has no method list";
    return false;
  }
  sLONG id = list->FindIdByName(VString(name));
  if (id == 0) {
    // Code ids of methods are taken above those a new structure uses, and never one in use (a
    // method removed leaves the count below the highest id).
    VString taken;
    for (id = 1000 + list->CountMethods(); list->GetMethodNameById(id, taken);) ++id;
    if (!list->AddMethod(id, VString(name))) return false;
  }
  return fDatabase->SaveMethodTokens(*tokens, id) == 0;
}

double DatabaseCommandRunner::Run(const std::string& text) {
  if (!Define("Script", "vError:=0\r" + text)) return -1;
  VDBLanguageContext* context = LanguageContext();
  context->SetErrorHandlerFlag(true);
  ValueCell result;
  result.type = VT_UNDEFINED;
  nexa::sWORD status =
      VDBLanguageContext::CallProjectMethodByName(context, VString("Script"), 0, &result, nullptr, nullptr, 0, 0);
  ClearValueCell(&result);
  double error = Number("vError");
  return error != 0 ? error : status;
}

bool DatabaseCommandRunner::ReadVariable(const char* name, ValueCell* out) {
  out->type = VT_UNDEFINED;
  if (!IsOpen()) return false;
  std::string pname = PascalName(name);
  return VDBLanguageContext::RouteGetVariableInfo(LanguageContext(), kScopeProcess,
                                                  reinterpret_cast<const uint8_t*>(pname.data()), 0, out, nullptr,
                                                  nullptr, nullptr);
}

void DatabaseCommandRunner::StoreVariable(const char* name, ValueCell* value) {
  std::string pname = PascalName(name);
  if (IsOpen()) {
    VDBLanguageContext::RouteSetVariableInfo(LanguageContext(), kScopeProcess,
                                             reinterpret_cast<const uint8_t*>(pname.data()), 0, value,
                                             kAssignTake, nullptr, nullptr);
  }
  ClearValueCell(value);
}

// The cells read below are borrowed from the variable: they are not cleared.
std::string DatabaseCommandRunner::Text(const char* name) {
  ValueCell cell;
  VString text;
  if (ReadVariable(name, &cell)) TextCellToString(&cell, text);
  return text.ToUTF8();
}

double DatabaseCommandRunner::Number(const char* name) {
  ValueCell cell;
  double value = 0;
  if (ReadVariable(name, &cell)) ValueCellToReal(&cell, &value, true);
  return value;
}

std::string DatabaseCommandRunner::Bytes(const char* name) {
  ValueCell cell;
  if (!ReadVariable(name, &cell) || cell.type != VT_BLOB || !cell.u.blob.block) return std::string();
  return std::string(*cell.u.blob.block, size_t(GetHandleSizeOrZero(cell.u.blob.block)));
}

void DatabaseCommandRunner::SetBytes(const char* name, const std::string& bytes) {
  ValueCell cell;
  InitValueCell(VT_BLOB, 0, &cell);
  if (!bytes.empty()) {
    cell.u.blob.block = NewHandleChecked(nexa::sLONG8(bytes.size()));
    std::memcpy(*cell.u.blob.block, bytes.data(), bytes.size());
    cell.u.blob.size = nexa::uLONG(bytes.size());
  }
  StoreVariable(name, &cell);
}

DateRecord DatabaseCommandRunner::Date(const char* name) {
  ValueCell cell;
  DateRecord date{0, 0, 0};
  if (ReadVariable(name, &cell) && cell.type == VT_DATE) date = cell.u.date;
  return date;
}

void DatabaseCommandRunner::SetText(const char* name, const std::string& value) {
  ValueCell cell;
  cell.type = VT_UNDEFINED;
  StringToTextCell(VString(value.c_str()), &cell);
  StoreVariable(name, &cell);
}

void DatabaseCommandRunner::SetNumber(const char* name, double value) {
  ValueCell cell;
  cell.type = VT_REAL;
  cell.u.real = value;
  StoreVariable(name, &cell);
}

VQzDatabase_application_impl* DatabaseCommandRunner::Database() const { return fDatabase.Get(); }

nexa::CDBQzBase* DatabaseCommandRunner::Engine() const { return fDatabase ? fDatabase->GetEngineDatabase() : nullptr; }

VDBBaseContext* DatabaseCommandRunner::BaseContext() const { return fProcess ? fProcess->GetBaseContext() : nullptr; }

VDBLanguageContext* DatabaseCommandRunner::LanguageContext() const {
  return fProcess ? fProcess->GetLanguageContext() : nullptr;
}

VDBTableContext* DatabaseCommandRunner::Table(sLONG number) const {
  VDBBaseContext* base = BaseContext();
  return base ? base->GetTableContextByNumber(number, true) : nullptr;
}

sLONG DatabaseCommandRunner::TableNumber(const char* name) const {
  return fStructure ? fStructure->GetTableNumber(VString(name)) : 0;
}

void DatabaseCommandRunner::RunUntilProcessesEnded(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (LanguageProcessTable::Get().GetCount() > 0 && std::chrono::steady_clock::now() < until) IdleRound();
}

void DatabaseCommandRunner::IdleRound() {
  SchedulerRound(false, true);
  if (!IsAnotherProcessBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
