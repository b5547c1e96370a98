#pragma once
// A form in use in a process: the form of a table (or a project form) loaded from its definition
// for display, entry or printing. The loaded definition is a form record with one chain of object
// records per page; the current object list is page 0's records followed by the current page's.
// VFormListContext (VFormListContext.h) is the context of a list form.
//
// The interpreter keeps a block's form context untyped; it is always one of these.
#include <memory>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"
#include "platform/pictor/VRegion.h"

namespace nexa {
class VContentView;
class VGraphicContext;
class VJSONObject;
}
struct LegacyRect;
class saisierec;

class GCVI_Handler;
class calcblock;
class VCurrentForm;
class VDBLanguageContext;
class VDBQzTableProxy;
class VFOLinkManager;
class VFormInfo;
class VFormPaintRecord;
class VFormRecord;
class VObjectRecord;
class VQzDatabase;
class VScriptRef;

class VFormContext : public nexa::VObject {
 public:
  // flags: the is-list flag of list forms.
  VFormContext(VQzDatabase* database, VDBLanguageContext* context, VDBQzTableProxy* table, nexa::sLONG flags);
  ~VFormContext() override;
  VFormContext(const VFormContext&) = delete;
  VFormContext& operator=(const VFormContext&) = delete;

  VQzDatabase* GetDatabase() const { return fDatabase; }
  VDBLanguageContext* GetLanguageContext() const { return fLanguageContext; }
  VDBQzTableProxy* GetTable() const { return fTable; }
  nexa::sLONG GetFlags() const { return fFlags; }
  bool IsList() const { return fFlags != 0; }
  // Taken from a process-wide count of the contexts made: the language knows a context by it.
  nexa::uLONG GetSerialNumber() const { return fSerialNumber; }
  // Once closing, the form and object methods are no longer called.
  void SetClosing(bool closing) { fClosing = closing; }
  bool IsClosing() const { return fClosing; }

  // --- loading ---
  // Loads the form's definition once (a second call selects the page again); false when the
  // current object list is empty. A definition that cannot be read leaves the context without one
  // and the reason in GetLoadErrorText, naming the form.
  bool LoadForm(VFormInfo* info, const nexa::VString* name, bool resolve, bool createFormMethod, bool measureOnly);
  // The form of a table context's slot, found in its table's form list (the project forms
  // without a table).
  bool LoadFormFromReference(const VCurrentForm& form, nexa::sLONG resolve, nexa::sLONG createFormMethod,
                             nexa::sLONG measureOnly);
  // A definition made from layout data that belongs to no form list.
  bool LoadFormFromLayout(const std::vector<nexa::uBYTE>& layout);
  // Reads the definition again (its objects are rebuilt).
  bool ReloadForm();
  bool IsLoaded() const { return fDefinition != nullptr; }
  VFormRecord* GetFormDefinition() const { return fDefinition; }
  VFormInfo* GetFormInfo() const { return fFormInfo; }
  nexa::sLONG GetFormKey() const { return fFormKey; }
  const nexa::VString& GetName() const { return fName; }
  // The method path of the form's method (no object name) or of one of its objects' methods.
  nexa::VString GetMethodPath(const nexa::VString& objectName) const;
  const nexa::VString& GetLoadErrorText() const { return fLoadError; }

  // --- pages and objects ---
  nexa::sLONG GetCurrentPage() const { return fCurrentPage; }
  // The first record of the new current object list (page 0's records, then the page's).
  VObjectRecord* SetPage(nexa::sLONG page);
  VObjectRecord* GetCurrentObjects() const { return fCurrentObjects; }
  // The factory: builds the form object of every record of every page, page 0 first.
  void CreatePageObjects(bool measureOnly);
  // Loaded only to be measured and discarded: its list boxes go without data or links (the
  // factories that drop the flag find it here).
  bool IsMeasureOnly() const { return fMeasureOnly; }
  // The form object of a record, chosen by its kind; the form objects plug in their classes, and
  // until they do every record keeps no object (null).
  nexa::VObject* CreateFormObject(VObjectRecord& record, nexa::sLONG page, bool measureOnly);
  using FormObjectFactory = nexa::VObject* (*)(VFormContext& context, VObjectRecord& record, nexa::sLONG page,
                                                bool measureOnly);
  static void SetFormObjectFactory(FormObjectFactory factory);
  static FormObjectFactory GetFormObjectFactory();
  // The first record of any page whose object name matches (wildcards allowed); null when none.
  VObjectRecord* FindObjectRecordByName(const nexa::VString& name) const;
  // A name no object of the form has: the base's trailing number goes up until one is free
  // ("group" gives "group1", "Button3" gives "Button4"); an empty base gives an empty name.
  nexa::VString MakeUniqueObjectName(const nexa::VString& base) const;
  // Links a new record into a page: in front with atFront (or into an empty page), after the
  // position's record when the position is in that page, else at the page's end.
  void InsertObjectRecord(VObjectRecord* record, nexa::sLONG page, VObjectRecord* position, bool atFront = false);
  // The record after (before) one in the current object list; the head (with wrap, the last)
  // when none is given. With wrap the list goes round, except that the head is not its own next.
  VObjectRecord* GetNextRecord(const VObjectRecord* record, bool wrap) const;
  VObjectRecord* GetPreviousRecord(const VObjectRecord* record, bool wrap) const;
  // Gives the event to every object of every page, then to the form method; stops at the first
  // object that answers something else than 0. The form objects run the object methods. Nothing
  // runs for an event the form does not take.
  nexa::sWORD BroadcastEvent(nexa::sLONG event);
  // The plug-in areas of every page are released in that mode (1: the areas of a list's rows
  // only; otherwise the others). Built with the form objects.
  void NotifyPluginAreas(nexa::sLONG mode);
  // The form method, made at load when asked and the form has one; null otherwise.
  VScriptRef* GetFormMethod() const { return fFormMethod.get(); }
  // Runs the form method for the event (the caller tests the form's events); 0 without a method
  // or once the form is closing.
  nexa::sWORD CallFormMethod(nexa::sLONG event);
  // The handler answers the method's status; outResult (may be null) gets what the method left in $0.
  using ObjectEventHandler = nexa::sWORD (*)(VFormContext& context, VObjectRecord& record, nexa::sLONG event,
                                             nexa::sLONG* outResult);
  // Installing a handler removes the test: install the test after it.
  static void SetObjectEventHandler(ObjectEventHandler handler);
  // The method of the record's object for the event, through the installed handler; 0 without
  // one or once the form is closing.
  nexa::sWORD CallObjectMethod(VObjectRecord& record, nexa::sLONG event, nexa::sLONG* outResult = nullptr);
  // Whether the record's object method runs for the event, and with which code: the installed
  // test's answer; a handler installed without a test is always asked (it tests for itself).
  using ObjectEventTest = bool (*)(VObjectRecord& record, nexa::sLONG event, nexa::sLONG* outDelivered);
  static void SetObjectEventTest(ObjectEventTest test);
  bool IsObjectEventEnabled(VObjectRecord& record, nexa::sLONG event, nexa::sLONG* outDelivered) const;

  // The form's size in pixels: a fixed size, or the objects' extent and the margins; 0 by 0
  // until a definition is loaded.
  void GetSize(nexa::sWORD* outWidth, nexa::sWORD* outHeight) const;
  // The user may resize the form's window (its record says so); false without a definition.
  bool IsResizable() const;
  // Whether the form follows its window in a direction, by that direction's scroll bar mode: 0,
  // 1 and 3 as the form is resizable, 2 and others never.
  bool AllowsResize(bool horizontal) const;
  void SetScrollBarModes(nexa::uBYTE horizontal, nexa::uBYTE vertical) {
    fHorizontalScrollMode = horizontal;
    fVerticalScrollMode = vertical;
  }

  // A list form's bands: the form bounds and geometry block of its form list entry, copied at
  // load; the first four words are the footer, header, detail and break markers. A printed form
  // takes them too: bound A counts its break markers, bound B its header-level markers.
  // --- what the form objects ask of the form they belong to ---
  // The input controller that shows the form for entry; null for printing and display (not
  // owned).
  saisierec* GetInputController() const { return fInputController; }
  void SetInputController(saisierec* controller) { fInputController = controller; }
  // A form shown by a dialog keeps the values of its variables at load.
  bool IsDialog() const { return fDialog; }
  void SetDialog(bool dialog) { fDialog = dialog; }
  // Set while the objects of the form are being made.
  bool IsLoadingObjects() const { return fLoadingObjects; }
  // The stored properties of the objects (one JSON object per object name), retained; null
  // when none.
  nexa::VJSONObject* GetStoredObjectProperties() const { return fStoredProperties; }
  void SetStoredObjectProperties(nexa::VJSONObject* properties);
  // Form coordinates to window coordinates: the form's origin in its window less the scroll
  // positions. A list puts a rectangle of its detail band in the row being drawn; a printed
  // form is moved by its place on the page.
  virtual void ConvertRect(nexa::VRect& outWindowRect, const LegacyRect& formRect) const;
  virtual bool IsPrinting() const { return false; }
  virtual bool IsRecordDisplay() const { return false; }
  // The view a context without a window of its own draws through; null for the others and
  // before the form is loaded.
  virtual nexa::VContentView* GetContentView() const { return nullptr; }
  void SetOrigin(nexa::GReal x, nexa::GReal y) { fOriginX = x, fOriginY = y; }
  nexa::GReal GetOriginX() const { return fOriginX; }
  nexa::GReal GetOriginY() const { return fOriginY; }
  // The part of the window to draw again; it grows until the window takes it. A form shown
  // inside another (a list subform) hands it to that one's.
  void InvalidateRect(const nexa::VRect& rect);
  void SetContainerContext(VFormContext* container) { fContainer = container; }
  VFormContext* GetContainerContext() const { return fContainer; }
  // The page subform object that shows this form inside its container's (not owned); null for a
  // form of its own window and for list subforms.
  void SetContainerObject(nexa::VObject* object) { fContainerObject = object; }
  nexa::VObject* GetContainerObject() const { return fContainerObject; }
  nexa::VRect TakeInvalidRect();
  const nexa::VRect& GetInvalidRect() const { return fInvalid; }

  // --- the form's timer ---
  // The period in ticks: 0 no timer, -1 due at every check. Setting it starts counting anew.
  void SetTimerPeriod(nexa::sLONG period);
  nexa::sLONG GetTimerPeriod() const { return fTimerPeriod; }
  // The tick the period counts from.
  void SetLastTimerTick(nexa::uLONG tick) { fLastTimerTick = tick; }
  // Due when the form method takes the timer event and the period was strictly exceeded since
  // the last tick (always with -1).
  bool IsTimerDue(nexa::uLONG now) const;
  // When due now: the last tick becomes now, and true.
  bool CheckTimer();

  // --- drawing ---
  // Draws the record's object unless it is hidden (the form objects install it).
  using ObjectDrawer = void (*)(VObjectRecord& record, nexa::VGraphicContext* gc, nexa::sLONG drawFlag);
  static void SetObjectDrawer(ObjectDrawer drawer);
  // How a record's object takes part in the two drawing passes (the form objects install the
  // question; without it no object paints itself).
  struct ObjectPainting {
    bool selfPainting = false;  // draws itself with its own window or engine
    bool webArea = false;
    bool pluginArea = false;
    bool hidden = false;
    bool offscreen = false;     // a plug-in area drawn into an offscreen the form copies
    VFormContext* subform = nullptr;
  };
  using PaintingQuery = ObjectPainting (*)(VObjectRecord& record);
  static void SetPaintingQuery(PaintingQuery query);

  // The part of the window given, in two passes: first the background and the ordinary objects
  // around the objects that paint themselves, then those objects over the whole area, so that
  // nothing paints over them. A list draws its bands and rows instead of the objects.
  virtual void Draw(nexa::VGraphicContext* gc, const nexa::VRect& area);
  // One pass over the region: background (first pass only), objects inside the frame.
  void DrawContent(nexa::VGraphicContext* gc, const nexa::VRegion& region, bool clip);
  bool IsSecondPass() const { return fSecondPass; }
  // A form drawn over what its container already painted.
  void SetNoBackground(bool none) { fNoBackground = none; }
  // The form's background over the rectangle, widened to whole pixels; nothing when it has
  // neither width nor height. Excluding, the objects that paint themselves are left alone.
  void DrawBackground(nexa::VGraphicContext* gc, const nexa::VRect& rect, bool excludeSelfPainting = false);
  // The objects of the current object list that meet the area and the filter (null: all);
  // records left out of the drawing passes are skipped.
  using RecordFilter = bool (*)(const VFormContext& context, const VObjectRecord& record, nexa::sLONG data);
  void DrawObjects(nexa::VGraphicContext* gc, const nexa::VRect& area, nexa::sLONG drawFlag, RecordFilter filter,
                   nexa::sLONG filterData, bool clip);
  void DrawObjects(nexa::VGraphicContext* gc, const nexa::VRegion& region, nexa::sLONG drawFlag,
                   RecordFilter filter, nexa::sLONG filterData, bool clip);
  // The objects in the rectangle; nothing for an empty one (printing draws so).
  void DrawObjectsInRect(nexa::VGraphicContext* gc, const nexa::VRect& rect, nexa::sLONG drawFlag,
                         RecordFilter filter, nexa::sLONG filterData, bool clip);
  // Where objects paint themselves: their window rectangles, and what the page subforms' own
  // forms give inside them; web areas only when asked. Kept until the next computation.
  const nexa::VRegion& ComputeObjectsRegion(bool includeWebAreas);
  // The plug-in areas, those of subforms included; true when there is one.
  bool ComputePluginAreasRegion(nexa::VRegion& outRegion, bool includeHidden, bool includeOffscreen);

  // --- scrolling: the form inside the part of its window that shows it (the frame) ---
  // The frame's size; until set, the form's own size.
  void SetFrameSize(nexa::GReal width, nexa::GReal height);
  // The frame in window coordinates.
  virtual nexa::VRect GetFrameRect() const;
  // The extent the scroll positions range over: the largest size over the pages.
  virtual void GetContentSize(nexa::sLONG* outWidth, nexa::sLONG* outHeight);
  // Measures the content again when forced or when it was declared out of date.
  nexa::uLONG UpdateContentSize(bool force);
  // Declares the content out of date, and takes the form's size again (a method may have changed
  // the definition's size rule).
  void InvalidateContentSize() {
    if (fDefinition) ComputeSize();
    ++fRequestedStamp;
  }
  nexa::sLONG GetContentWidth() const { return fContentWidth; }
  nexa::sLONG GetContentHeight() const { return fContentHeight; }
  nexa::sLONG GetHorizontalScroll() const { return fHorizontalScroll; }
  nexa::sLONG GetVerticalScroll() const { return fVerticalScroll; }
  nexa::sLONG GetMaxHorizontalScroll() const;
  nexa::sLONG GetMaxVerticalScroll() const;
  // The position is kept between 0 and the maximum; nothing happens when it does not change.
  // With redraw the moved objects are painted at once.
  void SetHorizontalScroll(nexa::sLONG position, bool updateScroller, bool redraw);
  void SetVerticalScroll(nexa::sLONG position, bool updateScroller, bool redraw);
  // Scrolls (either way asked) so that a rectangle of the form shows in the frame.
  virtual void ScrollToShow(const LegacyRect& formRect, bool horizontal, bool vertical);
  // The object from a to b against the frame from c to d: whether it scrolled.
  bool ScrollHorizontallyToShow(nexa::sLONG a, nexa::sLONG b, nexa::sLONG c, nexa::sLONG d);
  bool ScrollVerticallyToShow(nexa::sLONG a, nexa::sLONG b, nexa::sLONG c, nexa::sLONG d);
  // The objects moved in the window by scrolling: they take their new places and the frame is
  // drawn again.
  virtual void ObjectsMoved(nexa::sLONG dx, nexa::sLONG dy, bool update);
  using ObjectsMovedHook = void (*)(VFormContext& context, bool update);
  static void SetObjectsMovedHook(ObjectsMovedHook hook);
  // Paints what is invalid in the form's window at once (the form in a window installs it).
  void UpdateNow();
  using UpdateNowHook = void (*)(VFormContext& context);
  static void SetUpdateNowHook(UpdateNowHook hook);

  nexa::sWORD GetFormBoundA() const { return fFormBoundA; }
  nexa::sWORD GetFormBoundB() const { return fFormBoundB; }
  const nexa::sWORD* GetGeometryBlock() const { return fGeometry; }
  // A band of a list form grown or shrunk: its marker (and those below it) moved. Any of the 23
  // words of the geometry block (a printed form's markers by index).
  void SetMarker(nexa::sLONG which, nexa::sWORD position) {
    if (which >= 0 && which < 23) fGeometry[which] = position;
  }
  enum { kFooterMarker = 0, kHeaderMarker = 1, kDetailMarker = 2, kBreakMarker = 3 };

  // The groups of linked list boxes of this form, one per link key, in the order they were made.
  std::vector<std::unique_ptr<VFOLinkManager>>& GetLinkManagers() { return fLinkManagers; }

  // How long the form took to paint and resize, and its objects to paint (VFormDurations.h): null
  // until something was recorded.
  VFormPaintRecord* GetPaintRecord() const { return fPaintRecord.get(); }
  VFormPaintRecord& GetOrMakePaintRecord();

 protected:
  void SetSize(nexa::sWORD width, nexa::sWORD height);
  // Keeps the markers in order (0 <= header < detail <= break <= footer) whatever the entry held.
  virtual void FormLoaded(nexa::sWORD geometry[23]);

 private:
  void ComputeSize();
  // The table the form's definition is read for.
  VDBQzTableProxy* DefinitionTable() const;

  VQzDatabase* fDatabase;              // not retained
  VDBLanguageContext* fLanguageContext;  // not retained
  VDBQzTableProxy* fTable;
  nexa::sLONG fFlags;
  nexa::sLONG fFormKey = 0;
  VFormRecord* fDefinition = nullptr;  // owned
  VFormInfo* fFormInfo = nullptr;      // retained
  nexa::VString fName;
  nexa::sLONG fCurrentPage = 0;
  VObjectRecord* fCurrentObjects = nullptr;
  nexa::VString fLoadError;
  std::unique_ptr<VScriptRef> fFormMethod;
  nexa::sWORD fWidth = 0;
  nexa::sWORD fHeight = 0;
  nexa::uLONG fSerialNumber;
  bool fClosing = false;
  nexa::sWORD fFormBoundA = 0;
  nexa::sWORD fFormBoundB = 0;
  nexa::sWORD fGeometry[23] = {};
  saisierec* fInputController = nullptr;
  nexa::VJSONObject* fStoredProperties = nullptr;  // retained
  nexa::GReal fOriginX = 0, fOriginY = 0;
  nexa::VRect fInvalid;
  bool fDialog = false;
  bool fLoadingObjects = false;
  nexa::sLONG fTimerPeriod = 0;
  nexa::uBYTE fHorizontalScrollMode = 0, fVerticalScrollMode = 0;
  nexa::uLONG fLastTimerTick = 0;
  VFormContext* fContainer = nullptr;  // not owned
  nexa::VObject* fContainerObject = nullptr;  // not owned
  nexa::GReal fFrameWidth = -1, fFrameHeight = -1;
  nexa::sLONG fHorizontalScroll = 0, fVerticalScroll = 0;
  nexa::sLONG fContentWidth = 0, fContentHeight = 0;
  nexa::uLONG fContentStamp = 0, fRequestedStamp = 1;
  std::vector<std::unique_ptr<VFOLinkManager>> fLinkManagers;
  nexa::VRegion fObjectsRegion;
  bool fSecondPass = false;
  bool fNoBackground = false;
  bool fMeasureOnly = false;
  std::unique_ptr<VFormPaintRecord> fPaintRecord;
};

// Walks the object records of every page from page 0, each page once (page 0's records stop
// before the current page chained to them).
class VFormObjectIterator {
 public:
  explicit VFormObjectIterator(const VFormContext* context, const nexa::VString* nameFilter = nullptr);
  VObjectRecord* GetCurrent() const { return fCurrent; }
  void Next();

 private:
  bool Matches() const;
  VFormRecord* fDefinition;
  VObjectRecord* fCurrent = nullptr;
  VObjectRecord* fPageEnd = nullptr;
  nexa::sLONG fPage = -1;
  nexa::VString fFilter;
  bool fFiltered;
};

// The code's bit of a 64-bit event mask; false for codes outside 0 to 63.
// Errors of finding the form a subform shows: a table number outside the structure, a form that
// is missing or not accessible, a form already shown around the container (it would open inside
// itself without end).
enum : nexa::sLONG { kSubformErrorBadTable = 17, kSubformErrorNoForm = 81, kSubformErrorRecursiveForm = 48 };
// The form a subform inside the container shows: the table's (0: the project's), else for a table
// a project form of that name. Null with one of the errors above.
VFormInfo* FindSubformFormInfo(VQzDatabase* database, nexa::sLONG table, const nexa::VString& name,
                               const VFormContext* container, nexa::sLONG* outError);

bool TestEventMaskBit(nexa::uLONG8 mask, nexa::sLONG code);
// The test of printing and list display: codes 0 and 2 always, every code for a definition that
// is not a form record, else the code's bit (a double click going as a click); no definition and
// negative codes: false.
bool IsFormEventWanted(const VFormRecord* definition, nexa::sLONG code);

// Whether the form takes the event and with which code its method gets it: codes 0 and 2 and
// negative codes always; else the code's bit of the form's mask, a double click the form does not
// take going as a click when it takes clicks.
bool IsFormEventEnabled(const VFormRecord* definition, nexa::sLONG code, nexa::sLONG* outDelivered);

// A form's background over the rectangle, drawn by the painter (null: the screen's; paper always
// gets the printer's).
void PaintFormBackground(nexa::VGraphicContext* gc, const nexa::VRect& rect, GCVI_Handler* painter);

// The block's form context; null when it runs outside a form.
VFormContext* GetBlockFormContext(const calcblock* block);

// The definition of a form: its layout 'FOQZ' from the structure or the database's resource
// files, converted, with its inherited form's objects merged. Null with the reason in outError.
VFormRecord* LoadFormDefinition(VQzDatabase* database, VDBQzTableProxy* table, nexa::sLONG formKey,
                                nexa::sLONG* outError = nullptr);
// The objects of the inherited form's pages 0 and 1 go in front of the form's page 0; forms
// already merged are not merged again (a chain that loops back stops).
void MergeInheritedForm(VQzDatabase* database, VFormRecord* definition, std::vector<nexa::sLONG>& merged);
