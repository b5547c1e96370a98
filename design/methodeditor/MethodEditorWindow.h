#pragma once
// The method editor window: one project method's code in a code editor area, coloured, folded
// and completed as it is typed, with break points set in the gutter; the code is stored when
// the window closes (or on Ctrl+S) together with the window's rectangle and the editor state.
// The window is the dialog of the form "ObjectMethodEditor": its plug-in area "editor" (the code
// editor component's) shows the document, with the toolbar above and the list panes under it;
// the dialog's delegate, VObjectMethodEditorDelegate, does what the window does. This class is
// the handle its openers and the design tools hold.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/fenestra/VWindow.h"
#include "design/methodeditor/MethodEditorMacros.h"
#include "platform/fundus/VString.h"

class CodeEditorDocument;
struct CodeEditorSignals;
struct VObjectMethodEditorDelegate;
class VCodeDescriptor;
class VQzDatabase;
class VQzDialog;
class VQzTokens;

// The tokens a method's typed text is stored as: null unless the whole text tokenized (a text
// over the line limit is refused, not cut). `outResult` gets the conversion's result code.
VQzTokens* NewMethodTokensToStore(const nexa::VString& text, nexa::sWORD* outResult = nullptr);

// Writes the typed text of a method that could not be stored to "NAME.unstored.txt" in `folder`
// (replaced whole, never half written), so that closing the editor never loses it; the file's
// path, or empty when it could not be written either.
std::filesystem::path KeepUnstoredMethodText(const std::filesystem::path& folder, const nexa::VString& methodName,
                                             const nexa::VString& text);

// What a macro's tags expand to beside the selection and the method: the database's current user
// (the designer for a process not logged in), the system's user, the clipboards (0 the system's),
// today's date and the time of day in the language's numbered formats.
MacroContext MethodMacroContext(VQzDatabase* database);

// The rename of the variable at the caret (the code menu's "rename"), by the rename dialog above
// this library: it is given the variable's name, how to rename it in this method (old name, new
// name), and whether this method already has a variable of a name. Null: nothing is renamed.
using MethodVariableRenamer = void (*)(VQzDatabase* database, const nexa::VString& name,
                                       const std::function<void(const nexa::VString&, const nexa::VString&)>& renameInMethod,
                                       const std::function<bool(const nexa::VString&)>& takenInMethod);
void SetMethodVariableRenamer(MethodVariableRenamer renamer);

// Where a run choice of the toolbar goes: by default the application command posted to the
// application's process (1), with the method's number as its second value.
using MethodRunRequester = void (*)(nexa::uLONG command, nexa::sLONG methodID);
void SetMethodRunRequester(MethodRunRequester requester);

// After a change of the structure's names: every open method editor writes its list panes' titles
// again (a table's pane shows the table's name).
void RefreshMethodEditorTitles();

class MethodEditorWindow {
 public:
  // Why the window ended.
  enum class Outcome { Saved, Unchanged, NotStored };

  // Opens the project method of that name of the database, read-only when its design lock is
  // held elsewhere; null (with the reason in `outError`) when there is none or its code cannot
  // be read. `closed` hears the window end.
  // `keptPath` is where the text went when it could not be stored (empty when it could not be
  // kept either, and for the other outcomes).
  using ClosedHandler = std::function<void(Outcome, const std::string& keptPath)>;
  static MethodEditorWindow* Open(VQzDatabase* database, const nexa::VString& methodName, ClosedHandler closed,
                                  nexa::VString* outError = nullptr);
  // The same for the code a descriptor names: a project method by its name, a table's trigger by
  // its table, a database method by its number (or its name); null for another kind.
  static MethodEditorWindow* Open(VQzDatabase* database, const VCodeDescriptor& code, ClosedHandler closed,
                                  nexa::VString* outError = nullptr);
  ~MethodEditorWindow();

  // What closing does: the code stored when it changed, the window's rectangle stored and, when
  // the code was stored, the editor state (its folds and bookmarks describe that text); a text
  // that could not be stored is kept in a file beside the structure (its path in `keptPath`);
  // the window closed; then the editor is deleted. `closed` is not told.
  Outcome CloseAndStore(std::string* keptPath = nullptr);
  // Tokenizes and stores the text when it changed and may be stored; false when it does not
  // tokenize (nothing stored).
  bool Save();
  // The text printed in its styles after the print dialog (Ctrl+P); false when nothing was.
  bool Print();
  // The caret to the line that declares the variable or parameter at it (F12); false, and the
  // status line says so, when no line does.
  bool GoToDefinition();
  // The caret to the start of that line (from 1), unfolding what hides it.
  void GoToLine(nexa::sLONG line);
  // A four-character command ('SAVE', 'PRNT', 'mGTD', 'mCMT', 'mBMT', 'mFLD', 'mPa0' + k...;
  // `value`: the macro menu's item of 'mEXM'): false for one the editor does not handle. A menu
  // bar item goes through its command; false for one the application handles.
  bool DoCommand(nexa::uLONG code, nexa::sLONG value = 0);
  bool DoMenuItem(nexa::sLONG menu, nexa::sLONG item);
  // The method stored, then run by the application as the run choice says (1 as it is, 2 in the
  // debugger, 3 in a new process, 4 in a new process in the debugger); false, with nothing run,
  // for another choice or a text that could not be stored.
  bool Run(nexa::sLONG choice);
  // Whether the window's menu bar offers the item now (read-only, nothing selected, nothing to
  // save... disable theirs); an item the editor does not handle is offered when the application has
  // an action for it.
  bool IsMenuItemEnabled(nexa::sLONG menu, nexa::sLONG item);
  // An item of the code area's contextual menu (a right click shows it) by its identifier
  // ("copy", "comment", "goto_definition", "macro_" + n, "user_" + n...): false when it did nothing.
  bool DoContextMenuItem(const std::string& id);
  CodeEditorDocument& GetDocument();
  // What the code area tells the window (typed commands, copies, menus, tips...).
  CodeEditorSignals& GetAreaSignals();
  nexa::VWindow GetWindow() const;
  bool IsModified() const;
  // The method's design lock is held: the text may change. Without it (another editor, process
  // or client edits the method) the window shows the stored text read-only and stores no code.
  bool IsEditable() const;
  // The stored text again, the typed changes dropped; the design lock is asked for again when
  // it is not held, so that a method its holder released becomes editable. False when the
  // stored code cannot be read (the text stays).
  bool Revert();

  // The dialog on the form "ObjectMethodEditor" that shows the method, and its delegate, which
  // does what the window does.
  VQzDialog* GetDialog() const;
  // Pane `pane` (from 0) shows the list of that kind (a table's fields, a plug-in's themes: with
  // its number), as the pane's title menu chooses it.
  bool ShowInPane(int pane, nexa::sLONG kind, nexa::sLONG value);
  // What the run (1), macro (4) or clipboard (5) button does with the choice its long variable
  // ("me_tb_run", "me_tb_macro", "me_tb_clipboard") holds; false when nothing was done.
  bool DoToolbarChoice(nexa::sLONG number);

 private:
  friend struct VObjectMethodEditorDelegate;
  explicit MethodEditorWindow(std::unique_ptr<VObjectMethodEditorDelegate> impl);
  std::unique_ptr<VObjectMethodEditorDelegate> fImpl;
};
