#include "app/VQzApplication.h"

#include <charconv>

#include "app/QzDebugScript.h"
#include "design/debugger/VDebugger.h"
#include "design/debugger/VDebugWindowDelegate.h"
#include "design/explorer/VPrimaryKeyValidator.h"
#include "app/QzBuiltFolderRun.h"
#include "app/QzErrorTableNames.h"
#include "app/QzStartupDatabase.h"
#include "network/protocol/QzBuiltApplication.h"
#include "network/protocol/QzTransport.h"
#include "runtime/ProgramVersion.h"
#include "network/transport/QzTransportSwitch.h"
#include "network/transport/VQzServerDiscoveryService.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include <filesystem>

#include "app/VQzServerApplication.h"
#include "app/QzClipboardWindow.h"
#include "app/QzApplicationProcess.h"
#include "app/QzServiceHost.h"
#include "app/QzWebServerRun.h"
#include "app/QzServerRun.h"
#include "app/base/QzMonitorWindowService.h"
#include "app/QzApplicationEventProcess.h"
#include "app/QzLockedDialog.h"
#include "app/QzRemoteClientRun.h"
#include "app/QzServerDiscoveryRun.h"
#include "app/QzConnectDialog.h"
#include "design/toolbox/ToolKit.h"
#include "maintenance/center/VMaintenanceCenter.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VTaskMgr.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzSQLite.h"
#include "ui/ApplicationMenuBar.h"
#include "ui/DesignMenus.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "app/base/QzEventSource.h"
#include "app/EventLogStart.h"
#include "runtime/CLogger.h"
#include "app/base/VQzLocalizationManager.h"
#include "tools/MethodSourceTokens.h"
#include "tools/QzStructureBuilder.h"
#include "app/process/QzLanguageProcess.h"
#include "commands/VQzCommandDispatcher.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/MethodText.h"
#include "platform/components/sqls/SQLTokenizer.h"
#include "sql/SQLServerControl.h"
#include "platform/components/VZipComponent.h"
#include "platform/components/VSVGComponent.h"
#include "platform/components/VCodeEditorComponent.h"
#include "design/methodeditor/VSQLSyntaxServices.h"
#include "app/QzLegacyToolbox.h"
#include "plugins/host/PluginFileExtensions.h"
#include "plugins/host/VQzPluginHost.h"
#include "legacy/compat/VPictureQDBridge.h"
#include "platform/win32/ShellExecute.h"
#include "runtime/QzOpenURL.h"
#include "legacy/compat/VQT_IEComponentManager.h"
#include "database/QzEngineErrors.h"
#include "database/VDatabaseServices.h"
#include "legacy/compat/VSwapMgr.h"
#include "maintenance/VBackupProcess.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "runtime/NumberText.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/VQzScheduler.h"
#include "web/VWebServer.h"
#include "legacy/compat/VHunSpellCheckerClient.h"
#include "legacy/compat/VSpellCheckerBridge.h"
#include "forms/objects/controls/VQzDocSpanTextRefDelegate.h"
#include "platform/fundus/VIntlMgr.h"
#include "runtime/StandardFolder.h"
#include "platform/tagwork/VPreferences.h"
#include "database/VQzDatabase.h"
#include "ui/dialogs/PluginDialogService.h"
#include "xml/XMLMgr.h"
#include "xml/php/VCallScriptPHP.h"
#include "xml/php/VPHPFastCGIHandler.h"

VQzApplication::VQzApplication(QzCommandLine commandLine) : fCommandLine(std::move(commandLine)) {}
VQzApplication::~VQzApplication() {
  CloseProgramPluginDialogs();
  InstallClipboardCommand(false);
  CloseDebugWindows();
  SetDebugWindow(nullptr);
  if (fDebugScript) SetDebugScriptAtStart(nullptr);
  StopProgramLegacyToolbox();
  DeleteEventLogger();
}

VQzApplication* VQzApplication::Get() { return dynamic_cast<VQzApplication*>(nexa::VProcess::Get()); }

namespace {

// One clear line when the structure file cannot be used; empty when it can.
std::string CheckReadableFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "it is a folder, not a structure file";
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::strerror(errno);
  std::fclose(f);
  return {};
}

// The folder of the executable, where cert.pem and key.pem may be.
std::string ProgramFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

// The program's own dialogs: a structure beside the program, open for the whole run.
nexa::VRefPtr<VQzDatabase_dialQz> gDialogDatabase;

void OpenProgramDialogDatabase() {
  const std::string file = FindDialogDatabaseFile(ProgramFolder());
  gDialogDatabase = CreateDialogDatabase(file);
  if (!gDialogDatabase) {
    std::cerr << "qzdeskrun: the program's dialogs cannot be read"
              << (file.empty() ? std::string(" (no dialQz.QZB beside the program)") : " from " + file) << "\n";
    return;
  }
  SetDialogDatabase(gDialogDatabase.Get());
}

void CloseProgramDialogDatabase() {
  SetDialogDatabase(nullptr);
  gDialogDatabase = nullptr;
}

// The client's transport setting: "transport" under the network options of the user's program
// settings, else of the program's default settings; empty when neither says.
std::string ProgramTransportSetting() {
  for (const std::string& path : {VQzDatabase::GetProgramSettingsPath(false),
                                  (GetStandardFolder(34, false, nullptr) / "default.QzSettings").string()}) {
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) continue;
    std::stringstream text;
    text << in.rdbuf();
    auto settings = nexa::VRefPtr<nexa::VPreferences>::Adopt(new nexa::VPreferences);
    nexa::VString value;
    if (settings->LoadFromXML(nexa::VString(text.str().c_str())) == nexa::VE_OK &&
        settings->GetStringPref("server/network/options", "transport", value))
      return value.ToUTF8();
  }
  return {};
}

// --build: the structure file made from its source folder first, as qzbuild makes it (names and
// numbers read as on every machine), so that one start builds and runs: a test of a small
// application then pays the program's start once instead of twice.
bool BuildStructureBeforeOpening(const std::string& source, const std::string& structure) {
  nexa::VIntlMgr* shown = nexa::VIntlMgr::GetDefaultMgr();
  if (shown) shown->Retain();
  const nexa::UniChar separators[2] = {GetSystemDecimalSeparator(), GetSystemThousandsSeparator()};
  UseFixedInternationalSettings();
  InitSystemNumberSeparatorsFromSettings();
  std::vector<std::string> problems;
  const bool built = BuildStructure(source, structure, problems);
  nexa::VIntlMgr::SetDefaultMgr(shown);
  if (shown) shown->Release();
  InitSystemNumberSeparators(nexa::VString(separators, 1), nexa::VString(separators + 1, 1));
  if (built) return true;
  for (const std::string& p : problems) std::cerr << "qzdeskrun: " << p << "\n";
  std::cerr << "qzdeskrun: the structure file \"" << structure << "\" could not be built from \"" << source << "\"\n";
  return false;
}

// Before each structure of a compilation of several, so that each outcome can be told apart.
void PrintCompilingLine(const std::string& structure) {
  std::printf("Compiling %s\n", structure.c_str());
  std::fflush(stdout);
}

}  // namespace

bool VQzApplication::TakeNextCompilation() {
  while (fNextCompilation < fCommandLine.nextCompilations.size() && !IsStopSignalled()) {
    const QzCommandLine::Compilation& next = fCommandLine.nextCompilations[fNextCompilation++];
    fCommandLine.structurePath = next.structurePath;
    fCommandLine.buildSource = next.buildSource;
    PrintCompilingLine(next.structurePath);
    if (!next.buildSource.empty() && !BuildStructureBeforeOpening(next.buildSource, next.structurePath)) {
      SetExitStatus(1);
      continue;
    }
    std::cerr << "qzdeskrun: opening the structure " << next.structurePath << "\n";
    // The quit that ended the last one's run is undone, as for a restart.
    RequestRestart(std::string(), false);
    return TakeRestartRequest(nullptr);
  }
  return false;
}

bool VQzApplication::Init() {
  // Windows first: everything that draws afterwards draws with the fonts of the run.
  int displayStatus = 0;
  if (!fDisplay.Open(fCommandLine, displayStatus)) {
    SetExitStatus(displayStatus);
    return false;
  }
  // A structure to be built (--build) need not exist yet.
  if (!fCommandLine.structurePath.empty() && fCommandLine.buildSource.empty()) {
    std::string problem = CheckReadableFile(fCommandLine.structurePath);
    if (!problem.empty()) {
      std::cerr << "qzdeskrun: cannot open structure file \"" << fCommandLine.structurePath << "\": " << problem
                << "\n";
      SetExitStatus(1);
      return false;
    }
  }
  InitSystemNumberSeparatorsFromSettings();
  if (!VQzCoreApplication::Init()) return false;
  RegisterErrorLocalizers();
  // Over the localized strings, which name the program's source in the system log.
  StartProgramEventLog();
  // Methods are read and run through the language catalog shipped beside the program.
  const std::string resources = GetApplicationResourcesFolder();
  if (!LoadProgramLanguage(resources)) {
    std::cerr << "qzdeskrun: the language files cannot be read from " << resources << "\n";
    SetExitStatus(1);
    return false;
  }
  InstallDatabaseServices();
  // Over the language and the built-in plug-ins, whose commands the methods may call.
  if (!fCommandLine.nextCompilations.empty()) PrintCompilingLine(fCommandLine.structurePath);
  if (!fCommandLine.buildSource.empty() &&
      !BuildStructureBeforeOpening(fCommandLine.buildSource, fCommandLine.structurePath)) {
    SetExitStatus(1);
    // The other structures of a compilation of several are still compiled.
    if (!TakeNextCompilation()) return false;
  }
  OpenProgramDialogDatabase();
  // The commands posted to the front process that the application handles itself.
  InstallClipboardCommand(true);
  // The menu bars that processes install show in the main window, titled with the application.
  InstallApplicationMenuBar(nexa::VString(std::filesystem::path(fCommandLine.structurePath).stem().string().c_str()));
  // The built-in bars of the design environment, and the process whose bar the menu operations
  // act on: the one running.
  SetCurrentProcessMenuBarProvider([] { return GetProcessMenuBar(CurrentProcessNumber()); });
  BuildDesignMenuBars();
  if (!fCommandLine.structurePath.empty())
    SetApplicationHelpSource(std::filesystem::absolute(fCommandLine.structurePath).string());
  // Spelling in the program's texts: its dictionaries are in Resources, the user's words in the
  // product's per-user folder.
  nexa::SpellCheckerStartUp(nexa::VFilePath(nexa::VString((resources + "/").c_str())),
                            nexa::VFilePath(nexa::VString((GetProductSystemFolder(7).string() + "/").c_str())),
                            nexa::VIntlMgr::GetSystemDefaultDialectCode());
  // The legacy editors' text frames check their spelling through the same checker.
  oldbox::InstallSpellCheckerBridge();
  // Links clicked in them open through the program's opener, which does not wait for the browser.
  win32::SetShellOpener([](const std::string& target) { return OpenURL(target); });
  // Expressions and links inside styled text are computed and opened through the language.
  GetDocSpanTextRefDelegate();
  // Methods call the language's commands and the plug-ins' through these.
  InstallCommandDispatcher();
  nexa::RegisterZipComponent();
  nexa::RegisterSVGComponent();
  nexa::RegisterCodeEditorComponent();
  RegisterSQLSyntaxComponent();
  InstallPluginHost();
  BuildFileExtensionTable();
  VQzPluginHost::Get().SetPluginMenuListener(SetPluginMenuItems);
  // The layouts of legacy structures; without the file nothing is swapped by template.
  LoadByteSwapTemplates();
  // Stored QuickDraw pictures draw, and bitmaps are written as PICTs, through this bridge.
  InstallPictureQDBridge();
  // QuickTime's pictures start once a database asks for them (they stay absent on this platform).
  GetDatabaseServices().enableQuickTimeSupport = EnableQuickTimeSupport;
  // Before a journal opens, the tables it records are checked for sound primary keys.
  InstallPrimaryKeyValidation();
  InstallErrorTableNames();
  InstallScheduler();
  // Interpreted code runs with the debugger's engine; its stops show the debug window, or the
  // script's answers when one is given.
  InstallDebugger();
  SetDebugWindow(&GetDebugWindows());
  if (!fCommandLine.debugScript.empty()) {
    fDebugScript = std::make_unique<QzDebugScript>();
    std::string error;
    if (!fDebugScript->Load(fCommandLine.debugScript, error)) {
      std::cerr << "qzdeskrun: " << error << "\n";
      SetExitStatus(2);
      return false;
    }
    SetDebugWindow(fDebugScript.get());
    SetDebugScriptAtStart(fDebugScript.get());
  }
  // Web requests reach the language from the HTTP engine's threads as messages.
  InstallMessageWakeHook();
  SetCommandLineWebPort(fCommandLine.webPort);
  if (!fCommandLine.serviceMode) InstallStopSignalHandlers();
  VWebServer::SetProgramFolder(ProgramFolder());
  SetProgramVersionText(QzCommandLine::ProgramVersion());
  SetLanguageProcessEndHook([](taskuser* record) {
    if (record) CloseDebugWindows(record->GetLanguageContext());
    ReleaseProcessLanguage(record);
  });
  // A process that meets the data file busy with another's write waits as a fiber: the writer,
  // another process of this thread, must run to finish. Elsewhere the wait sleeps the thread.
  nexa::CDBQzManager::SetYieldHook([] { nexa::VTask::Sleep(1); });
  // A writer queued for the data file waits on its flag: the scheduler resumes it at the round
  // after its turn came, where a delay of a tick would leave the file idle for that tick between
  // each writer and the next. A thread of its own (the SQL server's) sleeps between looks.
  nexa::CDBQzManager::SetTurnHooks(
      [](const nexa::sLONG* flag, nexa::sLONG reference, nexa::sLONG milliseconds) {
        nexa::VTaskMgr* mgr = nexa::VTaskMgr::Get();
        nexa::VTask* current = nexa::VTask::GetCurrent();
        const bool scheduled = current == nexa::VTask::GetMain() ||
                               (current->GetStyle() == nexa::eTaskStyleFiber && !current->IsAdopted());
        if (mgr->IsCooperative() && mgr->GetFiberScheduler() && scheduled) {
          const auto before = std::chrono::steady_clock::now();
          mgr->GetFiberScheduler()->WaitWhileEqualFor(flag, reference, milliseconds);
          // A fiber the scheduler does not park (no process of its own) gives the others a turn.
          if (*flag == reference && std::chrono::steady_clock::now() - before < std::chrono::milliseconds(1))
            mgr->GetFiberScheduler()->Yield();
        } else {
          std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
      },
      [] { nexa::VTaskMgr::Get()->WakeForMessage(); });
  // The SQL component; the method editor asks it where the statements of a block start.
  InstallSQLComponent();
  SetSQLStatementChecker([](const nexa::VString& sql) { return nexa::IsCompleteSQLStatement(sql); });
  // Last, over the resources, localization and scheduler above; without it the program runs
  // on, only the legacy editors missing.
  StartProgramLegacyToolbox(resources);
  return true;
}

void VQzApplication::DoRun() {
  if (fCommandLine.structurePath.empty()) {
    QzDatabaseFiles chosen;
    if (!fCommandLine.userMode) {
      // A wrong command line, as its usage says: the structure is required without --user-mode.
      std::cerr << "qzdeskrun: no structure file given; nothing to open (qzdeskrun --help gives the usage).\n";
      SetExitStatus(2);
      return;
    }
    if (StartWithoutDatabaseProcess(&chosen) < 0) {
      std::cout << "qzdeskrun: no structure file given; nothing to open.\n";
      return;
    }
    RunLanguageProcesses([this] { return IsQuitRequested() || IsStopSignalled(); });
    if (chosen.structure.empty() || IsQuitRequested() || IsStopSignalled()) return;
    // The database the start-up chose opens as one named on the command line would.
    fCommandLine.structurePath = chosen.structure;
    if (fCommandLine.dataPath.empty()) fCommandLine.dataPath = chosen.data;
  }
  // Standard output is the application's own (alerts, errors); what is opened goes beside it.
  std::cerr << "qzdeskrun: opening the structure " << fCommandLine.structurePath << "\n";
  // The application's own dictionaries come first: "Resources" beside its structure file.
  if (nexa::VSpellChecker* checker = nexa::VSpellChecker::Get()) {
    const std::filesystem::path beside = std::filesystem::absolute(fCommandLine.structurePath).parent_path() / "Resources/";
    checker->SetDatabaseResourcesFolder(nexa::VFilePath(nexa::VString(beside.string().c_str())));
  }
  // A data file that cannot be used asks for another run with changed parameters; a few are
  // enough, and a run that keeps asking ends.
  constexpr int kMaxRestarts = 2;
  SetExecuteMethodAtStart(fCommandLine.executeMethod);
  SetPictureLibraryAtStart(fCommandLine.pictureLibrary);
  // The editor and what it opens in one name ("form-editor:[Table]Form", "method-editor:Greet").
  std::string designEditor = fCommandLine.designEditor;
  if (designEditor == "form-editor") designEditor += ":" + fCommandLine.designForm;
  if (designEditor == "method-editor") designEditor += ":" + fCommandLine.designMethod;
  SetDesignModeAtStart(fCommandLine.design, designEditor);
  SetUserModeAtStart(fCommandLine.userMode);
  // A method may ask for the database to be opened again (on another data file); a run that
  // keeps asking ends.
  constexpr int kMaxApplicationRuns = 16;
  // The center ends the run, but what went wrong before it is still reported below.
  bool centerShown = false;
  for (int runs = 1;; ++runs) {
    nexa::VRefPtr<VDatabaseStartupParameters> parameters = TakeNextRunParameters();
    if (!parameters) parameters = MakeStartupParameters(fCommandLine);
    QzApplicationRun run;
    for (int restarts = 0;; ++restarts) {
      run = QzApplicationRun();
      // The maintenance center instead of the application: asked for, or a data file that
      // cannot be opened as it is.
      if (fCommandLine.maintenance) parameters->fOpenTools = true;
      if (parameters->fOpenTools) {
        if (!OpenMaintenanceCenter(fCommandLine.maintenancePage, parameters.Get())) {
          std::cerr << "qzdeskrun: the maintenance center could not be opened\n";
          SetExitStatus(1);
        }
        centerShown = true;
        break;
      }
      if (StartApplicationProcess(parameters.Get(), &run) < 0) break;
      std::optional<std::chrono::steady_clock::time_point> failedAt;
      RunLanguageProcesses([this, &failedAt] {
        // A failed event script has nobody left to act: the processes end as they do when
        // nobody answers (a dialog takes its default, a form closes), unwinding what they hold;
        // one still running a while after is left, and the run ends rather than wait for ever.
        bool failed = false;
        if (fDisplay.ScriptFailed()) {
          const auto now = std::chrono::steady_clock::now();
          if (!failedAt) failedAt = now;
          failed = now - *failedAt > std::chrono::seconds(10);
        }
        const bool quit = IsQuitRequested() || IsStopSignalled() || failed;
        CheckScheduledBackup(VQzDatabase::GetCurrentDatabase(), quit);
        if (auto step = GetMonitorWindowService().step; step && !quit) step();
        return quit;
      });
      if (run.opened || !run.restart || restarts == kMaxRestarts) break;
      parameters = run.restart;
    }
    if (centerShown) break;
    if (run.refused) {
      SetExitStatus(1);
      if (StartQuitProcess() >= 0) RunLanguageProcesses([] { return false; });
      return;
    }
    if (!run.opened) {
      std::cerr << "qzdeskrun: the database \"" << fCommandLine.structurePath << "\" could not be opened";
      if (const std::string inUse = TakeDataFileInUse(); !inUse.empty())
        std::cerr << ": its data file " << inUse << " is in use by another program";
      std::cerr << "\n";
      SetExitStatus(1);
      if (TakeNextCompilation()) continue;
      return;
    }
    RememberLastDatabase({fCommandLine.structurePath, fCommandLine.dataPath});
    if (!RunApplicationServerUntilStopped(*this)) SetExitStatus(1);
    RunWhileWebServerListens(*this);
    RunServiceUntilStopped(*this);
    ReportStopSignal();
    if (StartQuitProcess() >= 0) RunLanguageProcesses([] { return false; });
    if (TakeNextCompilation()) continue;
    std::string restartData;
    if (!TakeRestartRequest(&restartData) || runs == kMaxApplicationRuns) break;
    RunScheduledDataCompaction();
    if (!restartData.empty()) fCommandLine.dataPath = restartData;
    std::cerr << "qzdeskrun: restarting\n";
  }
  if (nexa::sLONG aborted = CountMethodsAbortedByErrors(); aborted > 0) {
    std::cerr << "qzdeskrun: " << aborted << (aborted == 1 ? " method" : " methods") << " stopped on a runtime error\n";
    SetExitStatus(1);
  }
}

void VQzApplication::CloseDisplay() {
  fDisplay.Close();
  if (fDisplay.ScriptFailed() && GetExitStatus() == 0) SetExitStatus(1);
}

void VQzApplication::DoQuit() {
  // PHP first: its interpreters are processes of their own and must not outlive the program.
  StopPHP(true, true);
  // The monitor's data go before the window services its window needs.
  if (auto release = GetMonitorWindowService().release) release();
  VCallScriptPHP::ForgetCallObjects();
  DestroyXMLManager();
  DisableQuickTimeSupport();
  UninstallApplicationMenuBar();
  // A plug-in's dialog record lives in a language of the dialogs' database: it goes first.
  CloseProgramPluginDialogs();
  CloseDisplay();
  CloseProgramDialogDatabase();
  oldbox::RemoveSpellCheckerBridge();
  nexa::SpellCheckerShutdown();
  DeleteDocSpanTextRefDelegate();
  UninstallScheduler();
  VQzCoreApplication::DoQuit();
}

int QzStart(int argc, char** argv) {
  nexa::DBQzConfigureSQLite();
  std::vector<std::string> args(argv + 1, argv + argc);
  QzCommandLine cl = QzCommandLine::Parse(args);
  switch (cl.action) {
    case QzCommandLine::Action::Help:
      std::cout << QzCommandLine::Usage();
      return 0;
    case QzCommandLine::Action::Version:
      std::cout << QzCommandLine::VersionText();
      return 0;
    case QzCommandLine::Action::Error:
      std::cerr << "qzdeskrun: " << cl.error << "\n" << "Try 'qzdeskrun --help'.\n";
      return 2;
    case QzCommandLine::Action::Run:
      break;
  }
  if (!OpenBuiltFolderArgument(cl, "qzdeskrun")) return 1;
  // The transport: the command line's, else the program settings' (a server reads its served
  // database's), else the endpoint transport.
  if (const std::string setting = ProgramTransportSetting(); !cl.transport.empty() || !setting.empty()) {
    std::string error;
    if (!SelectTransport(cl.transport, setting, GetStandardFolder(1, false, nullptr).string(), error)) {
      std::cerr << "qzdeskrun: " << error << "\n";
      return 2;
    }
  }
  // Servers are looked for on the port asked, by the language too (published names).
  SetDiscoveryQuery(cl.discoveryPort, cl.discoveryInterface);
  if (cl.discover) return RunServerDiscovery(cl);
  InstallLockedDialog();
  InstallToolbox();
  InstallApplicationActivation();
  RegisterApplicationDropTarget();
  StServiceHost service(cl.serviceMode);
  // The connect dialog, and the questions of a client without a structure (connection lost,
  // update), are windows of the run where someone is at the screen: the program's windows,
  // language and dialogs come up before them, and the run goes on in them.
  std::unique_ptr<VQzApplication> app;
  auto initApplication = [&app](QzCommandLine line) {
    app = std::make_unique<VQzApplication>(std::move(line));
    if (app->Init()) return 0;
    app->CloseDisplay();
    return app->GetExitStatus() ? app->GetExitStatus() : 1;
  };
  const bool remoteAtScreen = cl.structurePath.empty() && (!cl.eventsFile.empty() || cl.display == "x11");
  if (cl.connectDialog || (remoteAtScreen && !cl.connectAddress.empty()))
    if (const int failed = initApplication(cl)) return failed;
  if (cl.connectDialog) {
    QzConnectDialogSettings settings;
    settings.discoveryPort = cl.discoveryPort > 0 ? cl.discoveryPort : 0;
    settings.discoveryInterface = cl.discoveryInterface;
    settings.servicePort = cl.serverPort > 0 ? cl.serverPort : 0;
    QzConnectChoice choice;
    if (!RunConnectDialog(settings, choice)) {
      std::cout << "qzdeskrun: no server chosen\n";
      app->DoQuit();
      return 1;
    }
    std::cout << "qzdeskrun: connecting to " << choice.publishedName << " at " << choice.address << "\n";
    cl.connectAddress = choice.address;
    app->SetConnectAddress(choice.address);
  }
  // What an update left at the last run: its folder, and the files its updater replaced.
  if (!cl.connectAddress.empty()) CleanAfterClientUpdate();
  // A client meets its server before its application runs: a refusal (a build the server does
  // not take, a user it does not know) ends the run before any method runs or any file is opened;
  // a built client's update is settled there.
  if (!cl.connectAddress.empty() && !cl.structurePath.empty()) {
    if (!app)
      if (const int failed = initApplication(cl)) return failed;
    if (const int status = CheckClientBuild(cl); status >= 0) {
      app->DoQuit();
      return status;
    }
  }
  if (!cl.connectAddress.empty() && cl.structurePath.empty()) {
    const int status = RunRemoteClient(cl);
    if (app) app->DoQuit();
    return status;
  }
  if (!cl.connectAddress.empty() && !InstallRemoteEngine(cl)) {
    std::cerr << "qzdeskrun: cannot read the password file " << cl.passwordFile << "\n";
    if (app) app->DoQuit();
    return 2;
  }
  // A database opened here as --user: its password is read before anything opens, as a
  // server's client reads its own.
  if (cl.connectAddress.empty() && !cl.userName.empty() && !ReadCommandLinePassword(cl, cl.password)) {
    std::cerr << "qzdeskrun: cannot read the password file " << cl.passwordFile << "\n";
    if (app) app->DoQuit();
    return 2;
  }
  if (!app)
    if (const int failed = initApplication(std::move(cl))) return failed;
  return app->Run();
}

int QzServerStart(int argc, char** argv) {
  nexa::DBQzConfigureSQLite();
  std::vector<std::string> args(argv + 1, argv + argc);
  QzCommandLine cl = QzCommandLine::Parse(args);
  switch (cl.action) {
    case QzCommandLine::Action::Help:
      std::cout << QzCommandLine::ServerUsage();
      return 0;
    case QzCommandLine::Action::Version:
      std::cout << QzCommandLine::VersionText("qzserver");
      return 0;
    case QzCommandLine::Action::Error:
      std::cerr << "qzserver: " << cl.error << "\n";
      return 2;
    case QzCommandLine::Action::Run:
      break;
  }
  if (!OpenBuiltFolderArgument(cl, "qzserver")) return 1;
  if (cl.structurePath.empty() || !cl.connectAddress.empty()) {
    std::cerr << "qzserver: give the structure file to serve\n";
    return 2;
  }
  if (cl.serverPort < 0) {
    // A built server listens where its build sent its clients (BuildIPPort).
    const std::string port = GetBuiltApplication().port;
    int number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (port.empty()) {
      cl.serverPort = kQzDefaultServerPort;
    } else if (error != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535) {
      std::cerr << "qzserver: the build's port (BuildIPPort) \"" << port << "\" is not a port number from 1 to 65535\n";
      return 2;
    } else {
      cl.serverPort = number;
    }
  }
  cl.display = "headless";
  SetServerCommandLine(cl);
  if (cl.signUpdate) return SignOfferedClientUpdate(cl.offeredClient);
  VQzServerApplication app(std::move(cl));
  if (!app.Init()) {
    app.CloseDisplay();
    return app.GetExitStatus() ? app.GetExitStatus() : 1;
  }
  InstallServerLogin();
  return app.Run();
}
