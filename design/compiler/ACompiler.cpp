#include "design/compiler/ACompiler.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "database/VQzDatabase.h"
#include "platform/storex/CDBQzBase.h"
#include "legacy/compat/MacCharset.h"
#include "design/compiler/ACompilerTask.h"
#include "design/compiler/ACompilerWindow.h"
#include "design/compiler/DQzCtoQz.h"
#include "language/interpreter/CompiledCodeHeader.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "resources/QzResourceTypes.h"
#include "resources/VQzUserLockManager.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "ui/dialogs/VQzDialog.h"
#include "plugins/host/PluginBundles.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "runtime/QzAlerts.h"
#include "runtime/StandardFolder.h"
#include "platform/fundus/VSystem.h"
#include "platform/tagwork/VPreferenceKey.h"
#include "platform/tagwork/VPreferences.h"

using namespace nexa;
using namespace qzcompiler;

namespace {

#define QZ_COMPILER_PREFIX "com.qzdeskrun/"
const VPreferenceKey kCompilerKeyCompilationPath("compilation_path", QZ_COMPILER_PREFIX "compiler/options", sLONG(1));
const VPreferenceKey kCompilerKeyDisplayWarnings("display_warnings", QZ_COMPILER_PREFIX "compiler/options", false);
const VPreferenceKey kCompilerKeyErrorFile("error_file", QZ_COMPILER_PREFIX "compiler/options", false);
const VPreferenceKey kCompilerKeyInitLocals("initialize_local_variables", QZ_COMPILER_PREFIX "compiler/options", sLONG(1));
const VPreferenceKey kCompilerKeyRangeChecking("range_checking", QZ_COMPILER_PREFIX "compiler/options", true);
const VPreferenceKey kCompilerKeySymbolFile("symbol_file", QZ_COMPILER_PREFIX "compiler/options", false);
const VPreferenceKey kCompilerKeyFatBinary("fat_binary", QZ_COMPILER_PREFIX "compiler/options", false);
const VPreferenceKey kCompilerKeyDefaultButton("default_for_button", QZ_COMPILER_PREFIX "compiler/typage", sLONG(2));
const VPreferenceKey kCompilerKeyDefaultNumeric("default_for_numeric", QZ_COMPILER_PREFIX "compiler/typage", sLONG(2));
const VPreferenceKey kCompilerKeySuffixes[5] = {
    VPreferenceKey("variables", QZ_COMPILER_PREFIX "compiler/method_suffix", "Variables"),
    VPreferenceKey("interprocess_variables", QZ_COMPILER_PREFIX "compiler/method_suffix", "Variables_Inter"),
    VPreferenceKey("arrays", QZ_COMPILER_PREFIX "compiler/method_suffix", "Arrays"),
    VPreferenceKey("interprocess_arrays", QZ_COMPILER_PREFIX "compiler/method_suffix", "Arrays_Inter"),
    VPreferenceKey("methods", QZ_COMPILER_PREFIX "compiler/method_suffix", "Methods"),
};
#undef QZ_COMPILER_PREFIX

constexpr OsType kCompiledCodeTypes[] = {
    MakeOsType('V', 'A', 'R', 'T'), MakeOsType('C', 'R', 'C', 'M'), MakeOsType('M', 'P', 'P', 'C'),
    MakeOsType('M', 'X', '8', '6'), MakeOsType('M', 'X', '6', '4'), MakeOsType('I', 'P', 'P', 'C'),
    MakeOsType('I', 'X', '8', '6'), MakeOsType('I', 'X', '6', '4'),
};

void SetOptions(IQzCompilerOptions& options, std::initializer_list<std::pair<sLONG, sLONG>> values) {
  for (auto [number, value] : values) options.SetOption(number, value);
}

// A library is loaded once per run of the program and kept; null when there is none (or it
// may not be trusted).
void* CompilerLibraryHandle(const std::filesystem::path& bundle) {
  static std::mutex lock;
  static std::map<std::string, void*>* loaded = new std::map<std::string, void*>;  // lives with the program
  std::lock_guard<std::mutex> guard(lock);
  auto found = loaded->find(bundle.string());
  if (found != loaded->end()) return found->second;
  void* handle = nullptr;
  std::error_code ec;
  if (!bundle.empty() && std::filesystem::is_directory(bundle, ec)) {
    std::filesystem::path library = GetPluginLibraryPath(bundle);
    // The library runs inside the program: refused, as plug-ins are, when another user owns it
    // or others may write it.
    std::string why;
    if (!library.empty() && IsTrustedPluginFile(library, bundle, &why))
      handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  (*loaded)[bundle.string()] = handle;
  return handle;
}

}  // namespace

const VPreferenceKey& ACompilerPreferenceKeys::CompilationPath() { return kCompilerKeyCompilationPath; }
const VPreferenceKey& ACompilerPreferenceKeys::DisplayWarnings() { return kCompilerKeyDisplayWarnings; }
const VPreferenceKey& ACompilerPreferenceKeys::ErrorFile() { return kCompilerKeyErrorFile; }
const VPreferenceKey& ACompilerPreferenceKeys::InitializeLocalVariables() { return kCompilerKeyInitLocals; }
const VPreferenceKey& ACompilerPreferenceKeys::RangeChecking() { return kCompilerKeyRangeChecking; }
const VPreferenceKey& ACompilerPreferenceKeys::SymbolFile() { return kCompilerKeySymbolFile; }
const VPreferenceKey& ACompilerPreferenceKeys::FatBinary() { return kCompilerKeyFatBinary; }
const VPreferenceKey& ACompilerPreferenceKeys::DefaultForButton() { return kCompilerKeyDefaultButton; }
const VPreferenceKey& ACompilerPreferenceKeys::DefaultForNumeric() { return kCompilerKeyDefaultNumeric; }
const VPreferenceKey* ACompilerPreferenceKeys::MethodSuffix(sLONG kind) {
  return kind >= 0 && kind < 5 ? &kCompilerKeySuffixes[kind] : nullptr;
}

std::filesystem::path ACompiler::GetCompilerBundlePath() {
  std::filesystem::path folder = GetProcessFolder(MakeOsType('N', 'C', 'M', 'P'));
  return folder.empty() ? folder : folder / "Qz Compiler.bundle";
}

ACompiler::ACompiler(VQzDatabase* database) : fDatabase(database), fDesignProcess(CurrentProcessNumber()) {
  if (database) {
    VPreferences* user = database->GetUserPreferences();
    bool show = user ? user->GetBooleanPref(kCompilerKeyDisplayWarnings) : false;
    fErrorList.SetShowWarnings(show);
  }
}

ACompiler::~ACompiler() {
  StopTask();
  CloseMessageDialog();
  fMessageDelegate.reset();
  if (fDialog) VQzDialog::CloseAndReleaseDialog(&fDialog);
  fWindowDelegate.reset();
  if (fCompiler) fCompiler->Release();
  fCompiler = nullptr;
  fHost.reset();
  fErrorList.Clear();
}

ACompiler* ACompiler::Create(VQzDatabase* database) { return Create(database, GetCompilerBundlePath()); }

ACompiler* ACompiler::Create(VQzDatabase* database, const std::filesystem::path& bundle) {
  auto* compiler = new ACompiler(database);
  if (!compiler->LoadCompilerLibrary(bundle)) {
    delete compiler;
    return nullptr;
  }
  return compiler;
}

ACompiler* ACompiler::CreateWithEntry(VQzDatabase* database, CompilerInitEntry entry) {
  if (!entry) return nullptr;
  auto* compiler = new ACompiler(database);
  compiler->fHost = std::make_unique<DQzCtoQz>(compiler);
  compiler->fCompiler = entry(compiler->fHost.get(), nullptr);
  if (!compiler->fCompiler) {
    delete compiler;
    return nullptr;
  }
  return compiler;
}

bool ACompiler::LoadCompilerLibrary(const std::filesystem::path& bundle) {
  fLibrary = CompilerLibraryHandle(bundle);
  if (!fLibrary) return false;
  void* symbol = ::dlsym(fLibrary, kCompilerInitEntryName);
  if (!symbol) {
    // ELF reads "name@version": a library may export the entry as a versioned symbol.
    std::string name(kCompilerInitEntryName);
    size_t at = name.find('@');
    if (at != std::string::npos) symbol = ::dlvsym(fLibrary, name.substr(0, at).c_str(), name.substr(at + 1).c_str());
  }
  auto entry = reinterpret_cast<CompilerInitEntry>(symbol);
  if (!entry) {
    ShowIndexedAlert(0, 190, 1);
    return false;
  }
  fHost = std::make_unique<DQzCtoQz>(this);
  fCompiler = entry(fHost.get(), fLibrary);
  return fCompiler != nullptr;
}

void ACompiler::NewDefaultOptions(IQzCompilerOptions& options) {
  SetOptions(options, {{5, 0}, {3, 0}, {2, 0}, {1, 0}, {6, 0}, {7, 1}, {4, 2}, {13, 0}, {8, 1}, {9, 1}, {14, 1},
                       {11, 0}, {10, 0}, {12, 0}, {15, 0}});
}

void ACompiler::NewOptionsFromPreferences(IQzCompilerOptions& options) const {
  NewDefaultOptions(options);
  VPreferences* settings = fDatabase ? fDatabase->GetPreferences() : nullptr;
  auto getLong = [settings](const VPreferenceKey& key) {
    return settings ? settings->GetLongPref(key) : key.GetDefaultLong();
  };
  auto getBool = [settings](const VPreferenceKey& key) -> sLONG {
    return (settings ? settings->GetBooleanPref(key) : key.GetDefaultBoolean()) ? 1 : 0;
  };
  sLONG path = getLong(kCompilerKeyCompilationPath);
  SetOptions(options, {{6, path > 1 ? 1 : 0},
                       {7, path < 3 ? 1 : 0},
                       {13, getLong(kCompilerKeyInitLocals) - 1},
                       {8, getBool(kCompilerKeyRangeChecking)},
                       {15, getBool(kCompilerKeySymbolFile)},
                       {10, getLong(kCompilerKeyDefaultButton) - 1},
                       {11, getLong(kCompilerKeyDefaultNumeric) - 1},
                       {18, 1},
                       {19, getBool(kCompilerKeyFatBinary)},
                       {1, 2},
                       {16, fDatabase && fDatabase->GetEffectiveUnicodeMode() ? 1 : 0}});
}

void ACompiler::NewSyntaxCheckOptions(IQzCompilerOptions& options) const {
  NewOptionsFromPreferences(options);
  SetOptions(options, {{5, 0}, {2, 0}, {1, 0}, {8, 0}, {9, 0}, {15, 0}, {18, 1}, {19, 0}});
}

void ACompiler::NewTypingOptions(IQzCompilerOptions& options, bool replaceExisting) const {
  NewOptionsFromPreferences(options);
  SetOptions(options, {{5, 1}, {17, replaceExisting ? 1 : 0}, {2, 0}, {1, 0}, {6, 0}, {7, 1}, {4, 0}, {13, 0},
                       {8, 0}, {9, 0}, {14, 0}, {15, 0}, {18, 1}, {19, 0}});
}

bool ACompiler::OptionsGenerateCode(const IQzCompilerOptions& options) {
  return options.GetOption(1) != 0 || options.GetOption(2) != 0;
}

void ACompiler::RemoveCompiledResources(CPseudoResContainer* container) {
  if (!container) return;
  container->RemoveResource(MakeOsType('Q', 'Z', 'Q', 'Z'), 3);
  for (OsType type : kCompiledCodeTypes) container->RemoveType(type);
}

CPseudoResContainer* ACompiler::GetStructureContainer() {
  if (!fStructureContainer && fDatabase) {
    if (CPseudoResManager* manager = fDatabase->GetPseudoResourceManager()) fStructureContainer = manager->GetMainContainer();
  }
  return fStructureContainer;
}

void ACompiler::CleanCompiledCode() {
  // Each type removed and the stamps would otherwise be a commit of their own.
  const bool batch = !fCodeBatch;
  if (batch) BeginCodeWrites();
  RemoveCompiledResources(GetStructureContainer());
  if (fDatabase) {
    fDatabase->FlushStructure(true);
    fDatabase->SetCodeStamps(0, true, true);
  }
  if (batch) EndCodeWrites();
}

void ACompiler::BeginCodeWrites() {
  CDBQzBase* engine = fDatabase ? fDatabase->GetEngineDatabase() : nullptr;
  if (!fCodeBatch && engine && engine->BeginStructureBatch() == VE_OK) fCodeBatch = true;
}

bool ACompiler::EndCodeWrites() {
  if (!fCodeBatch) return true;
  fCodeBatch = false;
  CDBQzBase* engine = fDatabase ? fDatabase->GetEngineDatabase() : nullptr;
  return engine && engine->EndStructureBatch(true) == VE_OK;
}

bool ACompiler::RunRequest(IQzCompilerOptions& options, sLONG kind) {
  if (!fCompiler) return false;
  const auto started = std::chrono::steady_clock::now();
  fRunning = &options;
  bool success = false;
  if (OptionsGenerateCode(options)) {
    CPseudoResContainer* container = GetStructureContainer();
    if (container && fDatabase) {
      BeginCodeWrites();
      sLONG stamp = fDatabase->GetSourceCodeStamp();
      if (stamp == 0) {
        fDatabase->IncrementSourceCodeStamp();
        stamp = fDatabase->GetSourceCodeStamp();
      }
      CleanCompiledCode();
      // The code the compiler puts joins one batch (DQzCtoQz), committed whenever the run lets
      // other processes in and here once the stamps are written.
      success = EndCodeWrites() && fCompiler->Compile(&options);
      BeginCodeWrites();
      if (success && fDatabase->GetSourceCodeStamp() == stamp) {
        uLONG ticks = VSystem::GetTickCount();
        const uBYTE bigEndian[4] = {uBYTE(ticks >> 24), uBYTE(ticks >> 16), uBYTE(ticks >> 8), uBYTE(ticks)};
        fHost->PutStructureResource(MakeCompilerType('Q', 'Z', 'Q', 'Z'), 3, bigEndian, 4);
        bool intel = options.GetOption(1) != 0 && options.GetOption(18) != 0;
        bool intel64 = options.GetOption(1) != 0 && options.GetOption(19) != 0;
        if (intel || intel64) fDatabase->SetCodeStamps(stamp, intel, intel64);
      } else {
        success = false;  // the source moved during the run: its code is not that source's
      }
      fDatabase->FlushStructure(true);
      if (!success) CleanCompiledCode();
      // A commit that fails undoes the stamps with the rest: what is left of code is not current.
      if (!EndCodeWrites() && success) {
        success = false;
        CleanCompiledCode();
      }
    }
  } else {
    success = fCompiler->Compile(&options);
  }
  VPreferences* settings = fDatabase ? fDatabase->GetPreferences() : nullptr;
  if (settings && settings->GetBooleanPref(kCompilerKeyErrorFile)) WriteErrorsFile();
  fRunning = nullptr;
  ACompilerRunOutcome& outcome = fLastOutcome;
  outcome.kind = kind;
  outcome.success = success;
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() -
                    (fTask ? fTask->GetPausedSeconds() : 0);
  outcome.errors = fErrorList.GetErrorCount();
  outcome.warnings = fErrorList.GetWarningCount();
  CPseudoResContainer* container = GetStructureContainer();
  outcome.methods = container ? container->CountResourcesOfType(kResType_MethodCode) : 0;
  outcome.compiled = container ? container->CountResourcesOfType(kCompiledMethodType) : 0;
  return success;
}

std::filesystem::path ACompiler::GetDatabaseFolder() const {
  if (!fDatabase) return {};
  std::filesystem::path structure = fDatabase->GetStructureFilePath();
  return structure.empty() ? structure : structure.parent_path();
}

void ACompiler::WriteErrorsFile() {
  std::filesystem::path folder = GetDatabaseFolder();
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return;
  VString name;
  fDatabase->GetName(name, true);
  std::filesystem::path file = folder / (name.ToUTF8() + "_errors.xml");
  fErrorList.Flush();
  if (fErrorList.HasSomethingToShow()) {
    fErrorList.WriteXml(file);
  } else {
    std::filesystem::remove(file, ec);
  }
}

void ACompiler::ReportRunError(ACompilerError* entry) {
  const bool note = entry->fIsError == qzcompiler::kCompilerReportNote;
  if (fPrintsErrors) {
    const std::string kind = note ? "note" : entry->fIsError ? "error" : "warning";
    const std::string message = entry->fMessage.ToUTF8();
    if (entry->fMethodRef == -1 || entry->fMethodName.IsEmpty()) {
      std::fprintf(stderr, "qzdeskrun: %s: %s\n", kind.c_str(), message.c_str());
    } else if (entry->fLine <= 0) {
      std::fprintf(stderr, "qzdeskrun: %s: %s: %s\n", entry->fMethodName.ToUTF8().c_str(), kind.c_str(), message.c_str());
    } else {
      std::fprintf(stderr, "qzdeskrun: %s, line %d: %s: %s\n", entry->fMethodName.ToUTF8().c_str(),
                   int(entry->fLine), kind.c_str(), message.c_str());
    }
  }
  if (note) {
    delete entry;
    return;
  }
  fErrorList.AddError(entry);
  // Something to see and no dialog to show it: the design process is asked to open it, once a run.
  const bool shown = fErrorList.GetErrorCount() > 0 || (fErrorList.GetShowWarnings() && fErrorList.GetWarningCount() > 0);
  if (shown && !fDialog && !fWindowAsked) {
    fWindowAsked = true;
    PostCompilerCommand(1, 0);
  }
}

void ACompiler::PostCompilerCommand(sLONG value1, sLONG value2) const {
  // The design process the process layer names; without one, the process that made this driver.
  const sLONG design = GetDesignProcessNumber() > 0 ? GetDesignProcessNumber() : fDesignProcess;
  if (design > 0) PostCommandToProcess(design, kCompilerCommand, value1, value2);
}

namespace {

constexpr sLONG kFirstCurrentSettingsVersion = 19;
constexpr size_t kOldSuffixSize = 32;  // a length byte and 31 characters
constexpr sLONG kOldSuffixCount = 5;

}  // namespace

void ACompiler::ConvertOldSettings(CPseudoResContainer& resources, sLONG version, VPreferences& preferences) {
  if (version >= kFirstCurrentSettingsVersion) return;
  std::vector<uBYTE> bytes;
  if (fCompiler && resources.GetResourceData(MakeOsType('c', 'o', 'm', 'p'), 1, bytes, nullptr) == 0) {
    IQzCompilerOptions* options = fCompiler->NewOptions();
    if (options) {
      options->LoadOldSettings(bytes.data(), int32_t(bytes.size()));
      auto option = [options](sLONG n) { return options->GetOption(n); };
      sLONG path = option(6) > 0 ? (option(7) < 1 ? 3 : 2) : 1;
      preferences.SetLongPref(kCompilerKeyCompilationPath, path, true);
      preferences.SetLongPref(kCompilerKeyInitLocals, option(13) + 1, true);
      preferences.SetBooleanPref(kCompilerKeyRangeChecking, option(8) != 0, true);
      preferences.SetBooleanPref(kCompilerKeySymbolFile, option(15) != 0, true);
      preferences.SetLongPref(kCompilerKeyDefaultButton, option(10) + 1, true);
      preferences.SetLongPref(kCompilerKeyDefaultNumeric, option(11) + 1, true);
      options->Release();
    }
  }
  bytes.clear();
  if (resources.GetResourceData(MakeOsType('C', 'M', 'N', '#'), 0, bytes, nullptr) == 0) {
    const std::vector<VString> suffixes = ReadOldMethodSuffixes(bytes.data(), bytes.size());
    for (size_t kind = 0; kind < suffixes.size(); ++kind)
      preferences.SetStringPref(kCompilerKeySuffixes[kind], suffixes[kind], true);
  }
}

std::vector<VString> ACompiler::ReadOldMethodSuffixes(const uBYTE* bytes, size_t size) {
  std::vector<VString> suffixes;
  for (sLONG kind = 0; kind < kOldSuffixCount; ++kind) {
    const size_t at = size_t(kind) * kOldSuffixSize;
    // A short resource ends the names it holds; a length past its slot is cut to the slot.
    if (!bytes || at >= size) break;
    const size_t length = std::min<size_t>({bytes[at], kOldSuffixSize - 1, size - at - 1});
    VString suffix;
    MacStringToVString(bytes + at + 1, sLONG(length), suffix);
    VString prefix("Compiler_");
    if (suffix.BeginsWith(prefix)) suffix.Remove(1, prefix.GetLength());
    suffixes.push_back(suffix);
  }
  return suffixes;
}

// --- runs in the compiler process ----------------------------------------------------------

namespace {

// The compiler runs long and shows its progress in the window from its own stack: text drawing
// needs room.
constexpr size_t kCompilerProcessStack = 2 * 1024 * 1024;

void CompilerProcessEntry(taskuser* record) {
  auto* task = static_cast<ACompilerTask*>(record->GetEntryData());
  if (task) task->WaitLoop(record->GetProcessNumber());
}

}  // namespace

bool ACompiler::EnsureTask() {
  if (fTask) return true;
  if (!fCompiler) return false;
  fTask = new ACompilerTask(this);
  sLONG process = CreateLanguageProcess(CompilerProcessEntry, VString("Qz Compiler"), -29, 64, kCompilerProcessStack, fTask, true);
  if (process <= 0) {
    fTask->ForgetOwner();
    fTask->Release();
    fTask = nullptr;
    return false;
  }
  fTask->SetProcessNumber(process);
  return true;
}

void ACompiler::TaskEnded(ACompilerTask* task) {
  if (task != fTask) return;
  fTask = nullptr;
  task->Release();
}

void ACompiler::StopTask() {
  if (!fTask) return;
  ACompilerTask* task = fTask;
  fTask = nullptr;
  task->RequestAbort();
  task->Resume();
  task->ForgetOwner();
  task->Wake();
  task->Release();
}

bool ACompiler::StartRun(IQzCompilerOptions* options, sLONG kind, bool interactive, VQzUserLock* lock) {
  if (!options || !EnsureTask() || fTask->HasRequest()) return false;
  fErrorList.Clear();
  fWindowAsked = false;
  CloseMessageDialog();
  if (fDialog) {
    fDialog->SetObjectVisible(VString("vThermo"), false, true);
    fDialog->SetObjectVisible(VString("CompilationResultText"), false, false);
    fDialog->SetTextVariable(VString("vCompilResult"), VString());
  }
  fLastRunKind = kind;
  fTask->SetRequest(options, kind, interactive, lock);
  if (fDialog) ACompilerWindow::StartTimer(fDialog);
  return true;
}

bool ACompiler::HasCompiledCode() const { return fDatabase && fDatabase->IsCompiledCodeCurrent(); }

bool ACompiler::Compile(bool interactive) {
  if (!fCompiler || !EnsureTask() || fTask->HasRequest()) return false;
  QzWindowRef window = 0;
  if (interactive && HasCompiledCode() && !AskIndexedConfirmation(window, 190, 4)) return false;
  CPseudoResContainer* container = GetStructureContainer();
  sLONG methods = container ? container->CountResourcesOfType(kResType_MethodCode) : 0;
  if (methods <= 0) {
    if (interactive) ShowIndexedAlert(window, 190, 56);
    return false;
  }
  VQzUserLock* lock = GetUserLockManager(fDatabase)->LockCompiler(kQzLockFlag_Dialog, nullptr, nullptr);
  if (!lock) return false;
  IQzCompilerOptions* options = fCompiler->NewOptions();
  NewOptionsFromPreferences(*options);
  bool started = StartRun(options, 3, interactive, lock);
  options->Release();
  lock->Release();
  return started;
}

bool ACompiler::CheckSyntax() {
  if (!fCompiler) return false;
  IQzCompilerOptions* options = fCompiler->NewOptions();
  NewSyntaxCheckOptions(*options);
  bool started = StartRun(options, 1, true, nullptr);
  options->Release();
  return started;
}

bool ACompiler::GenerateTypingMethods(bool replaceExisting) {
  if (!fCompiler) return false;
  IQzCompilerOptions* options = fCompiler->NewOptions();
  NewTypingOptions(*options, replaceExisting);
  bool started = StartRun(options, 2, true, nullptr);
  options->Release();
  return started;
}

bool ACompiler::CompileAndWait(sLONG* outErrors, sLONG* outWarnings) {
  if (outErrors) *outErrors = 0;
  if (outWarnings) *outWarnings = 0;
  if (!fCompiler || !EnsureTask() || fTask->HasRequest()) return false;
  if (!Compile(false)) return false;
  while (fTask && fTask->HasRequest()) YieldToScheduler();
  if (outErrors) *outErrors = fErrorList.GetErrorCount();
  if (outWarnings) *outWarnings = fErrorList.GetWarningCount();
  return fErrorList.GetErrorCount() == 0;
}

sLONG ACompiler::CompilerResultMessage(sLONG kind, bool success) {
  switch (kind) {
    case 1: return success ? 43 : 42;
    case 2: return success ? 58 : 59;
    case 3: return success ? 39 : 38;
    default: return success ? 1 : 0;
  }
}

void ACompiler::RunFinished(sLONG kind, bool success) {
  fLastRunKind = kind;
  fResultPending = true;
  fResultSuccess = success;
  // The dialog in front shows the result itself; otherwise the design process also brings it
  // forward or shows a message.
  PostCompilerCommand(CompilerResultMessage(kind, success), IsCompilerWindowInFront() ? 0 : 1);
}
