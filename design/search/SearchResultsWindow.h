#pragma once
// The results window of a design search ("GFR_Results"): the list of results filling as the
// engine works in slices on the form's timer, the status and progress, and the buttons that open,
// remove, search again and replace. One window per search; an equal search brings its window
// forward and searches again. The search dialog ("GFR_GlobalFind") edits the program-wide search
// parameters each new window copies.
#include <memory>
#include <vector>

#include "design/search/VSREngine.h"
#include "design/search/VSRParams.h"
#include "platform/fundus/VMessage.h"
#include "platform/fundus/VObject.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class StNativeMethodRegistration;
class VQzDialog;
class VTree;

class SearchList_Delegate : public nexa::VObject, public IQzDialogDelegate {
 public:
  SearchList_Delegate(VQzDatabase* database, VSRParams* params, bool replaceWhenCompleted);
  ~SearchList_Delegate() override;

  QZ_DIALOG_DELEGATE_LIFE_OVERRIDES;
  void TimerEvent(VQzDialog* dialog) override;
  // The window's tick period brings the slices of a modeless window as its form timer would.
  void Idle(VQzDialog* dialog) override { TimerEvent(dialog); }
  void HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;

  // Searches again from the start, the list emptied.
  void Redo(VQzDialog* dialog);
  // Asks for the replacement text (the find text offered) and replaces every result; Cancel
  // changes nothing.
  void ConfirmReplace(VQzDialog* dialog);
  void ReplaceWith(VQzDialog* dialog, const nexa::VString& text);
  void RemoveSelected(VQzDialog* dialog);
  void UpdateStatus(VQzDialog* dialog);
  void UpdateProgress(VQzDialog* dialog);
  // Replaced rows italic, the others plain; titles and tips as the results now give them.
  void RefreshListItems();

  VSREngine* GetEngine() const { return fEngine.get(); }
  // Whether the delegate is still there (a dialog it showed may have outlasted its window).
  static bool IsLive(const SearchList_Delegate* delegate);
  VTree* GetList() const { return fList.Get(); }
  VSRParams* GetParams() const { return fParams.Get(); }
  nexa::sLONG GetWindowNumber() const { return fWindowNumber; }
  bool IsSearchCompleted() const { return fSearchCompleted; }
  // The title the confirmation of a replacement shows.
  nexa::VString ConfirmationTitle() const;

 private:
  void StartTimer(VQzDialog* dialog);

  VQzDatabase* fDatabase;
  // Shared with a replace under way: a dialog it shows may close the window, and the engine's
  // own call still runs to its end.
  std::shared_ptr<VSREngine> fEngine;
  nexa::VRefPtr<VTree> fList;
  nexa::VRefPtr<VSRParams> fParams;
  bool fSearchCompleted = false;
  bool fReplaceWhenCompleted;
  bool fOpenedOnce = false;
  nexa::sLONG fWindowNumber;
  std::unique_ptr<StNativeMethodRegistration> fNativeMethods;
};

// Opens a results window for the search (its delegate deletes itself with the window).
VQzDialog* OpenSearchResults(VQzDatabase* database, VSRParams* params, bool replaceWhenCompleted);
// An open window showing the same search is brought forward and searches again; else a new one.
VQzDialog* ShowSearchResults(VQzDatabase* database, VSRParams* params);
// A search asked for in another process, shown by the design process: an open window with the
// same parameters searches again, else a new one opens.
class VSearchListMessage : public nexa::VMessage {
 public:
  VSearchListMessage(VQzDatabase* database, VSRParams* params);

 protected:
  ~VSearchListMessage() override;
  void DoExecute() override;

 private:
  nexa::VRefPtr<VQzDatabase> fDatabase;
  nexa::VRefPtr<VSRParams> fParams;
};
// From another process the search is posted to the design process (true); in the design process,
// or with none, it is shown at once.
bool PostSearchResults(VQzDatabase* database, VSRParams* params);
// The open window of that number, or null.
SearchList_Delegate* FindSearchResultsWindow(nexa::sLONG number, VQzDialog** outDialog = nullptr);
nexa::sLONG CountSearchResultsWindows();
// Gives each open results window its slice when its period is due (the design mode's loop calls
// it between events).
void RunSearchResultsSlices();
void CloseAllSearchResults();

// The search dialog, modal; whether it was accepted (the global parameters then hold the search).
// The folder popup offers the database's explorer groups.
bool RunGlobalSearchDialog(VQzDatabase* database);
// The search dialog, then a results window on a copy of what it set.
void SearchAgain(VQzDatabase* database);
// The unused methods and global variables, or the unused local variables.
void SearchUnusedObjects(VQzDatabase* database, bool methods, bool globals, bool locals);
// Where the project method is called (its name in methods, menus and forms); nothing for a
// method the list does not know.
void SearchCallers(VQzDatabase* database, nexa::sLONG methodID);
// What the project methods use (tables, fields, forms, methods, plug-in commands), followed
// through the methods they call; nothing for none.
void SearchDependencies(VQzDatabase* database, const std::vector<nexa::sLONG>& methodIDs);
// A variable or a method renamed in all code: a search of the old name, replaced as soon as it
// is complete.
void StartRenameVariableInAllCode(VQzDatabase* database, const nexa::VString& oldName, const nexa::VString& newName);
// A project method renamed: in the method list under its lock, then, when asked, in all code
// through a results window that replaces as soon as its search is complete. A taken or invalid
// name shows an alert and changes nothing.
bool RenameProjectMethod(VQzDatabase* database, const nexa::VString& oldName, const nexa::VString& newName,
                         bool inCode);
void StartRenameMethodInAllCode(VQzDatabase* database, const nexa::VString& oldName, const nexa::VString& newName);
