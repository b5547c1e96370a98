#include "app/QzDesignMode.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "app/base/VQzCommand.h"
#include "app/base/VQzCoreApplication.h"
#include "app/base/VQzEvent.h"
#include "database/VQzDatabase.h"
#include "database/TableProxyHelpers.h"
#include "design/compiler/ACompiler.h"
#include "design/formeditor/VFormEditorWindow.h"
#include "design/formwizard/NewFormDialogs.h"
#include "design/debugger/VRuntimeExplorerDelegate.h"
#include "design/explorer/VExplorer.h"
#include "design/methodeditor/MethodEditorWindow.h"
#include "forms/input/InputForms.h"
#include "platform/fenestra/VApplication.h"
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

// One line of what a compilation did, as it ended: its time, its errors and warnings, the methods
// that got code (the others run interpreted).
void PrintCompilation(const ACompilerRunOutcome& run) {
  std::printf("Compiled in %.2f s: %d errors, %d warnings, %d of %d methods compiled%s\n", run.seconds, int(run.errors),
              int(run.warnings), int(run.compiled), int(run.methods), run.success ? "" : " (no code)");
  std::fflush(stdout);
}

bool HandleDesignCommand(VQzCommand* command) {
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
    gCommandsBeforeDesign = VQzEvent::GetCommandHandler();
    VQzEvent::SetCommandHandler(HandleDesignCommand);
  } else if (VQzEvent::GetCommandHandler() == HandleDesignCommand) {
    VQzEvent::SetCommandHandler(gCommandsBeforeDesign);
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

void QuitDesignRun(bool ok) {
  VQzCoreApplication* app = VQzCoreApplication::Get();
  if (!app) return;
  if (!ok) app->SetExitStatus(1);
  app->RequestQuit(0, 0, nullptr);
}

}  // namespace

bool IsKnownDesignEditor(const std::string& editor) {
  return editor.empty() || editor == "compiler" || editor == "compile" || editor == "new-form" ||
         editor == "runtime-explorer" || editor == "web-services-wizard" || editor.rfind("form-editor:", 0) == 0 ||
         editor.rfind("method-editor:", 0) == 0;
}

void StartDesignMode(VQzDatabase* database, const std::string& editor) {
  if (editor.rfind("method-editor:", 0) == 0) {
    const std::string argument = editor.substr(std::strlen("method-editor:"));
    gMethodEditorName = argument;
    nexa::VString error;
    const nexa::VString name(argument.c_str());
    gMethodEditor = MethodEditorWindow::Open(
        database, name,
        [argument](MethodEditorWindow::Outcome outcome, const std::string& kept) {
          gMethodEditor = nullptr;
          ReportMethodEditorOutcome(argument, outcome, kept);
          QuitDesignRun(outcome != MethodEditorWindow::Outcome::NotStored);
        },
        &error);
    if (!gMethodEditor) {
      std::fprintf(stderr, "qzdeskrun: no editor for the method %s: %s\n", argument.c_str(), error.ToUTF8().c_str());
      QuitDesignRun(false);
    }
    return;
  }
  if (database && editor == "new-form") {
    // The new-form dialog for the first table: a designer who started it from a terminal sees
    // there which form it made.
    VDBQzTableProxy* table = nullptr;
    for (VTableIterator tables(database); !table && tables.GetTableNumber() != 0; tables.Next())
      table = tables.GetTableProxy();
    const nexa::VString made = RunNewFormDialog(table);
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
    while (GetRuntimeExplorer() && IsFormUserPresent()) RunFormWindowsStep();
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
    VFormEditorMgr::SetNumberingAsker(AskNumbering);
    const bool opened = VFormEditorMgr::OpenFormEditorByName(nexa::VString(form.c_str())) != nullptr;
    if (opened) VFormEditorMgr::RunWhileEditorsOpen();
    VFormEditorMgr::CloseAll();
    QuitDesignRun(opened);
    return;
  }
  if (database && editor.empty()) {
    // The design mode's own window: the explorer; the program ends with it.
    VExplorer* explorer = VExplorer::Get(database, true);
    const bool opened = explorer->Open(0);
    if (opened) nexa::VApplication::RunModalWhileSomeoneActs([explorer] { return !explorer->IsOpen(); });
    VExplorer::Forget(database);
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
}

void EndDesignMode() {
  // Quit with the editor open: it closes as it would by its close box.
  if (gMethodEditor) {
    std::string kept;
    const MethodEditorWindow::Outcome outcome = std::exchange(gMethodEditor, nullptr)->CloseAndStore(&kept);
    ReportMethodEditorOutcome(gMethodEditorName, outcome, kept);
  }
  InstallDesignCommands(false);
  VExplorer::ForgetAll();
  CloseRuntimeExplorer();
  CloseSoapWizard();
  VFormEditorMgr::CloseAll();
  gDesignCompiler.reset();
}
