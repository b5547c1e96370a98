#pragma once
// The design-side model of one form: its pages, the chain of layout objects on each page, the
// form's properties, the naming counters and the bookkeeping of changes. It binds the form to
// the place its layout resource 'FOQZ' is kept, reads that resource and writes it back (chunked
// 'FORM' of type 'LAYO'; the legacy record layouts are read too). Reference counted.
#include <functional>
#include <memory>
#include <vector>

#include "design/VFormProperties.h"
#include "design/VUndoLayout.h"
#include "design/specs/VLayoutObjectDrawingSpec.h"
#include "design/specs/VLayoutObjectFontSpec.h"
#include "legacy/compat/LegacyRect.h"
#include "platform/fundus/VObject.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VColor;
class VScrap;
class VGraphicContext;
class VPicture;
class VView;
}  // namespace nexa
class IQzDatabase;
class CPseudoResContainer;
class ILayoutEditor;
class GroupObject;
class LayoutObject;
class VDBQzTableProxy;
class VFormInfo;
class VFormList;
class VLayoutPageList;
class VQzDatabase;
class VQzUserLock;

// What the object mover makes of pasted objects: the document inserts them, the mover inserted
// them itself, or they are not pasted (the user cancelled, or what they use could not be copied).
enum class LayoutPasteResult { insert, inserted, refused };

class VLayoutDocument : public nexa::VRefCountable {
 public:
  // A document of the database with no form bound yet.
  explicit VLayoutDocument(VQzDatabase* database);
  // The form of that key in the form list of the table (the project forms when null).
  VLayoutDocument(VDBQzTableProxy* table, nexa::sLONG formKey, VQzDatabase* database);
  // The same with the layout read from a resource of its own id (the form key when 0).
  VLayoutDocument(VDBQzTableProxy* table, nexa::sLONG formKey, nexa::sLONG layoutId, VQzDatabase* database);
  // No database: the layout is read from and written to the given store.
  VLayoutDocument(VDBQzTableProxy* table, nexa::sLONG formKey, nexa::sLONG layoutId, CPseudoResContainer* store,
                  bool fromResourceChain);

  // --- pages (page -1 is the current page) ---
  nexa::sLONG CountPages() const;  // page 0 not counted; 0 without pages
  LayoutObject* GetPageFirstObject(nexa::sLONG page) const;
  LayoutObject* GetPageLastObject(nexa::sLONG page) const;
  // Appends a page after the last one and makes it current (page 0 when there are none yet).
  nexa::sLONG AddPage();
  void GoToPage(nexa::sLONG page);
  nexa::sLONG GetCurrentPage() const { return currentPage; }
  void InsertPage(nexa::sLONG page);
  bool DeletePage(nexa::sLONG page);
  // With undo, each is one action (33 change of page, 34 insertion, 19 deletion); without, the
  // history's own steps. SetCurrentPage clamps to the pages there are (1 for a negative page).
  void SetCurrentPage(nexa::sLONG page, bool withUndo);
  void InsertPage(nexa::sLONG page, bool withUndo);
  bool DeletePage(nexa::sLONG page, bool withUndo);
  // Goes delta pages on (1000: to a new page after the last), with undo; a page past the last is
  // made only in an editable document, and, but for 1000, when the user agrees.
  void MovePage(nexa::sLONG delta);
  // Removes a page below the page count without undo.
  void RemovePageEntry(nexa::sLONG page);
  nexa::sLONG CountObjects(nexa::sLONG page) const;  // groups descended
  nexa::sLONG CountAllObjects() const;
  // Links an object into the current page after another (null: at the head; the tail when after
  // is the page's last object or kAtTail).
  void InsertAfter(LayoutObject* object, LayoutObject* after);
  void AppendObject(LayoutObject* object) { InsertAfter(object, GetPageLastObject(-1)); }
  void Unlink(LayoutObject* object);
  // The top-level chain of the current page, in order.
  std::vector<LayoutObject*> SnapshotOrder() const;
  // The current page's chain rebuilt in that order, each object owned by owner (null: the page).
  void ReplaceChain(const std::vector<LayoutObject*>& order, LayoutObject* owner);
  void SelectAll(bool allLevels);
  void DeselectAll();
  LayoutObject* FindObjectByName(const nexa::VString& name) const;  // the current page, groups descended
  void DeleteAllObjects();

  // --- entry order ---
  static bool TakesPartInEntryOrder(const LayoutObject* object);
  // The object's place (from 1) among those taking part, groups descended: from page 0 on when
  // asked and another page is current, else on the current page; -1 when it does not take part.
  nexa::sLONG EntryOrderIndex(const LayoutObject* object, bool fromPageZero) const;
  // Moves the objects that take part in the entry order into reading order: top edges, left
  // edges for tops within 4 points of each other. All pages, or the selected objects of the
  // current page.
  void SortObjects(bool selectedOnly);

  // --- names ---
  // The kind's localized name followed by its counter, when the object has no name yet.
  void AssignDefaultName(nexa::sLONG kind, LayoutObject* object);
  // Control characters removed, then a number appended until no other object of the document
  // (nor one of the extra names) has it; the result is given to the object.
  void EnsureUniqueName(const nexa::VString& proposed, LayoutObject* object, const std::vector<nexa::VString>* extra);

  // --- changes ---
  void NoteModification();  // a change of what the form shows
  void NoteStructureEdit() { ++sourceChangeCount; }
  const VFormProperties& GetProperties() const { return properties; }
  VFormProperties& GetProperties() { return properties; }

  // --- the editor and the undo history ---
  void SetEditor(ILayoutEditor* e) { editor = e; }
  ILayoutEditor* GetEditor() const { return editor; }
  VUndoLayout& GetUndo() { return undo; }
  bool CanUndo() const { return undo.CanUndo(); }
  bool CanRedo() const { return undo.CanRedo(); }
  // Both count a change; Undo forgets the last duplication.
  void Undo(bool keepRedo = true);
  void Redo();
  void OpenUndoGroup(nexa::sWORD title);
  void OpenUndoGroupNamed(const nexa::VString& text);
  void CloseUndoGroup() { undo.CloseAction(); }
  void AddUndo(VUndoCmd* command) { undo.AddCommand(command); }
  // The state the form was saved in, for RevertToSaved.
  void SetSavedMark() { undo.SetSavedMark(); }
  // Plays the history back to the saved state.
  void RevertToSaved();
  // Drops the history; the methods its dropped commands queued are deleted then.
  void ForgetUndo();
  // Queues a method's code resource for deletion with the history (when the store has it).
  void QueueMethodDeletion(nexa::sLONG methodId);
  // Re-applies the form list's descriptor, drops the history and reads the stored layout again.
  void Revert();
  void Reload();
  // --- the design lock ---
  // Takes the form's design lock before editing: refused while another editor has the form
  // (the user is told so), not needed without a database. On success with revert the
  // form is read again. Editable follows; true when the lock was refused.
  bool AcquireEditLock(bool withWindow, bool revert);
  void ReleaseEditLock();
  // A second hold on the form's lock, taken and released on the editor's request; false when
  // refused.
  bool AcquireUserLock();
  void ReleaseUserLock();
  // The lock of a form that has just been given its key by its first save.
  void LockNewlyStoredForm();
  bool HoldsEditLock() const { return editLock.Get() != nullptr; }

  // An object whose creation was undone for good: deleted once the history's playback is over
  // (the page's chain still holds it until its order command runs).
  void DeferDelete(LayoutObject* object);

  // --- editing the current page (each change one undoable action) ---
  // A new object of a palette type (null for a type the palette has not, or a field without
  // tables); with insert it is added to the page.
  LayoutObject* CreateObject(nexa::sLONG type, nexa::sWORD h, nexa::sWORD v, bool useDefaultSize, bool insert);
  // Links a chain of new objects after the page's last, selected where their layer shows.
  void InsertObjectChain(LayoutObject* first, bool askForLevels);
  void DeleteSelection(nexa::sWORD undoTitle);
  void DuplicateSelection(nexa::sWORD offset);
  void ClearSelectedMethods();
  GroupObject* GroupSelection();
  void UngroupSelection();
  void SendBackward();
  void BringForward();
  void SendToBack();
  void BringToFront();
  void GroupListBoxes();
  void UngroupListBoxes();
  void RefreshListBoxGroup(nexa::sLONG number);
  // Every selected object from first (into groups and list boxes) but except is deselected.
  void DeselectAllExcept(LayoutObject* first, LayoutObject* except);
  // The objects (the selected ones, or all) on a scrap (the public one, emptied, for null), with
  // a description of the form and a picture; false when nothing was put.
  // A clipboard write that fails leaves the write error kResErr_IO as the legacy layer's memory
  // error (VQzLegacyGlobals), which callers read right after; a copy clears it first.
  bool CopyToScrap(nexa::VScrap* scrap, bool selectedOnly);
  bool WriteObjectsToScrap(nexa::VScrap* scrap, bool selectedOnly);
  // A chain read from a scrap; null when it holds none or it cannot be read.
  LayoutObject* ReadObjectsFromScrap(nexa::VScrap* scrap);
  // Reads and inserts; whether a chain was read (what became of it goes to outResult: a chain
  // the mover refused is not inserted, and the code the reader stored for it goes with it).
  bool PasteFromScrap(nexa::VScrap* scrap, LayoutPasteResult* outResult = nullptr);

  // --- drawing and bounds (option goes to the inherited form's drawing unchanged) ---
  // Draws a page (-1 the current one) into the rectangle, the objects moved by (dx, dy): page
  // 0's objects and the inherited form's first with withPageZero, only the selected ones with
  // selectedOnly; the area filled with the colour when one is given, else painted by the form's
  // background painter with drawBackground.
  void DrawPage(nexa::VGraphicContext& context, bool selectedOnly, nexa::sLONG page, bool withPageZero,
                bool drawBackground, const nexa::VRect& rect, nexa::sWORD dx, nexa::sWORD dy, nexa::sLONG option,
                const nexa::VColor* colour);
  // The knobs of the page's selected objects over what DrawPage drew (a group shows its own).
  void DrawSelectionKnobs(nexa::VGraphicContext& context, nexa::sLONG page, nexa::sWORD dx, nexa::sWORD dy) const;
  // What the page covers (empty when nothing): the form's fixed size, the object whose corner
  // sets the size, or the objects' union with the margins; at most 4000 wide.
  LegacyRect GetPageBounds(bool selectedOnly, nexa::sLONG page, bool withPageZero, nexa::sLONG option);
  // The size the form has where it is used: in a window at run time, or, with bands, laid out
  // down to its footer. Never empty.
  LegacyRect GetShownBounds(nexa::sLONG option);
  // Recomputes formWidth and formHeight; whether either changed.
  bool ComputeFormSize(nexa::sLONG option);
  // A new PNG picture of the page (empty when the page covers nothing); with selectedOnly the
  // selection's bounds inset by inset, moved to the origin.
  nexa::VPicture* MakePagePicture(bool selectedOnly, nexa::sLONG page, bool withPageZero, bool drawBackground,
                                  nexa::sLONG option, const nexa::VColor* colour, nexa::sLONG inset);
  // The same over the area given.
  nexa::VPicture* MakePagePicture(LegacyRect area, bool selectedOnly, nexa::sLONG page, bool withPageZero,
                                  bool drawBackground, nexa::sLONG option, const nexa::VColor* colour, nexa::sLONG inset);
  // The inherited form's document, loaded once (never this form itself).
  void EnsureInheritedDocument(nexa::sLONG option);
  LegacyRect GetInheritedBounds(nexa::sLONG option);
  void DrawInheritedForm(nexa::VGraphicContext& context, const nexa::VRect& rect, nexa::sWORD dx, nexa::sWORD dy,
                         nexa::sLONG option);
  // [Table]Field from the structure's names, for a document read from a store without database.
  nexa::VString GetStructureFieldReference(nexa::sLONG tableNumber, nexa::sLONG fieldNumber) const;

  // --- the layout resource ---
  // Reads the form's layout from its resource; false when the resource cannot be had (a damaged
  // layout still answers true, with what could be read, and the error in GetLoadError).
  bool LoadFromResource(nexa::sLONG target);
  // Reads a layout from bytes: chunked (in either byte order) or one of the legacy layouts.
  // 0 or the code of the first error.
  nexa::sLONG LoadFromBytes(const std::vector<nexa::uBYTE>& data, nexa::sLONG target);
  nexa::sLONG GetLoadError() const { return loadError; }
  // Writes the layout: the current page's chain is stored first, the objects re-sorted into
  // reading order when asked (and noSort is clear). False when a step failed.
  bool Save(std::vector<nexa::uBYTE>& out, bool sort, bool otherByteOrder = false);
  // Stores the layout into the form store under layoutId (a new id when the form has none yet),
  // removing the editor's caches; the form list's descriptor is updated by the caller.
  bool SaveToStore();
  // The protection stamp of a stored layout (0 when missing).
  static nexa::sLONG ReadProtectionStamp(CPseudoResContainer* store, nexa::sLONG layoutId);
  // The form list's entry of the form; null without database, list or entry (caller releases).
  VFormInfo* GetFormInfo() const;
  VFormList* GetFormList() const;

  std::vector<nexa::sLONG> pendingMethodIds;  // code resources deleted with the history
  std::vector<LayoutObject*> deferredObjects;
  VUndoLayout undo;
  nexa::sLONG formKey = 0;
  nexa::sLONG layoutId = 0;
  VQzDatabase* database = nullptr;
  CPseudoResContainer* formStore = nullptr;  // where the layout and the method code are kept
  VDBQzTableProxy* table = nullptr;
  VLayoutDocument* ownerDocument = nullptr;
  ILayoutEditor* editor = nullptr;
  nexa::sLONG sourceChangeCount = 0;
  nexa::sLONG changeCount = 0;
  nexa::sLONG dirtyCount = 0;
  std::unique_ptr<VLayoutPageList> pageList;
  nexa::sLONG currentPage = 0;
  LayoutObject* firstObject = nullptr;
  LayoutObject* lastObject = nullptr;
  LayoutObject* creatingObject = nullptr;  // the first clone while a duplication runs
  LayoutObject* lastDuplicateSource = nullptr;
  LayoutObject* lastDuplicate = nullptr;
  VFormProperties properties;
  nexa::sLONG editTarget = -1;  // the last load's argument; bits 0-3 are the load options
  bool showAlerts = true;
  bool fromResourceChain = false;
  bool userMode = false;
  VLayoutObjectFontSpec defaultFont;
  VLayoutObjectDrawingSpec defaultDrawing;
  nexa::VRefPtr<VQzUserLock> editLock;
  nexa::VRefPtr<VQzUserLock> userLock;
  bool lockOk = true;
  bool unprotected = false;
  bool editable = false;
  nexa::sWORD nameDisplayMode = 1;
  nexa::sLONG nameCounters[25] = {};
  nexa::sLONG listBoxGroupCounter = 0;
  std::vector<LayoutObject*> convertedObjects;  // list boxes made from legacy scrollable areas
  nexa::VView* frame = nullptr;  // the view the document is shown in, without an editor
  nexa::sLONG formWidth = 0;
  nexa::sLONG formHeight = 0;
  VLayoutDocument* inheritedDocument = nullptr;  // retained
  bool inheritedLookedUp = false;
  // The names of tables and fields when the document has no database (the form's table by number).
  const IQzDatabase* structure = nullptr;
  nexa::sLONG structureTable = 0;

 protected:
  ~VLayoutDocument() override;

 private:
  friend class VLayoutResourceReader;
  void Bind(VDBQzTableProxy* table, nexa::sLONG formKey, nexa::sLONG layoutId, CPseudoResContainer* store,
            bool fromResourceChain);
  void StoreCurrentChain();
  void LoadCurrentChain();
  void SortPage(nexa::sLONG page, bool selectedOnly);
  bool HasName(const nexa::VString& name, const LayoutObject* except, const std::vector<nexa::VString>* extra) const;
  nexa::sLONG ParseChunked(const std::vector<nexa::uBYTE>& data);
  void ParseLegacy(const std::vector<nexa::uBYTE>& data, bool withPages);
  void FlushPendingMethodDeletions();
  // Deletes a chain read from a scrap that goes nowhere, with the method code stored for it.
  void DiscardReadChain(LayoutObject* first);
  // The history dropped without deleting anything: the stored layout is read again.
  void DropHistory();
  void DeleteDeferredObjects(bool queueMethods);
  std::vector<LayoutObject*> SelectedTopLevel() const;
  // One stacking action: the page's chain in the order the function gives it.
  void Restack(const std::function<void(std::vector<LayoutObject*>&)>& reorder, bool redraw);

  nexa::sLONG loadError = 0;
};

// A new picture of page 1 (with page 0) of a stored form of the table (the project forms for
// null): the store is the database's when none is given; without database the structure names
// the fields. Null when the form cannot be read. asShown: of the size the form has where it is
// used (GetShownBounds), not the editor's page.
nexa::VPicture* MakeFormPicture(VQzDatabase* database, VDBQzTableProxy* table, nexa::sLONG formKey,
                                bool drawBackground, nexa::sLONG option, CPseudoResContainer* store,
                                nexa::sLONG layoutId, const IQzDatabase* structure = nullptr,
                                nexa::sLONG structureTable = 0, bool asShown = false);

// What the object mover adds to the clipboard's objects (their dependencies) and how it takes
// the objects read from a scrap into this database (their dependencies come from that same
// scrap). Without hooks nothing is added and pasted objects are inserted as they are.
struct LayoutScrapHooks {
  void (*addDependencies)(VLayoutDocument& document, nexa::VScrap& scrap, bool selectedOnly) = nullptr;
  LayoutPasteResult (*resolvePaste)(VLayoutDocument& document, LayoutObject* chain, nexa::VScrap& scrap) = nullptr;
};
void SetLayoutScrapHooks(const LayoutScrapHooks& hooks);
const LayoutScrapHooks& GetLayoutScrapHooks();

// The clipboard's kinds of layout objects (a form 'OBJS') and of the description of their form.
extern const char* const kLayoutObjectScrapKind;
extern const char* const kLayoutEditorScrapKind;
constexpr nexa::OsType kLegacyLayoutScrapKind = nexa::MakeOsType('O', 'B', 'Q', 'Z');

// A form 'OBJS' of the chain's objects (the selected ones when asked) with their method code.
bool WriteObjectChain(std::vector<nexa::uBYTE>& out, VLayoutDocument& document, LayoutObject* first, bool selectedOnly);
// A form 'Tmpl' of the objects (the kind defaults, Vers 4), without method code.
bool WriteKindDefaultsChain(std::vector<nexa::uBYTE>& out, const std::vector<LayoutObject*>& objects);
// The objects of such a form (or of a 'Tmpl'), a chain the caller owns; 0 or the code of the
// reader's error (no chain then).
nexa::sLONG ReadObjectChain(VLayoutDocument& document, const std::vector<nexa::uBYTE>& data, LayoutObject*& first);

// Writes a layout 'FORM' of type 'LAYO' from pages and properties (the writer Save uses).
bool WriteLayout(std::vector<nexa::uBYTE>& out, VLayoutDocument& document, bool otherByteOrder);
