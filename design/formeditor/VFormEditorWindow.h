#pragma once
// The form editor's window: a dialog of the program's dialogs, "Form_Editor" (the end user's
// "User_Form_Editor"), whose plug-in area "editor" is served in the process: the form is drawn
// there and the mouse and the keys edit its layout through the window's LayoutEditor. Above it
// the tool palette ("P1" to "P15", the end user's "U1" to "U17"), zoom buttons ("T30" to "T34",
// the zoom shown in the pop-up "tZoom") and the page shown ("vCurrentPage"). One window per form:
// opening a form that is open brings its window to the front.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/LayoutEditorTracking.h"
#include "platform/fenestra/VWindow.h"

class VDBLanguageContext;
class VDBQzTableProxy;
class VFormObject_Plugin;
class VQzDatabase;
class VQzDialog;
struct InProcessAreaEvent;
class FormEditorArea;
class FormEditorMenuDelegate;
class VFormEditorDialogDelegate;

// Editor commands: the menu's number in the high half, the item (from 1) in the low one.
constexpr nexa::uLONG EditorCommand(nexa::uLONG menu, nexa::uLONG item) { return menu << 16 | item; }
constexpr nexa::uLONG kCommandUndo = EditorCommand(1500, 1), kCommandRedo = EditorCommand(1500, 2),
                      kCommandCut = EditorCommand(1500, 4), kCommandCopy = EditorCommand(1500, 5),
                      kCommandPaste = EditorCommand(1500, 6), kCommandClear = EditorCommand(1500, 7),
                      kCommandSelectAll = EditorCommand(1500, 8), kCommandDuplicate = EditorCommand(1500, 9);
constexpr nexa::uLONG kCommandClose = EditorCommand(1400, 6), kCommandSave = EditorCommand(1400, 8),
                      kCommandRevert = EditorCommand(1400, 10), kCommandPageSetup = EditorCommand(1400, 19),
                      kCommandPrint = EditorCommand(1400, 20);
constexpr nexa::uLONG kCommandNumberVariables = EditorCommand(288, 16), kCommandDuplicateMany = EditorCommand(288, 15),
                      kCommandInsertObjectArea = EditorCommand(288, 25), kCommandFillMatrix = EditorCommand(288, 14);
// The objects' display mode (the document's): kCommandDisplayMode + 0 their formats (titles),
// + 1 their resources, + 2 their names.
constexpr nexa::uLONG kCommandDisplayMode = EditorCommand(288, 18);
// The object order (front, back, one up, one down) and grouping.
constexpr nexa::uLONG kCommandBringToFront = EditorCommand(288, 1), kCommandSendToBack = EditorCommand(288, 2),
                      kCommandBringForward = EditorCommand(288, 3), kCommandSendBackward = EditorCommand(288, 4),
                      kCommandGroup = EditorCommand(288, 6), kCommandUngroup = EditorCommand(288, 7);
// The alignment items are kCommandAlign + 1 to 9 (left, right, top, bottom, centres across and
// down, distributed down and across), + 11 the alignment dialog.
constexpr nexa::uLONG kCommandAlign = EditorCommand(109, 0), kCommandLayers = EditorCommand(289, 4),
                      kCommandPropertyList = EditorCommand(289, 2), kCommandScale = EditorCommand(289, 6),
                      kCommandRulerUnit = EditorCommand(289, 7), kCommandEntryOrder = EditorCommand(289, 1),
                      kCommandMagnetism = EditorCommand(289, 8);
// A new page after the last, a new page before the current one, the current page deleted; the
// Page menu's items are kCommandPage + 1 + the page number (0 to the last page).
constexpr nexa::uLONG kCommandAddPage = EditorCommand(289, 11), kCommandInsertPage = EditorCommand(289, 12),
                      kCommandDeletePage = EditorCommand(289, 13), kCommandPage = EditorCommand(106, 0);
// The Style menu's items are kCommandStyle + 1 (plain), + 2 to 6 (a style bit each), + 8 to 11
// (justifications) and + 13 to 19 (sizes).
constexpr nexa::uLONG kCommandStyle = EditorCommand(107, 0);
// The Font menu's items are kCommandFont + 1 + the font's place in the system's sorted list.
constexpr nexa::uLONG kCommandFont = EditorCommand(110, 0);
constexpr nexa::uLONG kCommandInheritedForm = EditorCommand(105, 1), kCommandPageZero = EditorCommand(105, 2),
                      kCommandPaper = EditorCommand(105, 4), kCommandRulers = EditorCommand(105, 5),
                      kCommandMarkers = EditorCommand(105, 6), kCommandMarkerLabels = EditorCommand(105, 7),
                      kCommandLimits = EditorCommand(105, 8);
// The display items, one item each: kCommandDisplayItem + the pop-up's index (0 to 10).
constexpr nexa::uLONG kCommandDisplayItem = EditorCommand(105, 20);
// The display item of the pop-up's index ("fe_visu_item"), and back (-1 for a value it does not
// offer).
nexa::sLONG DisplayItemOfIndex(nexa::sLONG index);
nexa::sLONG IndexOfDisplayItem(nexa::sLONG items);

// The drag data kind that names the form the dragged layout objects come from.
extern const char* const kEditorIdentityScrapKind;

// The palette's key table, as the 'DLKy' resources keep it: 8-byte records of four big-endian
// 16-bit values (character, unused, palette group, index in the group or -1 for the tool the
// group shows), read to the end; a last record cut short is left out.
struct PaletteKey {
  nexa::uWORD character = 0;
  nexa::sWORD group = 0;
  nexa::sWORD index = -1;
};
std::vector<PaletteKey> ParsePaletteKeyTable(const std::vector<nexa::uBYTE>& stored);
// The design editor's table (what 'DLKy' 10000 holds), in that stored form.
std::vector<nexa::uBYTE> DesignPaletteKeyTable();
// The editor's key table: 'DLKy' 10000 for the designer's editor, 10001 for the end user's, from
// the program's resources; without them (a program without its compiled resources) the
// designer's built-in table, and no keys for the end user.
std::vector<PaletteKey> LoadPaletteKeyTable(bool endUser);

class VFormEditorWindow {
 public:
  // The editor of the form of that key in the table's form list (the project forms for null).
  VFormEditorWindow(VDBQzTableProxy* table, nexa::sLONG formKey, const nexa::VString& formName);
  // The end user's editor of a user copy of the form: the copy's layout (the form resource
  // userCopyId) is what is read and saved, the base form stays as it is. It has a toolbar of its
  // own ("U1" to "U17": tools, revert, save, print) and closes without asking.
  VFormEditorWindow(VDBQzTableProxy* table, nexa::sLONG formKey, const nexa::VString& formName, nexa::sLONG userCopyId,
                    const nexa::VString& variantName);
  ~VFormEditorWindow();
  VFormEditorWindow(const VFormEditorWindow&) = delete;
  VFormEditorWindow& operator=(const VFormEditorWindow&) = delete;

  // Loads the form (a damaged one with what could be read, and an alert naming it) and shows
  // the window; false when the form cannot be had.
  bool Open();
  // Saves a changed form first (a failed save keeps the window and the edits), then writes the
  // editor settings and closes; whether it closed.
  bool CloseEditor(bool askToSave);
  // Stores the layout and the editor settings; an alert when the layout could not be stored.
  bool SaveForm();

  // The end user's object library, that the library button brings to the front.
  void SetLibraryPath(const nexa::VString& path) { fLibraryPath = path; }
  LayoutEditor* GetEditor() const { return fEditor.get(); }
  nexa::VWindow GetWindow() const { return fWindow; }
  VQzDialog* GetDialog() const { return fDialog; }
  // What the window shows in a text object of its form: "vCurrentPage"'s text, the zoom chosen
  // in "tZoom".
  nexa::VString GetShownText(const char* name) const;
  // The in-process callback of the form's "editor" area: the editor's events, by the area's
  // event codes (data: the window).
  static void EditorAreaCallback(void* data, InProcessAreaEvent& event);
  VDBQzTableProxy* GetTable() const { return fTable; }
  nexa::sLONG GetFormKey() const { return fFormKey; }
  // The palette's and the toolbar's variables ("fe_tool_select", "fe_tool_perm", "P"n...).
  nexa::sLONG GetVariable(const std::string& name) const;
  void SetVariable(const std::string& name, nexa::sLONG value);
  // Runs an editor command; whether it was one the editor knows. A command the form does not
  // allow now (nothing selected, a read-only form) sounds the beep and changes nothing.
  bool RunCommand(nexa::uLONG code);
  void GetCommandState(nexa::uLONG code, bool& enabled, bool& checked) const;
  // The Edit menu's Undo or Redo item text: the item followed by the name of the action it takes.
  nexa::VString UndoRedoText(bool redo) const;
  // Typing into an object's text on the form: started over the object (false for an object
  // without such a text or on a form that cannot change), ended with its text kept.
  bool StartTextEdit(LayoutObject* object);
  void EndTextEdit();
  // A click on a palette or toolbar object, by its name.
  void ObjectClicked(const std::string& name);
  // Makes a tool current; the palette follows.
  void SetTool(nexa::sWORD tool);
  // A letter typed in the editor picks its palette group's tool (the key table's, or the one
  // the group shows; cycling steps to the group's next tool); a letter of no group beeps.
  void SelectPaletteGroupByKey(nexa::uLONG character, bool cycle);
  void SetZoom(double zoom);
  // The area's window point of a form point, and of the centre of an object, or of one of its
  // knobs; false when the object is not on the page shown.
  bool FormPointToWindow(nexa::sWORD h, nexa::sWORD v, nexa::sLONG& x, nexa::sLONG& y) const;
  bool ObjectPointToWindow(const nexa::VString& name, nexa::sLONG knob, nexa::sLONG& x, nexa::sLONG& y) const;
  void RefreshToolbar();
  // A designer's window in front gives the design process the built-in form bar and answers for
  // its items until another window comes to the front; the end user's editor keeps its own.
  void InstallDesignMenus();
  // Closing, or out of the front: the bar no longer answers for this window, and Undo and Redo
  // name no action of its form any more.
  void ReleaseDesignMenus();
  // Out of the front: the bar is released, unless the design menus show in a window of their own
  // (the explorer's run), which is brought to the front to choose in: then the window answers for
  // the form bar until another bar is installed (FormBarReplaced) or another window of the process
  // comes to the front (OtherDialogActivated).
  void WentBehind();
  static void SetDesignMenusInOwnWindow(bool own);
  // The window the form bar answers for; null when none.
  static VFormEditorWindow* GetDesignMenuEditor();
  // The process shows another bar than the form bar now: its window lets it go.
  static void FormBarReplaced();
  // A window of the design process came to the front: unless it is the editor the bar answers for,
  // the bar is let go as on closing (the method editor, the search results... install no bar).
  static void OtherDialogActivated(VQzDialog* activated);
  // The window closes: it lets the bar go; with the menus in their own window, the built-in bar
  // the form bar replaced is the process's again.
  void ClosingDesignMenus();
  bool ShowsDesignMenus() const;
  // The form bar's items enabled and checked from the selection and the form's state.
  void UpdateDesignMenus();
  // An item chosen in the window's menu bar (its command, menu << 16 | item): as every dialog's
  // window, through its form's controller to the dialog's menu handling, which runs the command.
  bool ChooseMenuItem(nexa::uLONG code);
  // A command of the application by its four-character code ('UNDO', 'SAVE'...): the editor's
  // command of that action; false for a code that has none.
  bool RunActionCommand(nexa::uLONG action);
  // Whether an editor runs the item (menu << 16 | item) as its command while the form bar is shown:
  // the items of its own menus, Close and the items of its actions (RunActionCommand).
  static bool RunsMenuCommand(nexa::uLONG command);
  // What names this form in a drag's data: its database's structure and its key.
  std::string DragIdentity() const;
  // "[Table]Form", or the form's name for a project form.
  nexa::VString FormReference() const;
  // Whether the Close command was chosen and the window waits for its events to end to close.
  bool IsCloseRequested() const { return fCloseRequested; }
  bool IsUserEditor() const { return fUserCopyId != 0; }
  // Whether the end user's copy went from changed to saved while the window was open (it stays
  // so when it is changed again).
  bool WasSaved() const { return fSaved; }
  // The designer's session number in the settings record's type.
  static constexpr nexa::sLONG kSettingsSession = 1;

  // Held while an event or a command of the window runs: a window closed meanwhile (by another
  // process, during one of its dialogs) is deleted only once nothing of it runs any more.
  class StBusy {
   public:
    explicit StBusy(VFormEditorWindow& window) : fWindow(window) { ++fWindow.fBusy; }
    ~StBusy() { --fWindow.fBusy; }
    StBusy(const StBusy&) = delete;
    StBusy& operator=(const StBusy&) = delete;

   private:
    VFormEditorWindow& fWindow;
  };
  // Whether the window closed (its dialogs' callers stop there).
  bool IsClosed() const { return fClosing; }

 private:
  // The dialog's window on the form, its menu bar and its editor area; false without one.
  bool OpenDialog(const nexa::VRect& bounds);
  // The editor area over the whole window below the toolbar, at any window size.
  void LayOut();
  // The area's events, as EditorAreaCallback hands them over.
  void HandleAreaEvent(InProcessAreaEvent& event);
  // The form's focus on the editor area, the window's on its view.
  void FocusEditor();
  // The pages in a menu under "vCurrentPage"; the page chosen is shown.
  void ShowPageMenu();
  // The variables that show the editor's state: "D16" to "D19" (the order buttons, 1 while they
  // have too few objects selected), "fe_display" (limits 1, rulers 2, paper 4, inherited form 8,
  // page 0 16, markers 32), "vNum_Calque" (the current layer from 1), "P50" (0 while the window
  // holds the form's design lock, else 1; 2 for a protected form).
  void RefreshStatusVariables();
  // The toolbar's buttons enabled as the selection and the page shown allow.
  void RefreshToolbarStates();
  // A new window's layers all shown and pickable ("fe_calquev"N, "fe_calquea"N).
  void ShowEveryLayer();
  // The window's place and the view toggles into the form's settings record.
  void StoreSettings();
  nexa::VString MakeTitle() const;
  void RefreshTitle();
  // A click on the palette's "P"n (its value: the tool chosen in the group, or the action
  // pop-up's choice) or the toolbar's "T"n.
  void PaletteClicked(nexa::sLONG n, nexa::sLONG value);
  void ToolbarClicked(nexa::sLONG n);
  // A click on the end user's toolbar button "U"n.
  void UserToolbarClicked(nexa::sLONG n);
  // A layer's box of the window ("fe_calquev"N shown, "fe_calquea"N pickable): the document takes
  // the boxes as the layer palette's.
  void LayerBoxClicked();
  // Back to the form as last saved, once the user agrees; a beep when nothing changed since.
  void RevertToSaved();

  VDBQzTableProxy* fTable;
  nexa::sLONG fFormKey;
  nexa::VString fFormName;
  std::unique_ptr<LayoutEditor> fEditor;
  nexa::VWindow fWindow;
  VQzDialog* fDialog = nullptr;  // one reference, released with the window
  std::unique_ptr<VFormEditorDialogDelegate> fDelegate;
  VDBLanguageContext* fContext = nullptr;  // the form's variables, the window's own
  VFormObject_Plugin* fHostArea = nullptr;  // the form's "editor" area
  nexa::VRefPtr<FormEditorArea> fArea;      // shown over the host area while it runs
  nexa::VRefPtr<nexa::VFrame> fPressed;      // the part of the area a press went to
  std::unique_ptr<FormEditorMenuDelegate> fMenuDelegate;
  std::map<std::string, nexa::sLONG> fVariables;
  bool fClosing = false;
  bool fCloseRequested = false;
  int fBusy = 0;
  nexa::sLONG fUserCopyId = 0;
  nexa::VString fVariantName;
  nexa::VString fLibraryPath;  // the end user's object library; empty: none
  bool fSaved = false;
  bool fLoaded = false;  // the last Open read the form
  std::vector<PaletteKey> fKeys;
  friend class VFormEditorMgr;
  friend class VFormEditorDialogDelegate;
  friend class VDesignFormEditorDialogDelegate;
};

class VFormEditorMgr {
 public:
  // The window of the form, brought to the front, or a new one; null when the form cannot be
  // opened.
  static VFormEditorWindow* OpenFormEditor(VDBQzTableProxy* table, nexa::sLONG formKey, const nexa::VString& formName);
  // "[Table]Form" or a project form's name, in the host database; null and a message on
  // standard error when there is no such form.
  static VFormEditorWindow* OpenFormEditorByName(const nexa::VString& reference);
  // Runs the end user's editor of the user copy of the form named as the form itself (made from
  // the base form when there is none yet) modally, in the calling process, until its window
  // closes. 0 or one of the user form errors (-9752 when the copy cannot be read); saved tells
  // whether the copy was saved meanwhile.
  // A library path names the object library shown beside it: opened first when it is not open
  // yet (-9759 when it does not open, and no editor), and closed again after.
  static nexa::sLONG OpenUserFormEditor(VQzDatabase* database, VDBQzTableProxy* table, nexa::sLONG baseId,
                                        const nexa::VString& formName, bool& saved,
                                        const nexa::VString& libraryPath = nexa::VString());
  // The object libraries beside the end user's editor (the design tools install them): whether a
  // path names a library not open yet, opening it (false, after its alert, when it does not
  // open), closing its window. None installed: no library opens.
  struct ObjectLibraries {
    bool (*isNew)(const nexa::VString& path) = nullptr;
    bool (*open)(const nexa::VString& path) = nullptr;
    void (*close)(const nexa::VString& path) = nullptr;
  };
  static void SetObjectLibraries(const ObjectLibraries& libraries);
  static const ObjectLibraries& GetObjectLibraries();
  static VFormEditorWindow* FindEditorWindow(VDBQzTableProxy* table, nexa::sLONG formKey);
  static VFormEditorWindow* FindEditorOfWindow(nexa::WindowID window);
  static nexa::sLONG CountEditorWindows();
  // The form's information dialog, for the design tools: in the form's open editor window (its
  // settings kept with the form when accepted), else on the form alone under its design lock.
  // Whether it was accepted and stored.
  static bool ShowFormInformation(VDBQzTableProxy* table, nexa::sLONG formKey);
  // Handles events while an editor window is open and someone may act on it. `between`, when
  // given, says when to hand back to it (the process's own commands waiting) and is run then.
  static void RunWhileEditorsOpen(const std::function<bool()>& wake = {}, const std::function<void()>& between = {});
  // Handles events until that editor's window closes; the others may stay open.
  static void RunUntilEditorClosed(VFormEditorWindow* open);
  // Closes every editor window as the program quits: changes are saved; a form that cannot be
  // stored is closed anyway and named on standard error.
  static void CloseAll();
  // Closes the editors whose close was asked for from inside their own events (the Close
  // command), once those events are handled.
  static void CloseRequestedEditors();
  // A form of the database gone from the designers' reach (into the trash): its designer's editor
  // closes at once, its changes dropped, without asking. Table 0 for a project form.
  static void FormRemoved(const VQzDatabase* database, nexa::sLONG tableNumber, nexa::sLONG formKey);
  // An event script's "NAME", "NAME:knobK" or "X,Y" (form points) in the editor of the window,
  // or "prop:ID" (the value of a property's row) in the property list's window: the window
  // point; false when it names nothing there.
  static bool LocateScriptPoint(nexa::WindowID window, const std::string& what, nexa::sLONG& x, nexa::sLONG& y);
  // What asks the first number and the step of a numbering of variables (the "Increm_Var"
  // dialog, which the program installs); false when cancelled. Without one, nothing is numbered.
  using NumberingAsker = std::function<bool(nexa::sLONG& first, nexa::sLONG& step)>;
  static void SetNumberingAsker(NumberingAsker asker);

  // Told of each designer's editor window as it opens (true) and as it closes (false), so that
  // the design tools above can reach it; null: none.
  using EditorListener = void (*)(VFormEditorWindow* window, bool opened);
  static void SetEditorListener(EditorListener listener);
  // Called by the window as it closes; it is deleted by DeleteClosedWindows (once no event or
  // command of it runs).
  static void Forget(VFormEditorWindow* window);
  static void DeleteClosedWindows();
};
