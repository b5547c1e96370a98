#include "app/QzDesignMode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/QzMenuBarWindow.h"
#include "app/base/QzIni.h"
#include "app/base/VQzCommand.h"
#include "app/base/VQzCoreApplication.h"
#include "app/base/VQzEvent.h"
#include "app/base/VQzLocalizationManager.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VQzDatabase.h"
#include "app/QzBuildApplicationDialog.h"
#include "design/deploy/BuildApplication.h"
#include "design/deploy/BuildPlist.h"
#include "design/deploy/LogBuild.h"
#include "database/TableProxyHelpers.h"
#include "app/base/VQzPreferences.h"
#include "design/compiler/ACompiler.h"
#include "design/explorer/VPrimaryKeyValidator.h"
#include "design/formeditor/PropertiesDelegate.h"
#include "design/formeditor/VFormEditorWindow.h"
#include "design/formwizard/NewFormDialogs.h"
#include "design/debugger/VRuntimeExplorerDelegate.h"
#include "design/LanguageNames.h"
#include "design/VCodeDescriptor.h"
#include "design/VMethodList.h"
#include "design/explorer/DesignEditorWindows.h"
#include "design/explorer/GroupMgr.h"
#include "design/explorer/ObjectQzGroup.h"
#include "database/VDBQzTableProxy.h"
#include "forms/records/VFormList.h"
#include "design/explorer/ObjectQz.h"
#include "design/explorer/VExplorer.h"
#include "design/explorer/VObjectsLists.h"
#include "design/methodeditor/MethodEditorLayout.h"
#include "design/methodeditor/MethodEditorMacros.h"
#include "design/methodeditor/MethodEditorWindow.h"
#include "design/mover/VDBMover.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "runtime/QzAlerts.h"
#include "design/search/DialogResourcesExport.h"
#include "design/search/RenameInCode.h"
#include "design/search/SearchResultsWindow.h"
#include "design/search/StructureOpener.h"
#include "design/search/StructureExport.h"
#include "forms/input/DialQzRec.h"
#include "forms/input/InputForms.h"
#include "forms/input/LanguageProcessStart.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VApplication.h"
#include "design/toolbox/PropertyListView.h"
#include "design/toolbox/ToolKit.h"
#include "database/VQzDatabase_Library.h"
#include "design/toolbox/VObjectLibDoc.h"
#include "design/toolbox/VObjectLibManager.h"
#include "design/toolbox/VObjectLibWindowDelegate.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "maintenance/VBackupDialogs.h"
#include "platform/winsys/WindowServer.h"
#include "reports/PrintLabels.h"
#include "reports/quick_report/editor/DAvoziDoraze.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/QzStringLists.h"
#include "ui/DesignCommands.h"
#include "ui/ApplicationMenuBar.h"
#include "ui/DesignMenus.h"
#include "ui/VHelpList.h"
#include "ui/FormMenuBars.h"
#include "ui/WindowMenu.h"
#include "ui/dialogs/ExecuteMethodDialog.h"
#include "ui/dialogs/UserMode.h"
#include "ui/dialogs/UserModeActions.h"
#include "ui/dialogs/VQzDialog.h"
#include "web/wsdl_import/ASOAPWizardDelegate.h"

namespace {

// The method editor --method-editor opened, while it is open.
MethodEditorWindow* gMethodEditor = nullptr;
std::string gMethodEditorName;  // the method it edits, as asked

// The compiler of the host database, made when the design mode first needs it.
std::unique_ptr<ACompiler> gDesignCompiler;

// The commands the compiler posts to the design process; every other command goes on to the
// handler that was there before.
VQzEvent::CommandHandler gCommandsBeforeDesign = nullptr;
bool gDesignCommandsInstalled = false;
nexa::VTaskID gDesignTask = 0;

// One line of what a compilation did, as it ended: its time, its errors and warnings, the methods
// that got code (the others run interpreted).
void PrintCompilation(const ACompilerRunOutcome& run) {
  std::printf("Compiled in %.2f s: %d errors, %d warnings, %d of %d methods compiled%s\n", run.seconds, int(run.errors),
              int(run.warnings), int(run.compiled), int(run.methods), run.success ? "" : " (no code)");
  std::fflush(stdout);
}

// The database the design tools work on, while the design mode runs.
VQzDatabase* gDesignDatabase = nullptr;
nexa::sLONG gKindBeforeDesign = 0;

// The File menu of the built-in bars, and its Print item.
constexpr nexa::sWORD kFileMenuID = 1400;
constexpr nexa::sLONG kPrintItem = 20;

// The design actions of the built-in menus that the design mode carries out; the items of the
// others show disabled rather than doing nothing.
struct DesignAction {
  nexa::uLONG code;
  nexa::sLONG explorerPage;  // the explorer's page it shows; 0: not an explorer page
};
constexpr DesignAction kDesignActions[] = {
    {QzCode("SPWZ"), 0},
    {QzCode("CPWD"), 0},
    {QzCode("QUIT"), 0},
    {QzCode("EXPL"), 0},
    {QzCode("EXPH"), kExplorerPageHome},
    {QzCode("EXPT"), kExplorerPageTables},
    {QzCode("EXPF"), kExplorerPageForms},
    {QzCode("EXPM"), kExplorerPageMethods},
    {QzCode("EXPC"), kExplorerPageCommands},
    {QzCode("EXPO"), kExplorerPageConstants},
    {QzCode("EXPP"), kExplorerPagePlugins},
    {QzCode("EXPA"), kExplorerPageTrash},
    {QzCode("GBSR"), 0},
    {QzCode("SUGO"), 0},
    {QzCode("SULV"), 0},
    {QzCode("EXDX"), 0},
    {QzCode("EXDH"), 0},
    {QzCode("EXPR"), 0},
    {QzCode("BDAP"), 0},
    {QzCode("REXP"), 0},
    // The toolbox menu's pages (and its last page); the pages of other folders once they exist.
    {QzCode("TXUS"), 0},
    {QzCode("TXUG"), 0},
    {QzCode("TXME"), 0},
    {QzCode("TXPL"), 0},
    {QzCode("TXHM"), 0},
    {QzCode("TXLI"), 0},
    {QzCode("TXSH"), 0},
    {QzCode("TXFI"), 0},
    {QzCode("TXST"), 0},
    // Object libraries: opened (the built-in one, or one chosen) and created.
    {QzCode("OPOL"), 0},
    {QzCode("CROL"), 0},
    // Forms and methods, made or opened by name.
    {QzCode("NWFM"), 0},
    {QzCode("NWMT"), 0},
    {QzCode("OPFM"), 0},
    {QzCode("OPMT"), 0},
    // The front design window closed, as its close box does (Close); every editor window of the
    // design closed (Close All).
    {QzCode("CLOS"), 0},
    {QzCode("cALL"), 0},
    // The Execute Method dialog, a compilation with the window's settings, backup and restore.
    {QzCode("EXEM"), 0},
    {QzCode("TSAP"), 0},
    {QzCode("StCp"), 0},
    {QzCode("bckp"), 0},
    {QzCode("rsbk"), 0},
    // The quick report and label editors.
    {QzCode("RPRT"), 0},
    {QzCode("LBLS"), 0},
    // The settings dialog: the database's, and the program's.
    {QzCode("DBST"), 0},
    {QzCode("PREF"), 0},
    // The Window menu: minimize, bring forward, arrange the design windows, or bring one forward.
    {QzCode("WMIN"), 0},
    {QzCode("WMIA"), 0},
    {QzCode("WBAF"), 0},
    {QzCode("WAIF"), 0},
    {QzCode("WSEL"), 0},
    // File > Print: the method editor or the form editor in front prints.
    {QzCode("PRNT"), 0},
};

// The toolbox page of a toolbox menu action; -1 for another action.
nexa::sLONG ToolboxPageOfAction(nexa::uLONG code) {
  constexpr std::pair<nexa::uLONG, nexa::sLONG> kPages[] = {
      {QzCode("TXUS"), 1}, {QzCode("TXUG"), 2}, {QzCode("TXME"), 3}, {QzCode("TXPL"), 4}, {QzCode("TXHM"), 5},
      {QzCode("TXLI"), 6}, {QzCode("TXSH"), 7}, {QzCode("TXFI"), 8}, {QzCode("TXST"), 0}};
  for (const auto& [action, page] : kPages)
    if (code == action) return page;
  return -1;
}

const DesignAction* FindDesignAction(nexa::uLONG code) {
  for (const DesignAction& action : kDesignActions)
    if (action.code == code) return &action;
  return nullptr;
}

void QuitDesignRun(bool ok);
bool OpenEditorOfDescriptor(const VCodeDescriptor& descriptor);
bool AskNumbering(nexa::sLONG& first, nexa::sLONG& step);

// A text of the design menus' dialogs, its "$1" given the name.
nexa::VString DesignMenuText(const char* key, const char* defaultText, const nexa::VString& name = {}) {
  nexa::VString text;
  GetLocalizedStringOrDefault(text, nexa::VString(key), defaultText);
  const nexa::sLONG at = text.Find(nexa::VString("$1"), 1, false);
  if (at > 0) text.Replace(name, at, 2);
  return text;
}

// A name typed in the request dialog, without the spaces around it; false when cancelled or empty.
bool AskDesignName(const char* titleKey, const char* title, const char* promptKey, const char* prompt,
                   nexa::VString& name) {
  if (!AskRequest(DesignMenuText(titleKey, title), DesignMenuText(promptKey, prompt), name, 0)) return false;
  name.RemoveWhiteSpaces();
  // No name is no request; nor is one answered after the design mode ended meanwhile.
  return !name.IsEmpty() && gDesignDatabase;
}

// New Method: a name asked, checked as a rename checks it (one method name when read back as
// code, no command, free), the method made empty and opened in its editor.
bool NewMethodFromMenu(VQzDatabase& database) {
  VMethodList* list = database.GetMethodList();
  nexa::VString name;
  if (!list || !AskDesignName("DM_NewMethodTitle", "New Method", "DM_NewMethodPrompt", "Name of the new method:", name))
    return false;
  // Names of methods are 31 characters at the most.
  constexpr nexa::sLONG kLongestName = 31;
  if (name.GetLength() > kLongestName) {
    nexa::VString limit;
    limit.FromLong(kLongestName);
    nexa::VString text = DesignMenuText("DM_NewMethodTooLong",
                                        "The name \"$1\" is too long for a method: a method's name has at most $2 characters.", name);
    if (const nexa::sLONG at = text.Find(nexa::VString("$2"), 1, false); at > 0) text.Replace(limit, at, 2);
    ShowAlert(text, 0);
    return false;
  }
  if (!IsValidNameToken(name) || VLegacyLanguage::Get().FindCommand(name) != 0 || list->FindIdByName(name) != 0) {
    ShowAlert(DesignMenuText("DM_NewMethodRefused",
                             "The name \"$1\" cannot be given to a new method: another method has it, or it is not a method name.",
                             name),
              0);
    return false;
  }
  const nexa::sLONG id = CreateProjectMethod(database, name, nexa::VString());
  if (id == 0) {
    ShowAlert(DesignMenuText("DM_NewMethodFailed", "The method \"$1\" could not be created.", name), 0);
    return false;
  }
  std::printf("Method %s created\n", name.ToUTF8().c_str());
  std::fflush(stdout);
  OpenEditorOfDescriptor(*nexa::VRefPtr<VProjectMethodDesc>::Adopt(new VProjectMethodDesc(&database, name, id)));
  return true;
}

// Open Method: the editor of the method of the name asked; an unknown name alerts.
void OpenMethodFromMenu(VQzDatabase& database) {
  VMethodList* list = database.GetMethodList();
  nexa::VString name;
  if (!list || !AskDesignName("DM_OpenMethodTitle", "Open Method", "DM_OpenMethodPrompt", "Name of the method to open:", name))
    return;
  const nexa::sLONG id = list->FindIdByName(name);
  nexa::VString stored;
  if (id == 0 || !list->GetMethodNameById(id, stored)) {
    ShowAlert(DesignMenuText("DM_NoSuchMethod", "There is no method named \"$1\".", name), 0);
    return;
  }
  OpenEditorOfDescriptor(*nexa::VRefPtr<VProjectMethodDesc>::Adopt(new VProjectMethodDesc(&database, stored, id)));
}

// The form editor's helpers, installed once a form editor may open.
void PrepareFormEditors() {
  VFormEditorMgr::SetNumberingAsker(AskNumbering);
  InstallPropertyList();
}

VDBQzTableProxy* FirstTableOf(VQzDatabase* database) {
  VDBQzTableProxy* table = nullptr;
  for (VTableIterator tables(database); !table && tables.GetTableNumber() != 0; tables.Next())
    table = tables.GetTableProxy();
  return table;
}

// The table of what the explorer has selected (a table, a field, a table form), else the first.
VDBQzTableProxy* TableChosenInExplorer(VQzDatabase& database) {
  if (const VExplorer* explorer = VExplorer::Get(&database, false); explorer && explorer->IsOpen()) {
    const ObjectQz* selected = explorer->GetSelectedObject();
    if (!selected) selected = explorer->GetSelectedFieldTable(nullptr);
    if (VDBQzTableProxy* table = selected ? selected->GetTable() : nullptr) return table;
  }
  return FirstTableOf(&database);
}

// The new-form dialog for the table (the designer may pick another one there); whether a form
// was made.
bool RunNewFormWizard(VDBQzTableProxy* table) {
  PrepareFormEditors();
  const nexa::VString made = RunNewFormDialog(table);
  if (made.IsEmpty()) return false;
  std::printf("Form made: %s\n", made.ToUTF8().c_str());
  std::fflush(stdout);
  return true;
}

// New Form: for the table chosen in the explorer.
void NewFormFromMenu(VQzDatabase& database) { RunNewFormWizard(TableChosenInExplorer(database)); }

// Open Form: "[Table]Form" or a project form's name, in its editor; an unknown one alerts.
void OpenFormFromMenu() {
  nexa::VString name;
  if (!AskDesignName("DM_OpenFormTitle", "Open Form", "DM_OpenFormPrompt", "[Table]Form, or the name of a project form:",
                     name))
    return;
  PrepareFormEditors();
  if (!VFormEditorMgr::OpenFormEditorByName(name))
    ShowAlert(DesignMenuText("DM_NoSuchForm", "There is no form named \"$1\".", name), 0);
}

// Build Application: the settings "buildApp.xml" beside the structure, its folders under the
// settings' destination ("Build" beside the structure by default), logged there.
void BuildApplicationOfDatabase(VQzDatabase& database) {
  namespace fs = std::filesystem;
  const fs::path structure(database.GetStructureFile().ToUTF8());
  BuildApplicationSources sources;
  sources.structureFile = structure.string();
  sources.sourceFolder = structure.parent_path().string();
  sources.settingsFile = (structure.parent_path() / "buildApp.xml").string();
  sources.defaultIcon = (fs::path(GetApplicationResourcesFolder()) / "Images" / "BuiltApplication.png").string();
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    sources.deskrunProgram = program.string();
    sources.serverProgram = (program.parent_path() / "qzserver").string();
  }
  if (!AskBuildApplicationSettings({sources.settingsFile, structure.stem().string()})) return;
  fs::path out = structure.parent_path() / "Build";
  std::unique_ptr<VXmlPrefsFile> settings = OpenPlistFile(nexa::VString(sources.settingsFile.c_str()));
  nexa::VString destination;
  if (GetPlistString(*settings, nexa::VString("BuildDestinationFolder"), destination) && !destination.IsEmpty())
    out = structure.parent_path() / destination.ToUTF8();
  fs::create_directories(out, ec);
  LogBuild log(nexa::VString((out / "BuildApplicationLog.xml").string().c_str()));
  const nexa::sLONG result = BuildApplication(sources, out.string(), log);
  log.Save();
  for (nexa::sLONG i = 1; i <= log.GetCount(); ++i)
    std::printf("Build application: %s: %s\n", log.GetMessageType(i).ToUTF8().c_str(), log.GetMessage(i).ToUTF8().c_str());
  nexa::VString name;
  std::printf("Build application: %s (%s)\n", result == 0 ? "done" : "failed",
              (GetBuildResultName(result, &name), name.ToUTF8().c_str()));
  std::fflush(stdout);
  // The outcome on screen too: the folders built, or what stopped the build.
  nexa::VString said;
  for (nexa::sLONG i = 1; i <= log.GetCount(); ++i) {
    if (result != 0 && log.GetMessageType(i).ToUTF8() == "Comment") continue;
    said.AppendString(log.GetMessage(i)).AppendCString("\r");
  }
  nexa::VString text = result == 0 ? DesignMenuText("DM_BuildDone", "The application was built.\r$1", said)
                                    : DesignMenuText("DM_BuildFailed", "The application was not built ($1).\r", name);
  if (result != 0) {
    text.AppendString(said);
    text.AppendString(DesignMenuText("DM_BuildLog", "See $1", nexa::VString((out / "BuildApplicationLog.xml").string().c_str())));
  }
  ShowAlert(text, 0);
}

bool IsWindowMenuAction(nexa::uLONG code) {
  return code == QzCode("WMIN") || code == QzCode("WMIA") || code == QzCode("WBAF") || code == QzCode("WAIF") ||
         code == QzCode("WSEL");
}
void RunWindowMenuItem(nexa::sLONG item);
void PrintFrontDesignWindow();

void CloseFrontDesignWindow();

// A design menu's action, as the design process takes it from its queue (with the item of the
// Window menu chosen).
bool RunDesignAction(nexa::uLONG code, nexa::sLONG item) {
  const DesignAction* action = FindDesignAction(code);
  if (!action) return false;
  VQzDatabase* database = gDesignDatabase;
  if (code == QzCode("QUIT")) {
    QuitDesignRun(true);
  } else if (!database) {
    return true;
  } else if (IsWindowMenuAction(code)) {
    // The fixed items go by their codes (a shortcut may give one without its item).
    constexpr std::pair<nexa::uLONG, nexa::sLONG> kFixed[] = {
        {QzCode("WMIN"), 1}, {QzCode("WMIA"), 2}, {QzCode("WBAF"), 4}, {QzCode("WAIF"), 5}};
    for (const auto& [fixed, number] : kFixed)
      if (code == fixed) item = number;
    RunWindowMenuItem(item);
  } else if (const nexa::sLONG page = ToolboxPageOfAction(code); page >= 0) {
    OpenToolboxPage(page, nullptr);
  } else if (code == QzCode("PRNT")) {
    PrintFrontDesignWindow();
  } else if (code == QzCode("CLOS")) {
    CloseFrontDesignWindow();
  } else if (code == QzCode("cALL")) {
    // The editors are the design process's: it closes them when it takes the command.
    const nexa::sLONG design = GetDesignProcessNumber();
    if (design > 0 && design != CurrentProcessNumber())
      PostCommandToProcess(design, QzCode("cALP"), 0, 0);
    else
      CloseDesignWindowsOfProcess(CurrentProcessNumber());
  } else if (code == QzCode("OPOL")) {
    ChooseAndOpenObjectLibrary();
  } else if (code == QzCode("CROL")) {
    CreateNewObjectLibrary();
  } else if (code == QzCode("NWMT")) {
    NewMethodFromMenu(*database);
  } else if (code == QzCode("OPMT")) {
    OpenMethodFromMenu(*database);
  } else if (code == QzCode("NWFM")) {
    NewFormFromMenu(*database);
  } else if (code == QzCode("OPFM")) {
    OpenFormFromMenu();
  } else if (code == QzCode("SPWZ")) {
    OpenSoapWizard(database);
  } else if (code == QzCode("GBSR")) {
    // Find in Design: the search dialog, then a results window.
    SearchAgain(database);
  } else if (code == QzCode("EXDX")) {
    ExportStructureDefinitionAsXML(database);
  } else if (code == QzCode("EXDH")) {
    ExportStructureDefinitionAsHTML(database);
  } else if (code == QzCode("EXPR")) {
    // With the Alt key down the same item writes a structure opener instead.
    if (nexa::VEventMgr::IsAlternateKeyDown())
      CreateStructureOpener(database);
    else
      ExportStructureAndResources(database);
  } else if (code == QzCode("SUGO") || code == QzCode("SULV")) {
    const bool globals = code == QzCode("SUGO");
    SearchUnusedObjects(database, globals, globals, !globals);
  } else if (code == QzCode("BDAP")) {
    BuildApplicationOfDatabase(*database);
  } else if (code == QzCode("REXP")) {
    // The Run menu's explorer: one window, brought to the front when it is open already.
    OpenRuntimeExplorer(database, true);
  } else if (code == QzCode("EXEM")) {
    RunExecuteMethodDialog();
  } else if (code == QzCode("TSAP")) {
    // The application starts as it opens, in a process of its own: the design windows stay in use
    // while its methods run, and it runs what the editors hold.
    SaveAllDesignWindows(CurrentProcessNumber());
    StartLanguageProcess(nexa::VString("Application"), kMenuProcessKind, kMenuProcessOptions, kLanguageProcessStack,
                         [](taskuser& record, VQzDatabase& opened) {
                           opened.RunDatabaseMethod(record.GetLanguageContext(), kDatabaseMethod_OnStartup, 0, nullptr);
                         });
  } else if (code == QzCode("bckp") || code == QzCode("rsbk")) {
    RunBackupApplicationCommand(code, 0);
  } else if (code == QzCode("RPRT") || code == QzCode("LBLS")) {
    // On the user mode's table when it has one, else on the first table; a cancel says nothing.
    const nexa::sLONG table = GetCurrentUserTable() > 0 ? GetCurrentUserTable() : 1;
    nexa::VString reason;
    const bool done = code == QzCode("RPRT")
                          ? NewQuickReportDialog(GetUserTableContext(table), nullptr, &reason)
                          : PrintLabels(GetUserTableContext(table), false, true, nexa::VString(kLabelEditorName), &reason);
    if (!done && !reason.IsEmpty()) ShowAlert(reason, 0);
  } else if (code == QzCode("DBST")) {
    nexa::VString name;
    database->GetName(name, true);
    VQzPreferences::ShowSettingsDialog(nexa::VString(), database, name, false, false);
  } else if (code == QzCode("PREF")) {
    VQzPreferences::ShowSettingsDialog(nexa::VString(), nullptr, nexa::VString(), false, false);
  } else if (code == QzCode("StCp")) {
    // The compiler window shows the run's progress and errors; its end is printed as the
    // window's own Compile button prints it.
    if (!gDesignCompiler) gDesignCompiler.reset(ACompiler::Create(database));
    if (!gDesignCompiler) {
      std::fprintf(stderr, "qzdeskrun: no compiler library\n");
    } else {
      gDesignCompiler->ShowCompilerWindow();
      gDesignCompiler->Compile(true);
    }
  } else if (code == QzCode("CPWD")) {
    if (!gDesignCompiler) gDesignCompiler.reset(ACompiler::Create(database));
    if (gDesignCompiler)
      gDesignCompiler->ShowCompilerWindow();
    else
      std::fprintf(stderr, "qzdeskrun: no compiler library\n");
  } else {
    // 'EXPL' opens the explorer on the page it keeps; the others on theirs.
    VExplorer::Get(database, true)->Open(action->explorerPage);
  }
  return true;
}

bool IsDesignMenuCommandCarried(MenuCommand command) {
  nexa::sLONG parameter = 0, flag = 0;
  return FindDesignAction(GetActionForMenuCommand(command, parameter, flag)) != nullptr;
}

const char kDesignItemPrefix[] = "design:";

void RefreshDesignWindowMenu();
VQzDialog* RetainPrintableFrontDialog();

// The bar the design process shows: the built-in bar its front window gave it, else bar 1.
VQzMenuBar* DesignProcessBar(nexa::sLONG process) {
  VQzMenuBar* bar = GetProcessMenuBar(process);
  for (nexa::sLONG n = 2; n < kBuiltInMenuBarCount; ++n)
    if (bar && bar == GetBuiltInMenuBar(n)) return bar;
  return GetBuiltInMenuBar(1);
}

// The design menus' window shows the bar of the design process. Its choices are posted to the
// design process as their actions, as the menus of a process are, and it runs them between the
// turns of its windows' loop; while the form bar is shown, the items of the form editor go to the
// editor that was last in front, whose menu pass their states follow.
class DesignMenuDelegate : public nexa::IMenuDelegate {
 public:
  void DoMenuItemChosen(nexa::VMenuItem* item) override {
    const MenuCommand command = item ? ShownMenuItemCommand(*item, kDesignItemPrefix) : 0;
    if (!command) return;
    if (VFormEditorWindow* editor = FormBarEditor(); editor && VFormEditorWindow::RunsMenuCommand(command)) {
      editor->ChooseMenuItem(command);
      return;
    }
    nexa::sLONG parameter = 0, flag = 0;
    if (const nexa::uLONG action = GetActionForMenuCommand(command, parameter, flag))
      PostCommandToProcess(fProcess, action, parameter, command);
  }
  void DoMenuWillShow(nexa::VMenu* menu) override {
    // What follows the front window (Print) as it is now: a window may have come forward or
    // closed since the last menu showed.
    RefreshDesignWindowMenu();
    if (VFormEditorWindow* editor = FormBarEditor()) editor->UpdateDesignMenus();
    if (fShownBar && fBar && menu) RefreshShownMenu(*fBar, *menu, *fShownBar, kDesignItemPrefix, Carried(), this);
  }
  // The design process's bar, when it is not the one shown.
  void Show() {
    VQzMenuBar* bar = DesignProcessBar(fProcess);
    if (!fBar || !bar || bar == fShownBar) return;
    fShownBar = bar;
    FillShownMenuBar(*fBar, *bar, kDesignItemPrefix, Carried(), this);
  }
  nexa::sLONG fProcess = 0;
  nexa::VMenuBar* fBar = nullptr;  // the window's, while it is open

 private:
  VFormEditorWindow* FormBarEditor() const {
    return fShownBar && fShownBar == GetBuiltInMenuBar(3) ? VFormEditorWindow::GetDesignMenuEditor() : nullptr;
  }
  // What runs shows enabled as its menu has it; the other items disabled.
  std::function<bool(MenuCommand)> Carried() const {
    return [this](MenuCommand command) {
      return IsDesignMenuCommandCarried(command) || (FormBarEditor() && VFormEditorWindow::RunsMenuCommand(command));
    };
  }
  VQzMenuBar* fShownBar = nullptr;
};

// The window of the design menus: the bar the design windows share, as the frame of the design
// environment holds it, across the top of the screen.
struct DesignMenuWindow {
  nexa::VWindow window;
  DesignMenuDelegate delegate;
};
std::unique_ptr<DesignMenuWindow> gDesignMenuWindow;

// The Window menu of the design menus, over the menu the bars share: the design windows, by the
// tags their dialogs carry ('EXPL', 'FORM', 'PROC'...), while the design mode runs.
nexa::uLONG DesignWindowTag(const nexa::VWindow& window) {
  VQzDialog* dialog = VQzDialog::GetDialogOfWindow(window);
  if (!dialog) return 0;
  const nexa::uLONG tag = dialog->GetWindowTag();
  dialog->Release();
  return tag;
}

struct DesignWindowMenu {
  explicit DesignWindowMenu(vuzorere::MenuHandle kept) : menu(kept), windows(DesignWindowTag) {}
  VWindowMenu menu;
  VWindowMenuWindows windows;
};
std::unique_ptr<DesignWindowMenu> gDesignWindowMenu;

void RefreshDesignWindowMenu() {
  if (!gDesignWindowMenu) return;
  MarkFrontWindowCommands(gDesignWindowMenu->windows.Rebuild(gDesignWindowMenu->menu, gDesignDatabase != nullptr));
  // Print only for what prints: the form editor's palettes share its tag.
  VQzDialog* printable = RetainPrintableFrontDialog();
  SetMenuItemEnabled(MakeMenuCommand(kFileMenuID, kPrintItem), printable != nullptr);
  if (printable) printable->Release();
}

// File > Print of the design menus: the front editor prints as its own Print does.
void PrintFrontDesignWindow() {
  if (VQzDialog* printable = RetainPrintableFrontDialog()) {
    printable->HandleMenuSelection(MakeMenuCommand(kFileMenuID, kPrintItem), true);
    printable->Release();
  }
}

void InstallDesignWindowMenu(bool install) {
  gDesignWindowMenu.reset();
  SetWindowMenuRefresher(nullptr);
  nexa::sLONG item = 0;
  vuzorere::MenuHandle kept = install ? GetMenuForCommand(MakeMenuCommand(kWindowMenuID, 1), item) : nullptr;
  if (!kept) return;
  gDesignWindowMenu = std::make_unique<DesignWindowMenu>(kept);
  SetWindowMenuRefresher(RefreshDesignWindowMenu);
  RefreshDesignWindowMenu();
}

// Arrange in Front: the design windows that are shown one over the other from the top left,
// under the bar of the design menus, each a step right of and below the one behind it.
void CascadeDesignWindows() {
  const std::vector<nexa::VWindow> windows = gDesignWindowMenu->windows.GetListedWindows();
  nexa::GReal left = 0, top = 0;
  if (gDesignMenuWindow && !gDesignMenuWindow->window.IsNull()) {
    const nexa::VRect bar = gDesignMenuWindow->window.GetBounds();
    left = bar.GetLeft();
    top = bar.GetBottom();
  }
  constexpr nexa::GReal kStep = 24;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (!it->IsVisible()) continue;
    nexa::VWindow(*it).SetPos(nexa::VPoint(left, top));
    left += kStep;
    top += kStep;
  }
}

void RunWindowMenuItem(nexa::sLONG item) {
  if (!gDesignWindowMenu) return;
  // The item of the list as it was shown: the list is made again only once the choice is done.
  gDesignWindowMenu->windows.Choose(gDesignWindowMenu->menu, item);
  if (item == 5) CascadeDesignWindows();
  RefreshDesignWindowMenu();
}

// Another bar for the design process: the window shows it, and a form editor out of the front
// lets the form bar go when it is not the form bar.
void DesignMenuBarInstalled(nexa::sLONG) {
  if (!gDesignMenuWindow || CurrentProcessNumber() != gDesignMenuWindow->delegate.fProcess) return;
  VFormEditorWindow::FormBarReplaced();
  gDesignMenuWindow->delegate.Show();
}

// A window of the design process in front that is not the menus' own: the form bar answers for
// the editor no more, whatever that window installs.
void DesignDialogActivated(VQzDialog* activated) {
  if (!gDesignMenuWindow || CurrentProcessNumber() != gDesignMenuWindow->delegate.fProcess) return;
  VFormEditorWindow::OtherDialogActivated(activated);
  RefreshDesignWindowMenu();
}

}  // namespace

namespace {

// The window in front, the design menus' own aside, is asked to close as its close box asks: once
// the command has returned, by its own handler (what it holds stored, the explorer ending the run).
void CloseFrontDesignWindow() {
  std::vector<nexa::VWindow> windows;
  nexa::VWindowMgr::Get()->GetWindows(windows);
  for (const nexa::VWindow& w : windows) {
    if (w.GetKind() == nexa::EWindowKind::Tooltip || !w.IsVisible()) continue;
    if (gDesignMenuWindow && w == gDesignMenuWindow->window) continue;
    if (nexa::IWindowServer* server = nexa::GetWindowServer()) server->InjectCloseRequest(w.GetNativeWindow());
    return;
  }
}

}  // namespace

void OpenDesignMenuWindow(VQzDatabase* database) {
  if (gDesignMenuWindow || !GetBuiltInMenuBar(1) || !database) return;
  nexa::VString title;
  database->GetName(title, true);
  title += nexa::VString(" - Design");
  auto made = std::make_unique<DesignMenuWindow>();
  made->delegate.fProcess = CurrentProcessNumber();
  DesignMenuDelegate& delegate = made->delegate;
  made->window = MakeMenuBarWindow(title, nexa::VString("Design"), &delegate, [&delegate](nexa::VMenuBar& shown) {
    delegate.fBar = &shown;
    delegate.Show();
  });
  if (made->window.IsNull()) return;
  // Closing the frame of the design windows ends the design mode, as its Quit item does.
  made->window.SetCloseHandler([](nexa::VWindow&) { QuitDesignRun(true); });
  made->window.Show();
  gDesignMenuWindow = std::move(made);
  SetMenuBarInstalledHook(DesignMenuBarInstalled);
  VQzDialog::SetActivationHook(DesignDialogActivated);
  VFormEditorWindow::SetDesignMenusInOwnWindow(true);
  // The design windows without a bar of their own (the toolbox, the search results...) take the
  // shortcuts of the design menus, as their items are chosen there.
  SetBarOfBarlessWindows([](nexa::sLONG process) -> nexa::VMenuBar* {
    if (!gDesignMenuWindow || process != gDesignMenuWindow->delegate.fProcess) return nullptr;
    return gDesignMenuWindow->delegate.fBar;
  });
}

void CloseDesignMenuWindow() {
  if (!gDesignMenuWindow) return;
  SetMenuBarInstalledHook(nullptr);
  SetBarOfBarlessWindows(nullptr);
  VQzDialog::SetActivationHook(nullptr);
  VFormEditorWindow::SetDesignMenusInOwnWindow(false);
  std::unique_ptr<DesignMenuWindow> closing = std::move(gDesignMenuWindow);
  closing->delegate.fBar = nullptr;
  if (!closing->window.IsNull()) closing->window.Close();
}

namespace {

// The commands posted to the design process while its windows' loop ran (the design menus'
// actions), handled in their order. Taken without waiting for more: a wait would hand the display
// to the main task, which then queues the windows' events for this process, unread until the next
// command comes (the editor a menu opened never heard that it came to the front).
constexpr nexa::uWORD kCommandEvents = 1 << 10;
void TakeDesignCommands() {
  while (nexa::VRefPtr<VQzEvent> event = TakeProcessEvent(kCommandEvents)) {
    SetCurrentEvent(event.Get());
    event->HandleOnce();
    SetCurrentEvent(nullptr);
  }
}

// How long the design windows' loop may wait for an event: as long as the forms of the process
// wait between their idle steps (a timer, a button held still), a second at the most.
nexa::sLONG DesignIdlePeriodMs() { return std::clamp<nexa::sLONG>(ComputeFormIdlePeriod(), 1, 60) * 1000 / 60; }

bool IsQuitRequested() {
  VQzCoreApplication* app = VQzCoreApplication::Get();
  return app && app->IsQuitRequested();
}

bool HandleDesignCommand(VQzCommand* command) {
  // The library commands take the menu item's parameter (1 the built-in library); the form
  // editor's library button posts 'OPOL' the same way with no menu item.
  const bool fromMenu =
      command && command->value2 >= 65536 && IsDesignMenuCommandCarried(command->value2);
  if (command && gDesignDatabase && command->code == QzCode("OPOL") && (fromMenu || command->value2 == 0)) {
    if (command->value1 == 1)
      OpenDefaultObjectLibrary();
    else
      ChooseAndOpenObjectLibrary();
    return true;
  }
  if (fromMenu && gDesignDatabase && command->code == QzCode("CROL")) {
    CreateNewObjectLibrary();
    return true;
  }
  // Only what the design menus posted: the same codes posted for other reasons go on.
  if (fromMenu && RunDesignAction(command->code, command->value1)) return true;
  if (command && command->code == QzCode("RUNF") && gDesignDatabase) {
    // Run Form (the explorer's, the form editor's): what the editors hold is saved, then the form
    // runs in the user mode's windows, or, with no user mode in this process, in a window of a
    // process of its own: forms run outside the design process, whose windows stay in use while
    // the form's methods run. Without a process, in a window of its own here.
    SaveAllDesignWindows(CurrentProcessNumber());
    nexa::uBYTE flags[2] = {0, 0};
    if (IsUserModeActive())
      RunStandardAction(command->value2, command->code, flags, command->value1);
    else if (!RunFormInNewProcess(command->value1, command->value2))
      RunFormInOwnWindow(command->value1, command->value2);
    return true;
  }
  if (command && command->code == QzCode("cALP") &&
      (GetDesignProcessNumber() <= 0 || CurrentProcessNumber() == GetDesignProcessNumber())) {
    CloseDesignWindowsOfProcess(CurrentProcessNumber());
    return true;
  }
  if (command && command->code == kExplorerRefreshFormsCommand) {
    // A form made, renamed or deleted in another process, which told the other clients.
    RefreshTableInExplorerLists(gDesignDatabase, command->value1, command->value2, false);
    return true;
  }
  if (command && command->code == kExplorerRefreshListsCommand) {
    FollowDesignListChanges(gDesignDatabase);
    return true;
  }
  if (command && command->code == QzCode("PKWZ")) {
    // The database settings found primary keys to mend.
    OpenPrimaryKeyWizard(gDesignDatabase);
    return true;
  }
  if (command && command->value2 > 0 && command->value2 < 65536) {
    // A project method run from its editor's toolbar, by its number, with the code's options.
    const struct {
      nexa::uLONG code;
      bool debug, newProcess;
    } kRuns[] = {{QzCode("EXND"), false, false}, {QzCode("EXEM"), true, false}, {QzCode("EXEN"), false, true},
                 {QzCode("EXDN"), true, true}};
    for (const auto& run : kRuns)
      if (command->code == run.code) {
        if (gDesignDatabase)
          ExecuteMethodAsChosen(gDesignDatabase, command->value2, run.debug, run.newProcess, 0, false, nexa::VString());
        return true;
      }
  }
  if (command && command->code == QzCode("CDOC")) {
    // A language command's documentation, asked from the method editor or the explorer.
    ShowCommandHelp(command->value1);
    return true;
  }
  if (command && command->code == nexa::MakeOsType('T', 'O', 'O', 'L')) {
    // The toolbox page a page button or the design toolbar asked for (0: the last one).
    OpenToolboxPage(command->value1, nullptr);
    return true;
  }
  if (command && command->code == kCompilerCommand) {
    if (!gDesignCompiler) return true;
    // A compilation from the window ended: a designer who started the program from a terminal
    // sees there how long it took and what it left.
    const ACompilerRunOutcome& run = gDesignCompiler->GetLastRunOutcome();
    if (command->value1 == ACompiler::CompilerResultMessage(3, run.success) && run.kind == 3) PrintCompilation(run);
    gDesignCompiler->HandleCompilerCommand(command->value1, command->value2);
    return true;
  }
  return gCommandsBeforeDesign && gCommandsBeforeDesign(command);
}

void InstallDesignCommands(bool install) {
  if (install == gDesignCommandsInstalled) return;
  gDesignCommandsInstalled = install;
  if (install) {
    // The design tools' process from now on, for every process that changes what they show.
    SetDesignProcessNumber(CurrentProcessNumber());
    // A method run from the design tools may show its alert over their windows.
    gDesignTask = nexa::VTask::GetCurrentID();
    nexa::StModalWindow::SetHeldByEveryModalWindow(gDesignTask, true);
    if (taskuser* record = GetCurrentTaskUser()) {
      gKindBeforeDesign = record->GetKind();
      record->SetKind(kDesignProcessKind);
    }
    gCommandsBeforeDesign = VQzEvent::GetCommandHandler();
    VQzEvent::SetCommandHandler(HandleDesignCommand);
  } else {
    if (taskuser* record = GetProcessTaskUser(GetDesignProcessNumber())) record->SetKind(gKindBeforeDesign);
    SetDesignProcessNumber(-1);
    nexa::StModalWindow::SetHeldByEveryModalWindow(gDesignTask, false);
    if (VQzEvent::GetCommandHandler() == HandleDesignCommand) VQzEvent::SetCommandHandler(gCommandsBeforeDesign);
  }
}

// "Increm_Var": the first number and the step of the form editor's numbering of variables.
class NumberVariablesDelegate : public IQzDialogDelegate {
 public:
  void DialogOpened(VQzDialog* dialog) override {
    dialog->SetLongVariable(nexa::VString("vFirst"), first);
    dialog->SetLongVariable(nexa::VString("vInc"), step);
  }
  bool CanAccept(VQzDialog* dialog) override {
    first = dialog->GetLongVariable(nexa::VString("vFirst"));
    step = dialog->GetLongVariable(nexa::VString("vInc"));
    return true;
  }
  nexa::sLONG first = 1, step = 1;
};

bool AskNumbering(nexa::sLONG& first, nexa::sLONG& step) {
  NumberVariablesDelegate numbering;
  if (RunProgramDialogForm(nexa::VString("Increm_Var"), nexa::VString("Number Variables"), numbering) != 1) return false;
  first = numbering.first;
  step = numbering.step;
  return true;
}

// A designer who started the editor from a terminal sees there whether the code was stored, and
// where the text went when it was not.
void ReportMethodEditorOutcome(const std::string& method, MethodEditorWindow::Outcome outcome, const std::string& kept) {
  if (outcome == MethodEditorWindow::Outcome::Saved)
    std::printf("Method %s stored\n", method.c_str());
  else if (outcome == MethodEditorWindow::Outcome::Unchanged)
    std::printf("Method %s unchanged\n", method.c_str());
  else if (!kept.empty())
    std::printf("Method %s not stored (its text does not tokenize whole or could not be written); the text is kept in %s\n",
                method.c_str(), kept.c_str());
  else
    std::printf("Method %s not stored (its text does not tokenize whole or could not be written), and its text could not be kept\n",
                method.c_str());
  std::fflush(stdout);
}

// A method editor of the design mode as the design tools reach it (the registry of editor
// windows): found by its method, brought forward at a line, retitled, saved, and closed through
// `close`, which stores what it holds and deletes this.
class RegisteredMethodEditor final : public IDesignEditorWindow {
 public:
  RegisteredMethodEditor(MethodEditorWindow* window, VQzDatabase* database, const nexa::VString& name,
                         std::function<void()> close)
      : RegisteredMethodEditor(window, ProjectMethodOf(database, name), std::move(close)) {}
  // A trigger or a database method: found again by its table or its number.
  RegisteredMethodEditor(MethodEditorWindow* window, nexa::VRefPtr<VCodeDescriptor> descriptor, std::function<void()> close)
      : fWindow(window), fClose(std::move(close)), fProcess(CurrentProcessNumber()), fDescriptor(std::move(descriptor)) {
    RegisterDesignEditorWindow(this);
  }
  ~RegisteredMethodEditor() override { UnregisterDesignEditorWindow(this); }
  RegisteredMethodEditor(const RegisteredMethodEditor&) = delete;
  RegisteredMethodEditor& operator=(const RegisteredMethodEditor&) = delete;

  VCodeDescriptor* GetCodeDescriptor() const override { return fDescriptor.Get(); }
  nexa::sLONG GetProcess() const override { return fProcess; }
  void BringToFront() override { fWindow->GetWindow().Raise(); }

  // By its id: after a rename the descriptor gives the new name.
  static nexa::VRefPtr<VCodeDescriptor> ProjectMethodOf(VQzDatabase* database, const nexa::VString& name) {
    VMethodList* list = database ? database->GetMethodList() : nullptr;
    const nexa::sLONG id = list ? list->FindIdByName(name) : 0;
    return nexa::VRefPtr<VCodeDescriptor>::Adopt(id ? new VProjectMethodDesc(database, id)
                                                    : new VProjectMethodDesc(database, name));
  }
  // The method's name: titled as the editor titles itself.
  void SetTitle(const nexa::VString& title) override {
    nexa::VString full(title);
    full.AppendCString(" - Method");
    fWindow->GetWindow().SetTitle(full);
  }
  bool IsEditable() const override { return fWindow->IsEditable(); }
  bool IsModified() const override { return fWindow->IsModified(); }
  void HandleEditorCommand(nexa::uLONG command, nexa::sLONG value) override {
    if (command == kEditorCommandSave) {
      fWindow->Save();
    } else if (command == kEditorCommandRevert) {
      fWindow->Revert();
    } else if (command == kEditorCommandGotoLine) {
      fWindow->GoToLine(value);
    } else if (command == kEditorCommandClose) {
      // Nothing of this may be touched after: the close deletes it.
      const std::function<void()> close = fClose;
      close();
    }
  }

 private:
  MethodEditorWindow* fWindow;
  std::function<void()> fClose;
  nexa::sLONG fProcess;
  nexa::VRefPtr<VCodeDescriptor> fDescriptor;
};

// The registration of the editor --method-editor opened.
std::unique_ptr<RegisteredMethodEditor> gMethodEditorRegistration;

// The name a method editor's project method has now (renamed in the explorer meanwhile); the name
// it opened with for other code, or for a method no longer listed.
std::string CurrentMethodName(const RegisteredMethodEditor* registration, const std::string& opened) {
  const VCodeDescriptor* code = registration ? registration->GetCodeDescriptor() : nullptr;
  if (!code || code->GetKind() != kCodeProjectMethod || !code->GetDatabase() || code->GetIdentifier() == 0) return opened;
  nexa::VString name;
  if (!code->GetDatabase()->GetMethodName(code->GetIdentifier(), name) || name.IsEmpty()) return opened;
  return name.ToUTF8();
}

// A form editor of the designer as the design tools reach it (the registry of editor windows).
class RegisteredFormEditor final : public IDesignEditorWindow {
 public:
  explicit RegisteredFormEditor(VFormEditorWindow* window) : fWindow(window), fProcess(CurrentProcessNumber()) {
    RegisterDesignEditorWindow(this);
  }
  ~RegisteredFormEditor() override { UnregisterDesignEditorWindow(this); }
  RegisteredFormEditor(const RegisteredFormEditor&) = delete;
  RegisteredFormEditor& operator=(const RegisteredFormEditor&) = delete;

  // A project form's list is the database's.
  const void* GetFormListOwner() const override {
    if (fWindow->GetTable()) return fWindow->GetTable();
    return gDesignDatabase;
  }
  nexa::sLONG GetFormKey() const override { return fWindow->GetFormKey(); }
  nexa::sLONG GetProcess() const override { return fProcess; }
  void BringToFront() override { fWindow->GetWindow().Raise(); }
  void SetTitle(const nexa::VString& title) override { fWindow->GetWindow().SetTitle(title); }
  void HandleEditorCommand(nexa::uLONG command, nexa::sLONG) override {
    if (command == kEditorCommandSave)
      fWindow->SaveForm();
    else if (command == kEditorCommandClose)
      fWindow->CloseEditor(true);  // as its close box; closed, it deletes this
  }

 private:
  VFormEditorWindow* fWindow;
  nexa::sLONG fProcess;
};

std::map<VFormEditorWindow*, std::unique_ptr<RegisteredFormEditor>> gFormEditors;

// The dialog of the design window in front when it is a method editor's or a form editor's
// (retained); null for any other (the explorer, a palette, a results window) or none.
VQzDialog* RetainPrintableFrontDialog() {
  if (!gDesignWindowMenu) return nullptr;
  const std::vector<nexa::VWindow> windows = gDesignWindowMenu->windows.GetListedWindows();
  if (windows.empty() || !windows.front().IsVisible()) return nullptr;
  const nexa::VWindow& front = windows.front();
  bool printable = DesignWindowTag(front) == nexa::MakeOsType('P', 'R', 'O', 'C');
  for (const auto& entry : gFormEditors) printable = printable || entry.first->GetWindow() == front;
  return printable ? VQzDialog::GetDialogOfWindow(front) : nullptr;
}

void NoteFormEditor(VFormEditorWindow* window, bool opened) {
  if (opened)
    gFormEditors[window] = std::make_unique<RegisteredFormEditor>(window);
  else
    gFormEditors.erase(window);
}

// The editors the design tools open on methods (a method the wizard made), until they close or
// the design mode ends.
struct OpenedEditor {
  MethodEditorWindow* window;
  std::string method;
  std::unique_ptr<RegisteredMethodEditor> registration;
  std::string key;  // kind and code id: a trigger and a project method may share a name
};
std::vector<OpenedEditor> gOpenedEditors;

// Closed as by its close box: what it holds is stored.
void CloseOpenedEditor(std::vector<OpenedEditor>::iterator at) {
  OpenedEditor closing = std::move(*at);
  gOpenedEditors.erase(at);
  std::string kept;
  const std::string method = CurrentMethodName(closing.registration.get(), closing.method);
  const MethodEditorWindow::Outcome outcome = closing.window->CloseAndStore(&kept);
  ReportMethodEditorOutcome(method, outcome, kept);
}

// The registry's descriptor of what the method editor shows; null for code it does not edit.
nexa::VRefPtr<VCodeDescriptor> EditedDescriptor(const VCodeDescriptor& descriptor, const nexa::VString& name) {
  if (descriptor.GetKind() == kCodeProjectMethod) return RegisteredMethodEditor::ProjectMethodOf(gDesignDatabase, name);
  if (auto* trigger = dynamic_cast<const VTriggerMethodDesc*>(&descriptor))
    return nexa::VRefPtr<VCodeDescriptor>::Adopt(
        new VTriggerMethodDesc(gDesignDatabase, trigger->GetTableNumber(), trigger->GetIdentifier()));
  if (auto* method = dynamic_cast<const VDatabaseMethodDesc*>(&descriptor))
    return nexa::VRefPtr<VCodeDescriptor>::Adopt(
        new VDatabaseMethodDesc(gDesignDatabase, method->GetIdentifier(), name, method->GetNumber()));
  return nullptr;
}

bool OpenEditorOfDescriptor(const VCodeDescriptor& descriptor) {
  if (!gDesignDatabase) return false;
  nexa::VString name;
  descriptor.GetName(name, 0);
  // Only the kinds the method editor edits: another kind's name could be a project method's.
  nexa::VRefPtr<VCodeDescriptor> edited = EditedDescriptor(descriptor, name);
  if (!edited) return false;
  const std::string method = name.ToUTF8();
  // An editor is the method's, whatever it is named now: one opened before a rename (or the one
  // --method-editor opened) comes forward, and another method given the old name gets its own.
  const nexa::sLONG id = edited->GetIdentifier();
  if (IDesignEditorWindow* open = id != 0 ? FindMethodEditorWindow(gDesignDatabase, id) : nullptr) {
    open->BringToFront();
    return true;
  }
  const std::string key = std::to_string(descriptor.GetKind()) + ":" + (id != 0 ? std::to_string(id) : method);
  for (const OpenedEditor& opened : gOpenedEditors)
    if (opened.key == key) {
      opened.window->GetWindow().Raise();
      return true;
    }
  nexa::VString error;
  MethodEditorWindow* window = MethodEditorWindow::Open(
      gDesignDatabase, descriptor,
      [method, key](MethodEditorWindow::Outcome outcome, const std::string& kept) {
        std::string named = method;
        for (const OpenedEditor& e : gOpenedEditors)
          if (e.key == key) named = CurrentMethodName(e.registration.get(), method);
        std::erase_if(gOpenedEditors, [&](const OpenedEditor& e) { return e.key == key; });
        ReportMethodEditorOutcome(named, outcome, kept);
      },
      &error);
  if (!window) {
    std::fprintf(stderr, "qzdeskrun: no editor for the method %s: %s\n", method.c_str(), error.ToUTF8().c_str());
    return false;
  }
  auto registration = std::make_unique<RegisteredMethodEditor>(window, std::move(edited), [key] {
    auto at = std::find_if(gOpenedEditors.begin(), gOpenedEditors.end(), [&](const OpenedEditor& e) { return e.key == key; });
    if (at != gOpenedEditors.end()) CloseOpenedEditor(at);
  });
  gOpenedEditors.push_back({window, method, std::move(registration), key});
  return true;
}

void CloseOpenedEditors() {
  while (!gOpenedEditors.empty()) CloseOpenedEditor(gOpenedEditors.end() - 1);
}

void QuitDesignRun(bool ok) {
  VQzCoreApplication* app = VQzCoreApplication::Get();
  if (!app) return;
  if (!ok) app->SetExitStatus(1);
  app->RequestQuit(0, 0, nullptr);
}

}  // namespace

bool IsDesignActionCarried(std::uint32_t action) { return FindDesignAction(action) != nullptr; }

bool IsKnownDesignEditor(const std::string& editor) {
  return editor.empty() || editor == "compiler" || editor == "compile" || editor == "new-form" ||
         editor == "runtime-explorer" || editor == "web-services-wizard" || editor.rfind("form-editor:", 0) == 0 ||
         editor.rfind("method-editor:", 0) == 0;
}

void StartDesignMode(VQzDatabase* database, const std::string& editor) {
  gDesignDatabase = database;
  // Design objects copied, duplicated and pasted between databases.
  if (database) {
    InitMover(database);
    InstallMoverInExplorer();
    // What the mover refuses reaches the developer as an alert, and folders paste after asking.
    SetMoverMessenger([](const nexa::VString& message) { ShowAlert(message, 0); });
    SetMoverConfirmer([](const nexa::VString& question) { return AskConfirmation(0, question); });
    CreateObjectLibraryManager();
    InstallObjectLibraryWindow();
    // Objects copied out of an open library name it as their source.
    SetMoverLibraryFinder([](const nexa::VString& uuid, bool* outBuiltIn) -> VQzDatabase* {
      VObjectLibDoc* library = FindObjectLibraryByUUID(uuid);
      if (outBuiltIn) *outBuiltIn = library && library->IsBuiltIn();
      return library ? library->GetLibraryDatabase() : nullptr;
    });
    InstallMoverInFormEditor();
  }
  SetCodeDescriptorEditorOpener(OpenEditorOfDescriptor);
  InstallDesignWindowMenu(true);
  SetMethodEditorListSource(&GetMethodEditorPaneList);
  InstallDesignListFollower(true);
  VFormEditorMgr::SetEditorListener(NoteFormEditor);
  // The explorer opens its forms in the form editor.
  SetFormEditorOpener([](VQzDatabase* database, VDBQzTableProxy* table, nexa::sLONG key) {
    VFormList* forms = table ? table->GetFormList() : database ? database->GetProjectFormList() : nullptr;
    nexa::VString name;
    if (!forms || !forms->GetFormAt(forms->FindFormByKey(key), nullptr, &name)) return false;
    PrepareFormEditors();
    return VFormEditorMgr::OpenFormEditor(table, key, name) != nullptr;
  });
  // The explorer's rename of a method asks its new name, and renames its calls too.
  SetExplorerMethodRenamer(&RunRenameMethodDialog);
  // Its menus export the dialog resources and open the Web Services wizard.
  VExplorerCommandHooks explorerCommands;
  explorerCommands.exportResources = &ExportDialogDatabaseResources;
  explorerCommands.soapWizard = &OpenSoapWizard;
  // And ask the search for a method's callers and dependencies, make forms and methods.
  explorerCommands.callers = &SearchCallers;
  explorerCommands.dependencies = &SearchDependencies;
  explorerCommands.formWizard = [](VQzDatabase*, VDBQzTableProxy* table) { return RunNewFormWizard(table); };
  explorerCommands.newProjectMethod = [](VQzDatabase* database) { return database && NewMethodFromMenu(*database); };
  SetExplorerCommandHooks(explorerCommands);
  SetFormPropertiesOpener([](VQzDatabase*, VDBQzTableProxy* table, nexa::sLONG key) {
    PrepareFormEditors();
    return VFormEditorMgr::ShowFormInformation(table, key);
  });
  if (editor.rfind("method-editor:", 0) == 0) {
    const std::string argument = editor.substr(std::strlen("method-editor:"));
    gMethodEditorName = argument;
    nexa::VString error;
    const nexa::VString name(argument.c_str());
    gMethodEditor = MethodEditorWindow::Open(
        database, name,
        [argument](MethodEditorWindow::Outcome outcome, const std::string& kept) {
          gMethodEditor = nullptr;
          const std::string named = CurrentMethodName(gMethodEditorRegistration.get(), argument);
          gMethodEditorRegistration.reset();
          ReportMethodEditorOutcome(named, outcome, kept);
          QuitDesignRun(outcome != MethodEditorWindow::Outcome::NotStored);
        },
        &error);
    if (!gMethodEditor) {
      std::fprintf(stderr, "qzdeskrun: no editor for the method %s: %s\n", argument.c_str(), error.ToUTF8().c_str());
      QuitDesignRun(false);
      return;
    }
    gMethodEditorRegistration = std::make_unique<RegisteredMethodEditor>(gMethodEditor, database, name, [] {
      // Closed from the design tools as by its close box; the run ends with it.
      std::string kept;
      const std::string named = CurrentMethodName(gMethodEditorRegistration.get(), gMethodEditorName);
      const MethodEditorWindow::Outcome outcome = std::exchange(gMethodEditor, nullptr)->CloseAndStore(&kept);
      ReportMethodEditorOutcome(named, outcome, kept);
      gMethodEditorRegistration.reset();
      QuitDesignRun(outcome != MethodEditorWindow::Outcome::NotStored);
    });
    // Its process is the design process, which takes the design tools' commands; the editor's
    // form is this process's too: its window's events are run here while it is open.
    InstallDesignCommands(true);
    const nexa::sLONG process = CurrentProcessNumber();
    while (gMethodEditor && !IsQuitRequested()) {
      const bool acting = nexa::VApplication::RunModalWhileSomeoneActs([process] {
        return !gMethodEditor || IsQuitRequested() || HasEventForProcess(kCommandEvents, process);
      });
      if (!acting) break;
      TakeDesignCommands();
    }
    return;
  }
  if (database && editor == "new-form") {
    // The new-form dialog for the first table: a designer who started it from a terminal sees
    // there which form it made.
    const nexa::VString made = RunNewFormDialog(FirstTableOf(database));
    if (made.IsEmpty())
      std::printf("No form made\n");
    else
      std::printf("Form made: %s\n", made.ToUTF8().c_str());
    std::fflush(stdout);
    QuitDesignRun(!made.IsEmpty());
    return;
  }
  if (database && editor == "runtime-explorer") {
    // The explorer on the running application; the program goes on while it is open and ends
    // with it.
    OpenRuntimeExplorer(database, false);
    const bool opened = GetRuntimeExplorer() != nullptr;
    // It watches the application's processes: they run on while it shows (a window loop of its
    // own would hold them all still).
    while (GetRuntimeExplorer() && IsFormUserPresent()) {
      RunFormWindowsStep();
      RunRuntimeExplorerIdle();
    }
    CloseRuntimeExplorer();
    QuitDesignRun(opened);
    return;
  }
  if (database && editor == "web-services-wizard") {
    // The wizard on the application's methods; the program ends with its window.
    OpenSoapWizard(database);
    const bool opened = GetSoapWizard() != nullptr;
    if (opened) nexa::VApplication::RunModalWhileSomeoneActs([] { return GetSoapWizard() == nullptr; });
    CloseSoapWizard();
    QuitDesignRun(opened);
    return;
  }
  if (database && editor.rfind("form-editor:", 0) == 0) {
    // The form's editor window; the program goes on while a designer can use it, and ends with
    // it (a form that cannot be opened ends the run with status 1).
    const std::string form = editor.substr(12);
    PrepareFormEditors();
    // The design process's commands (what the editor's buttons post) are taken as in the
    // explorer's run.
    InstallDesignCommands(true);
    const bool opened = VFormEditorMgr::OpenFormEditorByName(nexa::VString(form.c_str())) != nullptr;
    const nexa::sLONG process = CurrentProcessNumber();
    if (opened)
      VFormEditorMgr::RunWhileEditorsOpen(
          [process] { return IsQuitRequested() || HasEventForProcess(kCommandEvents, process); },
          [] {
            if (!IsQuitRequested()) TakeDesignCommands();
          });
    VFormEditorMgr::CloseAll();
    QuitDesignRun(opened);
    return;
  }
  if (database && editor.empty()) {
    // The design mode's own windows: the explorer, under the bar of the design menus; the program
    // ends with the explorer.
    InstallDesignCommands(true);
    OpenDesignMenuWindow(database);
    const bool opened = VExplorer::Get(database, true)->Open(0);
    // Looked up each time: a quit taken while a menu's dialog was up ends the design mode, and
    // the explorer with it, before that dialog returns.
    const auto explorerOpen = [database] {
      const VExplorer* explorer = VExplorer::Get(database, false);
      return explorer && explorer->IsOpen();
    };
    const nexa::sLONG process = CurrentProcessNumber();
    while (opened && explorerOpen() && !IsQuitRequested()) {
      const bool acting = nexa::VApplication::RunModalWhileSomeoneActs([&explorerOpen, process] {
        // Between events the dialogs left open (the explorer, the results windows of the search)
        // take their idle turns (timers, a button held still), the results windows their slices,
        // and the form editors the File menu opened get their palette's events and their asked
        // closes.
        IdleProcessDialogRecords();
        RunSearchResultsSlices();
        RunRuntimeExplorerIdle();
        PumpPropertyListPalette();
        VFormEditorMgr::CloseRequestedEditors();
        return !explorerOpen() || IsQuitRequested() || HasEventForProcess(kCommandEvents, process);
      }, nullptr, nullptr, DesignIdlePeriodMs());
      if (!acting) break;
      VFormEditorMgr::DeleteClosedWindows();
      TakeDesignCommands();
    }
    CloseSoapWizard();
    CloseAllSearchResults();
    VExplorer::Forget(database);
    CloseDesignMenuWindow();
    QuitDesignRun(opened);
    return;
  }
  if (!database || (editor != "compiler" && editor != "compile")) return;
  if (!gDesignCompiler) gDesignCompiler.reset(ACompiler::Create(database));
  if (editor == "compile") {
    // Compiled from the command line: the time and the outcome are printed, then the program
    // quits (its exit code says whether the compilation succeeded).
    if (!gDesignCompiler) {
      std::fprintf(stderr, "qzdeskrun: no compiler library\n");
      QuitDesignRun(false);
      return;
    }
    gDesignCompiler->SetPrintsErrors(true);
    // A run stopped, or whose source moved, left no code even without errors: it failed.
    const bool ok = gDesignCompiler->CompileAndWait(nullptr, nullptr) && gDesignCompiler->GetLastRunOutcome().success;
    PrintCompilation(gDesignCompiler->GetLastRunOutcome());
    QuitDesignRun(ok);
    return;
  }
  // Without a compiler library the window cannot run anything: it does not open.
  if (!gDesignCompiler) return;
  InstallDesignCommands(true);
  gDesignCompiler->ShowCompilerWindow();
  // An application with a menu bar runs on from it, the window beside; one without would end at
  // once: the run then goes on while the window is open, and ends with it.
  const nexa::sLONG process = CurrentProcessNumber();
  if (IsApplicationMenuBarShown() && !GetApplicationMenuBarWindow().IsNull() && GetMenuBarProcess() == process) return;
  const auto open = [] { return gDesignCompiler && gDesignCompiler->GetDialog(); };
  while (open() && !IsQuitRequested()) {
    const bool acting = nexa::VApplication::RunModalWhileSomeoneActs([&open, process] {
      // The window's timer follows the run between events.
      IdleProcessDialogRecords();
      return !open() || IsQuitRequested() || HasEventForProcess(kCommandEvents, process);
    }, nullptr, nullptr, DesignIdlePeriodMs());
    if (!acting) break;
    TakeDesignCommands();
  }
  QuitDesignRun(true);
}

namespace {

// The explorer's groups and the macros as the method editor's panes show them, one list per
// database and kind (and group), filled again each time a pane asks, so that a pane shows them as
// they are.
std::map<std::tuple<VQzDatabase*, nexa::sLONG, nexa::sLONG>, nexa::VRefPtr<VTree>> gFolderPaneLists;

VTree* FolderPaneList(VQzDatabase* database, nexa::sLONG kind, nexa::sLONG value) {
  GroupMgr* groups = GetGroupMgr(database);
  ObjectQzGroup* group = kind == kListOneFolder && groups ? groups->FindGroupObject(value) : nullptr;
  if (!groups || (kind == kListOneFolder && (!group || group->IsTrash()))) return nullptr;
  nexa::VRefPtr<VTree>& list = gFolderPaneLists[{database, kind, kind == kListOneFolder ? value : 0}];
  if (!list) list = nexa::VRefPtr<VTree>::Adopt(new VTree(database));
  list->RemoveAllItems(true, false, false, false, 1);
  if (kind == kListAllFolders) {
    // The groups at the top, each with everything it holds.
    if (const ObjectQzList* all = groups->GetList(kExplorerGroup)) AddListToTree(*all, list.Get(), true, false);
  } else if (group) {
    for (nexa::sLONG member : {kExplorerTable, kExplorerForm, kExplorerMethod, kExplorerGroup})
      if (const ObjectQzList* members = group->GetMemberList(member)) AddListToTree(*members, list.Get(), false, true);
  } else {
    // The folders' sub-menu: each group by its name (indented under its parent), its number as
    // "X", and the title of a pane that shows it.
    std::vector<nexa::VString> texts;
    std::vector<ObjectQzGroup*> found;
    nexa::sLONG selected = 0;
    groups->FillGroupPopup(texts, selected, kExplorerMethod, found);
    for (size_t i = 0; i < texts.size(); ++i) {
      if (!found[i]) continue;
      auto item = nexa::VRefPtr<VTreeItem>::Adopt(list->AddNewItem(texts[i], nexa::sLONG(i), kExplorerIconGroup, nullptr, 0));
      item->SetLongProperty(nexa::VString("X"), found[i]->GetID());
      nexa::VString title = GetKindLabel(kExplorerGroup, true);
      title.AppendCString(" : ");
      title += found[i]->GetNameText();
      item->SetTextProperty(nexa::VString("title"), title);
    }
  }
  list->DataChanged();
  return list.Get();
}

// The macros pane: the macros the macros menu offers (of the user's folder, then of the
// structure's), each with its place in that menu as "X", separators left out.
VTree* MacroPaneList(VQzDatabase* database) {
  nexa::VRefPtr<VTree>& list = gFolderPaneLists[{database, kListMacros, 0}];
  if (!list) list = nexa::VRefPtr<VTree>::Adopt(new VTree(database));
  list->RemoveAllItems(true, false, false, false, 1);
  ME_MacroArray macros;
  for (const std::filesystem::path& file : ListMacroFiles({std::filesystem::path(GetQzIniPath()).parent_path(),
                                                           database->GetStructureFilePath().parent_path()}))
    macros.LoadFile(file);
  nexa::sLONG place = 0;
  for (const ME_Macro& macro : macros.GetMacros()) {
    if (macro.hiddenFromMenu) continue;
    ++place;
    if (macro.name == nexa::VString("-")) continue;
    auto item = nexa::VRefPtr<VTreeItem>::Adopt(list->AddNewItem(macro.name, place, 0, nullptr, 0));
    item->SetLongProperty(nexa::VString("X"), place);
  }
  list->DataChanged();
  return list.Get();
}

}  // namespace

VTree* GetMethodEditorPaneList(VQzDatabase* database, nexa::sLONG kind, nexa::sLONG value, const nexa::VString&) {
  VObjectsLists* lists = database ? VObjectsLists::Get(database, true) : nullptr;
  if (!lists) return nullptr;
  if (kind == kListTableNames) return lists->GetTablesList();
  if (kind == kListTable) return lists->GetFieldsListOfTable(nexa::sWORD(value));
  if (kind == kListOnePlugin) return lists->GetPluginThemesList(nexa::sWORD(value));
  if (kind == kListFolderNames || kind == kListAllFolders || kind == kListOneFolder)
    return FolderPaneList(database, kind, value);
  if (kind == kListMacros) return MacroPaneList(database);
  // The current table has no name in this system.
  static const std::pair<nexa::sLONG, VTree* (VObjectsLists::*)()> kLists[] = {
      {kListAllTables, &VObjectsLists::GetTablesAndFieldsList}, {kListProjectForms, &VObjectsLists::GetProjectFormsList},
      {kListTableForms, &VObjectsLists::GetTableFormsList},     {kListMethods, &VObjectsLists::GetProjectMethodsList},

      {kListCommands, &VObjectsLists::GetCommandsList},         {kListCommandsByThemes, &VObjectsLists::GetCommandsByThemeList},
      {kListMenuBars, &VObjectsLists::GetMenusList},            {kListConstants, &VObjectsLists::GetConstantsList},
      {kListChoiceLists, &VObjectsLists::GetChoiceListsList},   {kListPictures, &VObjectsLists::GetPicturesList},
      {kListAllPlugins, &VObjectsLists::GetPluginsList},        {kListSQLKeywords, &VObjectsLists::GetSQLNameList1},
      {kListSQLFunctions, &VObjectsLists::GetSQLNameList2}};
  for (const auto& [listed, getter] : kLists)
    if (listed == kind) return (lists->*getter)();
  return nullptr;
}

void EndDesignMode() {
  VQzDatabase* database = gDesignDatabase;
  // Quit with the editor open: it closes as it would by its close box.
  if (gMethodEditor) {
    std::string kept;
    const std::string named = CurrentMethodName(gMethodEditorRegistration.get(), gMethodEditorName);
    const MethodEditorWindow::Outcome outcome = std::exchange(gMethodEditor, nullptr)->CloseAndStore(&kept);
    ReportMethodEditorOutcome(named, outcome, kept);
  }
  gMethodEditorRegistration.reset();
  InstallDesignCommands(false);
  CloseOpenedEditors();
  InstallDesignWindowMenu(false);
  SetCodeDescriptorEditorOpener(nullptr);
  SetMethodEditorListSource(nullptr);
  InstallDesignListFollower(false);
  SetFormEditorOpener(nullptr);
  SetFormPropertiesOpener(nullptr);
  SetExplorerCommandHooks({});
  CloseDesignMenuWindow();
  CloseAllSearchResults();
  gDesignDatabase = nullptr;
  SetMoverLibraryFinder(nullptr);
  DeleteObjectLibraryManager();
  ReleaseMover();
  VExplorer::ForgetAll();
  // The lists the method editor's panes showed.
  if (database) VObjectsLists::Forget(database);
  gFolderPaneLists.clear();
  CloseRuntimeExplorer();
  CloseSoapWizard();
  VFormEditorMgr::CloseAll();
  VFormEditorMgr::SetEditorListener(nullptr);
  gFormEditors.clear();
  gDesignCompiler.reset();
}
