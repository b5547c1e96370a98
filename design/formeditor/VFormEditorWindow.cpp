#include "design/formeditor/VFormEditorWindow.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>

#include "app/base/VQzLocalizationManager.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/DrawingObjects.h"
#include "design/FieldDrag.h"
#include "design/LayoutObject.h"
#include "design/VEditInPlace.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "listbox/VLayoutGridController.h"
#include "design/UserFormDirectory.h"
#include "design/VFormProperties.h"
#include "design/VUndoCommands.h"
#include "design/VUndoLayout.h"
#include "design/formeditor/CMagneticAnchors.h"
#include "design/formeditor/EditorContextMenus.h"
#include "design/formeditor/EditorCursors.h"
#include "design/formeditor/EditorDialogs.h"
#include "design/formeditor/EditorListBoxes.h"
#include "design/formeditor/FormEditorPreferences.h"
#include "design/formeditor/LayoutEditorArrange.h"
#include "design/formeditor/LayoutEditorAttributes.h"
#include "design/formeditor/LayoutEditorLayers.h"
#include "design/formeditor/LayoutEditorObjects.h"
#include "design/formeditor/LayoutEditorPrinting.h"
#include "design/formeditor/LayoutEditorRulers.h"
#include "design/formeditor/LayoutEditorTracking.h"
#include "design/formeditor/LayoutEditorRules.h"
#include "design/formeditor/PropertiesDelegate.h"
#include "design/formeditor/PropsPlugIn.h"
#include "design/formwizard/NewFormDialogs.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"
#include "forms/objects/VFormObject.h"
#include "forms/saisierec.h"
#include "forms/objects/controls/VFormObject_Plugin.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "runtime/QzProcessEvents.h"
#include "ui/DesignCommands.h"
#include "ui/dialogs/DialogArrays.h"
#include "ui/dialogs/IQzDialogDelegate.h"
#include "ui/dialogs/VQzDialog.h"
#include "platform/fenestra/VFrameDragger.h"
#include "legacy/toolbox/controls/VDropDown.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/views/VWindow.h"
#include "forms/records/VFormList.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VDialogControls.h"
#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VScrollBar.h"
#include "platform/fenestra/VSystemDragAndDrop.h"
#include "platform/fenestra/VView.h"
#include "platform/fundus/VProgressManager.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/vuzorere/MacSystem.h"
#include "platform/vuzorere/Windows.h"
#include "platform/winsys/WindowServerKeys.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VQzWindowPlacement.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

constexpr GReal kMinWidth = 666, kMinHeight = 400, kUserMinHeight = 366;
constexpr GReal kToolbarHeight = 58;  // two rows of buttons
constexpr sWORD kEditorWindowIcon = 201;
constexpr sWORD kArrowTool = 10, kMatrixTool = 174, kEntryOrderTool = 180, kZoomTool = 181;
constexpr sWORD kUndoDelete = 2;
constexpr sWORD kUndoTextEdit = 20;
constexpr double kZooms[] = {0.5, 1.0, 2.0, 4.0, 8.0};

// The editor's menu bar: File, Edit and Display, each item's command code its menu and item.
struct MenuEntry {
  const char* title;
  uLONG code;  // 0: a separator
  uLONG key;
  uLONG modifiers;
};
struct MenuDefinition {
  const char* title;
  std::vector<MenuEntry> items;
};
const std::vector<MenuDefinition>& EditorMenus() {
  static const std::vector<MenuDefinition> menus = {
      {"File",
       {{"Save", kCommandSave, 'S', kWSModControl},
        {"Revert to Saved", kCommandRevert, 0, 0},
        {"Page Setup...", kCommandPageSetup, 0, 0},
        {"Print...", kCommandPrint, 'P', kWSModControl},
        {"Close", kCommandClose, 'W', kWSModControl}}},
      {"Edit",
       {{"Undo", kCommandUndo, 'Z', kWSModControl},
        {"Redo", kCommandRedo, 'Z', kWSModControl | kWSModShift},
        {"-", 0, 0, 0},
        {"Cut", kCommandCut, 'X', kWSModControl},
        {"Copy", kCommandCopy, 'C', kWSModControl},
        {"Paste", kCommandPaste, 'V', kWSModControl},
        {"Clear", kCommandClear, 0, 0},
        {"Select All", kCommandSelectAll, 'A', kWSModControl},
        {"Duplicate", kCommandDuplicate, 'D', kWSModControl}}},
      {"Object",
       {{"Alignment...", kCommandAlign + 11, 0, 0},
        {"Align Left", kCommandAlign + 1, 0, 0},
        {"Align Right", kCommandAlign + 2, 0, 0},
        {"Align Top", kCommandAlign + 3, 0, 0},
        {"Align Bottom", kCommandAlign + 4, 0, 0},
        {"Distribute Across", kCommandAlign + 9, 0, 0},
        {"Distribute Down", kCommandAlign + 8, 0, 0},
        {"-", 0, 0, 0},
        {"Bring to Front", kCommandBringToFront, 0, 0},
        {"Send to Back", kCommandSendToBack, 0, 0},
        {"Bring Forward", kCommandBringForward, 0, 0},
        {"Send Backward", kCommandSendBackward, 0, 0},
        {"-", 0, 0, 0},
        {"Group", kCommandGroup, 'G', kWSModControl},
        {"Ungroup", kCommandUngroup, 'G', kWSModControl | kWSModShift},
        {"-", 0, 0, 0},
        {"Duplicate Many...", kCommandDuplicateMany, 0, 0},
        {"Number Variables...", kCommandNumberVariables, 0, 0},
        {"Fill Matrix", kCommandFillMatrix, 0, 0},
        {"Insert Object Area", kCommandInsertObjectArea, 0, 0},
        {"-", 0, 0, 0},
        {"Show Format", kCommandDisplayMode, 0, 0},
        {"Show Resource", kCommandDisplayMode + 1, 0, 0},
        {"Show Name", kCommandDisplayMode + 2, 0, 0}}},
      {"Style",
       {{"Plain", kCommandStyle + 1, 0, 0},
        {"Bold", kCommandStyle + 2, 'B', kWSModControl},
        {"Italic", kCommandStyle + 3, 'I', kWSModControl},
        {"Underline", kCommandStyle + 4, 'U', kWSModControl},
        {"-", 0, 0, 0},
        {"Left", kCommandStyle + 9, 0, 0},
        {"Right", kCommandStyle + 11, 0, 0},
        {"Center", kCommandStyle + 10, 0, 0},
        {"-", 0, 0, 0},
        {"12 Points", kCommandStyle + 15, 0, 0},
        {"18 Points", kCommandStyle + 17, 0, 0},
        {"Other Size...", kCommandStyle + 20, 0, 0},
        {"-", 0, 0, 0},
        {"Foreground Color...", kCommandStyle + 21, 0, 0},
        {"Background Color...", kCommandStyle + 22, 0, 0}}},
      {"Form",
       {{"Entry Order", kCommandEntryOrder, 0, 0},
        {"Property List", kCommandPropertyList, 0, 0},
        {"Layers", kCommandLayers, 0, 0},
        {"Magnetism", kCommandMagnetism, 0, 0},
        {"-", 0, 0, 0},
        {"Scale...", kCommandScale, 0, 0},
        {"Ruler Definition...", kCommandRulerUnit, 0, 0},
        {"-", 0, 0, 0},
        {"Add Page", kCommandAddPage, 0, 0},
        {"Insert Page", kCommandInsertPage, 0, 0},
        {"Delete Page", kCommandDeletePage, 0, 0}}},
      // Its items are the system's fonts, listed as it opens.
      {"Font", {{"Fonts", kCommandFont + 1, 0, 0}}},
      // Its items are the form's pages, made again as it opens (page 0 is always there).
      {"Page", {{"0", kCommandPage + 1, 0, 0}}},
      {"Display",
       {{"Inherited Form", kCommandInheritedForm, 0, 0},
        {"Master Page", kCommandPageZero, 0, 0},
        {"-", 0, 0, 0},
        {"Paper", kCommandPaper, 0, 0},
        {"Rulers", kCommandRulers, 0, 0},
        {"Markers", kCommandMarkers, 0, 0},
        {"Marker Labels", kCommandMarkerLabels, 0, 0},
        {"Limits", kCommandLimits, 0, 0},
        {"-", 0, 0, 0}}}};
  return menus;
}

// What each mark of the display item pop-up shows, by its index, and its item in the Display
// menu.
constexpr sLONG kDisplayItems[] = {0, 1, 32, 8, 4, 16, 64, 128, 2, 256, 512};
constexpr const char* kDisplayItemTitles[] = {"No Marks",     "Object Methods", "Standard Actions", "Resizing",
                                              "Entry Order",  "Levels",         "Style Sheets",     "Entry Filters",
                                              "Help Tips",    "Localized Texts", "Expressions"};

std::vector<VFormEditorWindow*>& OpenWindows() {
  static std::vector<VFormEditorWindow*> windows;
  return windows;
}

VFormEditorMgr::EditorListener gEditorListener = nullptr;
VFormEditorMgr::ObjectLibraries gObjectLibraries;

// Closed windows wait here until the event that closed them has been handled.
std::vector<std::unique_ptr<VFormEditorWindow>>& ClosedWindows() {
  static std::vector<std::unique_ptr<VFormEditorWindow>> windows;
  return windows;
}

void Beep() { vuzorere::SysBeep(5); }

// The fonts the Font menu lists, in its order.
std::vector<VString> FontNames() {
  std::vector<VString> names;
  VFont::GetFontNameList(names);
  return names;
}

}  // namespace

sLONG DisplayItemOfIndex(sLONG index) {
  return index >= 0 && index < sLONG(std::size(kDisplayItems)) ? kDisplayItems[index] : -1;
}

sLONG IndexOfDisplayItem(sLONG items) {
  for (sLONG i = 0; i < sLONG(std::size(kDisplayItems)); ++i)
    if (kDisplayItems[i] == items) return i;
  return -1;
}

namespace {

VFormEditorMgr::NumberingAsker gNumberingAsker;

bool HasStoredForm(const CPseudoResContainer* store, sLONG id) {
  std::vector<uBYTE> data;
  return store && store->GetResource(kResType_Form, id, data) == 0 && !data.empty();
}

VString ZoomText(double zoom) {
  VString text;
  text.FromLong(sLONG(zoom * 100 + 0.5));
  text.AppendCString("%");
  return text;
}

// The editors' windows: near the main screen's top left corner, never below their least size.
// Not centred: the property list and the explorer open centred, and would cover the editor's
// menu bar and form.
VQzWindowPlacement EditorPlacement(GReal minHeight) {
  VQzWindowPlacement placement(0, 0, 40, 60);
  placement.SetMinimumSize(kMinWidth, minHeight);
  return placement;
}

VRect MainScreenBounds() {
  std::vector<VRect> screens;
  if (IWindowServer* server = GetWindowServer()) server->GetScreenBounds(screens);
  return screens.empty() ? VRect(0, 0, 1024, 768) : screens.front();
}

// A new editor's window: the whole form when the main screen has room.
VRect InitialBounds(const VQzWindowPlacement& placement, const LegacyRect& form) {
  const VRect screen = MainScreenBounds();
  const GReal width = std::min<GReal>(form.right + 40, screen.GetWidth() - 80);
  const GReal height = std::min<GReal>(form.bottom + 40 + kToolbarHeight + VMenuBar::kHeight, screen.GetHeight() - 100);
  return placement.DefaultBounds(VRect(0, 0, width, height), screen);
}

// The end user's toolbar: the button and the tool it picks (0: an action).
struct UserButton {
  sLONG number;
  sWORD tool;
};
constexpr UserButton kUserButtons[] = {{14, 10},  {1, 20},   {2, 30},   {3, 170}, {4, 171}, {5, 172}, {6, 173},
                                       {7, 174},  {15, 180}, {16, 182}, {17, 181}, {8, 0},  {9, 0},   {11, 0}};

sWORD UserButtonTool(sLONG number) {
  for (const UserButton& b : kUserButtons)
    if (b.number == number) return b.tool;
  return 0;
}

// A stored window place where the screens are now: kept when a good part of its top (where its
// title is taken) lies on a screen, else placed on the first screen as a new window is, its size
// kept.
VRect OnAScreen(const VQzWindowPlacement& placement, const VRect& stored) {
  std::vector<VRect> screens;
  if (IWindowServer* server = GetWindowServer()) server->GetScreenBounds(screens);
  if (screens.empty()) return stored;
  const VRect top(stored.GetX(), stored.GetY(), stored.GetWidth(), 20);
  for (const VRect& screen : screens) {
    VRect seen = top;
    seen.Intersect(screen);
    if (seen.GetWidth() >= 40 && seen.GetHeight() >= 20) return stored;
  }
  return placement.Place(stored, screens.front());
}

}  // namespace

const char* const kEditorIdentityScrapKind = "org.qzdesk.layout-editor-form";

// --- the palette's keys --------------------------------------------------------------------------

std::vector<PaletteKey> ParsePaletteKeyTable(const std::vector<uBYTE>& stored) {
  std::vector<PaletteKey> keys;
  auto word = [&](size_t at) { return uWORD((stored[at] << 8) | stored[at + 1]); };
  for (size_t at = 0; at + 8 <= stored.size(); at += 8)
    keys.push_back({word(at), sWORD(word(at + 4)), sWORD(word(at + 6))});
  return keys;
}

std::vector<uBYTE> DesignPaletteKeyTable() {
  // Letter, palette group, index (-1: the tool the group shows).
  static const struct {
    char letter;
    sWORD group, index;
  } kKeys[] = {{'A', 12, 0}, {'T', 1, -1},  {'F', 2, -1},  {'L', 3, -1},  {'B', 4, -1},
               {'C', 5, -1}, {'P', 6, -1},  {'R', 7, -1},  {'G', 8, -1},  {'D', 9, -1},
               {'I', 10, -1}, {'S', 11, -1}, {'O', 13, 0}, {'H', 14, 0}, {'Z', 15, 0}};
  std::vector<uBYTE> stored;
  auto put = [&](sWORD v) {
    stored.push_back(uBYTE(uWORD(v) >> 8));
    stored.push_back(uBYTE(uWORD(v) & 0xFF));
  };
  for (const auto& k : kKeys) {
    put(sWORD(k.letter));
    put(0);
    put(k.group);
    put(k.index);
  }
  return stored;
}

std::vector<PaletteKey> LoadPaletteKeyTable(bool endUser) {
  constexpr uLONG kKeyTableType = 0x444C4B79;  // 'DLKy'
  std::vector<uBYTE> stored;
  if (!ReadProgramResource(kKeyTableType, endUser ? 10001 : 10000, stored))
    return endUser ? std::vector<PaletteKey>() : ParsePaletteKeyTable(DesignPaletteKeyTable());
  return ParsePaletteKeyTable(stored);
}

// --- the editor area ---------------------------------------------------------------------------------

// The editor's view: shown over the form's "editor" area, which hands it the window's events.
class FormEditorArea : public VView, public ILayoutEditorHost {
 public:
  FormEditorArea(VFormEditorWindow& owner, const VRect& bounds) : VView(bounds), fOwner(owner) {
    SetName(VString("editor"));
    SetAcceptsFocus(true);
    // Along the right and the bottom edge; a unit is 8 view pixels.
    for (bool across : {true, false}) {
      auto bar = VRefPtr<VScrollBar>::Adopt(new VScrollBar(VRect(), !across));
      bar->SetName(VString(across ? "sbAcross" : "sbDown"));
      bar->SetAction([this, across](sLONG value) {
        if (!fSettingBars && ScrollToBarValue(Editor(), across, value)) Invalidate();
      });
      AddChild(bar.Get());
      fBars[across ? 0 : 1] = bar;
    }
  }

  LayoutEditor& Editor() const { return *fOwner.GetEditor(); }

  // The editor's view is the area itself.
  void DoBoundsChanged(const VRect&) override { SyncGeometry(); }
  void SyncGeometry() {
    const GReal w = GetBounds().GetWidth() - kBar, h = GetBounds().GetHeight() - kBar;
    LayoutEditor& e = Editor();
    e.areaRect = VRect(0, 0, w + kBar, h + kBar);
    e.scrollBarRects[0] = VRect(0, h, w, kBar);
    e.scrollBarRects[1] = VRect(w, 0, kBar, h);
    for (size_t i = 0; i < 2; ++i) fBars[i]->SetBounds(e.scrollBarRects[i]);
    // The rulers take a band under the view and one to its right.
    const GReal band = e.showRulers ? kRulerThickness : 0, side = e.showRulers ? kVerticalRulerWidth : 0;
    e.viewRect = e.contentRect = VRect(0, 0, w - side, h - band);
    e.horizontalRulerRect = e.showRulers ? VRect(0, h - band, w - side, band) : VRect();
    e.verticalRulerRect = e.showRulers ? VRect(w - side, 0, side, h - band) : VRect();
    SyncScrollBars();
  }

  // The bars show the scroll as it is now (after a zoom, a key, the wheel, a drag's auto-scroll);
  // told only of a change, so that a redraw never asks for another.
  void SyncScrollBars() {
    const StSettingBars setting(fSettingBars);
    for (bool across : {true, false}) {
      VScrollBar& bar = *fBars[across ? 0 : 1];
      const LayoutEditor& e = Editor();
      const sLONG max = ScrollBarMaximum(e, across), value = ScrollBarValue(e, across);
      const sLONG page = ScrollBarPage(e, across);
      if (bar.GetMax() != max || bar.GetPage() != page) bar.SetRange(max, page);
      if (bar.GetValue() != value) bar.SetValue(value);
    }
  }

  // --- ILayoutEditorHost ---
  void InvalidateWindow(const VRect& rect, bool redrawNow) override {
    VRect r = rect;
    r.Inset(-2, -2);
    InvalidateRect(r);
    if (redrawNow) Update();
  }
  void RefreshWindowItems() override { fOwner.RefreshToolbar(); }

  void DoDraw(VGraphicContext* gc, const VRect&) override {
    LayoutEditor& e = Editor();
    // The closed list boxes show their cells, and their parts' badges, in the editor only.
    const StLayoutListBoxDrawer cells(DrawClosedListBox);
    VLayoutDocument* document = e.GetDocument();
    const VRect box(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight());
    const VColor white(255, 255, 255);
    gc->SetFillColor(white);
    gc->FillRect(box);
    if (!document) return;
    SyncScrollBars();
    gc->SaveContext();
    gc->ClipRect(e.contentRect);
    VAffineTransform t;
    t.Scale(e.zoom, e.zoom);
    t.Translate(-GReal(e.scrollX), -GReal(e.scrollY));
    gc->ConcatTransform(t);
    const VRect formRect(e.scrollX, e.scrollY, box.GetWidth() / e.zoom, box.GetHeight() / e.zoom);
    e.inDraw = true;
    document->DrawPage(*gc, false, -1, e.showPage0, false, formRect, 0, 0, 0, &white);
    DrawEnteredListBox(e, *gc);
    DrawLinkHighlight(e, *gc, formRect);
    if (e.selectionFeedback || e.dragging) document->DrawSelectionKnobs(*gc, -1, 0, 0);
    e.inDraw = false;
    gc->RestoreContext();
    // The display items' marks keep their size at any zoom: drawn over the view, page 0's under
    // another page first.
    gc->SaveContext();
    gc->ClipRect(e.contentRect);
    const LegacyRect update{sWORD(formRect.GetY()), sWORD(formRect.GetX()), sWORD(std::min<GReal>(formRect.GetBottom(), 32767)),
                            sWORD(std::min<GReal>(formRect.GetRight(), 32767))};
    if (e.showPage0 && document->GetCurrentPage() != 0)
      e.DrawObjectDecorations(*gc, update, document->GetPageFirstObject(0), false);
    e.DrawObjectDecorations(*gc, update, document->GetPageFirstObject(-1), !(e.selectionFeedback || e.dragging));
    gc->RestoreContext();
    if (e.currentTool == kEntryOrderTool) {
      // The entry order as arrows from each object to the next, and the one being drawn.
      gc->SaveContext();
      gc->ClipRect(e.contentRect);
      gc->SetAntiAliasing(true);
      gc->SetLineColor(VColor(0, 0, 0));
      gc->SetFillColor(VColor(0, 0, 0));
      for (LayoutObject* o = document->GetPageFirstObject(-1); o; o = o->GetNext())
        if (VLayoutDocument::TakesPartInEntryOrder(o)) DrawEntryOrderArrow(*gc, e, o);
      if (fOrderFrom) DrawEntryOrderRubberArrow(*gc, fOrderStart, fOrderEnd);
      gc->RestoreContext();
    }
    if (e.showMarkers) DrawMarkerLines(*gc, e);
    if (e.showRulers) DrawRulers(*gc, e, e.rulerUnit);
    if (LayoutGuides* guides = ActiveGuides(); guides && e.guidesEnabled) {
      guides->changed = true;
      guides->Draw(*gc);
    }
    if (fProgressTotal > 0) {
      // A long run's progress, over the bottom of the view while it lasts.
      const VRect& c = e.contentRect;
      DrawProgressStrip(*gc, VRect(c.GetX() + 20, c.GetBottom() - 44, std::max<GReal>(c.GetWidth() - 40, 0), 24),
                        fProgressTitle, fProgressDone, fProgressTotal);
    }
    if (fMarquee) {
      VLineDashPattern dots;
      dots.AddDash(2, 2);
      gc->SaveContext();
      gc->SetLineColor(VColor(0, 0, 0));
      gc->SetLineWidth(1);
      gc->SetLineDashPattern(0, dots);
      gc->FrameRect(MarqueeRect());
      gc->RestoreContext();
    }
  }

  // Shows how far a long run has come, drawn at once; a total of 0 takes the strip away.
  void ShowProgress(const VString& title, sLONG done, sLONG total) {
    fProgressTitle = title;
    fProgressDone = done;
    fProgressTotal = total;
    Invalidate();
    Update();
  }

  // Opens the object's text for typing over the object; whether it could be.
  bool StartTextEdit(LayoutObject* object) {
    LayoutEditor& e = Editor();
    if (!object || !e.CheckModifiable() || !object->HasEditableText()) return false;
    EndTextEdit(true);
    if (!object->BeginInPlaceEdit(this)) return false;
    LegacyRect r = object->GetBounds().Normalized();
    e.FormToViewRect(r);
    object->GetInPlaceEditor()->SetBounds(VRect(r.left, r.top, sLONG(r.right) - r.left, sLONG(r.bottom) - r.top));
    e.editInPlaceObject = object;
    Invalidate();
    return true;
  }
  // Ends the typing; a changed text is kept as one action (20) when commit is set.
  void EndTextEdit(bool commit) {
    LayoutEditor& e = Editor();
    LayoutObject* object = e.editInPlaceObject;
    if (!object) return;
    e.editInPlaceObject = nullptr;
    VEditInPlace* edit = object->GetInPlaceEditor();
    const bool changed = commit && edit && edit->GetText() != object->GetEditableText();
    VLayoutDocument* document = e.GetDocument();
    if (changed && document) {
      document->OpenUndoGroup(kUndoTextEdit);
      document->AddUndo(new VUndoEditInPlaceCmd(object));
      object->EndInPlaceEdit(true);
      document->CloseUndoGroup();
      ++document->changeCount;
    } else {
      object->EndInPlaceEdit(false);
    }
    e.InvalidateObject(object, 0, false);
    Invalidate();
    TakeFocus();
  }

  bool DoMouseDown(const VPoint& pos, VMouseEvent* event) override {
    const VFormEditorWindow::StBusy busy(fOwner);
    fReleaseTaken = false;
    const bool handled = Press(pos, event);
    // What the press started (a move, a resize, a marquee, a marker, an arrow, a header) is
    // tracked in a loop of its own until the button is released.
    if (IsTracking() && !fTracker) {
      VRefPtr<AreaTracker> tracker = VRefPtr<AreaTracker>::Adopt(new AreaTracker(*this));
      fTracker = tracker.Get();
      tracker->Run(event);
      fTracker = nullptr;
      // The release is handled once the loop is over: what it opens (a dialog) runs on its own.
      // Without one (Escape, the window server gone) the tracking ends where the mouse was.
      const VRefPtr<VMouseEvent> release = std::move(fRelease);
      if (IsTracking()) DoMouseUp(release ? fReleasePoint : fLastTrackPoint, release.Get());
      fReleaseTaken = true;
    }
    return handled;
  }
  // Whether the last press was followed to its release here (no release of it comes after).
  bool TookRelease() const { return fReleaseTaken; }

  // Whether the button pressed in the area is still held: the tracking loop has not seen its
  // release yet.
  bool IsMouseStillDown() const { return fTracker && fTracker->IsRunning(); }

  bool Press(const VPoint& pos, VMouseEvent* event) {
    // A click beside the text being typed ends the typing.
    EndTextEdit(true);
    TakeFocus();
    fTextEditOnRelease = nullptr;
    if (event->IsRightButton()) {
      ContextClick(pos, event);
      return true;
    }
    fPressModifiers = event->GetModifiers();
    LayoutEditor& e = Editor();
    VLayoutDocument* document = e.GetDocument();
    if (!document) return true;
    if (!e.contentRect.HitTest(pos)) return true;
    const LegacyPoint form = e.ViewToFormPoint(LegacyPoint{sWORD(pos.GetY()), sWORD(pos.GetX())});
    const bool shift = event->IsShiftKeyDown();
    const bool doubleClick = event->GetClickCount() >= 2 ||
                             IsEditorDoubleClick(e.lastClickTime, e.lastClickPosition, uLONG(event->GetTime()), pos);
    e.lastClickTime = doubleClick ? 0 : uLONG(event->GetTime());
    e.lastClickPosition = pos;
    const sWORD tool = e.currentTool;
    if (tool == kZoomTool) {
      // A click steps the zoom, a marquee zooms onto what it holds.
      fMarquee = fZooming = true;
      fMarqueeStart = fMarqueeEnd = pos;
      return true;
    }
    if (tool == kEntryOrderTool) {
      // From an object to the one that is to follow it.
      fOrderFrom = ObjectAt(form);
      fOrderStart = fOrderEnd = pos;
      if (fOrderFrom && !VLayoutDocument::TakesPartInEntryOrder(fOrderFrom)) fOrderFrom = nullptr;
      return true;
    }
    if (tool != kArrowTool) {
      CreateWithTool(tool, form, pos);
      return true;
    }
    // A marker's label: Control removes the marker, else the marker follows the mouse.
    if (const sLONG slot = MarkerLabelAt(e, pos); slot >= 0) {
      if (event->IsControlKeyDown()) {
        if (!DeleteMarker(e, slot)) Beep();
        Invalidate();
        return true;
      }
      VFormProperties& p = document->GetProperties();
      if (!e.CheckModifiable() || !MarkerLimits(p, slot, fMarkerLow, fMarkerHigh)) {
        Beep();
        return true;
      }
      fMarkerSlot = slot;
      fMarkerStart = sWORD(p.markers[slot]);
      fMarkerUndo = std::make_unique<VUndoChangeTaquet>(p);
      return true;
    }
    // The entered list box's parts take its clicks (a header may then be dragged onto another
    // column); a click beside it leaves it.
    const sLONG header = e.CheckModifiable() ? EnteredListBoxHeaderAt(e, form) : 0;
    if (ClickEnteredListBox(e, form, shift, event->IsControlKeyDown())) {
      fHeaderFrom = shift ? 0 : header;
      Invalidate();
      return true;
    }
    if (e.enteredObject) LeaveEnteredObject(e, nullptr);
    // A knob of a selected object resizes it.
    for (LayoutObject* o = document->GetPageLastObject(-1); o; o = o->GetPrevious()) {
      if (!o->selected) continue;
      const sLONG knob = o->HitResizeKnob(form.h, form.v);
      if (knob <= 0) continue;
      if (!e.CheckModifiable()) {
        Beep();
        return true;
      }
      fResize = std::make_unique<KnobResizeTracker>(e, o, knob, pos, true);
      return true;
    }
    LayoutObject* hit = ObjectAt(form);
    if (!hit) {
      if (!shift) e.ClearSelection(nullptr);
      fMarquee = true;
      fMarqueeStart = fMarqueeEnd = pos;
      Invalidate();
      return true;
    }
    if (!hit->selected) {
      if (!shift) e.ClearSelection(nullptr);
      e.SelectObject(hit);
    } else if (shift && !doubleClick) {
      hit->selected = 0;
      e.InvalidateObject(hit, 0, false);
      return true;
    }
    Invalidate();
    if (doubleClick && hit->IsListBox()) {
      // A second click on a list box enters it: its clicks then select its columns, starting with
      // the part under this one.
      EnterListBox(e, static_cast<VLayoutGrid&>(*hit));
      ClickEnteredListBox(e, form, false, false);
      Invalidate();
      return true;
    }
    // A second click on a text types into it, unless the mouse moves before the release: then it
    // was the start of a drag, and the drag moves the selection.
    fTextEditOnRelease = doubleClick && hit->HasEditableText() ? hit : nullptr;
    if (e.CheckModifiable()) {
      fMove = std::make_unique<SelectionMoveTracker>(e, pos);
      fMovePress = pos;
    } else if (fTextEditOnRelease) {
      StartTextEdit(std::exchange(fTextEditOnRelease, nullptr));
    }
    return true;
  }

  bool DoMouseMoved(const VPoint& pos, VMouseEvent* event) override {
    // Keys held at the press count for the whole drag (an event script's moves carry none).
    fLastTrackPoint = pos;
    const bool shift = (event && event->IsShiftKeyDown()) || (fPressModifiers & kWSModShift);
    const bool control = (event && event->IsControlKeyDown()) || (fPressModifiers & kWSModControl);
    if (!IsMouseStillDown() && !fOrderFrom && !fMove && !fResize && !fMarquee && fMarkerSlot < 0) AdjustCursor(pos, shift);
    LayoutEditor& e = Editor();
    if (fMarkerSlot >= 0) {
      const sWORD v = e.ViewToFormPoint(LegacyPoint{sWORD(pos.GetY()), sWORD(pos.GetX())}).v;
      uWORD& marker = e.GetDocument()->GetProperties().markers[fMarkerSlot];
      const uWORD moved = uWORD(std::clamp(v, fMarkerLow, fMarkerHigh));
      if (moved != marker) {
        marker = moved;
        Invalidate();
        Update();
      }
    } else if (fOrderFrom) {
      fOrderEnd = pos;
      Invalidate();
      Update();
    } else if (fMove) {
      // Out of the view the objects leave as a drag, unless the designer has the view scroll.
      if (event && fMove->HasStarted() && !e.contentRect.HitTest(pos) && GetFormEditorDesignerSettings().autoScroll != 1 &&
          !fOwner.GetWindow().IsNull()) {
        DragSelectionOut(event);
        // The drag took the release: the press's own loop is over.
        if (fTracker) fTracker->Stop(true);
        return true;
      }
      if (fMove->Step(pos, shift, control)) Update();
    } else if (fResize) {
      if (fResize->Step(pos, control, shift)) Update();
    } else if (fMarquee) {
      const VRect before = MarqueeRect();
      fMarqueeEnd = pos;
      VRect damage = before;
      damage.Union(MarqueeRect());
      InvalidateWindow(damage, true);
    }
    return true;
  }

  bool DoMouseUp(const VPoint& pos, VMouseEvent* event) override {
    const VFormEditorWindow::StBusy busy(fOwner);
    DoMouseMoved(pos, event);
    LayoutEditor& e = Editor();
    if (fMarkerSlot >= 0) {
      // One undo action for the marker's new place; none when it came back where it was.
      VLayoutDocument* document = e.GetDocument();
      if (sWORD(document->GetProperties().markers[fMarkerSlot]) != fMarkerStart) {
        document->OpenUndoGroup(kMarkerUndo);
        document->AddUndo(fMarkerUndo.release());
        document->CloseUndoGroup();
        ++document->changeCount;
      }
      fMarkerUndo.reset();
      fMarkerSlot = -1;
    } else if (fHeaderFrom > 0) {
      const sLONG from = fHeaderFrom;
      fHeaderFrom = 0;
      DropEnteredListBoxHeader(e, from, e.ViewToFormPoint(LegacyPoint{sWORD(pos.GetY()), sWORD(pos.GetX())}));
    } else if (fOrderFrom) {
      LayoutObject* from = fOrderFrom;
      fOrderFrom = nullptr;
      const LegacyPoint form = e.ViewToFormPoint(LegacyPoint{sWORD(pos.GetY()), sWORD(pos.GetX())});
      LayoutObject* target = ObjectAt(form);
      if (target && target != from && !MoveInEntryOrder(e, from, target) && NextInEntryOrder(from) != target) Beep();
    } else if (fMove) {
      const bool dragged = fMove->HasStarted();
      fMove->Finish();
      fMove.reset();
      if (LayoutObject* text = std::exchange(fTextEditOnRelease, nullptr); text && !dragged) StartTextEdit(text);
    } else if (fResize) {
      const bool sized = fResize->Finish();
      LayoutObject* object = fResize->GetObject();
      fResize.reset();
      if (fCreating) EndCreation(object, sized);
    } else if (fMarquee && fZooming) {
      fMarquee = fZooming = false;
      const VRect m = MarqueeRect();
      ZoomAroundPoint(e, ZoomForMarquee(e, m, (event && event->IsShiftKeyDown()) || (fPressModifiers & kWSModShift)),
                      VPoint(m.GetX() + m.GetWidth() / 2, m.GetY() + m.GetHeight() / 2), true);
    } else if (fMarquee) {
      fMarquee = false;
      SelectInMarquee(event && event->IsShiftKeyDown());
    }
    fCreating = false;
    fPressModifiers = 0;
    e.InvalidateAll(false);
    Invalidate();
    fOwner.RefreshToolbar();
    return true;
  }

  bool DoMouseWheel(VMouseEvent* event) override {
    return Wheel(event->GetWheelDeltaX(), event->GetWheelDeltaY(), event->IsShiftKeyDown());
  }
  // Notches of the wheel: down scrolls down, across (or down with Shift) sideways, 8 pixels each.
  bool Wheel(GReal deltaX, GReal deltaY, bool shift) {
    const bool across = shift || deltaX != 0;
    const GReal steps = across ? (deltaX != 0 ? deltaX : deltaY) : deltaY;
    if (steps == 0) return true;
    if (ScrollByPixels(Editor(), across ? steps * 8 : 0, across ? 0 : steps * 8)) {
      Invalidate();
      Update();
    }
    return true;
  }

  bool DoKeyDown(VKeyEvent* event) override {
    const VFormEditorWindow::StBusy busy(fOwner);
    LayoutEditor& e = Editor();
    VLayoutDocument* document = e.GetDocument();
    if (!document) return false;
    const uLONG key = event->GetKeyCode();
    if (e.editInPlaceObject) {
      // What the text does not take: Escape, Enter and Return end the typing.
      if (key != kKeyEscape && key != kKeyEnter && key != kKeyReturn) return false;
      EndTextEdit(true);
      return true;
    }
    const bool shift = event->IsShiftKeyDown();
    const bool command = event->IsControlKeyDown() || (event->GetModifiers() & kWSModMeta);
    const bool control = event->IsControlKeyDown();
    sWORD dh = 0, dv = 0;
    switch (key) {
      case kKeyLeft: dh = -1; break;
      case kKeyRight: dh = 1; break;
      case kKeyUp: dv = -1; break;
      case kKeyDown: dv = 1; break;
      default: break;
    }
    if (dh != 0 || dv != 0) {
      // Shift makes the designer's step (20 unless chosen otherwise), moving or, with Control,
      // sizing.
      const sWORD step = shift ? sWORD(GetFormEditorDesignerSettings().keyboardStep) : 1;
      if (!NudgeSelection(e, sWORD(dh * step), sWORD(dv * step), control)) Beep();
      Update();
      return true;
    }
    if ((key == kKeyPageUp || key == kKeyPageDown || key == kKeyHome || key == kKeyEnd) && !command) {
      // A page is what the view shows; Home and End go to the form's start and end.
      const GReal page = shift ? e.contentRect.GetWidth() : e.contentRect.GetHeight();
      const GReal far = 1e6 * (key == kKeyEnd ? 1 : -1);
      const GReal step = key == kKeyPageUp ? -page : key == kKeyPageDown ? page : far;
      if (ScrollByPixels(e, shift ? step : 0, shift ? 0 : step)) Invalidate();
      return true;
    }
    if ((key == kKeyDelete || key == kKeyBackspace) && !command) {
      if (!e.CheckModifiable() || e.GetSelectedObjects(false).empty()) {
        Beep();
        return true;
      }
      document->DeleteSelection(kUndoDelete);
      Invalidate();
      return true;
    }
    if (!command && !fOwner.IsUserEditor()) {
      // A letter picks a tool of the palette; Shift steps through its group.
      const VString& text = event->GetText();
      if (text.GetLength() == 1 && text[0] < 128 && std::isalpha(int(text[0]))) {
        fOwner.SelectPaletteGroupByKey(uLONG(text[0]), shift);
        return true;
      }
      return false;
    }
    // The end user's window keeps the command keys (but the arrows) for itself.
    if (!command || fOwner.IsUserEditor()) return false;
    uLONG code = 0;
    switch (key) {
      case 'Z': code = shift ? kCommandRedo : kCommandUndo; break;
      case 'Y': code = kCommandRedo; break;
      case 'X': code = kCommandCut; break;
      case 'C': code = kCommandCopy; break;
      case 'V': code = kCommandPaste; break;
      case 'A': code = kCommandSelectAll; break;
      case 'D': code = kCommandDuplicate; break;
      case 'G': code = shift ? kCommandUngroup : kCommandGroup; break;
      case 'S': code = kCommandSave; break;
      case 'W': code = kCommandClose; break;
      default: return false;
    }
    fOwner.RunCommand(code);
    return true;
  }

 private:
  LayoutGuides* ActiveGuides() const {
    if (fMove) return fMove->GetGuides();
    if (fResize) return fResize->GetGuides();
    return nullptr;
  }

  // --- drops: layout objects from another form's editor, fields, or a text ---
 public:
  bool CanTakeDrop(const VScrap* scrap) const { return KindOfDrop(scrap) != DropKind::kNone; }
  // The drop at a point of the window; whether it was taken.
  bool Drop(VScrap* scrap, VPoint at) {
    const DropKind kind = KindOfDrop(scrap);
    if (kind == DropKind::kNone) return false;
    const VFormEditorWindow::StBusy busy(fOwner);
    LayoutEditor& e = Editor();
    VLayoutDocument* document = e.GetDocument();
    EndTextEdit(true);
    HwndToFrame(at);
    const LegacyPoint form = e.ViewToFormPoint(LegacyPoint{sWORD(at.GetY()), sWORD(at.GetX())});
    if (kind == DropKind::kObjects) {
      // Pasted as one action, then the dropped objects' top-left corner goes to the drop point.
      if (!document->PasteFromScrap(scrap)) return false;
      const std::vector<LayoutObject*> dropped = e.GetSelectedObjects(false);
      if (!dropped.empty()) {
        const LegacyRect b = UnionOf(dropped);
        const sWORD dh = sWORD(form.h - b.left), dv = sWORD(form.v - b.top);
        for (LayoutObject* o : dropped) o->Offset(dh, dv);
      }
    } else if (kind == DropKind::kFields) {
      // A field object each, below one another from the drop point, as one action.
      std::vector<DraggedField> fields;
      if (!ReadFieldsFromScrap(*scrap, fields) || !DropFields(e, fields, form)) return false;
    } else {
      VString text;
      scrap->GetText(text);
      if (text.IsEmpty()) return false;
      LayoutObject* object = document->CreateObject(7, form.h, form.v, true, true);
      if (!object || !object->HasEditableText()) return false;
      object->SetEditedText(text);
      object->selected = 1;
    }
    ++document->changeCount;
    e.InvalidateAll(false);
    Invalidate();
    fOwner.RefreshToolbar();
    return true;
  }

 private:
  enum class DropKind { kNone, kObjects, kFields, kText };
  DropKind KindOfDrop(const VScrap* scrap) const {
    LayoutEditor& e = Editor();
    if (!scrap || !e.GetDocument() || !e.CheckModifiable()) return DropKind::kNone;
    VScrapKindManager* kinds = VScrapKindManager::Get();
    const ScrapKind objects = kinds->GetCode(VString(kLayoutObjectScrapKind));
    const ScrapKind identity = kinds->GetCode(VString(kEditorIdentityScrapKind));
    if (scrap->HasData(identity)) {
      // Objects dragged onto the very form they come from are refused.
      std::vector<uint8_t> from;
      if (!scrap->GetData(identity, from) || std::string(from.begin(), from.end()) == fOwner.DragIdentity())
        return DropKind::kNone;
      return scrap->HasData(objects) ? DropKind::kObjects : DropKind::kNone;
    }
    if (scrap->HasData(objects)) return DropKind::kObjects;
    if (scrap->HasData(kinds->GetCode(VString(kFieldListScrapKind)))) return DropKind::kFields;
    return scrap->HasText() ? DropKind::kText : DropKind::kNone;
  }
  // The selection, put back where it was, dragged out of the editor with the form it comes from.
  void DragSelectionOut(VMouseEvent* event) {
    LayoutEditor& e = Editor();
    fMove->Step(fMovePress, false, false);
    fMove->Finish();
    fMove.reset();
    fTextEditOnRelease = nullptr;
    fPressModifiers = 0;
    e.InvalidateAll(false);
    Invalidate();
    Update();
    auto drag = VRefPtr<VSystemDragAndDrop>::Adopt(new VSystemDragAndDrop());
    VScrap* scrap = drag->GetScrap();
    if (!scrap || !e.GetDocument()->CopyToScrap(scrap, true)) return;
    const std::string identity = fOwner.DragIdentity();
    scrap->PutData(VScrapKindManager::Get()->GetCode(VString(kEditorIdentityScrapKind)), identity.data(), identity.size());
    drag->DoDragDrop(event, kDragEffectCopy);
  }

  // The cursor of the tool and of what lies under the mouse.
  void AdjustCursor(const VPoint& pos, bool shift) {
    const sLONG id = EditorCursorAt(Editor(), pos, shift);
    if (id == 0) return;
    const ECursor shape = EditorCursorShape(id);
    SetCursorID(shape);
    IWindowServer* server = GetWindowServer();
    if (server && !fOwner.GetWindow().IsNull()) server->SetCursor(fOwner.GetWindow().GetNativeWindow(), shape);
  }

  // The topmost object under a form point that can be picked (its layer shown and pickable).
  LayoutObject* ObjectAt(const LegacyPoint& form) const {
    VLayoutDocument* document = Editor().GetDocument();
    for (LayoutObject* o = document ? document->GetPageLastObject(-1) : nullptr; o; o = o->GetPrevious())
      if (IsOnPickableLayer(*document, *o) && o->HitTest(form.h, form.v)) return o;
    return nullptr;
  }

  VRect MarqueeRect() const {
    const GReal x = std::min(fMarqueeStart.GetX(), fMarqueeEnd.GetX());
    const GReal y = std::min(fMarqueeStart.GetY(), fMarqueeEnd.GetY());
    return VRect(x, y, std::abs(fMarqueeEnd.GetX() - fMarqueeStart.GetX()),
                 std::abs(fMarqueeEnd.GetY() - fMarqueeStart.GetY()));
  }

  // A right click: an object not selected yet is selected alone first, then the menu of the
  // selection (or of the form) shows at the click and its choice runs as an editor command.
  void ContextClick(const VPoint& pos, VMouseEvent* event) {
    LayoutEditor& e = Editor();
    VLayoutDocument* document = e.GetDocument();
    if (!document) return;
    LayoutObject* hit = nullptr;
    LegacyPoint form{0, 0};
    if (e.contentRect.HitTest(pos)) {
      form = e.ViewToFormPoint(LegacyPoint{sWORD(pos.GetY()), sWORD(pos.GetX())});
      // The entered list box keeps the selection of its parts.
      if (hit = ObjectAt(form); hit && !hit->selected && hit != e.enteredObject) {
        e.ClearSelection(nullptr);
        e.SelectObject(hit);
        Invalidate();
        Update();
      }
    }
    // A list box selected alone, or entered, offers its columns' commands for the column clicked.
    if (hit && hit->IsListBox() && (hit == e.enteredObject || e.GetSelectedObjects(false).size() == 1)) {
      auto& listBox = static_cast<VLayoutGrid&>(*hit);
      // Opened for building, the column clicked selected unless parts of it are.
      if (e.CheckModifiable() && OpenListBoxColumn(e, listBox, listBox.ColumnAt(form.h))) {
        Invalidate();
        Update();
      }
      auto grid = VRefPtr<VContextualMenu>::Adopt(MakeListBoxContextMenu(e, listBox));
      if (!grid->ShowAtEvent(fOwner.GetWindow(), event)) return;
      if (RunListBoxMenuItem(e, listBox, grid->GetChosenCommandID(), listBox.ColumnAt(form.h))) Invalidate();
      return;
    }
    bool canPaste = false, checked = false;
    fOwner.GetCommandState(kCommandPaste, canPaste, checked);
    auto menu = VRefPtr<VContextualMenu>::Adopt(MakeEditorContextMenu(e, IsLayerPaletteOpen(), canPaste));
    if (!menu->ShowAtEvent(fOwner.GetWindow(), event)) return;
    const VString chosen = menu->GetChosenCommandID();
    if (RunSelectionMenuItem(e, chosen)) {
      Invalidate();
      fOwner.RefreshToolbar();
    } else if (const uLONG code = EditorActionCode(chosen)) {
      fOwner.RunCommand(code);
    }
  }

  void SelectInMarquee(bool shift) {
    LayoutEditor& e = Editor();
    const VRect m = MarqueeRect();
    if (m.GetWidth() <= 2 && m.GetHeight() <= 2) return;
    LegacyRect r{sWORD(m.GetY()), sWORD(m.GetX()), sWORD(m.GetBottom()), sWORD(m.GetRight())};
    e.ViewToFormLegacyRect(r);
    for (LayoutObject* o = e.GetDocument()->GetPageFirstObject(-1); o; o = o->GetNext()) {
      if (!o->IntersectsRect(r) || !IsOnPickableLayer(*e.GetDocument(), *o)) continue;
      if (shift)
        o->selected = o->selected ? 0 : 1;
      else
        o->selected = 1;
    }
  }

  void CreateWithTool(sWORD tool, const LegacyPoint& form, const VPoint& pos) {
    LayoutEditor& e = Editor();
    VLayoutDocument* document = e.GetDocument();
    const sLONG type = ToolObjectType(tool);
    if (!e.CheckModifiable() || type < 0) {
      Beep();
      return;
    }
    e.ClearSelection(nullptr);
    fChangesBeforeCreation = document->changeCount;
    LayoutObject* object = document->CreateObject(type, form.h, form.v, false, true);
    if (!object) {
      Beep();
      return;
    }
    object->selected = 1;
    fCreating = true;
    // The new object's size is drawn out from its bottom-right corner.
    fResize = std::make_unique<KnobResizeTracker>(e, object, 4, pos, false);
  }

  void EndCreation(LayoutObject* object, bool sized) {
    LayoutEditor& e = Editor();
    VLayoutDocument* document = e.GetDocument();
    if (!object) return;
    const LegacyRect b = object->bounds.Normalized();
    const bool text = e.currentTool == 20 || e.currentTool == 30;
    if (!sized || (text && (b.right - b.left <= 3 || b.bottom - b.top <= 3))) {
      // A click without a drag leaves no object behind, and nothing in the history: the
      // creation is taken back as if it had never been.
      document->Undo(false);
      document->changeCount = fChangesBeforeCreation;
      e.ClearSelection(nullptr);
      return;
    }
    e.ClearSelection(nullptr);
    if (e.currentTool == kMatrixTool && !GetFormEditorInternalSettings().useList && object->IsMatrix()) {
      // Without the property list following the editing, the matrix's cells are asked at once;
      // the tool stays for the next one.
      if (RunGridDialog(static_cast<MatrixObject&>(*object))) e.InvalidateObject(object, 0, false);
      return;
    }
    e.SelectObject(object);
    fOwner.SetTool(kArrowTool);
    if (text) StartTextEdit(object);
  }

  struct StSettingBars {
    explicit StSettingBars(bool& flag) : fFlag(flag) { fFlag = true; }
    ~StSettingBars() { fFlag = false; }
    bool& fFlag;
  };
  static constexpr GReal kBar = VScrollBar::kThickness;

  VFormEditorWindow& fOwner;
  VRefPtr<VScrollBar> fBars[2];  // across, down
  bool fSettingBars = false;
  VString fProgressTitle;
  sLONG fProgressDone = 0, fProgressTotal = 0;
  std::unique_ptr<SelectionMoveTracker> fMove;
  VPoint fMovePress;
  // The text a second click opens for typing once the button comes up without a drag.
  LayoutObject* fTextEditOnRelease = nullptr;
  std::unique_ptr<KnobResizeTracker> fResize;
  bool fCreating = false;
  sLONG fChangesBeforeCreation = 0;
  bool fMarquee = false;
  bool fZooming = false;
  uLONG fPressModifiers = 0;
  LayoutObject* fOrderFrom = nullptr;  // where an entry-order arrow is drawn from
  sLONG fMarkerSlot = -1;  // the marker dragged
  sLONG fHeaderFrom = 0;   // the entered list box's column whose header is dragged
  sWORD fMarkerStart = 0, fMarkerLow = 0, fMarkerHigh = 0;
  std::unique_ptr<VUndoChangeTaquet> fMarkerUndo;
  VPoint fOrderStart, fOrderEnd;
  VPoint fMarqueeStart, fMarqueeEnd;
  VPoint fLastTrackPoint, fReleasePoint;
  VRefPtr<VMouseEvent> fRelease;
  bool fReleaseTaken = false;

  bool IsTracking() const {
    return fMove || fResize || fMarquee || fMarkerSlot >= 0 || fOrderFrom || fHeaderFrom > 0;
  }

  // The loop from a press to its release: its moves and its release go to the area's own handlers.
  class AreaTracker : public VFrameDragger {
   public:
    explicit AreaTracker(FormEditorArea& area) : VFrameDragger(&area), fArea(area) {}

   protected:
    bool DoMove(VMouseEvent* event) override {
      if (event && event->GetKind() == kEventMouseMoved) fArea.DoMouseMoved(GetMouseInFrame(), event);
      return true;
    }
    void DoComplete(VMouseEvent* release) override {
      fArea.fRelease = VRefPtr<VMouseEvent>(release);
      fArea.fReleasePoint = GetMouseInFrame();
    }

   private:
    FormEditorArea& fArea;
  };
  AreaTracker* fTracker = nullptr;
};

// One item a page, page 0 first, each the Page menu's command of its page.
void ListPageItems(VMenu& menu, VLayoutDocument* document, IMenuDelegate* delegate) {
  menu.RemoveAllItems();
  for (sLONG page = 0; document && page <= document->CountPages(); ++page) {
    VString title, id;
    title.FromLong(page);
    id.FromLong(sLONG(kCommandPage + 1 + uLONG(page)));
    menu.AppendItem(title, id, delegate);
  }
}

// The menu bar's choices go to the window's command switch.
class FormEditorMenuDelegate : public IMenuDelegate {
 public:
  explicit FormEditorMenuDelegate(VFormEditorWindow& owner) : fOwner(owner) {}
  void DoMenuItemChosen(VMenuItem* item) override {
    fOwner.ChooseMenuItem(uLONG(std::strtoul(item->GetCommandID().ToUTF8().c_str(), nullptr, 10)));
  }
  void DoMenuWillShow(VMenu* menu) override {
    // The selection's state, once for every item.
    if (fOwner.GetEditor()) fOwner.GetEditor()->UpdateMenus();
    if (menu->GetTitle() == VString("Page")) ListPages(*menu);
    if (menu->GetTitle() == VString("Font")) ListFonts(*menu);
    for (sLONG i = 0; i < menu->CountItems(); ++i) {
      VMenuItem* item = menu->GetItem(i);
      if (item->IsSeparator()) continue;
      bool enabled = true, checked = false;
      const uLONG code = uLONG(std::strtoul(item->GetCommandID().ToUTF8().c_str(), nullptr, 10));
      fOwner.GetCommandState(code, enabled, checked);
      item->SetEnabled(enabled);
      item->SetChecked(checked);
      if (code == kCommandUndo || code == kCommandRedo) item->SetTitle(fOwner.UndoRedoText(code == kCommandRedo));
    }
  }

 private:
  void ListFonts(VMenu& menu) {
    menu.RemoveAllItems();
    const std::vector<VString> names = FontNames();
    for (size_t i = 0; i < names.size(); ++i) {
      VString id;
      id.FromLong(sLONG(kCommandFont + 1 + uLONG(i)));
      menu.AppendItem(names[i], id, this);
    }
  }

  void ListPages(VMenu& menu) {
    ListPageItems(menu, fOwner.GetEditor() ? fOwner.GetEditor()->GetDocument() : nullptr, this);
  }

  VFormEditorWindow& fOwner;
};

// --- the window --------------------------------------------------------------------------------------

VFormEditorWindow::VFormEditorWindow(VDBQzTableProxy* table, sLONG formKey, const VString& formName)
    : fTable(table), fFormKey(formKey), fFormName(formName) {
  fEditor = std::make_unique<LayoutEditor>(table, formKey);
  fEditor->isDesignEditor = true;
  fKeys = LoadPaletteKeyTable(false);
  fVariables["fe_tool_select"] = 12;
  fVariables["fe_tool_perm"] = 12;
  fVariables["vNum_Calque"] = 1;
  fVariables["fe_visu_item"] = 2;
  for (sLONG i = 1; i <= 15; ++i) fVariables["P" + std::to_string(i)] = i >= 13 ? 1 : 0;
  ShowEveryLayer();
}

void VFormEditorWindow::ShowEveryLayer() {
  fVariables["P17"] = 0;
  for (sLONG n = 1; n <= 10; ++n) fVariables["fe_calquev" + std::to_string(n)] = fVariables["fe_calquea" + std::to_string(n)] = 1;
}

VFormEditorWindow::VFormEditorWindow(VDBQzTableProxy* table, sLONG formKey, const VString& formName, sLONG userCopyId,
                                     const VString& variantName)
    : fTable(table), fFormKey(formKey), fFormName(formName), fUserCopyId(userCopyId), fVariantName(variantName) {
  VQzDatabase* host = VQzDatabase::GetCurrentDatabase();
  // The copy's layout under the base form's key: the form's lock and descriptor stay the base's.
  auto* document = new VLayoutDocument(table, formKey, userCopyId, host);
  document->database = host;
  document->userMode = true;
  fEditor = std::make_unique<LayoutEditor>(document);
  document->Release();
  fKeys = LoadPaletteKeyTable(true);
  fVariables["fe_tool_select"] = 0;
  fVariables["fe_tool_perm"] = 0;
  fVariables["vNum_Calque"] = 1;
  for (sLONG i = 1; i <= 15; ++i) fVariables["P" + std::to_string(i)] = i >= 13 ? 1 : 0;
  ShowEveryLayer();
}

VFormEditorWindow::~VFormEditorWindow() {
  ReleaseDesignMenus();
  ForgetLayerPaletteEditor(fEditor.get());
  if (fEditor) fEditor->SetHost(nullptr);
  // The dialog goes once nothing of the window runs any more (its events are over).
  if (fHostArea) fHostArea->SetInProcessCallback(nullptr, nullptr);
  // The view speaks of this window: it leaves the dialog's window first.
  if (fArea)
    if (VView* parent = fArea->GetParent()) parent->RemoveChild(fArea.Get());
  fArea = nullptr;
  if (fDialog) {
    fDialog->ForgetDelegate();
    VQzDialog::CloseAndReleaseDialog(&fDialog);
  } else if (!fWindow.IsNull()) {
    fWindow.Close();
  }
  if (fContext) {
    fContext->ClearContextChain();
    fContext->Release();
  }
}

std::string VFormEditorWindow::DragIdentity() const {
  VQzDatabase* host = VQzDatabase::GetCurrentDatabase();
  return (host ? host->GetStructureFilePath().string() : std::string()) + "\n" +
         std::to_string(fTable ? fTable->GetTableNumber() : 0) + "\n" + std::to_string(fFormKey) + "\n" +
         std::to_string(fUserCopyId);  // a user's copy is edited under its base form's key
}

VString VFormEditorWindow::FormReference() const {
  VString reference;
  if (fTable) {
    VString table;
    GetTableName(fTable, table);
    reference.AppendCString("[");
    reference.AppendString(table);
    reference.AppendCString("]");
  }
  reference.AppendString(fFormName);
  return reference;
}

VString VFormEditorWindow::MakeTitle() const {
  VString title;
  if (IsUserEditor()) {
    if (!LookupIndexedString(title, 374, 145) || title.IsEmpty()) title = VString("User Form: %s");
    std::string text = title.ToUTF8();
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, fVariantName.ToUTF8());
    return VString(text.c_str());
  }
  GetIndexedStringOrRef(36, 3, title);
  title.AppendString(FormReference());
  return title;
}

void VFormEditorWindow::RefreshTitle() {
  // The form may have been renamed (from the property list) since the window opened.
  VLayoutDocument* document = fEditor->GetDocument();
  VFormInfo* info = document ? document->GetFormInfo() : nullptr;
  if (!info) return;
  const VString name = info->GetName();
  info->Release();
  if (name.IsEmpty() || name == fFormName || IsUserEditor()) return;
  fFormName = name;
  if (!fWindow.IsNull()) fWindow.SetTitle(MakeTitle());
}

bool VFormEditorWindow::Open() {
  LayoutEditor& e = *fEditor;
  // The designer's preferences as they are now.
  LoadFormEditorSettings();
  ReadDesignerPreferences(nullptr);
  const FormEditorDesignerSettings& preferences = GetFormEditorDesignerSettings();
  SetMagnetism(preferences.autoAlignment);
  SetDesignerDisplayItems(preferences.defaultShield);
  e.displayItems = GetDesignerDisplayItems();
  if (const sLONG index = IndexOfDisplayItem(e.displayItems); index >= 0) SetVariable("fe_visu_item", index);
  fLoaded = e.LoadForm(-1);
  if (!fLoaded) return false;
  VLayoutDocument* document = e.GetDocument();
  e.RequestEditing(false);
  // Where the window was and what it showed the last time the form was edited.
  EditorSettingsRecord settings;
  const VQzWindowPlacement placement = EditorPlacement(IsUserEditor() ? kUserMinHeight : kMinHeight);
  VRect bounds = InitialBounds(placement, document->GetPageBounds(false, -1, true, 0));
  if (ReadEditorSettings(document->formStore, kSettingsSession, fFormKey, settings)) {
    LoadEditorToggles(settings, e);
    // The content rectangle, as the window takes it back (grown to the least size).
    const LegacyRect& w = settings.window;
    if (w.right > w.left && w.bottom > w.top)
      bounds = OnAScreen(placement, placement.Enlarged(VRect(w.left, w.top, sLONG(w.right) - w.left, sLONG(w.bottom) - w.top)));
  } else {
    // A form edited for the first time shows what the designer chose for new editors.
    e.showRulers = preferences.showRulers;
    e.showLimits = preferences.showLimits;
    e.limitsMargin = e.showLimits ? 20 : 0;
    e.showPaper = preferences.showPaper;
    e.showInheritedForm = preferences.showInheritedForm;
    e.showPage0 = preferences.showPage0;
    const sWORD kind = document->GetProperties().formKind;
    e.showMarkers = preferences.showMarkers && fTable && (kind == 2 || kind == 4);
  }
  if (!OpenDialog(bounds)) return false;
  fWindow.Show();
  fArea->TakeFocus();
  RefreshToolbar();
  fWindow.Update();
  if (document->GetLoadError() != 0) {
    // What could be read is shown; the designer is told the rest is missing.
    VString message("The form \"");
    message.AppendString(FormReference());
    message.AppendCString("\" is damaged: only what could be read is shown.");
    ShowAlert(message, 0);
  }
  return true;
}

// --- the dialog ------------------------------------------------------------------------------------

// What the window's dialog tells: clicks on the palette, the toolbar and the zoom, a new size.
class VFormEditorDialogDelegate : public IQzDialogDelegate {
 public:
  explicit VFormEditorDialogDelegate(VFormEditorWindow& owner) : fOwner(owner) {}
  virtual ~VFormEditorDialogDelegate() = default;
  // The window is left open: its clicks come as the objects' click events, by the object's name
  // (a button's variable, "bP3", is its own: "P3" keeps the palette group's tool).
  void HandleMouseEvent(VQzDialog*, VFormObject* object, VMouseEvent*) override {
    if (!object) return;
    VString name;
    object->GetName(name);
    fOwner.ObjectClicked(name.ToUTF8());
  }
  void FormResized(VQzDialog*) override { fOwner.LayOut(); }
  void FormActivated(VQzDialog*) override {
    // Another editor may have shown its own state meanwhile.
    fOwner.RefreshToolbar();
  }
  bool HandleMenuSelection(VQzDialog*, sWORD menu, sWORD item) override {
    return fOwner.RunCommand(EditorCommand(uLONG(uWORD(menu)), uLONG(uWORD(item))));
  }
  // The standard actions by their codes; any other is not the editor's.
  bool HandleCommand(VQzDialog*, uLONG command, sLONG, sLONG) override { return fOwner.RunActionCommand(command); }

 protected:
  VFormEditorWindow& fOwner;
};

// The designer's window: the built-in form bar is the process's while it is in front.
class VDesignFormEditorDialogDelegate final : public VFormEditorDialogDelegate {
 public:
  using VFormEditorDialogDelegate::VFormEditorDialogDelegate;
  void FormActivated(VQzDialog* dialog) override {
    fOwner.InstallDesignMenus();
    VFormEditorDialogDelegate::FormActivated(dialog);
  }
  void FormDeactivated(VQzDialog*) override { fOwner.WentBehind(); }
};

// The end user's window keeps the bar it has.
class VUserFormEditorDialogDelegate final : public VFormEditorDialogDelegate {
 public:
  using VFormEditorDialogDelegate::VFormEditorDialogDelegate;
};

void VFormEditorWindow::EditorAreaCallback(void* data, InProcessAreaEvent& event) {
  if (auto* window = static_cast<VFormEditorWindow*>(data); window && !window->fClosing) window->HandleAreaEvent(event);
}

namespace {

// The editor commands of the area's edit events (30 to 36).
uLONG EditCommandOfAreaEvent(uWORD what) {
  switch (what) {
    case QZ_AREA_CMD_UNDO: return kCommandUndo;
    case QZ_AREA_CMD_CUT: return kCommandCut;
    case QZ_AREA_CMD_COPY: return kCommandCopy;
    case QZ_AREA_CMD_PASTE: return kCommandPaste;
    case QZ_AREA_CMD_CLEAR: return kCommandClear;
    case QZ_AREA_CMD_SELECT_ALL: return kCommandSelectAll;
    case QZ_AREA_CMD_REDO: return kCommandRedo;
    default: return 0;
  }
}

constexpr uWORD kAreaWheel = 39, kAreaActivated = 21, kAreaDeactivated = 22, kAreaRefresh = 72;

}  // namespace

void VFormEditorWindow::HandleAreaEvent(InProcessAreaEvent& event) {
  QzAreaCommandEvent& record = event.record;
  const VPoint at(record.h, record.v);
  // A window point in one of the area's frames (the view, its scroll bars, the text typed).
  const auto local = [&at](VFrame* frame) {
    VPoint p = at;
    frame->HwndToFrame(p);
    return p;
  };
  switch (record.what) {
    case QZ_AREA_CMD_INIT: {
      // The editor's view goes over the area: the area hands it the window's events.
      VContentView* content = fWindow.IsNull() ? nullptr : fWindow.GetContentView();
      if (!content || fArea) return;
      fArea = VRefPtr<FormEditorArea>::Adopt(new FormEditorArea(*this, event.bounds));
      content->AddChild(fArea.Get());
      fArea->SyncGeometry();
      fEditor->SetHost(fArea.Get());
      return;
    }
    case QZ_AREA_CMD_AFTER_INIT: record.message = QZ_AREA_CMD_ANSWER_HANDLES_CLICKS; return;
    case QZ_AREA_CMD_DEINIT:
      if (!fArea) return;
      fArea->EndTextEdit(false);
      fEditor->SetHost(nullptr);
      if (VView* parent = fArea->GetParent()) parent->RemoveChild(fArea.Get());
      fArea = nullptr;
      fPressed = nullptr;
      return;
    default: break;
  }
  if (!fArea) return;
  switch (record.what) {
    case QZ_AREA_CMD_DRAW:
    case QZ_AREA_CMD_PRINT:
      // In the window its view draws itself over the area; a picture of the form without the
      // window gets the view drawn into its context.
      if (event.context && !fArea->GetParent()) {
        event.context->SaveContext();
        fArea->Draw(event.context, VRegion(event.bounds));
        event.context->RestoreContext();
      }
      return;
    case QZ_AREA_CMD_MOUSE_DOWN: {
      const VRefPtr<VMouseEvent> made =
          event.mouse ? VRefPtr<VMouseEvent>(event.mouse)
                      : VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(
                            kEventMouseDown, at, (record.modifiers & 0x1000) ? VMouseEvent::kRightButton : VMouseEvent::kMainButton,
                            uLONG(((record.modifiers & 0x100) ? uLONG(kWSModControl) : 0u) | ((record.modifiers & 0x200) ? uLONG(kWSModShift) : 0u) |
                                  ((record.modifiers & 0x800) ? uLONG(kWSModAlt) : 0u)),
                            1));
      VFrame* hit = fArea->HitTest(at);
      if (!hit) hit = fArea.Get();
      fPressed = VRefPtr<VFrame>(hit);
      const VRefPtr<FormEditorArea> keep = fArea;
      hit->MouseDown(local(hit), made.Get());
      // A press the view followed to its release (a drag, a marquee) ends here.
      if (hit == keep.Get() && keep->TookRelease()) {
        fPressed = nullptr;
        record.message = 0;
      }
      return;
    }
    case QZ_AREA_CMD_MOUSE_UP: {
      const VRefPtr<VFrame> target = fPressed ? fPressed : VRefPtr<VFrame>(fArea.Get());
      fPressed = nullptr;
      const VRefPtr<VMouseEvent> made =
          event.mouse ? VRefPtr<VMouseEvent>(event.mouse)
                      : VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseUp, at, VMouseEvent::kMainButton, 0, 1));
      target->DoMouseUp(local(target.Get()), made.Get());
      return;
    }
    case QZ_AREA_CMD_CURSOR: {
      // The button held on a part of the view (a scroll bar's thumb): the move is that part's.
      VFrame* over = fPressed ? fPressed.Get() : fArea.Get();
      const VRefPtr<VMouseEvent> moved =
          VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseMoved, at, VMouseEvent::kMainButton, 0, 1));
      over->DoMouseMoved(local(over), fPressed ? moved.Get() : nullptr);
      return;
    }
    case QZ_AREA_CMD_KEY_DOWN: {
      bool handled = false;
      if (event.key) {
        // The text being typed first, then the view; what neither takes, the menu bar's shortcuts.
        VFrame* focus = fWindow.GetFocusFrame();
        VFrame* from = focus && fArea->IsAncestorOf(focus) ? focus : fArea.Get();
        const VRefPtr<FormEditorArea> keep = fArea;
        for (VFrame* f = from; f && !handled; f = f == keep.Get() ? nullptr : f->GetParent())
          handled = f->IsEnabled() && f->DoKeyDown(event.key);
        if (!handled && event.key->IsControlKeyDown() && !fClosing)
          if (VMenuBar* bar = fWindow.IsNull() ? nullptr : VMenuBar::FindInWindow(fWindow)) handled = bar->DoShortcut(event.key);
      }
      record.message = handled ? 0 : QZ_AREA_CMD_ANSWER_NOT_HANDLED;
      return;
    }
    case kAreaWheel: fArea->Wheel(GReal(event.wheelX), GReal(event.wheelY), false); return;
    case kAreaActivated: return;
    case kAreaDeactivated: record.message = 0; return;
    case kAreaRefresh:
      fEditor->InvalidateAll(false);
      fArea->Invalidate();
      return;
    case QZ_AREA_CMD_EDIT_STATES: {
      // Bits 0 to 6: undo, redo, cut, copy, paste, clear, select all.
      static constexpr uLONG kCodes[] = {kCommandUndo,  kCommandRedo,  kCommandCut,      kCommandCopy,
                                         kCommandPaste, kCommandClear, kCommandSelectAll};
      uLONG bits = 0;
      for (size_t i = 0; i < std::size(kCodes); ++i) {
        bool enabled = false, checked = false;
        GetCommandState(kCodes[i], enabled, checked);
        if (enabled) bits |= 1u << i;
      }
      record.when = bits;
      return;
    }
    case QZ_AREA_CMD_DRAG_ACCEPT:
    case QZ_AREA_CMD_DRAG_PHASE: {
      const bool taken = fArea->CanTakeDrop(event.drag);
      record.modifiers = taken ? QZ_AREA_CMD_DRAG_ACCEPTED : QZ_AREA_CMD_DRAG_REFUSED;
      record.message = taken ? uLONG(kDragEffectCopy) : uLONG(kDragEffectNone);
      return;
    }
    case QZ_AREA_CMD_DROP:
      record.message = event.drag && fArea->Drop(event.drag, at) ? uLONG(kDragEffectCopy) : uLONG(kDragEffectNone);
      return;
    default:
      if (const uLONG code = EditCommandOfAreaEvent(record.what)) RunCommand(code);
      return;
  }
}

bool VFormEditorWindow::OpenDialog(const VRect& bounds) {
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!dialogs) return false;
  // The form's variables are the window's own: two editors open show each their tool and zoom.
  fContext = dialogs->NewProcessContext(nullptr, nullptr);
  if (IsUserEditor())
    fDelegate = std::make_unique<VUserFormEditorDialogDelegate>(*this);
  else
    fDelegate = std::make_unique<VDesignFormEditorDialogDelegate>(*this);
  // Making the dialog makes its window: the editors' icon is asked for it first.
  VWindow::SetNextWindowIcon(kEditorWindowIcon);
  fDialog = NewDialogFromFormInContext(dialogs, fContext, VString(IsUserEditor() ? "User_Form_Editor" : "Form_Editor"),
                                       fDelegate.get(), false);
  if (!fDialog || !fDialog->OpenWindow(0, IsUserEditor() ? 1 : 1025) || fDialog->GetWindow().IsNull()) {
    VWindow::SetNextWindowIcon(0);  // not left to another window
    return false;
  }
  fWindow = fDialog->GetWindow();
  // The Window menu lists it among the forms.
  fDialog->SetWindowTag(MakeOsType('F', 'O', 'R', 'M'));
  fWindow.SetTitle(MakeTitle());
  fWindow.SetBounds(bounds);
  for (const auto& [name, value] : fVariables) fDialog->SetLongVariable(VString(name.c_str()), value);
  std::vector<VString> zooms;
  for (double zoom : kZooms) zooms.push_back(ZoomText(zoom));
  dialogarrays::FillTextArray(fDialog, "tZoom", zooms, 2);
  if (!IsUserEditor()) {
    // The action pop-ups, their choices in the order of the actions.
    const std::vector<std::vector<VString>> actions = {
        {VString("Right edges"), VString("Centres across"), VString("Left edges"), VString("Top edges"),
         VString("Centres down"), VString("Bottom edges")},
        {VString("Across"), VString("Down")},
        {VString("To front"), VString("To back"), VString("Up one"), VString("Down one")},
        {VString("Group"), VString("Ungroup")}};
    for (size_t i = 0; i < actions.size(); ++i)
      dialogarrays::FillTextArray(fDialog, ("aP" + std::to_string(16 + i)).c_str(), actions[i], 1);
  }
  // The menu bar across the top, over the form.
  VContentView* content = fWindow.GetContentView();
  fMenuDelegate = std::make_unique<FormEditorMenuDelegate>(*this);
  auto bar = VRefPtr<VMenuBar>::Adopt(new VMenuBar(bounds.GetWidth()));
  bar->SetName(VString("FormEditor"));
  bar->SetDelegate(fMenuDelegate.get());
  for (const MenuDefinition& m : EditorMenus()) {
    auto menu = VRefPtr<VMenu>::Adopt(new VMenu(VString(m.title)));
    for (const MenuEntry& entry : m.items) {
      if (entry.code == 0) {
        menu->AppendSeparator();
        continue;
      }
      VString id;
      id.FromLong(sLONG(entry.code));
      VMenuItem* item = menu->AppendItem(VString(entry.title), id, fMenuDelegate.get());
      if (entry.key) item->SetShortcut(entry.key, entry.modifiers);
    }
    // The Display menu ends with the marks to show, one at a time.
    if (std::string(m.title) == "Display")
      for (sLONG i = 0; i < sLONG(std::size(kDisplayItemTitles)); ++i) {
        VString id;
        id.FromLong(sLONG(kCommandDisplayItem + uLONG(i)));
        menu->AppendItem(VString(kDisplayItemTitles[i]), id, fMenuDelegate.get());
      }
    bar->AppendMenu(menu.Get());
  }
  if (content) content->AddChild(bar.Get());
  // The form's "editor" area is the editor's: served here, in place of a plug-in.
  fHostArea = dynamic_cast<VFormObject_Plugin*>(fDialog->FindObject(VString("editor")));
  if (!fHostArea) return false;
  fDialog->SetLongVariable(VString("editor#"), 1);
  fHostArea->SetInProcessCallback(&VFormEditorWindow::EditorAreaCallback, this);
  fHostArea->InitializeArea(0);
  if (!fArea) return false;
  fWindow.SetCloseHandler([this](VWindow&) { CloseEditor(true); });
  LayOut();
  fDialog->GotoObject(VString("editor"));
  return true;
}

void VFormEditorWindow::LayOut() {
  if (fWindow.IsNull() || !fHostArea) return;
  const VRect bounds = fWindow.GetBounds();
  if (VMenuBar* bar = VMenuBar::FindInWindow(fWindow)) bar->SetBounds(VRect(0, 0, bounds.GetWidth(), VMenuBar::kHeight));
  const sWORD top = sWORD(VMenuBar::kHeight + kToolbarHeight);
  fHostArea->SetBounds(LegacyRect{top, 0, sWORD(std::max<GReal>(bounds.GetHeight(), top + 1)), sWORD(bounds.GetWidth())}, true);
  if (!fArea) return;
  VRect area;
  fHostArea->GetWindowBounds(area);
  fArea->SetBounds(area);
  fArea->SyncGeometry();
  fArea->Invalidate();
}

VString VFormEditorWindow::GetShownText(const char* name) const {
  if (!fDialog) return VString();
  if (std::string(name) == "tZoom") return dialogarrays::TextElement(fDialog, name, dialogarrays::SelectedElement(fDialog, name));
  VString text;
  fDialog->GetTextVariable(VString(name), text);
  return text;
}

void VFormEditorWindow::RefreshToolbar() {
  if (!fDialog || fClosing) return;
  RefreshTitle();
  // The layer palette follows the editor last used and its selection.
  if (IsLayerPaletteOpen()) RefreshLayerPalette(fEditor.get());
  // So does the property list.
  if (IsPropertyListPaletteShown()) UpdatePropertyListPalette(fEditor.get(), true);
  // The zoom chosen among the pop-up's, none for another zoom.
  sWORD shown = 0;
  for (size_t i = 0; i < std::size(kZooms); ++i)
    if (kZooms[i] == fEditor->zoom) shown = sWORD(i + 1);
  bool changed = false;
  if (dialogarrays::SelectedElement(fDialog, "tZoom") != shown) {
    dialogarrays::SelectElement(fDialog, "tZoom", shown);
    changed = true;
  }
  VLayoutDocument* document = fEditor->GetDocument();
  VString text;
  text.FromLong(document ? document->GetCurrentPage() : 0);
  text.AppendCString("/");
  VString count;
  count.FromLong(document ? document->CountPages() : 0);
  text.AppendString(count);
  VString before;
  fDialog->GetTextVariable(VString("vCurrentPage"), before);
  if (before != text) {
    fDialog->SetTextVariable(VString("vCurrentPage"), text);
    changed = true;
  }
  RefreshStatusVariables();
  RefreshToolbarStates();
  for (const auto& [name, value] : fVariables)
    if (fDialog->GetLongVariable(VString(name.c_str())) != value) fDialog->SetLongVariable(VString(name.c_str()), value);
  // Shown at once: the change may come from another window's events (a drop), which draw nothing here.
  if (changed) fDialog->RefreshIfChanged();
  UpdateDesignMenus();
}

void VFormEditorWindow::RefreshStatusVariables() {
  const LayoutEditor& e = *fEditor;
  VLayoutDocument* document = e.GetDocument();
  if (!document) return;
  // The order buttons' values: each wants so many selected objects (two to align, three to
  // distribute, one to move up or down).
  const size_t selected = e.GetSelectedObjects(false).size();
  fVariables["D16"] = selected < 2 ? 1 : 0;
  fVariables["D17"] = selected < 3 ? 1 : 0;
  fVariables["D18"] = fVariables["D19"] = selected < 1 ? 1 : 0;
  fVariables["fe_display"] = (e.showLimits ? 1 : 0) | (e.showRulers ? 2 : 0) | (e.showPaper ? 4 : 0) |
                             (e.showInheritedForm ? 8 : 0) | (e.showPage0 ? 16 : 0) | (e.showMarkers ? 32 : 0);
  const VFormProperties& p = document->GetProperties();
  fVariables["vNum_Calque"] = sLONG(p.currentLayer) + 1;
  // The layers' boxes: shown, and pickable (never for a hidden layer).
  for (sLONG n = 1; n <= 10; ++n) {
    const std::string layer = std::to_string(n);
    fVariables["fe_calquev" + layer] = p.layerVisible[n - 1] ? 1 : 0;
    fVariables["fe_calquea" + layer] = p.layerVisible[n - 1] && p.layerPickable[n - 1] ? 1 : 0;
  }
  // A protected form is not to be edited at all; else whether this window holds its design lock.
  fVariables["P50"] = !document->unprotected ? 2 : document->HoldsEditLock() ? 0 : 1;
}

void VFormEditorWindow::RefreshToolbarStates() {
  const LayoutEditor& e = *fEditor;
  VLayoutDocument* document = e.GetDocument();
  if (!document || !fDialog) return;
  const size_t selected = e.GetSelectedObjects(false).size();
  const bool editable = e.CheckModifiable();
  const sLONG page = document->GetCurrentPage();
  // The order buttons want two objects to align, three to distribute, one to move or group.
  const std::pair<const char*, bool> states[] = {
      {"T16", editable && selected >= 2}, {"T17", editable && selected >= 3},
      {"T18", editable && selected >= 1}, {"T19", editable && selected >= 1},
      {"T40", page > 0},                   {"T41", !IsUserEditor() || page < document->CountPages()},
      {"U21", page > 0},                   {"U22", page < document->CountPages()}};
  auto enable = [this](const VString& object, bool on) {
    if (fDialog->FindObject(object) && fDialog->IsObjectEnabled(object, false) != on) fDialog->SetObjectEnabled(object, false, on);
  };
  for (const auto& [name, on] : states) enable(VString(name), on);
  // A hidden layer's pickable box is off and cannot be set.
  for (sLONG n = 1; n <= 10; ++n)
    enable(VString(("fe_calquea" + std::to_string(n)).c_str()), document->GetProperties().layerVisible[n - 1] != 0);
}

sLONG VFormEditorWindow::GetVariable(const std::string& name) const {
  auto it = fVariables.find(name);
  return it == fVariables.end() ? 0 : it->second;
}

void VFormEditorWindow::SetVariable(const std::string& name, sLONG value) {
  fVariables[name] = value;
  if (fDialog && !fClosing) fDialog->SetLongVariable(VString(name.c_str()), value);
}

void VFormEditorWindow::SetTool(sWORD tool) {
  LayoutEditor& e = *fEditor;
  if (tool != e.currentTool) EndTextEdit();
  sLONG button = 0, index = 0;
  if (!FindPaletteTool(tool, button, index)) return;
  if (e.currentTool != tool) {
    // Another tool ends the column editing of an entered list box.
    if (e.enteredObject) LeaveEnteredObject(e, nullptr);
    e.currentTool = tool;
    if (tool == 180) {
      if (VLayoutDocument* document = e.GetDocument()) document->DeselectAll();
      e.InvalidateAll(false);
    }
  }
  SetVariable("fe_tool_select", button);
  SetVariable("fe_tool_perm", button == 12 && !IsUserEditor() ? 12 : 0);
  SetVariable("P" + std::to_string(button), index);
  RefreshToolbar();
}

void VFormEditorWindow::SelectPaletteGroupByKey(uLONG character, bool cycle) {
  if (fKeys.empty()) return;
  if (character >= 'a' && character <= 'z') character -= 'a' - 'A';
  auto key = std::find_if(fKeys.begin(), fKeys.end(), [character](const PaletteKey& k) { return k.character == character; });
  if (key == fKeys.end()) {
    Beep();
    return;
  }
  const std::string button = "P" + std::to_string(key->group);
  sLONG index = key->index;
  if (index < 0) {
    index = GetVariable(button);
    // Past the group's last tool it starts again at its first.
    if (cycle && PaletteTool(key->group, ++index) == 0) index = 0;
  }
  SetVariable(button, index);
  SetVariable("fe_tool_select", key->group);
  SetVariable("fe_tool_perm", key->group);
  ObjectClicked(button);
}

void VFormEditorWindow::SetZoom(double zoom) {
  LayoutEditor& e = *fEditor;
  if (zoom == e.zoom) return;
  // The view's top-left corner shows the same form point.
  ZoomAroundPoint(e, zoom, VPoint(e.contentRect.GetX(), e.contentRect.GetY()), false);
  if (fArea) fArea->Invalidate();
  RefreshToolbar();
}

void VFormEditorWindow::GetCommandState(uLONG code, bool& enabled, bool& checked) const {
  const LayoutEditor& e = *fEditor;
  VLayoutDocument* document = e.GetDocument();
  const bool editable = e.CheckModifiable();
  const bool selection = document && !e.GetSelectedObjects(false).empty();
  enabled = document != nullptr;
  checked = false;
  switch (code) {
    case kCommandUndo: enabled = editable && document->CanUndo(); break;
    case kCommandRedo: enabled = editable && document->CanRedo(); break;
    case kCommandCut:
    case kCommandCopy: enabled = selection; break;
    case kCommandClear:
    case kCommandNumberVariables:
    case kCommandDuplicateMany:
    case kCommandDuplicate: enabled = editable && selection; break;
    case kCommandBringToFront: enabled = e.menuStatus.canBringToFront && selection; break;
    case kCommandSendToBack: enabled = e.menuStatus.canSendToBack && selection; break;
    case kCommandBringForward: enabled = e.menuStatus.canBringForward && selection; break;
    case kCommandSendBackward: enabled = e.menuStatus.canSendBackward && selection; break;
    case kCommandGroup: enabled = e.menuStatus.canGroup; break;
    case kCommandFillMatrix: enabled = e.menuStatus.canFillMatrix; break;
    case kCommandAddPage: enabled = editable; break;
    case kCommandInsertPage: enabled = editable && document->GetCurrentPage() > 0; break;
    case kCommandDeletePage: enabled = editable && document->GetCurrentPage() > 0 && document->CountPages() >= 2; break;
    case kCommandUngroup: enabled = e.menuStatus.hasGroupSelected; break;
    case kCommandLayers: checked = IsLayerPaletteOpen(); break;
    case kCommandPropertyList: checked = IsPropertyListPaletteShown(); break;
    case kCommandPaste: {
      // Asked of the clipboard each time: what it holds may change between two looks.
      const VScrap* scrap = VScrap::GetPublicScrap();
      const ScrapKind objects = VScrapKindManager::Get()->GetCode(VString(kLayoutObjectScrapKind));
      enabled = editable && scrap && (scrap->HasData(objects) || scrap->HasPicture());
      break;
    }
    case kCommandSave:
    case kCommandPageSetup: enabled = editable; break;
    case kCommandRevert: enabled = editable && document->CanUndo(); break;
    case kCommandEntryOrder:
      enabled = editable;
      checked = e.currentTool == kEntryOrderTool;
      break;
    case kCommandMagnetism: checked = IsMagnetismOn(); break;
    case kCommandDisplayMode:
    case kCommandDisplayMode + 1:
    case kCommandDisplayMode + 2: checked = document && document->nameDisplayMode == sWORD(code - kCommandDisplayMode); break;
    case kCommandInheritedForm: checked = e.showInheritedForm; break;
    case kCommandPageZero: checked = e.showPage0; break;
    case kCommandPaper: checked = e.showPaper; break;
    case kCommandRulers: checked = e.showRulers; break;
    case kCommandMarkers: checked = e.showMarkers; break;
    case kCommandMarkerLabels: checked = e.showMarkerLabels; break;
    case kCommandLimits: checked = e.showLimits; break;
    default:
      if (code > kCommandStyle && code <= kCommandStyle + 20) GetStyleMenuItemState(e, code - kCommandStyle, enabled, checked);
      if (code >= kCommandDisplayItem && code <= kCommandDisplayItem + 10)
        checked = DisplayItemOfIndex(sLONG(code - kCommandDisplayItem)) == e.displayItems;
      if (document && code > kCommandPage && code <= kCommandPage + 1 + uLONG(document->CountPages()))
        checked = sLONG(code - kCommandPage - 1) == document->GetCurrentPage();
      if (code > kCommandFont && code < kCommandFont + 0x8000) {
        // As the Style menu: while something shows a text; the selection's common font checked.
        enabled = e.selectionSummary[kSummaryFontSize] != 32000;
        const std::vector<VString> names = FontNames();
        const size_t index = code - kCommandFont - 1;
        checked = index < names.size() && !e.fontNameSummary.IsEmpty() && names[index] == e.fontNameSummary;
      }
      break;
  }
}

VString VFormEditorWindow::UndoRedoText(bool redo) const {
  const LayoutEditor& e = *fEditor;
  VLayoutDocument* document = e.GetDocument();
  // While a text is typed the items undo the typing: no action of the form is named.
  if (!document || e.editInPlaceObject) return UndoMenuItemText(VUndoLayout(), redo);
  return UndoMenuItemText(document->GetUndo(), redo);
}

void VFormEditorWindow::EndTextEdit() {
  if (fArea) fArea->EndTextEdit(true);
}

bool VFormEditorWindow::StartTextEdit(LayoutObject* object) { return fArea && fArea->StartTextEdit(object); }

bool VFormEditorWindow::RunCommand(uLONG code) {
  LayoutEditor& e = *fEditor;
  VLayoutDocument* document = e.GetDocument();
  if (!document || fClosing) return false;
  // Many commands ask first: the window may close while they do (the program quitting), and
  // each stops then.
  const StBusy busy(*this);
  // Undo and the edit commands act on the text being typed; everything else ends the typing.
  if (e.editInPlaceObject) {
    LayoutObject* typed = e.editInPlaceObject;
    switch (code) {
      case kCommandUndo: typed->EditUndo(); return true;
      case kCommandRedo: typed->EditRedo(); return true;
      case kCommandCut: typed->EditCut(); return true;
      case kCommandCopy: typed->EditCopy(); return true;
      case kCommandPaste: typed->EditPaste(); return true;
      case kCommandClear: typed->EditClear(); return true;
      case kCommandSelectAll: typed->EditSelectAll(); return true;
      default: EndTextEdit(); break;
    }
  }
  e.UpdateMenus();
  bool enabled = true, checked = false;
  GetCommandState(code, enabled, checked);
  // Cut on a form that cannot be changed still copies.
  if (code == kCommandCut && !e.CheckModifiable()) code = kCommandCopy;
  if (!enabled) {
    Beep();
    return true;
  }
  auto toggle = [&](bool& flag) {
    flag = !flag;
    if (fArea) fArea->SyncGeometry();
    e.InvalidateAll(false);
    if (fArea) fArea->Invalidate();
    ++document->changeCount;
  };
  switch (code) {
    case kCommandUndo: e.UndoRedo(true); break;
    case kCommandRedo: e.UndoRedo(false); break;
    case kCommandCopy: document->CopyToScrap(nullptr, true); break;
    case kCommandCut:
      document->CopyToScrap(nullptr, true);
      document->DeleteSelection(kUndoDelete);
      break;
    case kCommandClear: document->DeleteSelection(kUndoDelete); break;
    case kCommandPaste: {
      // Layout objects first; else a picture becomes a picture object.
      VScrap* scrap = VScrap::GetPublicScrap();
      std::vector<uBYTE> picture;
      if (!document->PasteFromScrap(scrap) &&
          !(scrap && scrap->GetPicture(picture) && PastePicture(e, picture)))
        Beep();
      break;
    }
    case kCommandSelectAll: document->SelectAll(false); break;
    case kCommandBringToFront: document->BringToFront(); break;
    case kCommandSendToBack: document->SendToBack(); break;
    case kCommandBringForward: document->BringForward(); break;
    case kCommandSendBackward: document->SendBackward(); break;
    case kCommandGroup:
      if (!document->GroupSelection()) Beep();
      break;
    case kCommandUngroup: document->UngroupSelection(); break;
    case kCommandDuplicate: document->DuplicateSelection(sWORD(GetFormEditorDesignerSettings().keyboardStep)); break;
    case kCommandSave: SaveForm(); break;
    case kCommandPageSetup: {
      // The form's own print settings, as the property list sets them: one action to undo.
      PropertyDisplayer cell;
      bool refresh = false;
      if (!e.SetFormProperty(kFormPropertyPageSetup, cell, refresh, VString("Page Setup"), false)) return true;
      break;
    }
    case kCommandPrint: {
      // A designer who started the editor from a terminal sees there what was printed.
      const sLONG sheets = PrintEditorForm(e, fWindow.IsNull() ? FormReference() : fWindow.GetTitle());
      if (sheets > 0)
        std::printf("Form %s printed on %d sheet%s\n", FormReference().ToUTF8().c_str(), int(sheets), sheets == 1 ? "" : "s");
      else if (sheets < 0)
        std::fprintf(stderr, "Form %s could not be printed\n", FormReference().ToUTF8().c_str());
      std::fflush(stdout);
      break;
    }
    case kCommandClose:
      // Chosen from a key or a menu of the window itself: it closes once that event is handled,
      // and a list dropped down meanwhile (its loop holds that event) ends first.
      fCloseRequested = true;
      oldbox::VDropDown::EndOpenLists();
      return true;
    case kCommandNumberVariables: {
      sLONG first = 1, step = 1;
      if (gNumberingAsker && gNumberingAsker(first, step) && !fClosing) IncrementVariableNames(e, first, step);
      break;
    }
    case kCommandLayers:
      if (IsLayerPaletteOpen())
        ForgetLayerPaletteEditor(fEditor.get());
      else
        ShowLayerPalette(fEditor.get());
      break;
    case kCommandPropertyList: TogglePropertyListPalette(fEditor.get()); break;
    case kCommandRevert: RevertToSaved(); break;
    case kCommandEntryOrder: SetTool(e.currentTool == kEntryOrderTool ? kArrowTool : kEntryOrderTool); break;
    case kCommandMagnetism: SetMagnetism(!IsMagnetismOn()); break;
    case kCommandDisplayMode:
    case kCommandDisplayMode + 1:
    case kCommandDisplayMode + 2:
      // A way of showing the objects, also on a form that cannot change.
      document->nameDisplayMode = sWORD(code - kCommandDisplayMode);
      e.InvalidateAll(false);
      break;
    case kCommandAddPage:
    case kCommandInsertPage:
    case kCommandDeletePage: {
      static const char* const kQuestions[] = {nullptr, "Insert a new page before this one?",
                                               "Delete this page and all its objects?"};
      const uLONG which = code - kCommandAddPage;
      const bool agreed = which == 0 ? AskIndexedConfirmation(0, 132, 1) : AskConfirmation(0, VString(kQuestions[which]));
      if (!agreed || fClosing) break;
      EndTextEdit();
      if (e.enteredObject) LeaveEnteredObject(e, nullptr);
      e.ClearSelection(nullptr);
      if (which == 0)
        document->MovePage(1000);
      else if (which == 1)
        document->InsertPage(document->GetCurrentPage(), true);
      else if (!document->DeletePage(document->GetCurrentPage(), true))
        Beep();
      e.InvalidateAll(false);
      break;
    }
    case kCommandScale:
      if (!e.CheckModifiable()) {
        Beep();
        break;
      }
      // Cancelled, nothing changes; a scale that would take the form beyond its coordinates
      // neither.
      if (const sLONG ratio = ChooseFormScale(); ratio > 0 && !fClosing && !ScaleFormBy(e, ratio)) Beep();
      break;
    case kCommandRulerUnit:
      if (const sLONG unit = ChooseRulerUnit(e.rulerUnit); unit >= 0 && !fClosing && SetRulerUnit(e, unit) && fArea)
        fArea->Invalidate();
      break;
    case kCommandInsertObjectArea:
      if (!InsertObjectArea(e)) Beep();
      break;
    case kCommandDuplicateMany:
    case kCommandFillMatrix: {
      // Numbering is offered when a variable is among the selection.
      bool variable = false;
      for (LayoutObject* o : e.GetSelectedObjects(false)) variable = variable || o->IsVariable();
      if (code == kCommandDuplicateMany && (!RunDuplicateManyDialog(variable) || fClosing)) break;
      // Above a hundred copies the run is a progress activity the user can stop.
      std::unique_ptr<nexa::StProgressActivity> activity;
      VString title;
      if (!LookupIndexedString(title, 679, 5)) title = VString("Duplicating objects");
      auto progress = [&activity, &title, this](sLONG done, sLONG total) {
        if (!activity) activity = std::make_unique<nexa::StProgressActivity>(title);
        VString step;
        step.FromLong(done);
        step.AppendCString(" / ").AppendLong(total);
        nexa::VProgressManager::SetOperation(activity->GetActivity(), 1, step);
        // In the window too, a step in a hundred (each redraw is the whole view).
        if (fArea && (done == total || done % std::max<sLONG>(total / 100, 1) == 0)) fArea->ShowProgress(title, done, total);
        return !fClosing && !nexa::VProgressManager::IsUserAborted(activity->GetActivity());
      };
      const DuplicateManyHooks hooks{[this](const VString& question) { return AskConfirmation(0, question) && !fClosing; },
                                     progress};
      // A matrix's cells are filled row by row.
      const bool made = code == kCommandFillMatrix ? FillMatrix(e, false, hooks) : DuplicateMany(e, false, hooks);
      if (fArea && activity) fArea->ShowProgress(title, 0, 0);
      if (!made) Beep();
      break;
    }
    case kCommandInheritedForm: toggle(e.showInheritedForm); break;
    case kCommandPageZero: toggle(e.showPage0); break;
    case kCommandPaper: toggle(e.showPaper); break;
    case kCommandRulers: toggle(e.showRulers); break;
    case kCommandMarkers: toggle(e.showMarkers); break;
    case kCommandMarkerLabels:
      toggle(e.showMarkerLabels);
      if (e.showMarkerLabels) e.showMarkers = true;
      break;
    case kCommandLimits:
      toggle(e.showLimits);
      e.limitsMargin = e.showLimits ? 20 : 0;
      break;
    default:
      if (code > kCommandPage && code <= kCommandPage + 1 + uLONG(document->CountPages())) {
        const sLONG page = sLONG(code - kCommandPage - 1);
        if (page == document->GetCurrentPage()) break;
        EndTextEdit();
        if (e.enteredObject) LeaveEnteredObject(e, nullptr);
        e.ClearSelection(nullptr);
        document->SetCurrentPage(page, true);
        e.InvalidateAll(false);
        break;
      }
      if (code > kCommandFont && code < kCommandFont + 0x8000) {
        const std::vector<VString> names = FontNames();
        if (const size_t index = code - kCommandFont - 1; index < names.size()) SetSelectionFontName(e, names[index]);
        break;
      }
      if (code >= kCommandDisplayItem && code <= kCommandDisplayItem + 10) {
        const sLONG index = sLONG(code - kCommandDisplayItem);
        SetVariable("fe_visu_item", index);
        e.SetDisplayItems(DisplayItemOfIndex(index));
        break;
      }
      if (code == kCommandStyle + 21 || code == kCommandStyle + 22) {
        // The colour panel's colour; cancelled, nothing changes.
        ChooseSelectionColor(e, code == kCommandStyle + 22);
        break;
      }
      if (code > kCommandStyle && code <= kCommandStyle + 20) {
        // Plain and the style bits, the justifications, the sizes of the menu.
        const uLONG item = code - kCommandStyle;
        if (item <= 6)
          ToggleSelectionTextStyle(e, item == 1 ? 0 : uWORD(1u << (item - 2)));
        else if (StyleMenuJustification(item) >= 0)
          SetSelectionJustification(e, StyleMenuJustification(item));
        else if (StyleMenuFontSize(item) > 0)
          SetSelectionFontSize(e, StyleMenuFontSize(item));
        else if (item == 20)
          if (const sLONG size = ChooseFontSize(SelectionFontSize(e)); size != -1000 && !fClosing)
            SetSelectionFontSize(e, sWORD(size));
        break;
      }
      if (code == kCommandAlign + 11) {
        if (e.GetSelectedObjects(false).empty())
          Beep();
        else
          RunAlignDialog(e);
        break;
      }
      if (code > kCommandAlign && code <= kCommandAlign + 9) {
        // Each item's modes: across (mode, distribute), then down.
        static const sWORD kModes[9][4] = {{1, 0, 0, 0}, {3, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 3, 0}, {2, 0, 0, 0},
                                           {0, 0, 2, 0}, {0, 0, 0, 0}, {0, 0, 2, 1}, {2, 1, 0, 0}};
        const sWORD* m = kModes[code - kCommandAlign - 1];
        AlignAxis across, down;
        across.mode = m[0], across.distribute = m[1] != 0;
        down.mode = m[2], down.distribute = m[3] != 0;
        if (!AlignObjects(e, across, down)) Beep();
        break;
      }
      return false;
  }
  if (fClosing) return true;
  if (fArea) fArea->Invalidate();
  RefreshToolbar();
  return true;
}

void VFormEditorWindow::ObjectClicked(const std::string& name) {
  if (name == "tZoom" && fDialog && !fClosing) {
    // The zoom chosen, by its text ("200%").
    const sLONG percent = std::atoi(GetShownText("tZoom").ToUTF8().c_str());
    if (percent > 0) SetZoom(percent / 100.0);
    FocusEditor();
    return;
  }
  if (name == "vCurrentPage" && fDialog && !fClosing) {
    ShowPageMenu();
    FocusEditor();
    return;
  }
  if (name.rfind("fe_calque", 0) == 0 && fDialog && !fClosing) {
    LayerBoxClicked();
    FocusEditor();
    return;
  }
  if (name.size() < 2 || name.size() > 3 || fClosing) return;
  const StBusy busy(*this);
  const sLONG n = std::atoi(name.c_str() + 1);
  if (name[0] == 'U' && IsUserEditor()) {
    UserToolbarClicked(n);
  } else if (name[0] == 'P' && n >= 16 && n <= 19 && fDialog) {
    // An action pop-up: its choice is kept for the toolbar's button, and taken at once.
    const sWORD chosen = dialogarrays::SelectedElement(fDialog, ("a" + name).c_str());
    if (chosen >= 1) SetVariable(name, chosen - 1);
    PaletteClicked(n, GetVariable(name));
  } else if (name[0] == 'P') {
    PaletteClicked(n, GetVariable(name));
  } else if (name[0] == 'T') {
    ToolbarClicked(n);
  }
  FocusEditor();
}

void VFormEditorWindow::LayerBoxClicked() {
  const StBusy busy(*this);
  LayerSettings settings;
  for (sLONG n = 1; n <= 10; ++n) {
    const std::string layer = std::to_string(n);
    settings.visible[n - 1] = fDialog->GetLongVariable(VString(("fe_calquev" + layer).c_str())) != 0 ? 1 : 0;
    settings.pickable[n - 1] = fDialog->GetLongVariable(VString(("fe_calquea" + layer).c_str())) != 0 ? 1 : 0;
  }
  // New objects go to the current layer: as in the layer palette, it stays shown and pickable.
  if (VLayoutDocument* document = fEditor->GetDocument()) settings.current = document->GetProperties().currentLayer;
  if (ApplyLayerSettings(*fEditor, settings)) {
    fEditor->InvalidateAll(false);
    if (fArea) fArea->Invalidate();
  }
  // The boxes show what the document took (a hidden layer is not pickable).
  RefreshToolbar();
}

void VFormEditorWindow::PaletteClicked(sLONG n, sLONG value) {
  // The action pop-ups' choices, in their order: the edges and centres to align, the
  // distributions, the object order, grouping.
  static const uLONG kAlign[] = {kCommandAlign + 2, kCommandAlign + 5, kCommandAlign + 1,
                                 kCommandAlign + 3, kCommandAlign + 6, kCommandAlign + 4};
  static const uLONG kDistribute[] = {kCommandAlign + 9, kCommandAlign + 8};
  static const uLONG kOrder[] = {kCommandBringToFront, kCommandSendToBack, kCommandBringForward, kCommandSendBackward};
  static const uLONG kGrouping[] = {kCommandGroup, kCommandUngroup};
  auto choice = [value](const auto& commands) -> uLONG {
    return value >= 0 && size_t(value) < std::size(commands) ? commands[size_t(value)] : 0;
  };
  uLONG command = 0;
  if (n >= 1 && n <= 11) {
    // The tool the button shows now; a value outside its group picks nothing.
    if (const sWORD tool = PaletteTool(n, value)) SetTool(tool);
  } else if (n >= 12 && n <= 15) {
    static const sWORD kSingle[] = {10, 180, 182, 181};
    SetTool(kSingle[n - 12]);
  } else if (n == 16) {
    command = choice(kAlign);
  } else if (n == 17) {
    command = choice(kDistribute);
  } else if (n == 18) {
    command = choice(kOrder);
  } else if (n == 19) {
    command = choice(kGrouping);
  }
  if (command) RunCommand(command);
}

void VFormEditorWindow::ToolbarClicked(sLONG n) {
  LayoutEditor& e = *fEditor;
  VLayoutDocument* document = e.GetDocument();
  if (!document) return;
  if ((n >= 1 && n <= 11) || (n >= 16 && n <= 19)) {
    // The palette group's or the action pop-up's current choice.
    PaletteClicked(n, GetVariable("P" + std::to_string(n)));
  } else if (n >= 12 && n <= 15) {
    PaletteClicked(n, 0);
  } else if (n >= 30 && n <= 34) {
    SetZoom(kZooms[n - 30]);
  } else if (n == 20) {
    RunCommand(kCommandLayers);
  } else if (n == 21) {
    RunCommand(kCommandDisplayItem + uLONG(std::clamp<sLONG>(GetVariable("fe_visu_item"), 0, 10)));
  } else if (n == 22) {
    // The design process runs the form: the table's current form of its kind, then shown.
    PostCommandToProcess(1, QzCode("RUNF"), fTable ? fTable->GetTableNumber() : 0, fFormKey);
  } else if (n == 35) {
    PostCommandToProcess(1, QzCode("OPOL"), 1, 0);
  } else if (n == 40 || n == 41) {
    const sLONG page = document->GetCurrentPage() + (n == 40 ? -1 : 1);
    if (page < 0 || page > document->CountPages())
      Beep();
    else
      RunCommand(kCommandPage + 1 + uLONG(page));
  } else if (n == 50) {
    // Asks for the form's design lock again (another designer may have let it go).
    e.RequestEditing(false);
    e.InvalidateAll(false);
    if (fArea) fArea->Invalidate();
    RefreshToolbar();
  }
}

void VFormEditorWindow::ShowPageMenu() {
  VLayoutDocument* document = fEditor->GetDocument();
  VFormObject* shown = fDialog->FindObject(VString("vCurrentPage"));
  if (!document || !shown || fWindow.IsNull()) return;
  const StBusy busy(*this);
  // The form's own tracking of the press ends: the menu takes the mouse.
  if (saisierec* controller = fDialog->GetFormController()) controller->SetTrackingObject(nullptr);
  auto pages = VRefPtr<VMenu>::Adopt(new VMenu(VString("Page")));
  ListPageItems(*pages, document, nullptr);
  VString current;
  current.FromLong(sLONG(kCommandPage + 1 + uLONG(document->GetCurrentPage())));
  pages->CheckCommand(current, true);
  auto menu = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(pages.Get()));
  VRect at;
  shown->GetWindowBounds(at);
  if (!menu->Show(fWindow, VPoint(at.GetX(), at.GetBottom())) || fClosing) return;
  const VString chosen = menu->GetChosenCommandID();
  if (chosen != current) RunCommand(uLONG(std::strtoul(chosen.ToUTF8().c_str(), nullptr, 10)));
}

void VFormEditorWindow::FocusEditor() {
  // The keys go to the editor again, not to the button clicked.
  if (fDialog && !fClosing) fDialog->GotoObject(VString("editor"));
  if (fArea) fArea->TakeFocus();
}

void VFormEditorWindow::RevertToSaved() {
  LayoutEditor& e = *fEditor;
  VLayoutDocument* document = e.GetDocument();
  // Back to what was last saved, once the user agrees.
  if (!document || !e.CheckModifiable() || !document->CanUndo()) {
    Beep();
    return;
  }
  EndTextEdit();
  VString question;
  if (!LookupIndexedString(question, 374, 147) || question.IsEmpty())
    question = VString("Go back to the form as it was last saved?");
  if (!AskConfirmation(0, question) || fClosing) return;
  if (e.enteredObject) LeaveEnteredObject(e, nullptr);
  document->RevertToSaved();
  e.InvalidateAll(false);
  if (fArea) fArea->Invalidate();
}

void VFormEditorWindow::UserToolbarClicked(sLONG n) {
  LayoutEditor& e = *fEditor;
  VLayoutDocument* document = e.GetDocument();
  if (!document) return;
  if (const sWORD tool = UserButtonTool(n)) {
    SetTool(tool);
    return;
  }
  switch (n) {
    case 8: RevertToSaved(); break;
    case 9:
      if (!e.CheckModifiable()) {
        Beep();
        break;
      }
      SaveForm();
      break;
    case 10: RunCommand(kCommandPageSetup); break;
    case 11: RunCommand(kCommandPrint); break;
    case 12: {
      // The view toggles as "fe_display" gives them.
      const sLONG display = GetVariable("fe_display");
      const std::pair<sLONG, bool LayoutEditor::*> toggles[] = {
          {1, &LayoutEditor::showLimits}, {2, &LayoutEditor::showRulers}, {4, &LayoutEditor::showPaper},
          {8, &LayoutEditor::showInheritedForm}, {16, &LayoutEditor::showPage0}, {32, &LayoutEditor::showMarkers}};
      static const uLONG kCommands[] = {kCommandLimits, kCommandRulers, kCommandPaper, kCommandInheritedForm,
                                        kCommandPageZero, kCommandMarkers};
      for (size_t i = 0; i < std::size(toggles); ++i)
        if (((display & toggles[i].first) != 0) != e.*(toggles[i].second)) RunCommand(kCommands[i]);
      break;
    }
    case 13:
      // The window's object library in front (opened again when it was closed), then the arrow.
      if (!fLibraryPath.IsEmpty() && gObjectLibraries.open) gObjectLibraries.open(fLibraryPath);
      if (!fClosing) SetTool(kArrowTool);
      break;
    case 21:
    case 22: ToolbarClicked(n == 21 ? 40 : 41); break;
    default: break;
  }
  RefreshToolbar();
}

bool VFormEditorWindow::SaveForm() {
  VLayoutDocument* document = fEditor ? fEditor->GetDocument() : nullptr;
  if (!document) return false;
  EndTextEdit();
  const bool changed = document->changeCount > 0;
  if (!document->SaveToStore()) {
    // The edits stay in the window: the designer can try again or close without saving.
    VString message("The form \"");
    message.AppendString(FormReference());
    message.AppendCString("\" could not be saved: its changes are still in the window.");
    ShowAlert(message, 0);
    return false;
  }
  // The end user's copy keeps no settings of its own: the base form's record stays as it is.
  if (!IsUserEditor()) StoreSettings();
  document->SetSavedMark();
  document->changeCount = 0;
  if (changed && IsUserEditor()) fSaved = true;
  return true;
}

void VFormEditorWindow::StoreSettings() {
  VLayoutDocument* document = fEditor->GetDocument();
  EditorSettingsRecord settings;
  ReadEditorSettings(document->formStore, kSettingsSession, fFormKey, settings);
  if (!fWindow.IsNull()) {
    // The content's rectangle on the screen (what VWindow::Create takes), not the frame's.
    const VRect b = fWindow.GetBounds();
    settings.window = LegacyRect{sWORD(b.GetY()), sWORD(b.GetX()), sWORD(b.GetBottom()), sWORD(b.GetRight())};
  }
  StoreEditorToggles(*fEditor, settings);
  SaveEditorSettings(document->formStore, kSettingsSession, fFormKey, settings);
}

bool VFormEditorWindow::CloseEditor(bool askToSave) {
  if (fClosing) return true;
  // The end user saves with the toolbar: closing takes what was not saved away.
  if (IsUserEditor()) askToSave = false;
  if (askToSave) {
    // What the property list is typing belongs to the form being closed.
    CommitPropertyListTyping(fEditor.get());
    EndTextEdit();
  }
  else if (fArea)
    fArea->EndTextEdit(false);
  VLayoutDocument* document = fEditor ? fEditor->GetDocument() : nullptr;
  if (askToSave && document && document->editable) {
    if (document->changeCount > 0) {
      if (!SaveForm()) return false;
    } else {
      // Unchanged, the window's place and toggles are still kept.
      StoreSettings();
    }
  }
  fClosing = true;
  ClosingDesignMenus();
  if (document) document->ReleaseEditLock();
  fEditor->SetHost(nullptr);
  // Hidden now; the dialog and its window go with the editor, once its events are over.
  if (fArea) fArea->EndTextEdit(false);
  if (!fWindow.IsNull()) fWindow.Hide();
  fWindow = VWindow();
  VFormEditorMgr::Forget(this);
  // The property list follows its editor: to the editor that remains, or closed with the last.
  LayoutEditor* next = nullptr;
  for (VFormEditorWindow* w : OpenWindows())
    if (w->IsUserEditor() == IsUserEditor() && w->fEditor && !w->fClosing) next = w->fEditor.get();
  PropertyListEditorClosed(fEditor.get(), next);
  return true;
}

bool VFormEditorWindow::FormPointToWindow(sWORD h, sWORD v, sLONG& x, sLONG& y) const {
  if (!fArea) return false;
  const LegacyPoint view = fEditor->FormToViewPoint(LegacyPoint{v, h});
  const VRect area = fArea->GetWindowBounds();
  x = sLONG(area.GetX()) + view.h;
  y = sLONG(area.GetY()) + view.v;
  return true;
}

bool VFormEditorWindow::ObjectPointToWindow(const VString& name, sLONG knob, sLONG& x, sLONG& y) const {
  VLayoutDocument* document = fEditor->GetDocument();
  LayoutObject* object = document ? document->FindObjectByName(name) : nullptr;
  if (!object) return false;
  const LegacyRect b = object->GetBounds().Normalized();
  const sWORD midH = sWORD((sLONG(b.left) + b.right) / 2), midV = sWORD((sLONG(b.top) + b.bottom) / 2);
  sWORD h = midH, v = midV;
  switch (knob) {
    case 0: break;
    case 1: h = b.left, v = b.top; break;
    case 2: h = b.right, v = b.top; break;
    case 3: h = b.left, v = b.bottom; break;
    case 4: h = b.right, v = b.bottom; break;
    case 5: h = b.left; break;
    case 6: h = b.right; break;
    case 7: v = b.top; break;
    case 8: v = b.bottom; break;
    default: return false;
  }
  return FormPointToWindow(h, v, x, y);
}

// --- the manager -------------------------------------------------------------------------------------

VFormEditorWindow* VFormEditorMgr::FindEditorWindow(VDBQzTableProxy* table, sLONG formKey) {
  for (VFormEditorWindow* w : OpenWindows())
    if (w->GetTable() == table && w->GetFormKey() == formKey && !w->IsUserEditor()) return w;
  return nullptr;
}

VFormEditorWindow* VFormEditorMgr::FindEditorOfWindow(WindowID window) {
  for (VFormEditorWindow* w : OpenWindows())
    if (w->GetWindow().GetNativeWindow() == window) return w;
  return nullptr;
}

VFormEditorWindow* VFormEditorMgr::OpenFormEditor(VDBQzTableProxy* table, sLONG formKey, const VString& formName) {
  if (VFormEditorWindow* open = FindEditorWindow(table, formKey)) {
    open->GetWindow().Raise();
    return open;
  }
  auto window = std::make_unique<VFormEditorWindow>(table, formKey, formName);
  if (!window->Open()) return nullptr;
  OpenWindows().push_back(window.get());
  if (gEditorListener) gEditorListener(window.get(), true);
  return window.release();
}

void VFormEditorMgr::SetEditorListener(EditorListener listener) { gEditorListener = listener; }
void VFormEditorMgr::SetObjectLibraries(const ObjectLibraries& libraries) { gObjectLibraries = libraries; }
const VFormEditorMgr::ObjectLibraries& VFormEditorMgr::GetObjectLibraries() { return gObjectLibraries; }

VFormEditorWindow* VFormEditorMgr::OpenFormEditorByName(const VString& reference) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  const std::string text = reference.ToUTF8();
  std::string tableName, formName = text;
  if (!text.empty() && text[0] == '[') {
    const size_t end = text.find(']');
    if (end != std::string::npos) {
      tableName = text.substr(1, end - 1);
      formName = text.substr(end + 1);
    }
  }
  VDBQzTableProxy* table = nullptr;
  if (database && !tableName.empty()) {
    for (VTableIterator tables(database); !table && tables.GetTableNumber() != 0; tables.Next()) {
      VString name;
      GetTableName(tables.GetTableProxy(), name);
      if (name.ToUTF8() == tableName) table = tables.GetTableProxy();
    }
  }
  VFormList* list = !database ? nullptr : table ? database->GetTableFormList(table) : database->GetProjectFormList();
  sLONG key = 0;
  const sLONG index = list ? list->FindFormByName(VString(formName.c_str())) : 0;
  if ((!tableName.empty() && !table) || index <= 0 || !list->GetFormAt(index, &key, nullptr) || key == 0) {
    std::fprintf(stderr, "qzdeskrun: no form %s\n", text.c_str());
    return nullptr;
  }
  return OpenFormEditor(table, key, VString(formName.c_str()));
}

sLONG VFormEditorMgr::OpenUserFormEditor(VQzDatabase* database, VDBQzTableProxy* table, sLONG baseId,
                                         const VString& formName, bool& saved, const VString& libraryPath) {
  saved = false;
  UserFormDirectory directory = UserFormDirectory::Of(database);
  CPseudoResManager* resources = database ? database->GetPseudoResourceManager() : nullptr;
  if (!resources || !resources->GetMainContainer()) return kUserFormErrNoStore;
  // The copy is named as the form itself, and made from the base form the first time.
  const sLONG copyId = directory.EnsureUserForm(baseId, UserFormName(formName), true);
  if (copyId == 0 || !HasStoredForm(resources->GetMainContainer(), copyId)) return kUserFormErrNoDefinition;
  // The library beside the editor; one opened for it is closed again once the editor is.
  bool libraryOpened = false;
  if (!libraryPath.IsEmpty() && (!gObjectLibraries.isNew || gObjectLibraries.isNew(libraryPath))) {
    if (!gObjectLibraries.open || !gObjectLibraries.open(libraryPath)) return kUserFormErrBadPath;
    libraryOpened = true;
  }
  auto window = std::make_unique<VFormEditorWindow>(table, baseId, formName, copyId, formName);
  window->SetLibraryPath(libraryPath);
  sLONG error = 0;
  // Without a window (no window server) nobody can edit: the copy stays as it is.
  if (!window->Open()) {
    error = window->fLoaded ? 0 : kUserFormErrNoDefinition;
  } else {
    VFormEditorWindow* open = window.release();
    OpenWindows().push_back(open);
    // The window stays alive after it closed (ClosedWindows) until the loop below is left.
    RunUntilEditorClosed(open);
    // Nobody left to act on it: it closes as it is.
    open->CloseEditor(false);
    saved = open->WasSaved();
    DeleteClosedWindows();
  }
  if (libraryOpened && gObjectLibraries.close) gObjectLibraries.close(libraryPath);
  return error;
}

sLONG VFormEditorMgr::CountEditorWindows() { return sLONG(OpenWindows().size()); }

bool VFormEditorMgr::ShowFormInformation(VDBQzTableProxy* table, sLONG formKey) {
  for (VFormEditorWindow* w : OpenWindows()) {
    if (w->fTable != table || w->fFormKey != formKey || w->IsUserEditor()) continue;
    const VFormEditorWindow::StBusy busy(*w);
    w->EndTextEdit();
    if (!w->fEditor->ShowFormInfo() || w->fClosing) return false;
    w->StoreSettings();
    w->RefreshTitle();
    if (w->fArea) w->fArea->Invalidate();
    return true;
  }
  LayoutEditor editor(table, formKey);
  const bool stored = editor.ShowFormInfo();
  if (VLayoutDocument* document = editor.GetDocument()) document->ReleaseEditLock();
  return stored;
}

void VFormEditorMgr::SetNumberingAsker(NumberingAsker asker) { gNumberingAsker = std::move(asker); }


void VFormEditorMgr::RunUntilEditorClosed(VFormEditorWindow* open) {
  // The property list palette takes its events here too: the editor's loop is the only one running.
  // The dialogs left open take their idle turns (the palette's follows its window's size).
  VApplication::RunModalWhileSomeoneActs([open] {
    IdleProcessDialogRecords();
    PumpPropertyListPalette();
    CloseRequestedEditors();
    const auto& windows = OpenWindows();
    return std::find(windows.begin(), windows.end(), open) == windows.end();
  });
}

void VFormEditorMgr::RunWhileEditorsOpen(const std::function<bool()>& wake, const std::function<void()>& between) {
  while (!OpenWindows().empty()) {
    const bool acting = VApplication::RunModalWhileSomeoneActs([&wake] {
      IdleProcessDialogRecords();
      PumpPropertyListPalette();
      CloseRequestedEditors();
      return OpenWindows().empty() || (wake && wake());
    });
    DeleteClosedWindows();
    if (!acting || !between) break;
    between();
  }
  DeleteClosedWindows();
}

namespace {
// The new-form dialog's "Create and edit": the form just made opens here, and the dialog's caller
// goes on once the designer closed it.
bool EditNewForm(VDBQzTableProxy* table, sLONG formKey, const VString& formName) {
  VFormEditorWindow* open = VFormEditorMgr::OpenFormEditor(table, formKey, formName);
  if (!open) return false;
  // Only this form's editor: others the designer has open may stay open as long as they like.
  VFormEditorMgr::RunUntilEditorClosed(open);
  VFormEditorMgr::DeleteClosedWindows();
  return true;
}
[[maybe_unused]] const bool kNewFormEditorInstalled = (SetNewFormEditor(&EditNewForm), true);
}  // namespace

void VFormEditorMgr::CloseRequestedEditors() {
  const std::vector<VFormEditorWindow*> windows = OpenWindows();
  for (VFormEditorWindow* w : windows)
    if (std::exchange(w->fCloseRequested, false)) w->CloseEditor(true);
}

void VFormEditorMgr::FormRemoved(const VQzDatabase* database, sLONG tableNumber, sLONG formKey) {
  const std::vector<VFormEditorWindow*> windows = OpenWindows();
  for (VFormEditorWindow* w : windows) {
    VLayoutDocument* document = w->fEditor ? w->fEditor->GetDocument() : nullptr;
    if (w->IsUserEditor() || w->fFormKey != formKey || (w->fTable ? w->fTable->GetTableNumber() : 0) != tableNumber ||
        !document || (database && document->database && document->database != database))
      continue;
    document->changeCount = 0;
    w->CloseEditor(false);
  }
}

void VFormEditorMgr::CloseAll() {
  // The program quits: each editor closes as by its close box, saving its changes; one whose
  // form cannot be stored closes anyway, and the terminal names what was lost. A list dropped
  // down in the palette by the editors' process is left first: its loop uses the palette.
  oldbox::VDropDown::EndOpenLists();
  while (!OpenWindows().empty()) {
    VFormEditorWindow* w = OpenWindows().back();
    if (w->CloseEditor(true)) continue;
    std::fprintf(stderr, "qzdeskrun: the changes of the form %s could not be saved and are lost\n",
                 w->FormReference().ToUTF8().c_str());
    w->CloseEditor(false);
  }
  DeleteClosedWindows();
  ClosePropertyListPalettes();
}

void VFormEditorMgr::Forget(VFormEditorWindow* window) {
  auto& windows = OpenWindows();
  auto it = std::find(windows.begin(), windows.end(), window);
  if (it == windows.end()) return;
  windows.erase(it);
  if (gEditorListener && !window->IsUserEditor()) gEditorListener(window, false);
  ClosedWindows().emplace_back(window);
}

void VFormEditorMgr::DeleteClosedWindows() {
  // One whose command still runs (it closed under that command's dialog) waits for the next time.
  std::erase_if(ClosedWindows(), [](const std::unique_ptr<VFormEditorWindow>& w) { return w->fBusy == 0; });
}

bool VFormEditorMgr::LocateScriptPoint(WindowID native, const std::string& what, sLONG& x, sLONG& y) {
  if (what.rfind("prop:", 0) == 0) {
    PropertiesDelegate* palette = GetCurrentPropertyListPalette();
    return palette && palette->LocateRow(std::atoi(what.c_str() + 5), native, x, y);
  }
  VFormEditorWindow* window = FindEditorOfWindow(native);
  if (!window) return false;
  char* end = nullptr;
  const long h = std::strtol(what.c_str(), &end, 10);
  if (end != what.c_str() && end && *end == ',') {
    char* end2 = nullptr;
    const long v = std::strtol(end + 1, &end2, 10);
    if (end2 != end + 1 && end2 && *end2 == 0) return window->FormPointToWindow(sWORD(h), sWORD(v), x, y);
  }
  std::string name = what;
  sLONG knob = 0;
  const size_t colon = what.rfind(":knob");
  if (colon != std::string::npos) {
    name = what.substr(0, colon);
    knob = std::atoi(what.c_str() + colon + 5);
    if (knob < 1 || knob > 8) return false;
  }
  return window->ObjectPointToWindow(VString(name.c_str()), knob, x, y);
}
