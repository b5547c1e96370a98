#pragma once
// The plug-in's 25 menus as a chart area uses them: their items, the per-area record of enabled
// items and marks, the command numbers a menu method receives, the dispatch of a choice, the
// enabling that follows the selection, pop-ups through the host and the keys of the area.
#include <string>
#include <vector>

#include "plugins/chart/commands/ChartGlobals.h"

namespace qzchart {

struct MenuItemDef {
  const char* text;  // "-" a separator
  char key;          // its command key, 0 none
  int8_t sub = 0;    // the menu it opens, 0 none
};
// Menus 1..25 (an empty list for any other number).
const std::vector<MenuItemDef>& MenuItems(int menu);
const char* MenuTitle(int menu);

// The number a menu method receives for an item (0 for an item without one).
int32_t MenuCommandNumber(ChartArea& area, int menu, int item);
// A choice of the area's menus: to the area's menu method when it has one (except for a
// language command of the plug-in, callContext 2), else to the menu's handler. 3 for a menu
// outside 1..25.
int16_t DispatchMenuCommand(ChartArea& area, int menu, int item);

// The colour menus' seven colours (classic codes) and the line-width menu's widths (1/1024 pt).
inline constexpr int16_t kMenuClassicColours[7] = {33, 205, 341, 409, 273, 137, 69};
inline constexpr int16_t kMenuLineWidths[5] = {256, 1024, 2048, 4096, 6144};

// Whether an item may be chosen: the whole menu's bit and the item's (items 0..31).
bool IsMenuItemEnabled(const ChartArea& area, int menu, int item);
void SetItemEnabled(ChartArea& area, int menu, int item, bool enable);
// Whether an item shows its check mark: menus 6, 10 and 18 mark several items (a bit each), the
// others the one item their mark names.
bool IsMenuItemMarked(const ChartArea& area, int menu, int item);
// What the selected objects can take (bits by kind; see UpdateAreaMenus).
uint32_t SelectionCapabilities(const std::vector<ChartObject*>& list);
// The items that follow the selection, enabled or not.
void UpdateAreaMenus(ChartArea& area);

// An item's text as the area's menus show it: Edit's first item names what Undo takes back (or
// brings back again), the Page menu's values item what it would show.
std::string MenuItemText(const ChartArea& area, int menu, int item);

// The menu shown as a pop-up at the window point through the host, with the menus its items
// open: the menu and item chosen (0, 0 for none). The pattern menus (19, 21) show as palettes
// the chart draws, their cells the menus' items, and the line-width menu (23) as the chart draws it.
std::pair<int, int> ShowAreaMenu(ChartArea& area, int menu, int16_t v, int16_t h);

// The pattern palette of menu 19 or 21: 212 x 122 pixels, 36 cells of 34 x 19 in six columns and
// six rows from 6 pixels in; cell 1 names no paint, 2 is white, 3 black, the others the document's
// patterns; the current pattern's cell framed thick, the hilited one (0 none) framed inverted.
inline constexpr int32_t kPaletteWidth = 212, kPaletteHeight = 122;
void DrawPatternPalette(const ChartArea& area, int menu, const QzAreaOffscreen& pixels, int32_t hilited);
// The cell at a palette point; a point left of the first column or above the first row counts
// as that column or row.
int32_t PaletteCellAt(int32_t h, int32_t v);

// The colour menus (11, 20, 22) as grids of the colour table's cells, by the colour count: 16
// colours in 2 x 8 cells of 30 x 15, 256 (and more) in 16 x 16 cells of 8 x 8; none for fewer.
// The menu's current colour framed thick, the hilited cell framed inverted; in the area's pop-ups
// their items are then the table's entries (ChartArea::colourGridItems).
struct ColourGrid {
  int32_t columns = 0, rows = 0, cellWidth = 0, cellHeight = 0, spacingH = 0, spacingV = 0, marginH = 0, marginV = 0;
  int32_t Width() const { return columns * cellWidth + 2 * marginH + (columns - 1) * spacingH; }
  int32_t Height() const { return rows * cellHeight + 2 * marginV + (rows - 1) * spacingV; }
};
ColourGrid ColourGridFor(int32_t colourCount);
int32_t ColourItemAt(const ColourGrid& grid, int32_t h, int32_t v);
void DrawColourGrid(const ChartArea& area, int menu, const ColourGrid& grid, const QzAreaOffscreen& pixels,
                    int32_t hilited);
// The colour an item of a colour menu stands for: the classic seven, the grid's entry, or for
// "Other..." the host's colour picker from the menu's current colour; false for none (cancelled).
bool MenuItemColour(const ChartArea& area, int menu, int item, uint32_t& outPacked);

// The line-width menu (23) as the chart draws it: six items of one text line each, the check
// mark left of the current one, items 2 to 5 with a sample line of their width after the text; a
// disabled item greyed, the hilited one inverted. Its size, and the enabled item at a height.
struct LineWidthMenuSize {
  int32_t width, height, itemHeight, markWidth;
};
LineWidthMenuSize MeasureLineWidthMenu(const ChartArea& area);
void DrawLineWidthMenu(const ChartArea& area, const QzAreaOffscreen& pixels, int32_t hilited);
int32_t LineWidthItemAt(const ChartArea& area, int32_t h, int32_t v);

// The chart's menus in the application's menu bar while the area is edited in a window of its
// own, their choices going to it; null: the bar goes.
void ShowSessionMenuBar(ChartArea* area);

// A key of the area (message: the character, modifiers as the area events give them); false
// when the area does not take it.
bool HandleKey(ChartArea& area, int32_t message, uint16_t modifiers);

}  // namespace qzchart
