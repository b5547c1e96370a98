#include "app/QzApplicationProcess.h"
#include "app/QzDebugScript.h"
#include "design/debugger/VDebugWindowDelegate.h"

#include <stdlib.h>

#include <filesystem>
#include <array>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "app/QzCommandLine.h"
#include "app/QzDesignMode.h"
#include "app/QzPluginAppServices.h"
#include "app/QzPluginFormFocus.h"
#include "app/QzWebServerRun.h"
#include "commands/PluginWebServerServices.h"
#include "app/QzRemoteClientRun.h"
#include "app/QzServerRun.h"
#include "app/base/QzApplicationFlags.h"
#include "app/base/QzDataFileDialog.h"
#include "app/base/LanguageProcessTable.h"
#include "app/process/QzLanguageProcess.h"
#include "database/OpenHostDatabase.h"
#include "database/VComponentBridgeDBQz.h"
#include "forms/input/FormMenus.h"
#include "forms/input/InputForms.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "sql/SQLServerControl.h"
#include "database/VDatabaseServices.h"
#include "design/CParser.h"
#include "design/CTokens2Text.h"
#include "design/DynamicReferences.h"
#include "design/VQzDatabaseDesignView.h"
#include "design/search/StructureOpener.h"
#include "design/VMethodList.h"
#include "design/formwizard/ExternalAreaWindows.h"
#include "forms/VFormList.h"
#include "language/interpreter/LocalizedReferences.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "app/base/VQzCoreApplication.h"
#include "maintenance/VBackupDialogs.h"
#include "maintenance/VBackupPref.h"
#include "maintenance/VBackupProcess.h"
#include "maintenance/conversion/VDatabaseConversion.h"
#include "maintenance/conversion/wizard/VLegacyStructureConversion.h"
#include "database/QzEngineErrors.h"
#include "maintenance/legacydata/LegacyDataErrors.h"
#include "maintenance/legacydata/LegacyDataImport.h"
#include "maintenance/legacydata/VImportLog.h"
#include "maintenance/center/VMaintenanceCenter.h"
#include "platform/fundus/VSystem.h"
#include "plugins/host/IQzPluginDialogService.h"
#include "plugins/host/PluginHostStructure.h"
#include "plugins/host/VQzExternalAreaWindow.h"
#include "plugins/host/VQzPluginHost.h"
#include "plugins/host/VQzPluginList.h"
#include "plugins/ole/OleToolsDescription.h"
#include "reports/PluginPrintServices.h"
#include "reports/quick_report/editor/VQz_Package.h"
#include "runtime/QzProcessAPI.h"
#include "listbox/VFormObject_ListBox.h"
#include "lists/VTreeCommands.h"
#include "ui/ApplicationMenuBar.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenuManager.h"
#include "ui/dialogs/ChoiceListDialogs.h"
#include "ui/dialogs/PluginDialogService.h"
#include "ui/dialogs/VFormObject_Chooser.h"
#include "ui/dialogs/ExecuteMethodDialog.h"
#include "design/explorer/GroupMgr.h"
#include "design/formwizard/DefaultForms.h"
#include "language/interpreter/ACommandEnabler.h"
#include "platform/tagwork/VPreferences.h"
#include "app/QzSettingsDialog.h"
#include "app/QzStartupDatabase.h"
#include "ui/dialogs/RecordChooser.h"
#include "ui/dialogs/LoginDialog.h"
#include "ui/dialogs/ODBCLoginDialog.h"
#include "ui/dialogs/DataFileDialog.h"
#include "ui/dialogs/ToolKitPictureLibrary.h"
#include "ui/dialogs/UserMode.h"
#include "web/VRESTProcessRunner.h"
#include "app/base/QzMonitorWindowService.h"
#include "server/monitor/window/VQzMonitorDialogTask.h"

using namespace nexa;

namespace {

// 'OpMo': the administration window of the server this program watches.
bool RunMonitorApplicationCommand(nexa::uLONG code) {
  if (code != nexa::MakeOsType('O', 'p', 'M', 'o')) return false;
  if (auto open = GetMonitorWindowService().openWindow) open();
  return true;
}

}  // namespace

namespace {

// The open and the close run the engine, the XML reader and the settings on the process's stack,
// and recursive methods need thousands of levels. Pages of a stack are taken only as they are
// touched, so a large one costs address space only.
constexpr size_t kProcessStack = 256 * 1024 * 1024;

VRefPtr<VQzDatabase_application_impl> gHostDatabase;
std::unique_ptr<VQzDatabaseDesignView> gHostDesignView;  // the open database as the parser sees it
QzApplicationRun* gPendingOutcome = nullptr;
// What the next run opens instead of the command line's files, when a run asked for it.
VRefPtr<VDatabaseStartupParameters> gNextRunParameters;

struct ApplicationProcessData {
  VRefPtr<VDatabaseStartupParameters> parameters;
  QzApplicationRun* outcome;
};

// An application with menu bars starts with its first one (bar number 1 when there is one).
void InstallFirstMenuBar(VQzDatabase* database) {
  VMenuList* list = database->GetMenuList();
  // The default bar is there for methods that ask for it; it opens no window by itself.
  if (!list || list->CountMenus() == 0 || list->HasOnlyDefaultMenuBar()) return;
  VString reference = list->FindMenuRefById(1);
  if (reference.IsEmpty()) reference = list->GetMenuRefAt(1);
  VTreeMenu* instance = list->NewInstanceOfBar(reference);
  if (!instance) return;
  GetTreeMenuManager()->SetMenuBar(instance->GetReference(), instance->GetIdProperty(), -1);
  instance->Release();
}

bool gExecuteMethodAtStart = false;
bool gPictureLibraryAtStart = false;
bool gDesignModeAtStart = false;
std::string gDesignEditorAtStart;
bool gUserModeAtStart = false;
bool gRunRefused = false;
// Set once the quit process has started: the application process, still in its start-up method
// then (an alert left open by an event script that failed), opens nothing more after it.
bool gQuitBegun = false;

void ApplicationProcessEntry(taskuser* record) {
  std::unique_ptr<ApplicationProcessData> data(static_cast<ApplicationProcessData*>(record->GetEntryData()));
  gQuitBegun = false;
  gPendingOutcome = data->outcome;
  DatabaseOpeningFlag = true;
  // A structure of the previous format is converted first: the open takes the new structure,
  // whose new data file imports the previous data. One that cannot be converted is not opened.
  bool openable = true;
  VConversionUndo conversion;
  std::string converted;
  if (VDatabaseStartupParameters* parameters = data->parameters.Get()) {
    std::string structure = parameters->fStructureFile.ToUTF8();
    // A conversion killed on the way is taken back first: the previous files as they were, it
    // runs again from them.
    std::string previous;
    std::vector<std::string> notBack;
    if (!structure.empty() &&
        VConversionUndo::TakeBackInterrupted(VConversionUndo::PlanFileFor(structure), &previous, &notBack)) {
      if (notBack.empty()) {
        std::cerr << "qzdeskrun: a conversion of " << previous
                  << " did not end: the previous files are back in their places and it runs again\n";
        if (!std::filesystem::exists(structure)) structure = previous;
        parameters->fStructureFile = VString(structure.c_str());
      } else {
        std::cerr << "qzdeskrun: a conversion of " << previous << " did not end, and these files could not be put back:";
        for (const std::string& path : notBack) std::cerr << " " << path;
        std::cerr << "\n";
        openable = false;
      }
    }
    if (openable && !structure.empty() && IsPreviousFormatStructure(structure)) {
      parameters->fStructureVersion = ~uLONG8(0);
      openable = ConvertStructureWithData(structure, *parameters, &conversion);
      converted = structure;
    }
  }
  if (openable) gHostDatabase = OpenHostDatabase(data->parameters.Get(), false);
  NoteConversionStep("opened");
  if (gHostDatabase) conversion.Keep();
  // A conversion completes or leaves the previous files as they were: its database not opened
  // (its data not imported whole), the conversion is taken back.
  if (openable && !gHostDatabase && !conversion.IsEmpty()) {
    // A volume without room stopped it: the conversion's log says so, as when the import itself
    // ran out of room.
    if (const std::string where = TakePreviousDataVolumeFull(); !where.empty()) {
      VFilePath log = VFilePath(VString(converted.c_str())).GetParent();
      if (log.ToSubFolder(VString("Logs")) && log.ToSubFile(VString("DataConversion_Log.log")))
        VImportLog::AppendError(log, kLegacyDiskFull, where);
    }
    const std::vector<std::string> left = conversion.Revert();
    if (left.empty()) {
      std::cerr << "qzdeskrun: the converted database could not be opened: the previous files of " << converted
                << " are back in their places and what the conversion made is removed\n";
    } else {
      std::cerr << "qzdeskrun: the converted database could not be opened, and these files could not be put back:";
      for (const std::string& path : left) std::cerr << " " << path;
      std::cerr << "\n";
    }
  }
  // A client whose structure the server refuses runs nothing of it (its methods would meet only
  // refusals): the quit closes the database, without its exit method either.
  if (gHostDatabase && IsRemoteEngineInstalled() && !AttachRemoteEngine(gHostDatabase.Get())) {
    gRunRefused = true;
    data->outcome->refused = true;
    DatabaseOpeningFlag = false;
    gPendingOutcome = nullptr;
    return;
  }
  // Formulas, and the lines that error messages show, read against the open database.
  if (gHostDatabase) gHostDesignView = std::make_unique<VQzDatabaseDesignView>(gHostDatabase.Get());
  CParser::SetHostDatabase(gHostDesignView.get());
  // Users' formulas call only what the application allows them while its database is open. The
  // developers' switch that turns the filtering off needs design access, which no user is
  // granted here yet.
  SetFormulaFilterProbes([] { return gHostDatabase != nullptr; }, [] { return false; });
  if (VPreferences* settings = gHostDatabase ? gHostDatabase->GetPreferences() : nullptr) {
    FormulaFilterSettings filter;
    filter.fullLists = settings->GetBooleanPref("interface/user", "formula_editor_with_full_lists", false);
    filter.disableFiltering =
        settings->GetBooleanPref("interface/developper", "disable_formula_editor_filtering", false);
    LoadFormulaFilterSettings(&filter);
  }
  if (gHostDatabase) {
    OpenApplicationSQL(gHostDatabase.Get());
    AttachWebServerAtOpening();
    InstallFirstMenuBar(gHostDatabase.Get());
    // Forms name their bars by number in the structure's menu list.
    SetFormMenuBarSource([](VQzDatabase* database, sLONG number) {
      VMenuList* list = database ? database->GetMenuList() : nullptr;
      return list ? list->FindMenuRefById(number) : VString();
    });
    // Opened before its start-up method runs: a method that quits or restarts ends the run
    // loop while it still runs, and the database was opened all the same.
    data->outcome->opened = true;
    // The user mode comes first; its Test Application starts the application.
    bool startApplication = true;
    if (gUserModeAtStart && !IsServerRun()) {
      DatabaseOpeningFlag = false;
      RunUserMode(startApplication);
      DatabaseOpeningFlag = true;
    }
    if (QzDebugScript* script = GetDebugScriptAtStart()) script->Apply(gHostDatabase.Get());
    if (startApplication && !data->parameters->fSkipOnStartupMethod)
      gHostDatabase->RunDatabaseMethod(record->GetLanguageContext(),
                                       IsServerRun() ? kDatabaseMethod_OnServerStartup : kDatabaseMethod_OnStartup, 0,
                                       nullptr);
    // The quit has already ended the design mode and goes on to close the database: what opened
    // now would outlive it (freed at the program's exit, after the database it holds).
    if (gQuitBegun) {
      DatabaseOpeningFlag = false;
      gPendingOutcome = nullptr;
      return;
    }
    if (gExecuteMethodAtStart) RunExecuteMethodDialog();
    if (gPictureLibraryAtStart) ShowPictureLibraryPage(gHostDatabase.Get());
    if (gDesignModeAtStart) StartDesignMode(gHostDatabase.Get(), gDesignEditorAtStart);
    if (!startApplication) {
      DatabaseOpeningFlag = false;
      gPendingOutcome = nullptr;
      return;
    }
  }
  DatabaseOpeningFlag = false;
  gPendingOutcome = nullptr;
  // The application runs from its menu bar while one is shown and someone may choose in it.
  if (gHostDatabase) RunMenuBarLoop(IsStopSignalled);
}

// A quit asked from outside a process (the close box of the application's window) leaves the
// application process in its menu bar loop: it and the others see the quit and leave their loops
// in their next turn. Their language contexts hold the database's language root, so the database
// waits for them, for a while: one that keeps running is left as it is.
constexpr uLONG kQuitWaitTicks = 5 * 60;

// QZ_QUIT_WAIT_TICKS (sixtieths of a second, up to an hour) sets another length for that first
// wait: the tests of processes that never end by themselves shorten it, so that a suite spends
// less of its time spinning them.
uLONG QuitGraceTicks() {
  static const uLONG ticks = [] {
    const char* text = std::getenv("QZ_QUIT_WAIT_TICKS");
    if (!text || !*text) return kQuitWaitTicks;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return *end == '\0' && value > 0 && value <= 60 * 60 * 60 ? uLONG(value) : kQuitWaitTicks;
  }();
  return ticks;
}

void WaitWhileOtherProcessesRun(uLONG ticks) {
  const uLONG start = VSystem::GetCurrentTicks();
  while (LanguageProcessTable::Get().GetCount() > 1 && VSystem::GetCurrentTicks() - start < ticks) {
    DelayProcess(CurrentProcessNumber(), 1);
    YieldToScheduler();
  }
}

void WaitForOtherProcessesToEnd() {
  WaitWhileOtherProcessesRun(QuitGraceTicks());
  // A method still running after the grace period would go on against the database closed
  // behind it (freed objects, a crash or a double free at exit): stop it for good first.
  LanguageProcessTable& table = LanguageProcessTable::Get();
  taskuser* self = GetCurrentTaskUser();
  int aborted = 0;
  for (nexa::sWORD i = 0; i < table.GetCount(); ++i) {
    taskuser* record = table.GetAt(i);
    if (!record || record == self || record->IsEnded()) continue;
    record->SetAbortRequested(true);
    if (VDBLanguageContext* context = record->GetLanguageContext()) context->AbortExecution(true);
    // A paused process, or one waiting on a device, would never take its next turn to see the stop.
    if (const sLONG number = record->GetProcessNumber(); number > 0) {
      AbortProcessIOWait(number);
      ResumeProcess(number);
    }
    ++aborted;
  }
  if (aborted == 0) return;
  // What they had not saved yet is lost: the user is told their work was cut short.
  std::cerr << "qzdeskrun: " << aborted << (aborted == 1 ? " process was" : " processes were")
            << " still running at the quit and stopped unfinished" << std::endl;
  WaitWhileOtherProcessesRun(kQuitWaitTicks);
}

void QuitProcessEntry(taskuser* record) {
  gQuitBegun = true;
  if (!gHostDatabase) return;
  gHostDatabase->InitProcessLanguage(record);
  // A compilation from the command line ran nothing of the application: it does not quit it either.
  if (!(gDesignModeAtStart && gDesignEditorAtStart == "compile") && !gRunRefused)
    gHostDatabase->RunDatabaseMethod(record->GetLanguageContext(), kDatabaseMethod_OnExit, 0, nullptr);
  // The design tools' own processes (the compiler's) end with them.
  EndDesignMode();
  WaitForOtherProcessesToEnd();
  // The process's contexts hold the database's language root: they go before the database.
  ReleaseProcessLanguage(record);
  UnloadPlugins();
  CParser::SetHostDatabase(nullptr);
  gHostDesignView.reset();
  ReleaseApplicationLists();
  CloseHostDatabase();
}

}  // namespace

void SetExecuteMethodAtStart(bool on) { gExecuteMethodAtStart = on; }
void SetPictureLibraryAtStart(bool on) { gPictureLibraryAtStart = on; }
void SetDesignModeAtStart(bool on, const std::string& editor) {
  gDesignModeAtStart = on;
  gDesignEditorAtStart = editor;
}
void SetUserModeAtStart(bool on) { gUserModeAtStart = on; }

namespace {

// A plug-in's area asked for in a window of its own shows in the form that holds one area.
sLONG OpenPluginAreaWindow(const VString& areaName, const std::array<int16_t, 4>& rect, const VString& title,
                           const ExternalWindowStyle&) {
  return sLONG(OpenExternalAreaWindowData(areaName, rect, title));
}

}  // namespace

void InstallDatabaseServices() {
  VComponentBridgeDBQz::Register();
  InstallRESTProcessRunner();
  InstallLoginDialog();
  InstallMethodListServices();
  InstallFormListServices();
  InstallInputForms();
  InstallChoiceListDialogs();
  InstallChooserObjects();
  SetRelatedRecordChooser(&ChooseRecord);
  InstallListBoxServices();
  InstallMenuServices();
  InstallGroupServices();
  InstallPluginServices();
  SetExternalAreaWindowOpener(&OpenPluginAreaWindow);
  SetExternalAreaWindowFinder(&FindExternalAreaWindowReference);
  SetPluginDialogService(GetProgramPluginDialogService());
  InstallPluginFormFocus();
  SetPluginTableFormsMaker(MakePluginTableForms);  // a plug-in's new table shows with its forms
  InstallPluginPrintServices();
  InstallPluginWebServerServices();
  InstallPluginAppServices();
  InstallOleToolsPlugin();
  InstallQuickReportPlugin();  // report areas of forms get the quick report editor
  InstallBackupServices();
  InstallMonitorWindowService();
  InstallLegacyDataServices();
  InstallLegacyConversionDialogs();
  InstallSettingsDialog();
  SetODBCLoginWindowRunner(RunODBCLoginWindow);
  SetDataFileWindowRunner(RunChooseDataFileWindow);
  SetCacheAlertWindowRunner(RunCacheAlertWindow);
  SetUserModeApplicationHandler([](uLONG code, sLONG argument, sLONG) {
    return RunBackupApplicationCommand(code, argument) || RunPluginApplicationCommand(code, argument) ||
           RunMonitorApplicationCommand(code) || RunDefaultApplicationCommand(code);
  });
  InstallTokenLinePrinter();
  InstallLocalizedReferenceReader();
  SetDefaultValueApplier(&ApplyDefaultValue);  // entries fill "#D", "#H" and "#N" as they load
  // A data file that cannot be used makes the open ask for another run with changed parameters.
  GetDatabaseServices().restartWithParameters = [](VDatabaseStartupParameters* parameters) {
    if (gPendingOutcome) gPendingOutcome->restart.Set(parameters);
  };
  // The maintenance center asks for the program to start again straight into it.
  SetMaintenanceRestartHandler(&RequestNextRun);
  SetStructureReopener(&ReopenApplicationWith);
}

VRefPtr<VDatabaseStartupParameters> TakeNextRunParameters() { return std::exchange(gNextRunParameters, nullptr); }

void RequestNextRun(VDatabaseStartupParameters* parameters) {
  gNextRunParameters.Set(parameters);
  if (VQzCoreApplication* application = VQzCoreApplication::Get()) application->RequestRestart(std::string(), false);
}

void ReopenApplicationWith(const VString& structure, const VString& data) {
  auto parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
  parameters->fStructureFile = structure;
  parameters->fDataFile = data;
  RequestNextRun(parameters.Get());
}

namespace {

// A client of a server keeps its records there, yet its engine opens a data file all the same: an
// empty one of the run's own, in a private folder removed with it, so that nothing is left beside
// the structure for a later run without the server to take for the application's data.
class RemoteRunDataFolder {
 public:
  ~RemoteRunDataFolder() { Remove(); }
  std::filesystem::path Make() {
    Remove();
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "qzdeskrun-client-XXXXXX").string();
    if (ec || !::mkdtemp(pattern.data())) return {};
    fFolder = pattern;
    return fFolder;
  }
  void Remove() {
    std::error_code ec;
    if (!fFolder.empty()) std::filesystem::remove_all(fFolder, ec);
    fFolder.clear();
  }

 private:
  std::filesystem::path fFolder;
};
RemoteRunDataFolder gRemoteRunData;

}  // namespace

VRefPtr<VDatabaseStartupParameters> MakeStartupParameters(const QzCommandLine& commandLine) {
  auto parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
  const std::filesystem::path structure = std::filesystem::absolute(commandLine.structurePath);
  parameters->fStructureFile = VString(structure.string().c_str());
  parameters->fStructureOpeningMode = commandLine.openingMode;
  // A compilation from the command line runs nothing of the application.
  if (commandLine.design && commandLine.designEditor == "compile") parameters->fSkipOnStartupMethod = true;
  if (!commandLine.connectAddress.empty()) {
    if (const std::filesystem::path folder = gRemoteRunData.Make(); !folder.empty()) {
      parameters->fDataFile = VString((folder / structure.stem()).replace_extension(".QZD").string().c_str());
      parameters->fCreateDataFile = true;
    }
  } else if (!commandLine.dataPath.empty()) {
    std::filesystem::path data = std::filesystem::absolute(commandLine.dataPath);
    std::error_code ec;
    parameters->fDataFile = VString(data.string().c_str());
    parameters->fCreateDataFile = !std::filesystem::exists(data, ec);
  }
  // The user a run with nobody at the screen (a service) logs in as; else the dialog's first name.
  if (commandLine.connectAddress.empty() && !commandLine.userName.empty())
    parameters->SetCredentials(VString(commandLine.userName.c_str()), VString(commandLine.password.c_str()), VString());
  return parameters;
}

sLONG StartApplicationProcess(VDatabaseStartupParameters* parameters, QzApplicationRun* outcome) {
  auto* data = new ApplicationProcessData{VRefPtr<VDatabaseStartupParameters>(parameters), outcome};
  sLONG number = CreateLanguageProcess(ApplicationProcessEntry, VString("Application process"), -1, 0, kProcessStack, data, true);
  if (number < 0) delete data;
  return number;
}

sLONG StartWithoutDatabaseProcess(QzDatabaseFiles* outChosen) {
  auto entry = [](taskuser* task) {
    auto* chosen = static_cast<QzDatabaseFiles*>(task ? task->GetEntryData() : nullptr);
    // A database chosen ends the loop; the caller opens it once the process has ended.
    WithoutDatabaseServices services;
    services.startupMode = ReadStartupMode;
    if (chosen) {
      services.reopenLastDatabase = [chosen] { return ReadLastDatabase(*chosen); };
      services.openDatabaseDialog = [chosen](sLONG, sLONG) { return ChooseDatabaseToOpen(*chosen); };
      services.openOtherDialog = [chosen](sLONG) { return ChooseDatabaseToOpen(*chosen); };
    }
    RunWithoutDatabaseLoop(services);
  };
  return CreateLanguageProcess(entry, VString("Application process"), -1, 0, kProcessStack, outChosen, true);
}

bool IsQuitBegun() { return gQuitBegun; }

sLONG StartQuitProcess() { return CreateLanguageProcess(QuitProcessEntry, VString("Quit process"), -1, 0, kProcessStack, nullptr, true); }

void CloseHostDatabase() {
  ResetScheduledBackupCheck();
  CloseApplicationSQL();
  SetDatabaseOpen(false);
  SetCurrentParameterResource(nullptr);
  VQzDatabase::SetCurrentDatabase(nullptr);
  // The debug windows hold their processes' language, which goes with the database.
  CloseDebugWindows();
  // The Resources loop and the remote resource store point at the database: they go first.
  if (IsRemoteEngineInstalled()) DetachRemoteResources();
  gHostDatabase = nullptr;
  gRemoteRunData.Remove();
}

VQzDatabase_application_impl* GetHostDatabase() { return gHostDatabase.Get(); }
