#pragma once
// The driver of the code compiler library for one database: loads the library once per run of
// the program, hands it the host callback object, builds its option sets from the database's
// preferences, and keeps the run's error list, compiled-code resources and compile stamps.
#include <filesystem>
#include <memory>
#include <vector>

#include "design/compiler/ACompilerErrorList.h"
#include "design/compiler/QzCompilerInterface.h"
#include "platform/fundus/VObject.h"

class VQzDatabase;
class CPseudoResContainer;
class DQzCtoQz;
class ACompilerTask;
class ACompilerWindow;
class ACompilerMsgWindow;
class VQzDialog;
namespace nexa {
class VPreferenceKey;
class VPreferences;
}

// The command the compiler posts to the design process.
constexpr nexa::uLONG kCompilerCommand = 0x434F4D50;  // 'COMP'

// The compiler's preference keys (database settings, except display_warnings: user preferences).
struct ACompilerPreferenceKeys {
  static const nexa::VPreferenceKey& CompilationPath();
  static const nexa::VPreferenceKey& DisplayWarnings();
  static const nexa::VPreferenceKey& ErrorFile();
  static const nexa::VPreferenceKey& InitializeLocalVariables();
  static const nexa::VPreferenceKey& RangeChecking();
  static const nexa::VPreferenceKey& SymbolFile();
  static const nexa::VPreferenceKey& FatBinary();
  static const nexa::VPreferenceKey& DefaultForButton();
  static const nexa::VPreferenceKey& DefaultForNumeric();
  // Typing-method suffixes, kinds 0 to 4; null for another kind.
  static const nexa::VPreferenceKey* MethodSuffix(nexa::sLONG kind);
};

// What a run did, recorded as it ended.
struct ACompilerRunOutcome {
  nexa::sLONG kind = 0;
  bool success = false;
  double seconds = 0;  // its pauses left out
  nexa::sLONG errors = 0;
  nexa::sLONG warnings = 0;
  nexa::sLONG methods = 0;   // the method code resources
  nexa::sLONG compiled = 0;  // the methods given machine code; the others run interpreted
};

class ACompiler : public nexa::VObject {
 public:
  // Null, silently, when there is no compiler library; null after alert 190/1 when it has no
  // entry.
  static ACompiler* Create(VQzDatabase* database);
  // The same with the compiler bundle of a given folder.
  static ACompiler* Create(VQzDatabase* database, const std::filesystem::path& bundle);
  // With a compiler of the program's own behind the same entry; null when the entry answers none.
  static ACompiler* CreateWithEntry(VQzDatabase* database, qzcompiler::CompilerInitEntry entry);
  explicit ACompiler(VQzDatabase* database);
  ~ACompiler() override;

  bool LoadCompilerLibrary(const std::filesystem::path& bundle);

  // Option sets (later values override earlier ones).
  static void NewDefaultOptions(qzcompiler::IQzCompilerOptions& options);
  void NewOptionsFromPreferences(qzcompiler::IQzCompilerOptions& options) const;
  void NewSyntaxCheckOptions(qzcompiler::IQzCompilerOptions& options) const;
  void NewTypingOptions(qzcompiler::IQzCompilerOptions& options, bool replaceExisting) const;
  static bool OptionsGenerateCode(const qzcompiler::IQzCompilerOptions& options);

  // Removes 'QZQZ' 3 and every compiled-code resource type, in their order.
  static void RemoveCompiledResources(CPseudoResContainer* container);
  // Removes the compiled code and sets both code stamps to 0 (the source stamp stays).
  void CleanCompiledCode();
  // The run's structure writes from here go in one transaction, which EndCodeWrites commits: a
  // compilation would otherwise commit its code resource by resource. It must be ended before
  // other processes run (the compiler's CanContinue), which would write into it. Nothing when
  // this driver has a batch open already, or the structure has none to give.
  void BeginCodeWrites();
  // Commits the batch BeginCodeWrites opened; false when that commit failed, and its writes with it.
  bool EndCodeWrites();
  // One run with these options (kind 1 syntax check, 2 typing methods, 3 compilation), in the
  // calling process; answers the compiler's success. A compilation that fails, or during which
  // the source stamp moves, leaves no compiled code.
  bool RunRequest(qzcompiler::IQzCompilerOptions& options, nexa::sLONG kind);
  // Writes "<name>_errors.xml" beside the structure when there is something to show, else
  // deletes it.
  void WriteErrorsFile();
  // The folder of the structure file, empty when none.
  std::filesystem::path GetDatabaseFolder() const;

  // Moves the compiler settings of a structure older than version 19 ('comp' 1: the compiler's
  // own options; 'CMN#' 0: the typing-method names) into the preferences, each only where it
  // differs. Nothing for version 19 or later. Needs the compiler library for the options.
  void ConvertOldSettings(CPseudoResContainer& resources, nexa::sLONG version, nexa::VPreferences& preferences);
  // The typing-method suffixes of such a structure's 'CMN#' 0: up to five slots of 32 bytes (a
  // length byte and the name in the Mac character set), "Compiler_" taken off; a short resource
  // gives fewer.
  static std::vector<nexa::VString> ReadOldMethodSuffixes(const nexa::uBYTE* bytes, size_t size);

  // "Compiler_" followed by the suffix of a typing-method kind (0 to 4).
  nexa::VString GetMethodSuffixName(nexa::sLONG kind) const;
  void DeleteTypingMethods();

  // --- runs in the compiler process ---
  // A compilation (asks first, when interactive, before replacing current compiled code), a
  // syntax check, the typing methods; nothing while a run is requested or going. True when the
  // run was handed to the compiler process.
  bool Compile(bool interactive);
  bool CheckSyntax();
  bool GenerateTypingMethods(bool replaceExisting);
  bool StartRun(qzcompiler::IQzCompilerOptions* options, nexa::sLONG kind, bool interactive, class VQzUserLock* lock);
  // A non-interactive compilation waited for; true when it left no error.
  bool CompileAndWait(nexa::sLONG* outErrors, nexa::sLONG* outWarnings);
  bool EnsureTask();
  void StopTask();
  ACompilerTask* GetTask() const { return fTask; }
  void TaskEnded(ACompilerTask* task);
  // The end of an interactive run: the result waits for the compiler window.
  void RunFinished(nexa::sLONG kind, bool success);
  static nexa::sLONG CompilerResultMessage(nexa::sLONG kind, bool success);
  bool IsResultPending() const { return fResultPending; }
  bool GetResultSuccess() const { return fResultSuccess; }
  nexa::sLONG GetLastRunKind() const { return fLastRunKind; }
  const ACompilerRunOutcome& GetLastRunOutcome() const { return fLastOutcome; }
  void ClearResult() { fResultPending = fResultSuccess = false; }
  bool HasCompiledCode() const;

  // --- the compiler window ---
  void ShowCompilerWindow();
  VQzDialog* GetDialog() const { return fDialog; }
  void DialogClosed();
  // Shows the task's state in the open window (what its timer does).
  void RefreshWindow();
  void GotoNextError();
  void GotoPreviousError();
  // A message over the compiler dialog when it is open, else in the small "CompilationMsg"
  // dialog that offers to open it.
  void ShowMessage(const nexa::VString& text);
  VQzDialog* GetMessageDialog() const { return fMessageDialog; }
  const nexa::VString& GetMessageText() const { return fMessageText; }
  void MessageDialogClosed();
  void CloseMessageDialog();
  // The command 'COMP' (value1, value2) to the design process, the one that made this driver.
  void PostCompilerCommand(nexa::sLONG value1, nexa::sLONG value2) const;
  nexa::sLONG GetDesignProcess() const { return fDesignProcess; }
  // What the design process does with 'COMP': (1, 0) opens the compiler dialog; an end-of-run
  // message index (with 1 when the dialog was not in front) shows in the dialog in front, else
  // through ShowMessage.
  void HandleCompilerCommand(nexa::sLONG value1, nexa::sLONG notInFront);
  // Open, its window the front one, the application not in the background.
  bool IsCompilerWindowInFront() const;

  void ReportRunError(ACompilerError* entry);
  // Each error and warning reported from now on also printed to the standard error (a compilation
  // from the command line, where no window shows them).
  void SetPrintsErrors(bool prints) { fPrintsErrors = prints; }
  ACompilerErrorList& GetErrorList() { return fErrorList; }
  VQzDatabase* GetDatabase() const { return fDatabase; }
  CPseudoResContainer* GetStructureContainer();
  qzcompiler::IQzCompiler* GetCompiler() const { return fCompiler; }
  DQzCtoQz* GetHost() const { return fHost.get(); }
  qzcompiler::IQzCompilerOptions* GetRunningOptions() const { return fRunning; }
  // The compiler library's file, for tests and messages: the bundle found in the 'NCMP' folder.
  static std::filesystem::path GetCompilerBundlePath();

 private:
  VQzDatabase* fDatabase;
  void* fLibrary = nullptr;  // shared, loaded once per run of the program
  qzcompiler::IQzCompiler* fCompiler = nullptr;
  std::unique_ptr<DQzCtoQz> fHost;
  CPseudoResContainer* fStructureContainer = nullptr;  // not owned
  ACompilerErrorList fErrorList;
  bool fPrintsErrors = false;
  qzcompiler::IQzCompilerOptions* fRunning = nullptr;  // not owned; set during a run
  ACompilerTask* fTask = nullptr;  // retained
  std::unique_ptr<ACompilerWindow> fWindowDelegate;
  VQzDialog* fDialog = nullptr;  // retained while open
  std::unique_ptr<ACompilerMsgWindow> fMessageDelegate;
  VQzDialog* fMessageDialog = nullptr;  // retained while open
  nexa::VString fMessageText;
  nexa::sLONG fDesignProcess = 0;
  bool fWindowAsked = false;  // this run asked the design process for the dialog
  bool fCodeBatch = false;    // BeginCodeWrites opened the structure's batch
  bool fResultPending = false;
  bool fResultSuccess = false;
  nexa::sLONG fLastRunKind = 0;
  ACompilerRunOutcome fLastOutcome;
};
