// The area commands: copying between areas, event and menu methods, menu commands and their
// states, display options, interaction, preferences, printing, fields of the host, and the
// direct colour, palette, font and clipboard commands.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "platform/vuzorere/quickdraw/QDStyledText.h"
#include "plugins/chart/area/ChartPicture.h"
#include "plugins/chart/area/ChartPrint.h"
#include "plugins/chart/area/GraphObjects.h"
#include "plugins/chart/area/ObjectAttributes.h"
#include "plugins/chart/area/ObjectGeometry.h"
#include "plugins/chart/area/TextObjects.h"
#include "plugins/chart/commands/ChartAreaView.h"
#include "plugins/chart/commands/ChartCommandKit.h"
#include "plugins/chart/commands/ChartMenus.h"
#include "plugins/chart/commands/ChartTracking.h"
#include "plugins/chart/dialogs/ChartDialogs.h"
#include "plugins/chart/model/ChartView.h"
#include "plugins/chart/render/ChartGraphs.h"
#include "plugins/chart/render/ChartProcedures.h"
#include "plugins/chart/document/ChartColours.h"
#include "plugins/chart/document/ChartFile.h"
#include "plugins/chart/document/ChartOffscreen.h"
#include "plugins/chart/document/ChartTextStyle.h"

namespace qzchart {

namespace {

int16_t SetArrows(ChartArea& area, int item);
int16_t Edited(ChartArea& area, int16_t code);
int16_t RunArrangeItem(ChartArea& area, int item);
int16_t RunAttributeItem(ChartArea& area, int menu, int item);

// --- copying and methods ---------------------------------------------------------------------

int16_t CopyArea(Params& p) {
  ChartArea* source = FindArea(p.L(1));
  if (!source) return kNoArea;
  Globals()->currentArea = source;
  ChartArea* destination = FindArea(p.L(2));
  if (!destination) return kNoArea;
  Globals()->currentArea = destination;
  const int16_t what = p.I(3);
  if (what == 1 || what == 3) {
    // The whole stored record, but the destination keeps numbering its own objects.
    const int32_t lastId = GetAt<int32_t>(destination->document->rec.data(), doc::kLastObjectId);
    destination->document->rec = source->document->rec;
    SetAt<int32_t>(destination->document->rec.data(), doc::kLastObjectId, lastId);
    destination->document->hasPrintRecord = source->document->hasPrintRecord;
    destination->document->print = source->document->print;
  }
  if (what == 2 || what == 3) {
    if (destination->document->objects.size() + source->document->objects.size() > size_t(kListLimit))
      return kListFull;
    std::vector<std::unique_ptr<ChartObject>> copies;
    for (const auto& o : source->document->objects) copies.push_back(o->Clone());
    for (auto& copy : copies) {
      SetAt<uint16_t>(copy->rec.data(), 2, uint16_t(GetAt<uint16_t>(copy->rec.data(), 2) & ~2));  // deselected
      AddObject(*destination, std::move(copy));
    }
  }
  Modified(*destination);
  return kOk;
}

int16_t SetEventMask(ChartArea& area, Params& p) {
  area.actionMask = p.L(2);
  return kOk;
}

int16_t SetEventMethod(Params& p) {
  Globals()->eventMethodName = p.MacS(1).substr(0, 31);
  return kOk;
}

int16_t GetAreaEvent(ChartArea& area, Params& p) {
  p.ResultL(area.lastAction > 0 && area.lastAction <= 32 ? int32_t(1u << (area.lastAction - 1)) : 0);
  return kOk;
}

int16_t SetMenuMethod(ChartArea& area, Params& p) {
  area.menuMethodName = p.MacS(2).substr(0, 31);
  return kOk;
}

int16_t SetInteraction(ChartArea& area, Params& p) {
  area.document->rec[doc::kMouseEnabled] = p.I(2) != 0;
  if (p.I(3) != 0 && area.areaMode == 1) area.areaMode = 0;
  return kOk;
}

// --- menu commands ---------------------------------------------------------------------------

constexpr int kMenuItemLimit = 31;  // items of every internal menu

// Internal menu and item of a language command id; false when the id names none.
bool MenuChoiceFromCommandId(int32_t id, int& menu, int& item) {
  if (id < 1 || id > 50999) return false;
  const int m = id / 1000, i = id % 1000;
  if (m == 50) {
    menu = 1;
    item = i;
  } else if (m == 1) {
    static const std::pair<int, int> kFile[] = {{1, 1}, {2, 2}, {3, 4}, {4, 5}, {6, 8}, {8, 10},
                                                {9, 11}, {10, 12}, {12, 14}, {13, 3}, {14, 7}, {15, 6}};
    menu = 2;
    item = i;
    for (auto [from, to] : kFile)
      if (from == i) item = to;
  } else if (m == 4) {
    static const std::pair<int, int> kGraph[] = {{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5},
                                                 {7, 5}, {8, 6}, {12, 6}, {9, 7}, {10, 9}, {14, 11}, {17, 8}};
    menu = i == 16 ? 3 : 5;
    item = i == 16 ? 12 : i;
    for (auto [from, to] : kGraph)
      if (from == i) item = to;
  } else {
    menu = m + 1;
    item = i;
  }
  if (menu < 1 || menu > 25) return false;
  // An item the menu does not have names nothing, not an item that happens to be enabled.
  if (item != 0 && (item < 1 || item > kMenuItemLimit || size_t(item) > MenuItems(menu).size())) return false;
  if (menu == 13 && item > 3) --item;
  return true;
}

}  // namespace

// The graph and axis menus' dialogs, on the one selected graph: the legend (graph item 5), the
// data labels (7), the tips (8), the chart type's options (9), the axes, grid lines and titles
// (their menus' items 1 to 3). A cancelled dialog answers 20.
int16_t RunGraphDialogItem(ChartArea& area, int menu, int item) {
  ChartObject* o = area.selection.size() == 1 ? area.document->FindObject(area.selection.front(), false) : nullptr;
  // Without a graph selected the first item makes a new one.
  if (menu == 5 && item == 1 && (!o || !o->graph)) return RunNewGraphItem(area);
  if (area.selection.size() != 1) return kNoSelection;
  if (!o || !o->graph) return kWrongKind;
  bool changed = false;
  const DialogTarget target{&area.edit, &changed};
  bool validated = false;
  if (menu == 5 && item == 1) {
    // A flat graph's type changes after a confirmation when the document asks for one.
    int type = o->graph->Type();
    if (!RunChartTypeDialog(o->graph->IsFlat(), type)) return kCancelled;
    if (type == o->graph->Type()) return kOk;
    if (o->graph->IsFlat() && area.document->rec[doc::kPrefAlert] && AskConfirmation(1) != 1) return kCancelled;
    EndUndo(area.edit);
    // A type the data does not suit (a 3D surface of one series) is told, not silently kept.
    if (int16_t e = ChangeGraphType(area, *o->graph, type)) {
      ShowErrorAlert(e);
      return e;
    }
    MarkModified(*o);
    RefreshGraphObject(*o);
    return kOk;
  }
  if (menu == 5 && item == 5) validated = RunLegendDialog(target, *o);
  else if (menu == 5 && item == 7) validated = RunDataLabelsDialog(target, *o);
  else if (menu == 5 && item == 8) validated = RunTipsDialog(target, *o);
  else if (menu == 5 && item == 9)
    validated = RunGraphOptionsDialog(area.document.get(), [&](GraphRecord&) { return RunTypeOptionsDialog(target, *o); },
                                      *o->graph);
  else if (menu == 5 && item == 6)
    validated = o->graph->IsFlat() ? RunDepthDialog(target, *o) : RunView3DDialog(target, *o);
  else if (menu == 5 && item == 11) {
    // The graph's data read again from its source, once the user confirms.
    if (AskConfirmation(7) != 1) return kCancelled;
    EndUndo(area.edit);
    if (int16_t e = RebuildGraphData(*o->graph)) {
      ShowErrorAlert(e);
      return e;
    }
    MarkModified(*o);
    RefreshGraphObject(*o);
    Modified(area);
    return kOk;
  }
  else if (menu == 15 && o->graph->IsFlat() && (item == 2 || (item == 1 && o->graph->Type() == kXYChart)))
    validated = RunValueAxisDialog(target, *o, item == 2 ? 1 : 0);
  else if (menu == 15 && o->graph->IsFlat() && item == 1) validated = RunCategoryAxisDialog(target, *o);
  else if ((menu == 16 || menu == 17) && item >= 1 && item <= (o->graph->IsFlat() ? 2 : 3)) {
    // Flat graphs: item 1 the categories, 2 the values; 3D graphs: categories, series, values.
    static constexpr int kDeepAxes[] = {0, 2, 1};
    const int axis = o->graph->IsFlat() ? item - 1 : kDeepAxes[item - 1];
    validated = menu == 16 ? RunGridLinesDialog(target, axis, *o) : RunTitleDialog(target, axis, *o);
  } else {
    return kOk;
  }
  if (changed) Modified(area);
  return validated ? kOk : kCancelled;
}

namespace {

// The Edit menu's preferences: a drawing size that changed keeps the page centred on the origin,
// the objects moving with its top-left corner.
int16_t RunPreferencesItem(ChartArea& area) {
  uint8_t* r = area.document->rec.data();
  const std::array<int32_t, 4> e = area.document->Extent();
  DocumentPreferences prefs;
  prefs.confirmTypeChange = r[doc::kPrefAlert] != 0;
  prefs.pageOrderAcross = r[doc::kPrefPrint] != 0;
  prefs.defaultChartType = GetAt<int16_t>(r, doc::kDefaultGraphType);
  prefs.drawingWidth = int32_t(std::clamp<int64_t>(int64_t(e[3]) - e[1], 0, INT32_MAX));
  prefs.drawingHeight = int32_t(std::clamp<int64_t>(int64_t(e[0]) - e[2], 0, INT32_MAX));
  const ChartView view;
  prefs.pageWidth = view.pageWidth;
  prefs.pageHeight = view.pageHeight;
  if (!RunPreferencesDialog(prefs)) return kCancelled;
  EndUndo(area.edit);
  r[doc::kPrefAlert] = prefs.confirmTypeChange;
  r[doc::kPrefPrint] = prefs.pageOrderAcross;
  SetAt<int16_t>(r, doc::kDefaultGraphType, int16_t(prefs.defaultChartType));
  SetPageSize(area, std::clamp(prefs.drawingWidth, 73728, 3584000), std::clamp(prefs.drawingHeight, 73728, 3584000));
  Modified(area);
  return kOk;
}

int16_t DoCommand(ChartArea& area, Params& p) {
  const int32_t id = p.L(2);
  if (id >= 1 && id <= 7) {
    area.currentTool = int8_t(id - 1);
    area.toolSticky = id - 1 >= 2;
    return kOk;
  }
  int menu = 0, item = 0;
  if (!MenuChoiceFromCommandId(id, menu, item)) return kNoCommand;
  if (!area.offscreen) UpdateAreaMenus(area);
  const int32_t mask = area.offscreen ? 0x11111111 : area.menuTable[size_t(menu)].enabledMask;
  if (!(mask & 1)) return kDisabled;
  if (!area.offscreen && item < 32 && item > 0 && !(mask & (1 << item))) return kDisabled;
  Globals()->callContext = 2;
  return DispatchMenuCommand(area, menu, item);
}

int16_t GetCommandState(ChartArea& area, Params& p) {
  p.SetS(5, "");
  const int32_t id = p.L(2);
  if (id >= 1 && id <= 7) {
    p.SetI(4, area.toolEnabled[size_t(id - 1)]);
    p.SetI(3, area.currentTool == id - 1);
    return kOk;
  }
  int menu = 0, item = 0;
  if (!MenuChoiceFromCommandId(id, menu, item)) {
    p.SetI(3, 0);
    p.SetI(4, 0);
    return kNoCommand;
  }
  // As the menus would show it now: from the selection and the document as they are.
  UpdateAreaMenus(area);
  const ChartArea::MenuEntry& e = area.menuTable[size_t(menu)];
  int32_t mask = e.enabledMask;
  if (area.commandsRestricted) mask &= e.allowedMask;
  if (item == 0) {
    p.SetI(4, mask & 1);
    p.SetI(3, 0);
    return kOk;
  }
  p.SetI(4, (mask & 1) && (item >= 32 || (mask & (1 << item))) ? 1 : 0);
  p.SetI(3, IsMenuItemMarked(area, menu, item));
  if (menu == 7 && item == 6) p.SetI(3, area.document->rec[doc::kShowFieldValues]);
  // The pattern menus' items are pictures: no text.
  if (menu != 19 && menu != 21) p.SetS(5, MenuItemText(area, menu, item));
  return kOk;
}

int16_t RestrictCommands(ChartArea& area, Params& p) {
  const int16_t restrict = p.I(2);
  if (restrict < 0) {
    p.SetI(2, area.commandsRestricted);
    return kOk;
  }
  const bool value = restrict != 0;
  if (value != area.commandsRestricted) {
    area.commandsRestricted = value;
    const ChartArea::MenuEntry& e = area.menuTable[2];
    area.notStandalone = ((e.enabledMask & e.allowedMask) >> 14) & 1;
  }
  return kOk;
}

int16_t SetCommandAllowed(ChartArea& area, Params& p) {
  const int32_t id = p.L(2);
  int menu = 0, item = 0;
  if (id >= 2 && id <= 7) {
    item = id - 1;
  } else if (!MenuChoiceFromCommandId(id, menu, item)) {
    return kNoCommand;
  }
  if (menu != 0) {
    const bool colourOrPattern = menu >= 19 && menu <= 22;
    if (item == 0 ? !colourOrPattern : item >= 32) return kNoCommand;
  }
  ChartArea::MenuEntry& e = area.menuTable[size_t(menu)];
  const int16_t allowed = p.I(3);
  if (allowed < 0) {
    p.SetI(3, int16_t((e.allowedMask >> item) & 1));
    return kOk;
  }
  if (allowed == 0) e.allowedMask &= ~(1 << item);
  else e.allowedMask |= 1 << item;
  if (area.commandsRestricted) {
    if (menu == 2 && item == 14) area.notStandalone = ((area.menuTable[2].enabledMask & e.allowedMask) >> 14) & 1;
    if (menu == 0 && item >= 0 && item < 7) area.toolEnabled[size_t(item)] = allowed != 0 || item == 1;
  }
  return kOk;
}

// Display options: 1 menu bar, 2 palette button, 3 tool buttons, 4 and 5 the scroll bars, 6 both,
// 7 and 8 the rulers, 9 both.
int16_t GetDisplayOption(ChartArea& area, Params& p) {
  p.ResultL(kUnchanged);
  const uint8_t* r = area.document->rec.data();
  int32_t value = 0;
  switch (p.I(2)) {
    case 1: value = r[doc::kShowMenuBar]; break;
    case 2: value = r[doc::kShowPaletteButton]; break;
    case 3: value = r[doc::kShowToolButtons]; break;
    case 4: value = r[doc::kShowHScrollBar]; break;
    case 5: value = r[doc::kShowVScrollBar]; break;
    case 6: value = r[doc::kShowHScrollBar] || r[doc::kShowVScrollBar]; break;
    case 7: value = r[doc::kShowHRuler]; break;
    case 8: value = r[doc::kShowVRuler]; break;
    case 9: value = r[doc::kShowHRuler] || r[doc::kShowVRuler]; break;
    default: return kBadOption;
  }
  p.ResultL(value != 0);
  return kOk;
}

// Value 2 toggles the option.
int16_t ChangeDisplayOption(ChartArea& area, int16_t option, int16_t value) {
  uint8_t* r = area.document->rec.data();
  auto state = [&](bool current) { return value == 2 ? !current : value != 0; };
  switch (option) {
    case 1: r[doc::kShowMenuBar] = state(r[doc::kShowMenuBar]); break;
    case 2: r[doc::kShowPaletteButton] = state(r[doc::kShowPaletteButton]); break;
    case 3: r[doc::kShowToolButtons] = state(r[doc::kShowToolButtons]); break;
    case 6: {
      const bool on = state(r[doc::kShowHScrollBar] || r[doc::kShowVScrollBar]);
      r[doc::kShowHScrollBar] = r[doc::kShowVScrollBar] = r[doc::kShowScrollBarsAny] = on;
      break;
    }
    case 9: {
      const bool on = state(r[doc::kShowHRuler] || r[doc::kShowVRuler]);
      r[doc::kShowHRuler] = r[doc::kShowVRuler] = on;
      break;
    }
    default: return kBadOption;
  }
  ClampAreaScroll(area);
  Modified(area);
  return kOk;
}

int16_t SetDisplayOption(ChartArea& area, Params& p) { return ChangeDisplayOption(area, p.I(2), p.I(3)); }

// --- preferences ---------------------------------------------------------------------------

int16_t GetPreferences(ChartArea& area, Params& p) {
  const uint8_t* r = area.document->rec.data();
  p.SetI(2, r[doc::kPrefPrint]);
  p.SetI(3, r[doc::kPrefAlert]);
  p.SetI(4, GetAt<int16_t>(r, doc::kDefaultGraphType));
  p.SetI(5, r[doc::kDocPref2]);
  return kOk;
}

int16_t SetPreferences(ChartArea& area, Params& p) {
  uint8_t* r = area.document->rec.data();
  Modified(area);
  if (p.I(2) >= 0) r[doc::kPrefPrint] = p.I(2) > 0;
  if (p.I(3) >= 0) r[doc::kPrefAlert] = uint8_t(p.I(3));
  const int16_t type = p.I(4);
  if ((type >= 1 && type <= 8) || (type >= 100 && type <= 105)) SetAt<int16_t>(r, doc::kDefaultGraphType, type);
  if (p.I(5) >= 0) r[doc::kDocPref2] = uint8_t(p.I(5));
  return kOk;
}

// --- printing --------------------------------------------------------------------------------

// Printing goes through the host's print session: the session taken (or the running print job
// joined), the host's current print record giving the page, the pages to print and the copies,
// and each page handed over as a picture that the host draws on a page of its document.
class HostPrinting {
 public:
  // -1 when the host has no printing.
  int16_t Begin() {
    QzHostCallBlock open{};
    if (CallHost(556, open) == -1) return kNoPrinter;
    fOpened = open.long2 == 1;
    QzHostCallBlock record{};
    CallHost(130, record);
    auto* handle = static_cast<const uint8_t* const*>(record.handle);
    if (!handle || !*handle) return kNoPrinter;
    // The job's choice, as the host's print record holds it (first page, last page, copies).
    fFirst = GetAt<int16_t>(*handle, 62);
    fLast = GetAt<int16_t>(*handle, 64);
    fCopies = std::clamp<int16_t>(GetAt<int16_t>(*handle, 66), 1, 999);
    fWidth = record.long1;
    fHeight = record.long2;
    return kOk;
  }
  // The pages and copies chosen in the print job dialog rather than the host's print record's.
  void Choose(const PrintJobChoice& job) {
    fFirst = job.first;
    fLast = job.last;
    fCopies = std::clamp<int16_t>(job.copies, 1, 999);
  }
  // The document's pages once; 20 when the user stopped printing.
  int16_t PrintPages(const ChartDocument& d) {
    auto [width, height] = PrintPageSize(d);
    if (fWidth > 0 && fHeight > 0) width = fWidth, height = fHeight;
    const PrintLayout layout(d, width, height, d.rec[doc::kPrefPrint] != 0);
    const std::vector<int> order = PrintOrder(layout.Count(), fFirst, fLast);
    vuzorere::QDPicture page;
    for (int copy = 0; copy < fCopies; ++copy) {
      for (const int p : order) {
        if (!layout.Page(p, page)) continue;  // no blank pages
        const std::vector<uint8_t> bytes = page.Serialize();
        QzHostCallBlock block{};
        block.handle = const_cast<uint8_t*>(bytes.data());
        block.long1 = int32_t(bytes.size());
        if (const int16_t e = CallHost(580, block)) return e == kPrintAborted ? int16_t(kCancelled) : e;
      }
    }
    return kOk;
  }
  // Printing opened for this print is closed again, which ends the document; a job's pages wait
  // for the job's end.
  ~HostPrinting() {
    if (!fOpened) return;
    QzHostCallBlock close{};
    CallHost(557, close);
  }

 private:
  static constexpr int16_t kNoPrinter = -1, kPrintAborted = 128;
  bool fOpened = false;
  int16_t fFirst = 0, fLast = 0, fCopies = 1;
  int32_t fWidth = 0, fHeight = 0;
};

// The document printed once; with the job dialog, its pages and copies as the user chose them
// there (20 when cancelled).
int16_t PrintOnce(ChartArea& area, bool progressShown, bool jobDialog) {
  RefreshReferences(area);
  if (!area.document->hasPrintRecord) return kNoPrintRecord;
  PrintJobChoice job;
  if (jobDialog && !RunPrintJobDialog(ProposedName(area), job)) return kCancelled;
  const PrintProgress progress(progressShown, ProposedName(area));
  HostPrinting printing;
  if (const int16_t e = printing.Begin()) return e;
  if (jobDialog) printing.Choose(job);
  return printing.PrintPages(*area.document);
}

int16_t Print(ChartArea& area, Params& p) { return PrintOnce(area, p.I(2) != 0, p.I(3) != 0); }

// The document's pages once per record of the table's current selection, each record made
// current first and the objects that show fields refreshed; the current record is kept. Table 0
// is chosen in the merge dialog.
int16_t PrintRecords(ChartArea& area, int16_t table, bool progressShown, bool jobDialog) {
  if (!area.document->hasPrintRecord) return kNoPrintRecord;
  if (table == 0 && !ChooseMergeTable(table)) return kCancelled;
  if (table < 0) return kBadTable;
  PrintJobChoice job;
  if (jobDialog && !RunPrintJobDialog(ProposedName(area), job)) return kCancelled;
  QzHostCallBlock count{};
  count.param1 = table;
  if (int16_t e = CallHost(6, count)) return e;
  const int32_t records = std::clamp(count.long1, 0, 10000);
  if (records == 0) return kOk;
  const KeepCurrentRecord kept(table);
  PrintProgress progress(progressShown, ProposedName(area));
  HostPrinting printing;
  int16_t result = printing.Begin();
  if (jobDialog) printing.Choose(job);
  for (int32_t r = 0; r < records && result == kOk; ++r) {
    progress.ShowRecord(r + 1, records);
    QzHostCallBlock move{};
    move.param1 = table;
    if ((result = CallHost(r == 0 ? 8 : 3, move))) break;
    RefreshReferences(area);
    result = printing.PrintPages(*area.document);
  }
  return result;
}

int16_t PrintMerge(ChartArea& area, Params& p) { return PrintRecords(area, p.I(2), p.I(3) != 0, p.I(4) != 0); }

// --- host fields ---------------------------------------------------------------------------

// The type of a field as the host describes it; the host's code when it cannot.
int16_t HostFieldType(int16_t table, int16_t field, int32_t& type) {
  QzHostCallBlock block{};
  block.param1 = table;
  block.param2 = field;
  if (int16_t e = CallHost(12, block)) return e;
  type = block.long1;
  return kOk;
}


// A picture or BLOB field of a table, as the host describes it.
int16_t CheckPictureField(int16_t table, int16_t field) {
  if (table <= 0) return kBadTable;
  if (field <= 0) return kBadField;
  int32_t type = 0;
  if (int16_t e = HostFieldType(table, field, type)) return e;
  return type == kPictureField || type == kBlobField ? int16_t(kOk) : int16_t(kBadFieldType);
}

int16_t LoadFromField(ChartArea& area, Params& p) {
  const int16_t table = p.I(2), field = p.I(3);
  if (int16_t e = CheckPictureField(table, field)) return e;
  QzHostCallBlock block{};
  block.param1 = table;
  block.param2 = field;
  if (int16_t e = CallHost(17, block)) return e;
  // The host lends the value as a block for the call's duration.
  return LoadChartBlock(area, static_cast<const QzBlock*>(block.textHandle));
}

int16_t SaveToField(ChartArea& area, Params& p) {
  const int16_t table = p.I(3), field = p.I(4);
  if (int16_t e = CheckPictureField(table, field)) return e;
  const int32_t id = p.L(2);
  std::vector<ChartObject*> objects;
  if (int16_t e = ResolveObjectSet(area, false, id == -2 ? -1 : id, objects)) return e;
  return StoreInField(area, objects, table, field, p.I(5), id == -2);
}

}  // namespace

int16_t PrintFromFileMenu(ChartArea& area, bool merged) {
  if (!area.document->hasPrintRecord) return kOk;
  return merged ? PrintRecords(area, 0, true, true) : PrintOnce(area, true, true);
}

int16_t StoreInField(ChartArea& area, const std::vector<ChartObject*>& objects, int16_t table, int16_t field,
                     int16_t content, bool wholeDocument) {
  Bytes bytes;
  // An empty drawing has no picture to give: the field keeps the empty document alone (or
  // nothing, when only the picture was asked for), so that it no longer holds what was deleted.
  const bool emptyDrawing = wholeDocument && objects.empty();
  if (content != 2 && !emptyDrawing) {
    auto picture = SelectionPicture(*area.document, objects);
    if (!picture || picture->frame.IsEmpty()) return kBadPicture;
    const std::string png = vuzorere::QDCairoEncodePNG(*picture);
    if (png.empty()) return kBadPicture;
    bytes.assign(png.begin(), png.end());
  }
  std::vector<const ChartObject*> list(objects.begin(), objects.end());
  if (!(emptyDrawing && content == 1))
    if (int16_t e = AppendChartBlock(bytes, wholeDocument ? area.document.get() : nullptr,
                                     content != 1 ? &list : nullptr, wholeDocument))
      return e;
  QzBlock value{bytes.data(), int64_t(bytes.size())};
  QzHostCallBlock block{};
  block.param1 = table;
  block.param2 = field;
  block.textSize = 1;
  block.textHandle = &value;
  return CallHost(18, block);
}

bool AutoSave(ChartArea& area, const FieldStore& store) {
  if (!area.autoSavePending) return false;
  bool stored = false;
  // Once the user has declined to keep the document another way, the same document is not
  // asked about again (a focus loss and the form's end follow each other): a change asks anew.
  if (area.boundTable > 0 && area.boundField > 0 && area.autoSaveDeclined) {
    stored = store(area, area.autoSaveMode == 1 ? 1 : area.autoSaveMode == 2 ? 2 : 3) == kOk;
    area.autoSavePending = !stored;
    area.autoSaveDeclined = !stored;
    return stored;
  }
  if (area.boundTable > 0 && area.boundField > 0) {
    // Bit 0 the picture, bit 1 the data; what failed is offered again only as what was not tried.
    int mode = area.autoSaveMode == 1 ? 1 : area.autoSaveMode == 2 ? 2 : 3;
    int tried = mode == 3 ? 0 : mode;
    for (;;) {
      if (store(area, mode) == kOk) {
        stored = true;
        break;
      }
      mode = RunAutoSaveErrorDialog(tried);
      if (mode == 0 || mode == 4) break;
      tried |= mode;
    }
    // Kept in a file, the document is not asked about again for its field until it changes.
    const bool inFile = mode == 4 && RunFileItem(area, 5) == kOk;
    area.autoSaveDeclined = mode == 0 || inFile;
  }
  area.autoSavePending = !stored;
  return stored;
}

int16_t StoreDocumentInField(ChartArea& area, int mode) {
  std::vector<ChartObject*> all;
  for (auto& o : area.document->objects) all.push_back(o.get());
  return StoreInField(area, all, area.boundTable, area.boundField, int16_t(mode == 3 ? 0 : mode), true);
}

namespace {

// --- colours, palette, fonts, clipboard ------------------------------------------------------

// The plug-in's palette: the eight colours of the old model, greys and the series colours.
const std::vector<uint32_t>& Palette() {
  static const std::vector<uint32_t> palette = {
      0xFFFFFF00, 0x00000000, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x00FFFF00, 0xFF00FF00, 0xFFFF0000,
      0xDDDDDD00, 0xBBBBBB00, 0x99999900, 0x77777700, 0x55555500, 0x33333300, 0xD0202000, 0x2040C000,
      0x20A04000, 0xE0C02000, 0x8030A000, 0x20A0A000, 0xE0702000, 0x60606000, 0x80000000, 0x00800000,
      0x00008000, 0x00808000, 0x80008000, 0x80800000, 0xFF808000, 0x80FF8000, 0x8080FF00, 0xFFC0CB00};
  return palette;
}

int16_t PaletteColor(Params& p) {
  p.ResultL(kUnchanged);
  const int16_t entry = p.I(1);
  const auto& palette = Palette();
  if (entry < 1 || size_t(entry) > palette.size()) return kBadPaletteIndex;
  p.ResultL(int32_t(SwapColour(palette[size_t(entry - 1)])));
  return kOk;
}

int16_t NearestPaletteIndex(Params& p) {
  p.ResultL(kUnchanged);
  const auto& palette = Palette();
  if (palette.empty()) return kNegativeColour;
  const uint32_t model = SwapColour(uint32_t(p.L(1)));
  int best = 0, bestDistance = INT32_MAX;
  for (size_t i = 0; i < palette.size(); ++i) {
    int distance = 0;
    for (int shift : {24, 16, 8}) distance += std::abs(int((model >> shift) & 0xFF) - int((palette[i] >> shift) & 0xFF));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = int(i) + 1;
      if (distance == 0) break;
    }
  }
  p.ResultL(best);
  return kOk;
}

int16_t PutClipboardPicture(Params& p) {
  ChartGlobals* g = Globals();
  g->clipboardPicture.clear();
  Bytes bytes = PictureParameterBytes(p.P(1));
  if (bytes.size() >= 16) g->clipboardPicture = std::move(bytes);
  ++g->clipboardChangeCount;
  return kOk;
}

int16_t GetClipboardPicture(Params& p) {
  const Bytes& picture = Globals()->clipboardPicture;
  if (picture.empty()) return kNoClipboardPicture;
  return SetBlock(static_cast<QzBlock*>(p.Result()), picture) ? int16_t(kOk) : int16_t(-108);
}

int16_t FontName(Params& p) {
  const int16_t font = p.I(1);
  const std::string name = font < 0 ? std::string() : vuzorere::QDFontName(font);
  p.ResultS(name);
  return name.empty() ? int16_t(kNoFont) : int16_t(kOk);
}

int16_t FontNumber(Params& p) {
  const int16_t font = vuzorere::QDFontNumberOfName(p.S(1));
  if (font < 0) {
    p.ResultL(kUnchanged);
    return kNoFont;
  }
  p.ResultL(font);
  return kOk;
}

}  // namespace

namespace {

int16_t CopySelection(ChartArea& area) {
  std::vector<ChartObject*> objects;
  if (int16_t e = ResolveObjectSet(area, false, 0, objects)) return e;
  Bytes bytes;
  if (int16_t e = MakeHostPicture(area, objects, true, false, bytes)) return e;
  ChartGlobals* g = Globals();
  g->clipboardPicture = std::move(bytes);
  ++g->clipboardChangeCount;
  g->scrapObjects.clear();
  g->scrapText.clear();  // else a text copied before would come back when pasting into a text
  for (ChartObject* o : objects) g->scrapObjects.push_back(o->Clone());
  g->scrapCount = g->clipboardChangeCount;
  // The program's clipboard: the picture with its chart block, and a single text's text and
  // style runs for other programs.
  if (HostClipboardClear()) {
    HostClipboardPut(kClipPicture, g->clipboardPicture);
    if (objects.size() == 1 && objects[0]->Kind() == kText) {
      const std::string text = BlockText(objects[0]->text.chars);
      HostClipboardPut(kClipText, Bytes(text.begin(), text.end()));
      if (objects[0]->text.styles.present) HostClipboardPut(kClipStyles, objects[0]->text.styles.bytes);
    }
  }
  return kOk;
}

// A text object of another program's text, with its style runs when they hold together with the
// text (else in the document's text style), 216 points wide.
std::unique_ptr<ChartObject> PastedText(ChartArea& area, const Bytes& utf8, const Bytes& styles) {
  auto o = NewChartObject(kText);
  const std::u32string chars = vuzorere::QDDecodeUTF8(std::string(utf8.begin(), utf8.end()));
  o->text.chars = TextBlock(vuzorere::QDEncodeUTF8(chars.substr(0, size_t(kTextLimit))));
  std::vector<vuzorere::QDStyleRun> runs;
  if (!styles.empty() && vuzorere::QDStyledText::ParseStyleScrap(styles.data(), styles.size(),
                                                                 int32_t(std::min<size_t>(chars.size(), size_t(kTextLimit))), runs))
    o->text.styles = Block::Of(styles);
  else
    SetTextStyle(o->text, DefaultTextStyle(*area.document));
  o->text.alignment = DefaultTextStyle(*area.document).justification;
  const auto [left, top] = DocumentOrigin(*area.document);
  o->SetBounds({top, left, top - 20 * 1024, left + 216 * 1024});
  FitTextObject(*o);
  return o;
}

// A picture object of a picture, or of another program's PNG image, as large as its frame at
// 100 %.
int16_t PastedPicture(const Bytes& bytes, ObjectList& made) {
  vuzorere::QDPicture picture;
  if (int16_t e = PlayablePicture(bytes, picture)) return e;
  auto o = NewChartObject(kPicture);
  o->picture = Block::Of(picture.Serialize());
  o->SetBounds({0, 0, -int32_t(picture.frame.Height()) * 1024, int32_t(picture.frame.Width()) * 1024});
  made.push_back(std::move(o));
  return kOk;
}

// New objects centred where pastes go (the selection, the last click, the content's centre),
// then added on top, selected and undoable.
int16_t PlacePasted(ChartArea& area, ObjectList made) {
  ChartDocument& d = *area.document;
  const DocPoint lastClick{GetAt<int32_t>(d.rec.data(), doc::kLastClick), GetAt<int32_t>(d.rec.data(), doc::kLastClick + 4)};
  const DocRect bounds = ListBoundingBox(made, DocRect{});
  const auto [dh, dv] = PasteOffset(d, bounds, PastePoint(d, lastClick, AreaContentInDocument(area)), AreaGridSnap(area));
  for (auto& o : made) MoveObjectBy(*o, dh, dv);
  return Edited(area, AddNewObjects(area.edit, d, std::move(made)) ? kListFull : kOk);
}

// Paste in order of preference: the full copies while the clipboard still holds what came with
// them, another program's text, a picture with its chart block, another program's image.
int16_t Paste(ChartArea& area) {
  ChartGlobals* g = Globals();
  EndUndo(area.edit);
  Bytes picture;
  const int16_t onClipboard = HostClipboardGet(kClipPicture, picture);
  const bool hostClipboard = onClipboard >= 0;
  const bool ours = !g->clipboardPicture.empty() &&
                    (hostClipboard ? picture == g->clipboardPicture : g->scrapCount == g->clipboardChangeCount);
  ObjectList made;
  if (!g->scrapObjects.empty() && ours) {
    for (const auto& o : g->scrapObjects) made.push_back(o->Clone());
    return PlacePasted(area, std::move(made));
  }
  Bytes text, styles;
  // A program that holds an image alone may answer every kind with its bytes: that is no text.
  if (hostClipboard && !ours && HostClipboardGet(kClipText, text) == 0 && !text.empty() &&
      !IsPNG(text.data(), text.size())) {
    HostClipboardGet(kClipStyles, styles);
    made.push_back(PastedText(area, text, styles));
    return PlacePasted(area, std::move(made));
  }
  // With the program's clipboard at hand, what it holds now; the plug-in's own picture otherwise.
  const Bytes copy = hostClipboard ? picture : g->clipboardPicture;
  if (copy.empty()) {
    Bytes png;
    if (!hostClipboard || HostClipboardGet(kClipPNG, png) != 0 || png.empty()) png = std::move(text);
    if (png.empty()) return kNoClipboardPicture;
    if (int16_t err = PastedPicture(png, made)) return err;
    return PlacePasted(area, std::move(made));
  }
  std::unique_ptr<ChartDocument> whole;
  if (int16_t err = ReadChartBlock(copy.data(), copy.size(), &whole, &made)) return err;
  if (whole) {
    // A whole document in the picture replaces the area's.
    QzBlock block{const_cast<uint8_t*>(copy.data()), int64_t(copy.size())};
    return LoadChartBlock(area, &block);
  }
  // A picture without objects becomes a picture object.
  if (made.empty())
    if (int16_t err = PastedPicture(copy, made)) return err;
  return PlacePasted(area, std::move(made));
}

// After an edit command: the selection's ids from the flags, and the document changed.
int16_t Edited(ChartArea& area, int16_t code) {
  RebuildSelection(area);
  if (code == kOk) Modified(area);
  area.lastAction = area.edit.lastAction ? area.edit.lastAction : area.lastAction;
  area.edit.lastAction = 0;
  return code;
}

void Beep() { SystemBeep(); }

// Arrows of the arrow menu's items: 1 none, 2 at the start, 3 at the end, 4 at both.
int16_t SetArrows(ChartArea& area, int item) {
  const uint8_t ends = item >= 2 && item <= 4 ? uint8_t(item - 1) : 0;
  ChangeSelection(area.edit, *area.document, kUndoAttributes, [&](ObjectList& list) {
    return ApplyArrowStyle(ends ? 1 : 0, list) | ApplyArrowEnds(ends, list);
  });
  return Edited(area, kOk);
}

ChartObject* EditedTextObject(ChartArea& area) {
  ChartObject* o = area.editingText ? area.document->FindObject(area.editingText, true) : nullptr;
  return o && o->Kind() == kText ? o : nullptr;
}

// An attribute menu's value given to the element selected inside the first selected object when
// that is a graph: fill patterns and colours to its fill, pen ones and widths to its line, a face
// toggled in its text; undone by the graph's own undo. false when no graph element is selected.
bool ApplyToGraphElement(ChartArea& area, int menu, int item, const int16_t* widths, const uint8_t* faces) {
  const std::vector<ChartObject*> selected = SelectedObjects(*area.document);
  if (selected.empty() || selected[0]->Kind() != kGraph || !selected[0]->graph) return false;
  ChartObject& o = *selected[0];
  GraphRecord& g = *o.graph;
  int16_t part = 0;
  int32_t index = 0;
  if (GetGraphSelection(area.document.get(), part, index, g) != 0 || part <= 0) return false;
  const bool pen = menu == 21 || menu == 22 || menu == 23;
  const int kind = menu == 10 ? 2 : pen ? 0 : 1;
  std::vector<uint8_t> style;
  if (!GetElementStyle(area.document.get(), kind, part, index, style, g)) return true;
  uint16_t flags = 0;
  if ((menu == 19 || menu == 21) && item >= 1 && item <= 36) {
    PatternFromNumber(item, area.document->rec.data() + (pen ? doc::kPenPatterns : doc::kFillPatterns), style.data());
    flags = kStylePattern;
  } else if (uint32_t colour = 0; (menu == 20 || menu == 22) && MenuItemColour(area, menu, item, colour)) {
    SetAt<uint32_t>(style.data(), 2, colour);
    flags = kStyleColour;
  } else if (menu == 23 && item >= 1 && item <= 5 && style.size() >= 16) {
    SetAt<int16_t>(style.data(), 14, widths[item - 1]);
    flags = kStyleWidth;
  } else if (menu == 10 && style.size() >= 5) {
    const uint8_t face = item >= 1 && item <= 6 ? faces[item - 1] : 0;
    style[4] = face ? uint8_t(style[4] ^ face) : 0;
    flags = kTextFace;
  }
  if (!flags || !SetElementStyle(area.document.get(), kind, part, index, flags, style, g)) return true;
  EndUndo(area.edit);
  area.edit.undoKind = kUndoGraph;
  area.edit.undoGraphId = o.Id();
  MarkModified(o);
  LayoutGraph(g);
  return true;
}

// The graph's own undo of the last edit inside it, then its layout again.
void UndoInsideGraph(ChartArea& area) {
  EditState& e = area.edit;
  ChartObject* o = area.document->FindObject(e.undoGraphId, true);
  if (!o || o->Kind() != kGraph || !o->graph) return EndUndo(e);
  UndoGraph(area.document.get(), *o->graph);
  LayoutGraph(*o->graph);
  MarkModified(*o);
  e.undoIsUndo = !e.undoIsUndo;
  e.changeFlags |= 1;
}

// Cut, copy, paste and clear in the text being edited: its selected characters (whole field
// references) to and from the clipboard's text; each change undoable as a text edit of its own.
int16_t RunEditedTextItem(ChartArea& area, int item) {
  ChartObject* o = EditedTextObject(area);
  EditedText t(*o);
  t.record.SetSelection(area.textStart, area.textEnd);
  SnapSelection(t);
  const int32_t start = t.record.selStart, end = t.record.selEnd;
  ChartGlobals* g = Globals();
  if ((item == 3 || item == 4) && start < end) {
    g->scrapText = t.record.Utf8(start, end);
    if (HostClipboardClear()) HostClipboardPut(kClipText, Bytes(g->scrapText.begin(), g->scrapText.end()));
  }
  if (item == 4) return kOk;
  std::u32string insert;
  if (item == 5) {
    // The plug-in's own text stands in only where the host has no clipboard; an image a program
    // offers as every kind is no text.
    Bytes text;
    const int16_t got = HostClipboardGet(kClipText, text);
    if (got < 0) insert = vuzorere::QDDecodeUTF8(g->scrapText);
    else if (got == 0 && !IsPNG(text.data(), text.size())) insert = vuzorere::QDDecodeUTF8(std::string(text.begin(), text.end()));
    if (insert.empty()) return kOk;
  } else if (start == end) {
    return kOk;
  }
  BeginTextUndo(area.edit, *o, kUndoTyping, area.textStart, area.textEnd);
  area.edit.typingRunClosed = true;
  if (!CheckTextRoom(t, int32_t(std::min<size_t>(insert.size(), INT32_MAX)))) return kOk;
  t.record.DeleteSelection();
  if (!insert.empty()) t.record.Insert(insert);
  StoreEditedText(area, t);
  return kOk;
}

// The attribute menus: fill and pen patterns (1 none, 2 white, 3 black, 4.. the palette's),
// fill, pen and text colours (the seven classic colours, or the grid's), line widths, text styles (toggled) and
// justification. With a selection its objects change, undoably; without one the document's
// defaults for new objects do.
int16_t RunAttributeItem(ChartArea& area, int menu, int item) {
  const int16_t* kWidths = kMenuLineWidths;
  static constexpr uint8_t kFaces[] = {0, 1, 2, 4, 8, 16};
  ChartDocument& d = *area.document;
  uint8_t* r = d.rec.data();
  const bool selection = !SelectedObjects(d).empty();
  if (selection && ApplyToGraphElement(area, menu, item, kWidths, kFaces)) return Edited(area, kOk);
  auto change = [&](const std::function<uint32_t(ObjectList&)>& apply) {
    area.changeFlags |= ChangeSelection(area.edit, d, kUndoAttributes, apply);
  };
  switch (menu) {
    case 19:
    case 21: {
      if (item < 1 || item > 36) return kOk;
      const bool pen = menu == 21;
      const uint8_t kind = item == 1 ? 0 : item <= 3 ? 1 : 2;
      const int16_t shade = item == 3 ? 10000 : 0;
      vuzorere::QDPattern pattern;
      if (kind == 2) std::memcpy(pattern.rows, r + (pen ? doc::kPenPatterns : doc::kFillPatterns) + 8 * size_t(item - 4), 8);
      if (!selection) {
        uint8_t* a = r + (pen ? doc::kDefaultPen : doc::kDefaultFill);
        a[0] = kind;
        if (kind == 1) SetAt<int16_t>(a, 6, shade);
        if (kind == 2) std::memcpy(a + 6, pattern.rows, 8);
      } else if (kind == 1) {
        change([&](ObjectList& l) { return pen ? ApplyPenShade(shade, l) : ApplyFillShade(shade, l); });
      } else {
        change([&](ObjectList& l) { return pen ? ApplyPenPattern(kind, pattern, l) : ApplyFillPattern(kind, pattern, l); });
      }
      break;
    }
    case 20:
    case 22: {
      uint32_t colour = 0;
      if (!MenuItemColour(area, menu, item, colour)) return kOk;
      const bool pen = menu == 22;
      if (!selection) SetAt<uint32_t>(r, (pen ? doc::kDefaultPen : doc::kDefaultFill) + 2, colour);
      else change([&](ObjectList& l) { return pen ? ApplyPenColor(colour, l) : ApplyFillColor(colour, l); });
      break;
    }
    case 23: {
      if (item < 1 || item > 5) return kOk;
      const int16_t width = kWidths[item - 1];
      if (!selection) SetAt<int16_t>(r, doc::kDefaultPen + 14, width);
      else change([&](ObjectList& l) { return ApplyPenWidth(width, l); });
      break;
    }
    case 10: {
      const uint8_t face = item >= 1 && item <= 6 ? kFaces[item - 1] : 0;
      if (ChartObject* text = EditedTextObject(area)) {
        // In the text being edited: its selected characters, undoable as a text edit.
        vuzorere::QDTextStyle style;
        style.face = face;
        BeginTextUndo(area.edit, *text, kUndoTextStyle, area.textStart, area.textEnd);
        EditedText t(*text);
        t.record.SetSelection(area.textStart, area.textEnd);
        t.record.SetStyle(face ? int16_t(vuzorere::kStyleFace | vuzorere::kStyleToggleFace) : int16_t(vuzorere::kStyleFace),
                          style);
        StoreEditedText(area, t);
        area.changeFlags |= kChangedTextFace;
      } else if (!selection) {
        const int16_t now = GetAt<int16_t>(r, doc::kDefaultTextFace);
        SetAt<int16_t>(r, doc::kDefaultTextFace, face ? int16_t(now ^ face) : int16_t(0));
      } else {
        vuzorere::QDTextStyle style;
        style.face = face;
        const int16_t mode = face ? int16_t(vuzorere::kStyleFace | vuzorere::kStyleToggleFace) : int16_t(vuzorere::kStyleFace);
        change([&](ObjectList& l) { return ApplyTextStyleToList(mode, style, l); });
      }
      break;
    }
    case 11: {
      // The text colour: of the characters selected in the text being edited, of the selected
      // objects' texts, or the default for new texts.
      uint32_t colour = 0;
      if (!MenuItemColour(area, menu, item, colour)) return kOk;
      vuzorere::QDTextStyle style;
      style.colour = RgbFromPacked(colour);
      if (ChartObject* text = EditedTextObject(area)) {
        BeginTextUndo(area.edit, *text, kUndoTextStyle, area.textStart, area.textEnd);
        EditedText t(*text);
        t.record.SetSelection(area.textStart, area.textEnd);
        t.record.SetStyle(int16_t(vuzorere::kStyleColour), style);
        StoreEditedText(area, t);
        area.changeFlags |= kChangedTextFace;
      } else if (!selection) {
        SetAt<uint32_t>(r, doc::kDefaultTextColor, colour);
      } else {
        change([&](ObjectList& l) { return ApplyTextStyleToList(int16_t(vuzorere::kStyleColour), style, l); });
      }
      break;
    }
    case 12: {
      const int16_t justification = item == 2 ? 1 : item == 3 ? -1 : 0;
      if (ChartObject* text = EditedTextObject(area)) {
        BeginTextUndo(area.edit, *text, kUndoTextStyle, area.textStart, area.textEnd);
        text->text.alignment = int8_t(justification);
        text->imageCache.reset();
        FitTextObject(*text);
        area.changeFlags |= kChangedJustification;
      } else if (!selection) r[doc::kDefaultTextJust] = uint8_t(int8_t(justification));
      else change([&](ObjectList& l) { return ApplyJustification(justification, l); });
      break;
    }
    default: return kOk;
  }
  return Edited(area, kOk);
}

int16_t RunArrangeItem(ChartArea& area, int item) {
  EditState& e = area.edit;
  ChartDocument& d = *area.document;
  switch (item) {
    case 1: return Edited(area, BringToFront(e, d, true) ? kNoSelection : kOk);
    case 2: return Edited(area, BringToFront(e, d, false) ? kNoSelection : kOk);
    case 3: return Edited(area, BringForward(e, d, true) ? kNoSelection : kOk);
    case 4: return Edited(area, BringForward(e, d, false) ? kNoSelection : kOk);
    case 8: return Edited(area, GroupSelection(e, d) ? kNoSelection : kOk);
    case 9: return Edited(area, UngroupSelection(e, d) ? kNoSelection : kOk);
    default: return kOk;
  }
}

}  // namespace

int16_t RunEditItem(ChartArea& area, int item) {
  if (item >= 3 && item <= 6 && EditedTextObject(area)) return RunEditedTextItem(area, item);
  EditState& e = area.edit;
  ChartDocument& d = *area.document;
  switch (item) {
    case 1:  // undo, or redo what the last undo undid
      if (e.undoKind == kUndoGraph) UndoInsideGraph(area);
      else Undo(e, d, &area.textStart, &area.textEnd);
      return Edited(area, kOk);
    case 3:  // cut
      if (int16_t err = CopySelection(area)) return err;
      if (ClearSelection(e, d) != 0) return kNoSelection;
      e.undoKind = kUndoCut;
      return Edited(area, kOk);
    case 4: return CopySelection(area);
    case 5: return Paste(area);
    case 6:  // clear
      if (ClearSelection(e, d) != 0) return kOk;
      return Edited(area, kOk);
    case 7:  // duplicate: the copies at the duplicate offset, selected in place of the originals
      if (SelectedObjects(d).size() + d.objects.size() > size_t(kListLimit)) return kListFull;
      DuplicateSelection(e, d, Beep);
      return Edited(area, kOk);
    case 9:  // select all
      SelectAll(d);
      RebuildSelection(area);
      return kOk;
    default: return kOk;
  }
}

const std::vector<Command>& AreaCommands() {
  static const std::vector<Command> commands = {
      {5, "ChartLoadFromField(&L;&I;&I)", LoadFromField},
      {6, "ChartCopyArea(&L;&L;&I)", nullptr, CopyArea},
      {8, "ChartSaveToField(&L;&L;&I;&I;&I)", SaveToField},
      {15, "ChartSetEventMask(&L;&L)", SetEventMask},
      {16, "ChartSetEventMethod(&S)", nullptr, SetEventMethod},
      {17, "ChartGetAreaEvent(&L):L", GetAreaEvent},
      {18, "ChartSetMenuMethod(&L;&S)", SetMenuMethod},
      {19, "ChartDoCommand(&L;&L)", DoCommand},
      {20, "ChartGetCommandState(&L;&L;&I;&I;&S)", GetCommandState},
      {21, "ChartRestrictCommands(&L;&I)", RestrictCommands},
      {22, "ChartSetCommandAllowed(&L;&L;&I)", SetCommandAllowed},
      {23, "ChartGetDisplayOption(&L;&I):L", GetDisplayOption},
      {24, "ChartSetDisplayOption(&L;&I;&I)", SetDisplayOption},
      {25, "ChartSetInteraction(&L;&I;&I)", SetInteraction},
      {56, "ChartPrint(&L;&I;&I)", Print},
      {57, "ChartPrintMerge(&L;&I;&I;&I)", PrintMerge},
      {80, "ChartPaletteColor(&I):L", nullptr, PaletteColor},
      {81, "ChartNearestPaletteIndex(&L):L", nullptr, NearestPaletteIndex},
      {82, "ChartPutClipboardPicture(&P)", nullptr, PutClipboardPicture},
      {83, "ChartGetClipboardPicture:P", nullptr, GetClipboardPicture},
      {84, "ChartFontName(&I):S", nullptr, FontName},
      {85, "ChartFontNumber(&S):L", nullptr, FontNumber},
      {104, "ChartGetPreferences(&L;&I;&I;&I;&I)", GetPreferences},
      {105, "ChartSetPreferences(&L;&I;&I;&I;&I)", SetPreferences},
  };
  return commands;
}

// The Page menu's zooms: in and out by halves and doubles, back to actual size.
int16_t RunPageItem(ChartArea& area, int item) {
  switch (item) {
    case 1: ZoomArea(area, Saturate32(int64_t(area.zoom) * 2)); break;
    case 5: ZoomArea(area, area.zoom / 2); break;
    case 9: ZoomArea(area, kFixedOne); break;
    default: break;
  }
  return kOk;
}

// The View menu shows and hides the menu strip, the tools, the chart-type button, both scroll
// bars and both rulers.
int16_t RunViewItem(ChartArea& area, int item) {
  static constexpr int16_t kOptions[] = {1, 3, 2, 6, 9};
  if (item < 1 || item > 5) return kOk;
  return ChangeDisplayOption(area, kOptions[item - 1], 2);
}

int16_t RunMenuHandler(ChartArea& area, int menu, int item) {
  const bool shown = area.shown;
  area.shown = true;
  int16_t code = kOk;
  if (menu == 1 && item == 1) RunAboutDialog();
  if (menu == 2) code = RunFileItem(area, item);
  if (menu == 3) code = item == 11 ? RunPreferencesItem(area) : RunEditItem(area, item);
  if ((menu >= 10 && menu <= 12) || (menu >= 19 && menu <= 23)) code = RunAttributeItem(area, menu, item);
  if (menu == 24) code = SetArrows(area, item);
  if (menu == 5 || (menu >= 15 && menu <= 17)) code = RunGraphDialogItem(area, menu, item);
  if (menu == 25) code = RunArrangeItem(area, item);
  if ((menu == 13 || menu == 14) && item > 1000) code = RunGraphTypeItem(area, menu, item - 1000);
  if (menu == 7) code = RunPageItem(area, item);
  if (menu == 18) code = RunViewItem(area, item);
  if (menu == 7 && item == 6) {
    // The Page menu's values item: texts show their fields' values or their names.
    uint8_t& values = area.document->rec[doc::kShowFieldValues];
    values = !values;
    RefreshReferences(area);
    Modified(area);
  }
  area.shown = shown;
  return code;
}

}  // namespace qzchart
