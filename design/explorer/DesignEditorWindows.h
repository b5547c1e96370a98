#pragma once
// The editor windows open on methods and forms, as the design tools reach them: the window of a
// method or a form is found, brought forward (at a line), retitled after a rename, asked to save
// or to close. Each editor registers itself while its window is open.
#include <functional>
#include <vector>

#include "platform/fundus/VString.h"

class IQzLanguageDatabase;
class VCodeDescriptor;
class VDBQzTableProxy;
class VQzDatabase;

// The commands an editor window takes.
constexpr nexa::uLONG kEditorCommandSave = nexa::MakeOsType('S', 'A', 'V', 'E');
constexpr nexa::uLONG kEditorCommandClose = nexa::MakeOsType('C', 'L', 'O', 'S');
constexpr nexa::uLONG kEditorCommandGotoLine = nexa::MakeOsType('m', 'G', 'T', 'O');
// The stored text or form shown again (after the design tools changed what is stored).
constexpr nexa::uLONG kEditorCommandRevert = nexa::MakeOsType('R', 'E', 'V', 'T');

class IDesignEditorWindow {
 public:
  virtual ~IDesignEditorWindow() = default;
  // A method editor's code (null for a form editor).
  virtual VCodeDescriptor* GetCodeDescriptor() const { return nullptr; }
  // A form editor's form: the owner of its form list (its table's proxy, or the database for a
  // project form) and its key; null and 0 for a method editor.
  virtual const void* GetFormListOwner() const { return nullptr; }
  virtual nexa::sLONG GetFormKey() const { return 0; }
  // The language process whose window it is.
  virtual nexa::sLONG GetProcess() const = 0;
  virtual void BringToFront() = 0;
  virtual void SetTitle(const nexa::VString& title) = 0;
  // 'SAVE', 'CLOS', 'REVT', or 'mGTO' with a line. A window may refuse to close.
  virtual void HandleEditorCommand(nexa::uLONG command, nexa::sLONG value) = 0;
  // Whether it holds what it shows under its design lock (may change it), and whether it shows
  // changes it did not store.
  virtual bool IsEditable() const { return false; }
  virtual bool IsModified() const { return false; }
};

void RegisterDesignEditorWindow(IDesignEditorWindow* window);
void UnregisterDesignEditorWindow(IDesignEditorWindow* window);
// In their opening order.
std::vector<IDesignEditorWindow*> GetDesignEditorWindows();

IDesignEditorWindow* FindMethodEditorWindow(const IQzLanguageDatabase* database, nexa::sLONG methodID);
IDesignEditorWindow* FindFormEditorWindow(const void* formListOwner, nexa::sLONG formKey);
// Brings the editor of the descriptor's method forward, at the line when not 0; true when one
// shows it. No window is opened here.
bool OpenMethodEditor(const VCodeDescriptor* descriptor, nexa::sLONG line);
// Opens the descriptor's method in an editor: the window showing it comes forward, else the
// program's opener makes one (the editor window lives above the design tools). False when none
// shows it, as without an opener.
using CodeDescriptorEditorOpener = std::function<bool(const VCodeDescriptor& descriptor)>;
void SetCodeDescriptorEditorOpener(CodeDescriptorEditorOpener opener);
bool OpenCodeDescriptorEditor(const VCodeDescriptor* descriptor);
// Opens a form (a table's, or with a null table the database's project form) in the form editor:
// the window showing it comes forward, else the program's opener makes one. False when none
// shows it, as without an opener.
using FormEditorOpener = std::function<bool(VQzDatabase* database, VDBQzTableProxy* table, nexa::sLONG formKey)>;
void SetFormEditorOpener(FormEditorOpener opener);
// The form itself; with `method` its form method, which the editor windows reach only when one
// is open on it already.
bool EditFormOrFormMethod(VQzDatabase* database, VDBQzTableProxy* table, nexa::sLONG formKey, bool method);
// A table's trigger, or a database method of that kind (1 to 16), in an editor: the one showing
// it comes forward, else the program's opener is asked. False when there is none (a subtable has
// no trigger) or no editor takes it. A client of a server tells the others who edits it.
bool EditTrigger(VQzDatabase* database, VDBQzTableProxy* table);
// The id of the table's trigger; 0 for none (a subtable has none).
nexa::sLONG GetTriggerOfTable(VQzDatabase* database, const VDBQzTableProxy* table);
bool EditDatabaseMethod(VQzDatabase* database, nexa::sLONG kind);
// The form's properties window (a table's form, or with a null table a project form), through
// the program's opener (the form editor lives above the design tools). False when there is no
// such form or nothing was stored.
using FormPropertiesOpener = std::function<bool(VQzDatabase* database, VDBQzTableProxy* table, nexa::sLONG formKey)>;
void SetFormPropertiesOpener(FormPropertiesOpener opener);
bool ShowFormPropertiesByKey(VQzDatabase* database, VDBQzTableProxy* table, nexa::sLONG formKey);
// A project method in an editor (at the line when not 0); a method the user may not change that
// no editor shows is refused with its alert when asked.
bool EditProjectMethod(VQzDatabase* database, nexa::sLONG methodID, bool alert, nexa::sLONG line);
// After a rename: the editor's title is its method's name.
void RetitleMethodEditor(const IQzLanguageDatabase* database, nexa::sLONG methodID);
void RetitleFormEditor(const void* formListOwner, nexa::sLONG formKey, const nexa::VString& title);
void CloseMethodEditorOf(const IQzLanguageDatabase* database, nexa::sLONG methodID);
void CloseFormEditorOf(const void* formListOwner, nexa::sLONG formKey);
// Every editor of the process saves what it edits (before a compilation, before a method runs).
void SaveAllDesignWindows(nexa::sLONG process);
// 'cALP': every editor of the process is asked to close, each once (one that refuses stays).
void CloseDesignWindowsOfProcess(nexa::sLONG process);
