#include "plugins/chart/commands/ChartMenus.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "platform/vuzorere/quickdraw/QDPort.h"
#include "plugins/chart/area/ChartEditing.h"
#include "plugins/chart/area/ObjectAttributes.h"
#include "plugins/chart/area/ObjectFields.h"
#include "plugins/chart/commands/ChartAreaView.h"
#include "plugins/chart/commands/ChartCommandKit.h"
#include "plugins/chart/commands/ChartTracking.h"
#include "plugins/chart/dialogs/ChartDialogs.h"
#include "plugins/chart/document/ChartColours.h"
#include "plugins/chart/render/ChartGraphs.h"
#include "plugins/chart/render/ChartProcedures.h"

namespace qzchart {

namespace {

using Items = std::vector<MenuItemDef>;

constexpr const char* kTitles[26] = {"",         "Chart",   "File",      "Edit",       "Text",     "Graph",    "Draw",
                                     "Page",     "Font",    "Size",      "Style",      "Colour",   "Justify",  "2D Types",
                                     "3D Types", "Axes",    "Grid Lines", "Titles",    "View",     "Fill",     "Fill Colour",
                                     "Pen",      "Pen Colour", "Line Width", "Arrows", "Arrange"};

const std::vector<Items>& Menus() {
  static const std::vector<Items> menus = [] {
    std::vector<Items> m(26);
    m[1] = {{"About the Charts...", 0}};
    m[2] = {{"New", 'N'},          {"Open...", 'O'},        {"Import a Picture...", 0}, {"Save", 'S'},
            {"Save As...", 0},     {"Save the Drawing as a Picture...", 0}, {"Save the Selection as a Picture...", 0},
            {"Save a Copy...", 0}, {"-", 0},                {"Page Setup...", 0},       {"Print...", 'P'},
            {"Print Merged...", 0}, {"-", 0},               {"Edit in a Window", 'W'}};
    m[3] = {{"Undo", 'Z'},      {"-", 0},          {"Cut", 'X'}, {"Copy", 'C'}, {"Paste", 'V'}, {"Clear", 0},
            {"Duplicate", 'D'}, {"-", 0},          {"Select All", 'A'}, {"-", 0}, {"Preferences...", 0}};
    m[4] = {{"Font", 0, 8}, {"Size", 0, 9}, {"Style", 0, 10}, {"Colour", 0, 11}, {"Justification", 0, 12}};
    m[5] = {{"New Graph...", 'G'}, {"Axes", 0, 15},     {"Grid Lines", 0, 16}, {"Titles", 0, 17}, {"Legend...", 0},
            {"Depth...", 0},       {"Data Labels...", 0}, {"Tips...", 0},  {"Options...", 0}, {"-", 0},
            {"Rebuild from Source...", 0}};
    m[6] = {{"Fill Pattern", 0, 19}, {"Fill Colour", 0, 20}, {"-", 0},   {"Pen Pattern", 0, 21}, {"Pen Colour", 0, 22},
            {"-", 0},                {"Line Width", 0, 23},  {"Arrows", 0, 24}, {"-", 0},         {"Round Corners...", 0},
            {"-", 0},                {"Arrange", 0, 25},     {"View", 0, 18}};
    m[7] = {{"Zoom In", '+'},  {"Styled Text", 0},  {"Edit Text", 0},  {"Contents", 0}, {"Zoom Out", '-'},
            {"Show Values", 0}, {"-", 0},           {"-", 0},          {"Actual Size", 0}, {"Extra Data", 0},
            {"Links", 0},      {"Links Up to Date", 0}};
    m[8] = {{"Geneva", 0}, {"Helvetica", 0}, {"Times", 0}, {"Courier", 0}};
    m[9] = {{"9", 0}, {"10", 0}, {"12", 0}, {"14", 0}, {"18", 0}, {"24", 0}, {"Other...", 0}};
    m[10] = {{"Plain", 0}, {"Bold", 'B'}, {"Italic", 'I'}, {"Underline", 'U'}, {"Outline", 0}, {"Shadow", 0}};
    m[11] = {{"Black", 0}, {"Red", 0}, {"Green", 0}, {"Blue", 0}, {"Cyan", 0}, {"Magenta", 0}, {"Yellow", 0},
             {"Other...", 0}};
    m[12] = {{"Left", 'L'}, {"Centre", 'M'}, {"Right", 'R'}};
    m[13] = {{"Area", 0}, {"Column", 0}, {"Picture", 0}, {"Line", 0}, {"Point", 0}, {"Pie", 0}, {"Polar", 0},
             {"XY", 0}};
    m[14] = {{"3D Column", 0}, {"3D Line", 0}, {"3D Area", 0}, {"3D Surface", 0}, {"3D Triangle", 0},
             {"3D Spike", 0}};
    m[15] = {{"Category Axis...", 0}, {"Value Axis...", 0}, {"Series Axis...", 0}};
    m[16] = {{"Categories...", 0}, {"Values...", 0}, {"Series...", 0}};
    m[17] = {{"Categories...", 0}, {"Values...", 0}, {"Series...", 0}};
    m[18] = {{"Menus", 0}, {"Tools", 0}, {"Type Button", 0}, {"Scroll Bars", 0}, {"Rulers", 0}};
    m[19] = {{"None", 0}, {"White", 0}, {"Black", 0}};
    static const char* const kPatternNames[33] = {
        "Pattern 1",  "Pattern 2",  "Pattern 3",  "Pattern 4",  "Pattern 5",  "Pattern 6",  "Pattern 7",
        "Pattern 8",  "Pattern 9",  "Pattern 10", "Pattern 11", "Pattern 12", "Pattern 13", "Pattern 14",
        "Pattern 15", "Pattern 16", "Pattern 17", "Pattern 18", "Pattern 19", "Pattern 20", "Pattern 21",
        "Pattern 22", "Pattern 23", "Pattern 24", "Pattern 25", "Pattern 26", "Pattern 27", "Pattern 28",
        "Pattern 29", "Pattern 30", "Pattern 31", "Pattern 32", "Pattern 33"};
    for (const char* name : kPatternNames) m[19].push_back({name, 0});
    m[20] = m[11];
    m[21] = m[19];
    m[22] = m[11];
    m[23] = {{"Hairline", 0}, {"1 Point", 0}, {"2 Points", 0}, {"4 Points", 0}, {"6 Points", 0}, {"Other...", 0}};
    m[24] = {{"None", 0}, {"At the Start", 0}, {"At the End", 0}, {"At Both Ends", 0}};
    m[25] = {{"Bring to Front", 'F'}, {"Send to Back", 0}, {"Bring Forward", 0}, {"Send Backward", 0}, {"-", 0},
             {"Align...", 0},         {"-", 0},            {"Group", 'G'},       {"Ungroup", 'U'}};
    return m;
  }();
  return menus;
}

// Modifier bits a menu method receives: 1 command, 2 shift, 4 option, 8 control.
int32_t MethodModifiers(uint16_t modifiers) {
  return ((modifiers & QZ_AREA_MOD_COMMAND) ? 1 : 0) | ((modifiers & QZ_AREA_MOD_SHIFT) ? 2 : 0) |
         ((modifiers & QZ_AREA_MOD_OPTION) ? 4 : 0) | ((modifiers & QZ_AREA_MOD_CONTROL) ? 8 : 0);
}

// Home, End, Page Up and Page Down move the vertical scroll bar to its ends or by a content's
// height. The same codes with control (control-A, D, K, L) or with no bar to scroll are the
// form's keys, not the chart's.
bool ScrollKey(ChartArea& area, int ch, uint16_t modifiers) {
  if (ch != 1 && ch != 4 && ch != 11 && ch != 12) return false;
  if (modifiers & QZ_AREA_MOD_CONTROL) return false;
  const AreaScrollBar bar = ScrollBarOf(area, LayOutArea(area), false);
  if (!bar.shown || bar.maximum <= bar.minimum) return false;
  const auto [low, high] = AreaScrollRange(area, false);
  const int32_t page = LayOutArea(area).content.Height() / kScrollUnit * kScrollUnit;
  int64_t to = area.scrollPixelsV;
  switch (ch) {
    case 1: to = low; break;
    case 4: to = high; break;
    case 11: to = int64_t(to) - page; break;
    default: to = int64_t(to) + page; break;
  }
  ScrollAreaBy(area, 0, int32_t(std::clamp<int64_t>(to - area.scrollPixelsV, INT32_MIN, INT32_MAX)));
  return true;
}

// The function keys of an extended keyboard by key code: F1 to F4 undo, cut, copy and paste;
// the others are taken and do nothing.
bool FunctionKey(ChartArea& area, int keyCode) {
  switch (keyCode) {
    case 122: RunEditItem(area, 1); return true;
    case 120: RunEditItem(area, 3); return true;
    case 99: RunEditItem(area, 4); return true;
    case 118: RunEditItem(area, 5); return true;
    case 96: case 97: case 98: case 100: case 101: case 103: case 105: case 107: case 109: case 111: case 113:
      return true;
    default: return false;
  }
}

bool CallMenuMethod(ChartArea& area, int32_t number) {
  if (area.menuMethodName.empty()) return false;
  CallHostMethod(area.menuMethodName, {{false, area.reference, {}}, {false, number, {}},
                                       {false, MethodModifiers(area.lastModifiers), {}}});
  return true;
}

ChartObject* SingleSelected(ChartArea& area) {
  std::vector<ChartObject*> list = SelectedObjects(*area.document);
  return list.size() == 1 ? list.front() : nullptr;
}

uint32_t Bits(std::initializer_list<int> bits) {
  uint32_t b = 0;
  for (int n : bits) b |= 1u << n;
  return b;
}

uint32_t ObjectCapabilities(const ChartObject& o) {
  uint32_t b = 0;
  switch (o.Kind()) {
    case kText: b = Bits({0, 1, 2, 3, 4, 5, 17, 18, 19}); break;
    case kGraph: {
      b = Bits({14});
      if (!o.graph) break;
      b |= o.graph->IsFlat() ? Bits({26}) : Bits({27});
      if (o.graph->Type() == kXYChart) b |= Bits({28});
      // What the graph's type does for its selected element: its menu mask's bits, each giving
      // the items it enables.
      static constexpr std::pair<int, uint32_t> kMaskBits[] = {
          {0, 0x3},         {1, 0x5},         {2, 0x9},         {3, 0x21},        {4, 0x11},
          {5, 1u << 15},    {6, 1u << 16},    {7, 1u << 17},    {8, 1u << 18},    {9, 1u << 19},
          {11, 1u << 6},    {14, 1u << 7},    {17, 1u << 8},    {20, 1u << 9},    {21, 1u << 11},
          {22, 1u << 12},   {23, 1u << 10},   {24, 1u << 13},   {25, 1u << 29}};
      const uint32_t mask = GetGraphMenuMask(nullptr, *o.graph);
      for (const auto& [bit, gives] : kMaskBits)
        if (mask & (1u << bit)) b |= gives;
      break;
    }
    case kDataFrame: b = Bits({16}); break;
    case kRectangle: b = Bits({15, 16, 17, 18, 19, 22}); break;
    case kPolygon: b = Bits({15, 16, 17, 18, 19, 21}); break;
    case kOval: {
      b = Bits({15, 16, 17, 18, 19});
      if (GetAt<int16_t>(o.rec.data(), 78) != 360) b |= Bits({21});
      break;
    }
    case kLine: b = Bits({17, 18, 19, 20, 21}); break;
    case kGroup:
      b = Bits({23});
      for (const auto& m : o.members) b |= ObjectCapabilities(*m);
      break;
    default: break;
  }
  return b;
}

}  // namespace

const std::vector<MenuItemDef>& MenuItems(int menu) {
  static const std::vector<MenuItemDef> none;
  return menu >= 1 && menu <= 25 ? Menus()[size_t(menu)] : none;
}

const char* MenuTitle(int menu) { return menu >= 1 && menu <= 25 ? kTitles[menu] : ""; }

int32_t MenuCommandNumber(ChartArea& area, int menu, int item) {
  if (menu == 1) return 50000 + item;
  if (menu == 2) {
    static constexpr int32_t kFile[15] = {0, 1001, 1002, 1013, 1003, 1004, 1015, 1014, 1006, 0, 1008, 1009, 1010, 0, 1012};
    return item >= 1 && item <= 14 ? kFile[item] : 0;
  }
  if (menu == 5) {
    switch (item) {
      case 1: return 4001;
      case 5: return 4006;
      case 6: {
        ChartObject* o = SingleSelected(area);
        if (!o || !o->graph) return 0;
        return o->graph->IsFlat() ? 4008 : 4012;
      }
      case 8: return 4017;
      case 9: return 4010;
      case 11: return 4014;
      default: return 0;
    }
  }
  return menu * 1000 + item - 1000;
}

int16_t DispatchMenuCommand(ChartArea& area, int menu, int item) {
  if (menu < 1 || menu > 25) return kNoCommand;
  if (Globals()->callContext != 2 && CallMenuMethod(area, MenuCommandNumber(area, menu, item))) return kOk;
  // The graph type menus' items reach their handler from 1001.
  return RunMenuHandler(area, menu, menu == 13 || menu == 14 ? item + 1000 : item);
}

int16_t RunGraphTypeItem(ChartArea& area, int menu, int item) {
  ChartObject* o = SingleSelected(area);
  if (!o || !o->graph) return kWrongKind;
  const int type = menu == 13 ? item : 99 + item;
  if ((menu == 13 && (item < 1 || item > 8)) || (menu == 14 && (item < 1 || item > 6))) return kNoCommand;
  if (type == o->graph->Type()) return kOk;
  EndUndo(area.edit);
  if (int16_t e = ChangeGraphType(area, *o->graph, type)) {
    ShowErrorAlert(e);
    return e;
  }
  Modified(area);
  return kOk;
}

bool IsMenuItemEnabled(const ChartArea& area, int menu, int item) {
  if (menu < 0 || menu > 25) return false;
  const int32_t mask = area.menuTable[size_t(menu)].enabledMask;
  if (!(mask & 1)) return false;
  return item < 1 || item > 31 || (mask & int32_t(1u << item));
}

void SetItemEnabled(ChartArea& area, int menu, int item, bool enable) {
  if (menu < 0 || menu > 25 || item < 0 || item > 31) return;
  ChartArea::MenuEntry& m = area.menuTable[size_t(menu)];
  // While the host restricts the commands, only what it allows can be enabled.
  if (enable && area.commandsRestricted && !(m.allowedMask & int32_t(1u << item))) enable = false;
  m.enabledMask = enable ? int32_t(uint32_t(m.enabledMask) | (1u << item)) : int32_t(uint32_t(m.enabledMask) & ~(1u << item));
}

std::string MenuItemText(const ChartArea& area, int menu, int item) {
  const std::vector<MenuItemDef>& defs = MenuItems(menu);
  if (item < 1 || size_t(item) > defs.size()) return {};
  if (menu == 3 && item == 1) {
    // By the kind of the last edit: clear, move, rotate, resize, reshape, or any other.
    static const char* const kUndo[] = {"Undo", "Undo Clear", "Undo Move", "Undo Rotate", "Undo Resize", "Undo Reshape"};
    static const char* const kRedo[] = {"Redo", "Redo Clear", "Redo Move", "Redo Rotate", "Redo Resize", "Redo Reshape"};
    const int16_t kind = area.edit.undoKind;
    const size_t n = kind == kUndoClear ? 1 : kind >= kUndoMove && kind <= kUndoReshape ? size_t(kind - kUndoMove + 2) : 0;
    return area.edit.undoKind != kUndoNone && !area.edit.undoIsUndo ? kRedo[n] : kUndo[n];
  }
  if (menu == 7 && item == 6) return area.document->rec[doc::kShowFieldValues] ? "Show Field Names" : "Show Values";
  // A graph selected alone: the first item changes its type; otherwise it makes a new one.
  if (menu == 5 && item == 1) {
    const ChartObject* o = SingleSelected(const_cast<ChartArea&>(area));
    return o && o->graph ? "Chart Type..." : "New Graph...";
  }
  return defs[size_t(item - 1)].text;
}

bool IsMenuItemMarked(const ChartArea& area, int menu, int item) {
  if (menu < 0 || menu > 25 || item < 1) return false;
  const int32_t marks = area.menuTable[size_t(menu)].markState;
  if (menu == 6 || menu == 10 || menu == 18) return item <= 31 && ((marks >> item) & 1);
  return (marks & 0xFFFF) == item;
}

uint32_t SelectionCapabilities(const std::vector<ChartObject*>& list) {
  uint32_t b = 0;
  for (const ChartObject* o : list) b |= ObjectCapabilities(*o);
  return b;
}

namespace {

// Marks one item of a menu that marks one (0: none).
void MarkOne(ChartArea& area, int menu, int item) { area.menuTable[size_t(menu)].markState = item; }

// The colour menus' item of a colour: one of the seven, else the item for another colour; none
// for no colour.
int ColourItem(bool none, uint32_t colour) {
  if (none) return 0;
  for (int i = 0; i < 7; ++i)
    if (PackedOfClassic(kMenuClassicColours[i]) == colour) return i + 1;
  return 8;
}

// A colour menu's marks: its item among the classic colours, and above it the colour table's
// entry of the colour (0 none) that the grid frames.
int32_t ColourMark(bool none, uint32_t colour) {
  return ColourItem(none, colour) | (none ? 0 : ColourTableIndexOf(colour) << 16);
}

// The pattern menus' item of a paint: none, white, black, then the document's patterns.
int PaintItem(const PaintStyle& paint, const uint8_t* patterns) {
  switch (paint[0]) {
    case 0: return 1;
    case 1: return GetAt<int16_t>(paint.data(), 6) == 0 ? 2 : 3;
    case 2:
      for (int i = 0; i < 33; ++i)
        if (std::memcmp(paint.data() + 6, patterns + 8 * i, 8) == 0) return 4 + i;
      return 0;
    default: return 0;
  }
}

// The attribute menus mark what the selection shares, or the document's defaults without one.
void MarkAttributeMenus(ChartArea& area) {
  ChartDocument& d = *area.document;
  const uint8_t* r = d.rec.data();
  const bool any = !SelectedObjects(d).empty();
  CommonStyle text{GetAt<int16_t>(r, doc::kDefaultTextFont), GetAt<int16_t>(r, doc::kDefaultTextSize),
                   GetAt<int16_t>(r, doc::kDefaultTextFace), int32_t(GetAt<uint32_t>(r, doc::kDefaultTextColor))};
  int16_t justification = int8_t(r[doc::kDefaultTextJust]), width = GetAt<int16_t>(r, doc::kDefaultPen + 14);
  int16_t arrowStyle = 0, arrowEnds = 0;
  PaintStyle fill{}, pen{};
  std::memcpy(fill.data(), r + doc::kDefaultFill, fill.size());
  std::memcpy(pen.data(), r + doc::kDefaultPen, pen.size());
  bool fillKnown = true, penKnown = true, arrowsKnown = true, justKnown = true, widthKnown = true;
  if (any)
    WithSelectionList(d, [&](ObjectList& list) {
      if (CommonTextStyle(list, text) != kCommonSame) text = CommonStyle{};
      justKnown = CommonJustification(list, justification) == kCommonSame;
      fillKnown = CommonFill(list, fill) == kCommonSame;
      penKnown = CommonPen(list, pen) == kCommonSame;
      widthKnown = CommonPenWidth(list, width) == kCommonSame;
      arrowsKnown = CommonArrowStyle(list, arrowStyle) == kCommonSame && CommonArrowEnds(list, arrowEnds) == kCommonSame;
      return 0u;
    });
  int item = 0;
  const int16_t fonts[] = {vuzorere::kFontGeneva, vuzorere::kFontHelvetica, vuzorere::kFontTimes, vuzorere::kFontCourier};
  for (int i = 0; i < 4; ++i)
    if (text.font == fonts[i]) item = i + 1;
  MarkOne(area, 8, item);
  item = text.size < 0 ? 0 : int(MenuItems(9).size());
  for (size_t i = 0; i + 1 < MenuItems(9).size(); ++i)
    if (std::to_string(text.size) == MenuItems(9)[i].text) item = int(i) + 1;
  MarkOne(area, 9, item);
  int32_t faces = 0;
  if (text.face == 0) faces = 1 << 1;
  else if (text.face != kMixedFace)
    for (int bit = 0; bit < 5; ++bit)
      if (text.face & (1 << bit)) faces |= 1 << (bit + 2);
  area.menuTable[10].markState = faces;
  MarkOne(area, 11, ColourMark(text.colour == -3, uint32_t(text.colour)));
  MarkOne(area, 12, !justKnown ? 0 : justification == 0 ? 1 : justification == 1 ? 2 : justification == -1 ? 3 : 0);
  MarkOne(area, 19, fillKnown ? PaintItem(fill, r + doc::kFillPatterns) : 0);
  MarkOne(area, 21, penKnown ? PaintItem(pen, r + doc::kPenPatterns) : 0);
  MarkOne(area, 20, ColourMark(!fillKnown || fill[0] == 0, GetAt<uint32_t>(fill.data(), 2)));
  MarkOne(area, 22, ColourMark(!penKnown || pen[0] == 0, GetAt<uint32_t>(pen.data(), 2)));
  item = 0;
  if (widthKnown) {
    item = 6;
    for (int i = 0; i < 5; ++i)
      if (width == kMenuLineWidths[i]) item = i + 1;
  }
  MarkOne(area, 23, item);
  MarkOne(area, 24, any && arrowsKnown ? (arrowStyle ? std::clamp<int>(arrowEnds, 0, 3) + 1 : 1) : 0);
}

}  // namespace

void UpdateAreaMenus(ChartArea& area) {
  std::vector<ChartObject*> list = SelectedObjects(*area.document);
  const bool any = !list.empty(), single = list.size() == 1, several = list.size() > 1;
  const bool editing = area.editingText != 0, empty = area.document->objects.empty();
  const uint32_t caps = SelectionCapabilities(list);
  auto b = [&](int n) { return (caps >> n) & 1u; };
  auto set = [&](int menu, int item, bool on) { SetItemEnabled(area, menu, item, on); };
  set(2, 11, !empty);
  set(3, 9, !empty);
  for (int item : {3, 4, 6}) set(3, item, any);
  set(3, 7, any && !editing);
  set(3, 1, area.edit.undoKind != kUndoNone);
  // Text, fill, pen, width, arrows and corners: what the selection takes, everything without one.
  const std::pair<int, int> kFollow[] = {{4, 0}, {8, 1}, {9, 2}, {10, 3}, {11, 5}, {12, 4}, {19, 15}, {20, 16},
                                         {21, 17}, {22, 18}, {23, 19}, {24, 20}};
  for (auto [menu, bit] : kFollow) set(menu, 0, !any || b(bit));
  const std::pair<int, int> kItems[] = {{1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 4}};
  for (auto [item, bit] : kItems) set(4, item, !any || b(bit));
  const std::pair<int, int> kShape[] = {{1, 15}, {2, 16}, {4, 17}, {5, 18}, {7, 19}, {8, 20}, {10, 22}};
  for (auto [item, bit] : kShape) set(6, item, !any || b(bit));
  if (any) set(5, 1, true);
  const std::pair<int, int> kGraph[] = {{2, 6}, {3, 7}, {4, 8}, {5, 9}, {6, 11}, {7, 12}, {8, 29}, {9, 10}, {11, 14}};
  for (auto [item, bit] : kGraph) set(5, item, single && b(bit));
  set(15, 0, single && b(6));
  set(16, 0, single && b(7));
  set(17, 0, single && b(8));
  // The window of its own is not opened again from itself.
  set(2, 8, !area.standalone);
  set(2, 14, !area.standalone);
  // The View menu checks what the area shows.
  const uint8_t* r = area.document->rec.data();
  const bool shows[] = {r[doc::kShowMenuBar] != 0, r[doc::kShowToolButtons] != 0, r[doc::kShowPaletteButton] != 0,
                        r[doc::kShowHScrollBar] || r[doc::kShowVScrollBar], r[doc::kShowHRuler] || r[doc::kShowVRuler]};
  int32_t& viewMarks = area.menuTable[18].markState;
  viewMarks = 0;
  for (int item = 1; item <= 5; ++item)
    if (shows[item - 1]) viewMarks |= 1 << item;
  set(7, 1, area.zoom < kMostZoom);
  set(7, 5, area.zoom > kLeastZoom);
  set(7, 9, area.zoom != kFixedOne);
  MarkAttributeMenus(area);
  set(25, 0, any && !editing);
  if (any && !editing) {
    set(25, 6, several);
    set(25, 8, several);
    set(25, 9, b(23));
  }
}

namespace {

// Menus as the host shows them: the first ones given, then the menus their items open (once
// each, in the order they are met), each item's text, state and sub-menu by its place here.
struct HostMenus {
  std::vector<int> menus;
  std::vector<std::vector<std::string>> texts;
  std::vector<std::vector<QzPopupItem>> items;
  std::vector<int32_t> counts;
  std::vector<const QzPopupItem*> lists;
  QzPopupMenu Popup() const { return {int32_t(menus.size()), counts.data(), lists.data()}; }
};

void CollectHostMenus(const ChartArea& area, std::vector<int> first, HostMenus& out) {
  out.menus = std::move(first);
  for (size_t m = 0; m < out.menus.size() && out.menus.size() < 26; ++m)
    for (const MenuItemDef& item : MenuItems(out.menus[m]))
      if (item.sub > 0 && std::find(out.menus.begin(), out.menus.end(), item.sub) == out.menus.end())
        out.menus.push_back(item.sub);
  out.texts.assign(out.menus.size(), {});
  out.items.assign(out.menus.size(), {});
  for (size_t m = 0; m < out.menus.size(); ++m) {
    const std::vector<MenuItemDef>& defs = MenuItems(out.menus[m]);
    for (size_t i = 0; i < defs.size(); ++i) out.texts[m].push_back(MenuItemText(area, out.menus[m], int(i) + 1));
    for (size_t i = 0; i < defs.size(); ++i) {
      const int item = int(i) + 1;
      const bool separator = std::string(defs[i].text) == "-";
      const auto at = std::find(out.menus.begin(), out.menus.end(), defs[i].sub);
      const int16_t sub = defs[i].sub > 0 && at != out.menus.end() ? int16_t(at - out.menus.begin() + 1) : 0;
      out.items[m].push_back({out.texts[m][i].c_str(),
                              uint8_t(!separator && IsMenuItemEnabled(area, out.menus[m], item) &&
                                      (defs[i].sub == 0 || IsMenuItemEnabled(area, defs[i].sub, 0))),
                              uint8_t(IsMenuItemMarked(area, out.menus[m], item)), sub});
    }
    out.counts.push_back(int32_t(out.items[m].size()));
  }
  for (const auto& list : out.items) out.lists.push_back(list.data());
}

// The menus of the bar last handed to the host, by their place there.
std::vector<int>& SessionBarMenus() {
  static std::vector<int> menus;
  return menus;
}

bool SessionBarShowsGrids();

void ChooseFromSessionBar(void*, int32_t menu, int32_t item) {
  ChartGlobals* g = Globals();
  ChartArea* area = g ? FindArea(g->sessionArea) : nullptr;
  const std::vector<int>& menus = SessionBarMenus();
  if (!area || menu < 1 || size_t(menu) > menus.size()) return;
  area->colourGridItems = SessionBarShowsGrids();
  DispatchMenuCommand(*area, menus[size_t(menu - 1)], item);
  // Chosen outside the area's events: the host draws it again, and the bar follows what changed.
  QzHostCallBlock redraw{};
  redraw.handle = reinterpret_cast<QzHandle>(intptr_t(area->reference));
  CallHost(716, redraw);
  if (FindArea(g->sessionArea) == area) ShowSessionMenuBar(area);
}

}  // namespace

namespace {

constexpr int32_t kPaletteCellWidth = 34, kPaletteCellHeight = 19, kPaletteInset = 6, kPaletteCells = 36;

// The drawn part of a cell (30 x 15).
vuzorere::QDRect PaletteCellRect(int32_t cell) {
  const int16_t left = int16_t(kPaletteInset + (cell - 1) % 6 * kPaletteCellWidth);
  const int16_t top = int16_t(kPaletteInset + (cell - 1) / 6 * kPaletteCellHeight);
  return {top, left, int16_t(top + 15), int16_t(left + 30)};
}

vuzorere::QDRect Grown(const vuzorere::QDRect& r, int16_t by) {
  return {int16_t(r.top - by), int16_t(r.left - by), int16_t(r.bottom + by), int16_t(r.right + by)};
}

// A menu of cells: the current one framed thick a little to the lower right, the hilited one
// framed inverted; then the picture into the pixels.
template <typename CellRect>
void FinishCellMenu(vuzorere::QDPort& port, int32_t current, int32_t hilited, int32_t count, const CellRect& cellRect,
                    const QzAreaOffscreen& pixels) {
  if (current >= 1 && current <= count) {
    vuzorere::QDRect r = Grown(cellRect(current), 3);
    r = {int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom + 1), int16_t(r.right + 1)};
    port.PenSize(2, 2);
    port.FrameRect(r);
    port.PenSize(1, 1);
  }
  if (hilited >= 1 && hilited <= count) {
    port.PenMode(vuzorere::kPatXor);
    port.FrameRect(Grown(cellRect(hilited), 2));
    port.PenMode(vuzorere::kPatCopy);
  }
  if (auto picture = port.ClosePicture())
    vuzorere::QDCairoDrawInto(*picture, pixels.pixels, pixels.rowPixels, pixels.width, pixels.height);
}

// The grids as the screens here show them: more than 256 colours.
constexpr int32_t kScreenColourCount = 1 << 24;

// A menu the chart draws (the pattern palettes, the colour grids, the line widths) as the host
// calls back for it: the area's, or with none the area edited in a window of its own (the
// application's bar outlives any one area).
struct DrawnOf {
  const ChartArea* area = nullptr;
  int menu = 0;
  ColourGrid grid;
};

const ChartArea* AreaOfDrawn(const DrawnOf& d) {
  if (d.area) return d.area;
  ChartGlobals* g = Globals();
  return g ? FindArea(g->sessionArea) : nullptr;
}

void DrawDrawnMenu(void* context, const QzAreaOffscreen* pixels, int32_t hilited) {
  const auto* d = static_cast<const DrawnOf*>(context);
  const ChartArea* area = d ? AreaOfDrawn(*d) : nullptr;
  if (!area || !pixels) return;
  if (d->menu == 19 || d->menu == 21) DrawPatternPalette(*area, d->menu, *pixels, hilited);
  else if (d->menu == 23) DrawLineWidthMenu(*area, *pixels, hilited);
  else DrawColourGrid(*area, d->menu, d->grid, *pixels, hilited);
}

int32_t DrawnMenuCellAt(void* context, int32_t x, int32_t y) {
  const auto* d = static_cast<const DrawnOf*>(context);
  const ChartArea* area = d ? AreaOfDrawn(*d) : nullptr;
  if (!area) return 0;
  if (d->menu == 19 || d->menu == 21) return PaletteCellAt(x, y);
  if (d->menu == 23) return LineWidthItemAt(*area, x, y);
  return ColourItemAt(d->grid, x, y);
}

// The drawn menus among those shown, their contexts kept with them.
struct DrawnMenus {
  std::vector<DrawnOf> of;
  std::vector<QzDrawnMenu> menus;
  std::vector<const QzDrawnMenu*> pointers;
  bool grids = false;  // the colour menus are grids
};

// The sample lines' widths of the line-width items (none for the hairline and "Other...").
constexpr int16_t kSampleLineWidths[6] = {0, 1, 2, 4, 6, 0};
const std::string kCheckMark = "\xE2\x9C\x93";

void UseMenuFont(vuzorere::QDPort& port) {
  port.TextFont(vuzorere::kFontSystem);
  port.TextSize(12);
  port.TextFace(0);
}

}  // namespace

int32_t PaletteCellAt(int32_t h, int32_t v) {
  const int32_t column = std::min(6, std::max(0, h - kPaletteInset) / kPaletteCellWidth + 1);
  const int32_t row = std::min(6, std::max(0, v - kPaletteInset) / kPaletteCellHeight + 1);
  return std::min(kPaletteCells, (row - 1) * 6 + column);
}

void DrawPatternPalette(const ChartArea& area, int menu, const QzAreaOffscreen& pixels, int32_t hilited) {
  if (!pixels.pixels || pixels.width <= 0 || pixels.height <= 0 || pixels.rowPixels < pixels.width) return;
  const uint8_t* table = area.document->rec.data() + (menu == 21 ? doc::kPenPatterns : doc::kFillPatterns);
  vuzorere::QDPort port;
  port.OpenPicture({0, 0, int16_t(kPaletteHeight), int16_t(kPaletteWidth)});
  port.TextFont(vuzorere::kFontApplication);
  port.TextSize(9);
  port.TextFace(0);
  for (int32_t cell = 1; cell <= kPaletteCells; ++cell) {
    const vuzorere::QDRect r = PaletteCellRect(cell);
    port.FrameRect(Grown(r, 1));
    if (cell == 1) {
      const std::string text = MenuItemText(area, menu, 1);
      port.MoveTo(int16_t(r.left + (30 - port.TextWidth(text)) / 2), int16_t(r.bottom - 5));
      port.DrawString(text);
    } else if (cell == 2 || cell == 3) {
      port.FillRect(r, cell == 2 ? vuzorere::kPatternWhite : vuzorere::kPatternBlack);
    } else {
      vuzorere::QDPattern pattern;
      std::memcpy(pattern.rows, table + 8 * size_t(cell - 4), 8);
      port.FillRect(r, pattern);
    }
  }
  const int32_t current = area.menuTable[size_t(menu)].markState & 0xFFFF;
  FinishCellMenu(port, current, hilited, kPaletteCells, PaletteCellRect, pixels);
}

ColourGrid ColourGridFor(int32_t colourCount) {
  if (colourCount >= 256) return {16, 16, 8, 8, 2, 2, 4, 4};
  if (colourCount >= 16) return {2, 8, 30, 15, 4, 4, 6, 6};
  return {};
}

int32_t ColourItemAt(const ColourGrid& grid, int32_t h, int32_t v) {
  if (grid.columns < 1 || grid.rows < 1) return 0;
  const int32_t column = std::max(0, h - grid.marginH) / (grid.cellWidth + grid.spacingH);
  const int32_t row = std::max(0, v - grid.marginV) / (grid.cellHeight + grid.spacingV);
  const int32_t item = grid.columns * (std::min(row + 1, grid.rows) - 1) + std::min(column + 1, grid.columns);
  return std::min(item, grid.columns * grid.rows);
}

void DrawColourGrid(const ChartArea& area, int menu, const ColourGrid& grid, const QzAreaOffscreen& pixels,
                    int32_t hilited) {
  if (!pixels.pixels || pixels.width <= 0 || pixels.height <= 0 || pixels.rowPixels < pixels.width) return;
  const int32_t count = grid.columns * grid.rows;
  auto cellRect = [&](int32_t item) {
    const int32_t row = (item - 1) / grid.columns, column = (item - 1) % grid.columns;
    const int16_t top = int16_t(grid.marginV + row * (grid.cellHeight + grid.spacingV));
    const int16_t left = int16_t(grid.marginH + column * (grid.cellWidth + grid.spacingH));
    return vuzorere::QDRect{top, left, int16_t(top + grid.cellHeight), int16_t(left + grid.cellWidth)};
  };
  vuzorere::QDPort port;
  port.OpenPicture({0, 0, int16_t(grid.Height()), int16_t(grid.Width())});
  for (int32_t item = 1; item <= count; ++item) {
    // A cell beyond the table's last entry is black.
    port.RGBForeColor(RgbFromPacked(PackedOfColourTable(std::min(item, kColourTableSize))));
    port.PaintRect(cellRect(item));
  }
  port.RGBForeColor({0, 0, 0});
  // The menu's marks keep the current colour's table entry above the classic item.
  FinishCellMenu(port, area.menuTable[size_t(menu)].markState >> 16, hilited, count, cellRect, pixels);
}

bool MenuItemColour(const ChartArea& area, int menu, int item, uint32_t& outPacked) {
  if (area.colourGridItems) {
    if (item < 1 || item > kColourTableSize) return false;
    outPacked = PackedOfColourTable(item);
    return true;
  }
  if (item == 8 && (menu == 11 || menu == 20 || menu == 22)) {
    // From the current colour when it is one of the table's, else from black.
    outPacked = PackedOfColourTable(area.menuTable[size_t(menu)].markState >> 16);
    return HostPickColour(outPacked);
  }
  if (item < 1 || item > 7) return false;
  outPacked = PackedOfClassic(kMenuClassicColours[item - 1]);
  return true;
}

LineWidthMenuSize MeasureLineWidthMenu(const ChartArea& area) {
  vuzorere::QDPort port;
  UseMenuFont(port);
  const vuzorere::QDFontInfo font = port.GetFontInfo();
  LineWidthMenuSize size{};
  size.itemHeight = std::max(1, font.ascent + font.descent + font.leading);
  size.markWidth = port.TextWidth(kCheckMark);
  int32_t widest = 0;
  for (int item = 1; item <= 6; ++item)
    widest = std::max<int32_t>(widest, port.TextWidth(MenuItemText(area, 23, item)) + (kSampleLineWidths[item - 1] ? 44 : 0));
  size.width = widest + size.markWidth + 14;
  size.height = 6 * size.itemHeight;
  return size;
}

void DrawLineWidthMenu(const ChartArea& area, const QzAreaOffscreen& pixels, int32_t hilited) {
  if (!pixels.pixels || pixels.width <= 0 || pixels.height <= 0 || pixels.rowPixels < pixels.width) return;
  const LineWidthMenuSize size = MeasureLineWidthMenu(area);
  vuzorere::QDPort port;
  port.OpenPicture({0, 0, int16_t(size.height), int16_t(size.width)});
  UseMenuFont(port);
  for (int item = 1; item <= 6; ++item) {
    const int16_t top = int16_t((item - 1) * size.itemHeight), middle = int16_t(top + size.itemHeight / 2);
    const int16_t baseline = int16_t(middle + 4);
    if (IsMenuItemMarked(area, 23, item)) {
      port.MoveTo(3, baseline);
      port.DrawString(kCheckMark);
    }
    const std::string text = MenuItemText(area, 23, item);
    port.MoveTo(int16_t(size.markWidth + 3), baseline);
    port.DrawString(text);
    if (const int16_t w = kSampleLineWidths[item - 1]) {
      const int16_t from = int16_t(size.markWidth + 3 + port.TextWidth(text) + 4), to = int16_t(size.width - 8 - w);
      port.PenSize(w, w);
      port.MoveTo(from, int16_t(middle - w / 2));
      port.LineTo(to, int16_t(middle - w / 2));
      port.PenSize(1, 1);
    }
    const vuzorere::QDRect band{top, 0, int16_t(top + size.itemHeight), int16_t(size.width)};
    if (!IsMenuItemEnabled(area, 23, 0) || !IsMenuItemEnabled(area, 23, item)) {
      port.PenPat(vuzorere::kPatternGray);
      port.PenMode(vuzorere::kPatBic);
      port.PaintRect(band);
      port.PenNormal();
    }
    if (item == hilited) port.InvertRect(band);
  }
  if (auto picture = port.ClosePicture())
    vuzorere::QDCairoDrawInto(*picture, pixels.pixels, pixels.rowPixels, pixels.width, pixels.height);
}

int32_t LineWidthItemAt(const ChartArea& area, int32_t h, int32_t v) {
  const LineWidthMenuSize size = MeasureLineWidthMenu(area);
  if (h < 0 || v < 0 || h >= size.width || v >= size.height || !IsMenuItemEnabled(area, 23, 0)) return 0;
  const int item = v / size.itemHeight + 1;
  return item <= 6 && IsMenuItemEnabled(area, 23, item) ? item : 0;
}

namespace {

// The pattern menus are palettes the chart draws, the colour menus grids of its colour table, and
// the line-width menu shows its widths. contextArea null: the session's area when called back.
void MakeDrawnMenus(const ChartArea& area, const ChartArea* contextArea, const std::vector<int>& menus, DrawnMenus& out) {
  const ColourGrid grid = ColourGridFor(kScreenColourCount);
  out.of.assign(menus.size(), {});
  out.menus.assign(menus.size(), {});
  out.pointers.assign(menus.size(), nullptr);
  out.grids = grid.columns > 0;
  for (size_t m = 0; m < menus.size(); ++m) {
    const int menu = menus[m];
    int32_t width = 0, height = 0;
    if (menu == 19 || menu == 21) {
      width = kPaletteWidth;
      height = kPaletteHeight;
    } else if ((menu == 11 || menu == 20 || menu == 22) && out.grids) {
      width = grid.Width();
      height = grid.Height();
    } else if (menu == 23) {
      const LineWidthMenuSize size = MeasureLineWidthMenu(area);
      width = size.width;
      height = size.height;
    } else {
      continue;
    }
    out.of[m] = {contextArea, menu, grid};
    out.menus[m] = {width, height, &DrawDrawnMenu, &DrawnMenuCellAt, &out.of[m]};
    out.pointers[m] = &out.menus[m];
  }
}

// The drawn menus of the bar last handed to the host, which keeps calling them back.
DrawnMenus& SessionBarDrawn() {
  static DrawnMenus drawn;
  return drawn;
}

bool SessionBarShowsGrids() { return SessionBarDrawn().grids; }

}  // namespace

std::pair<int, int> ShowAreaMenu(ChartArea& area, int menu, int16_t v, int16_t h) {
  if (MenuItems(menu).empty() || !IsMenuItemEnabled(area, menu, 0)) return {0, 0};
  HostMenus shown;
  CollectHostMenus(area, {menu}, shown);
  DrawnMenus drawn;
  MakeDrawnMenus(area, &area, shown.menus, drawn);
  const QzDrawnPopupMenu popup{shown.Popup(), drawn.pointers.data()};
  QzHostCallBlock b{};
  b.handle = const_cast<QzDrawnPopupMenu*>(&popup);
  b.long1 = v;
  b.long2 = h;
  // What a colour menu's item stands for, until the bar's menus are chosen from.
  area.colourGridItems = drawn.grids;
  if (CallHost(QZ_HOST_DRAWN_POPUP_MENU, b) != 0) return {0, 0};
  const int32_t level = b.longValue >> 16, item = b.longValue & 0xFFFF;
  if (level < 1 || level > int32_t(shown.menus.size()) || item < 1) return {0, 0};
  return {shown.menus[size_t(level - 1)], item};
}

void ShowSessionMenuBar(ChartArea* area) {
  QzHostCallBlock b{};
  if (!area) {
    SessionBarMenus().clear();
    CallHost(QZ_HOST_MENU_BAR, b);
    SessionBarDrawn() = DrawnMenus{};
    return;
  }
  UpdateAreaMenus(*area);
  // The strip's menus, and the graph types its type button offers: with the menus their items
  // open, all 25.
  static const std::vector<int> kTitled{1, 2, 3, 4, 5, 6, 7, 13, 14};
  HostMenus shown;
  CollectHostMenus(*area, kTitled, shown);
  std::vector<const char*> titles;
  for (int m : kTitled) titles.push_back(MenuTitle(m));
  DrawnMenus drawn;
  MakeDrawnMenus(*area, nullptr, shown.menus, drawn);
  const QzDrawnMenuBar bar{{int32_t(titles.size()), titles.data(), shown.Popup(), &ChooseFromSessionBar, nullptr, nullptr},
                           drawn.pointers.data()};
  b.handle = const_cast<QzDrawnMenuBar*>(&bar);
  SessionBarMenus() = shown.menus;
  CallHost(QZ_HOST_DRAWN_MENU_BAR, b);
  // The host calls these back from now on (moved whole: what points into them stays valid).
  std::swap(SessionBarDrawn(), drawn);
}

bool HandleKey(ChartArea& area, int32_t message, uint16_t modifiers) {
  // The character typed, whole: its low byte alone would take a letter such as U+0108 for
  // backspace or U+011C for an arrow. A function key is told by its own bit, as U+7A10 too has
  // the function-key character in its low byte.
  const bool function = (message & QZ_AREA_KEY_FUNCTION) != 0;
  int ch = function ? QZ_AREA_KEY_FUNCTION_CHAR : int(message & 0xFFFF);
  if (ScrollKey(area, ch, modifiers)) return true;
  if (ch == 127) ch = 8;
  const bool command = modifiers & QZ_AREA_MOD_COMMAND, control = modifiers & QZ_AREA_MOD_CONTROL;
  area.lastModifiers = modifiers;
  // Typing goes into the text being edited.
  if (!command && area.editingText && (ch >= 32 || ch == 13 || ch == 9 || ch == 8 || (ch >= 28 && ch <= 31)))
    return TypeIntoText(area, message & 0xFFFF);
  if (!command || ch < 32) {
    // Enter ends the editing of a text; backspace clears the selection; the arrows move it, with
    // command they resize it.
    switch (ch) {
      case 3:
        if (!area.editingText) return false;
        SetCurrentTool(area, kToolArrow);
        return true;
      case 8:
        if (!command) RunEditItem(area, 6);
        return true;
      case 28: case 29: case 30: case 31:
        if (area.editingText || SelectedObjects(*area.document).empty()) return true;
        if (command) ResizeByKey(area, control, ch);
        else NudgeSelection(area, control, ch);
        return true;
      case QZ_AREA_KEY_FUNCTION_CHAR:
        if (function && FunctionKey(area, (message >> 8) & 0xFF)) return true;
        break;
      default: break;
    }
    if (!command) return false;
  }
  if (modifiers & QZ_AREA_MOD_OPTION) return false;
  // In a form the host keeps its own command keys: only command-shift keys are the chart's.
  if (!area.standalone && !(modifiers & QZ_AREA_MOD_SHIFT)) return false;
  // Menu keys are letters and signs of the first 128 characters.
  if (ch > 127) return false;
  const char key = char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  for (int menu = 1; menu <= 25; ++menu) {
    const std::vector<MenuItemDef>& items = MenuItems(menu);
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].key != key || key == 0) continue;
      const int item = int(i) + 1;
      // A key whose item is disabled is swallowed.
      if (IsMenuItemEnabled(area, menu, item)) {
        Globals()->callContext = 1;
        DispatchMenuCommand(area, menu, item);
      }
      return true;
    }
  }
  return false;
}

}  // namespace qzchart
