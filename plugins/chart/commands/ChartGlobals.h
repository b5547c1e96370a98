#pragma once
// What the plug-in keeps between the host's calls: one globals block (a locked relocatable block
// of the compatibility layer, handed to the host as the plug-in's data handle) holding the host
// callback, the start-up state, the open chart areas and the error state.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plugins/chart/area/AreaTools.h"
#include "plugins/chart/area/ChartEditing.h"
#include "plugins/chart/document/ChartModel.h"
#include "plugins/chart/model/ChartFixed.h"
#include "plugins/sdk/QzPluginInterface.h"

namespace qzchart {

// One chart area: the language addresses it by a 32-bit reference.
struct ChartArea {
  int32_t reference = 0;
  bool offscreen = false;
  uint8_t areaMode = 4;
  std::unique_ptr<ChartDocument> document;
  std::vector<int32_t> selection;  // ids of the selected top-level objects
  uint8_t prefByte1 = 1, prefByte2 = 1;
  int32_t actionMask = 0, lastAction = 0;
  bool modified = false;
  std::string path;  // the document's file, UTF-8
  // The host field the document is kept in (none while either is below 1), what the auto-save
  // stores there (0 picture and data, 1 the picture, 2 the data) and whether it has to.
  int16_t boundTable = 0, boundField = -1;
  uint8_t autoSaveMode = 0;
  bool autoSavePending = false;
  bool autoSaveDeclined = false;  // the user cancelled the failed store's dialog for this document
  std::string menuMethodName;  // Mac Roman, at most 31 bytes
  bool shown = false;
  // An area of a window of its own (the host's create event says so with `when` -1).
  bool standalone = false;
  // Printing by slices: the pixels still to print (-1 to be measured) and those printed.
  int32_t printRemaining = -1, printedHeight = 0;
  // A form's area: its name, the rectangle the host last gave (top, left, bottom, right in
  // window pixels) and the object under the mouse (0 none).
  std::string areaName;
  std::array<int16_t, 4> lastHostRect{};
  // The document pixel the content's top-left shows (0, 0: the origin corner); the wheel scrolls
  // it within the extent.
  int32_t scrollPixelsV = 0, scrollPixelsH = 0;
  // The view's zoom (1.0 is 100 %) and where the view stood at each zoom the user went through
  // (zoom, scroll v, scroll h); a scroll forgets them.
  Fixed zoom = kFixedOne;
  std::vector<std::array<int32_t, 3>> zoomHistory;
  int32_t hoverObject = 0;
  // The tip of the graph part under the mouse: its text (Mac Roman) waiting for the mouse to rest
  // in the part's rectangle (window pixels), and the ticks of the mouse's arrival there.
  std::string tipPending;
  std::array<int16_t, 4> mouseRegion{};
  uint32_t tipTicks = 0;
  bool cursorReset = false;
  // A press of the arrow tool on the selection: where (window pixels); the release moves it.
  bool dragging = false;
  bool pressOnSelection = false;  // the press began on an object already selected
  bool pressWithCommand = false;  // ... with the command key down: it works inside a graph alone
  int16_t dragV = 0, dragH = 0;
  // Editing state: the text object being edited (its id, 0 none) and its selection.
  int32_t editingText = 0;
  int16_t textStart = 0, textEnd = 0;
  int8_t currentTool = 0;
  bool toolSticky = false;  // a creating tool stays chosen after it made an object
  // Tracking snaps to the grid when asked, a point apart by default.
  bool snapToGrid = false;
  uint16_t lastModifiers = 0;  // of the last key or click, for a menu method
  int menuShown = 0;            // the menu of the strip last popped up
  // The colour menus' items were the colour grid's cells (the table's entries), not the classic
  // colours: so when they were last shown as grids, in the area's pop-ups.
  bool colourGridItems = false;
  bool windowSessionRequested = false;  // the window button asks for the chart in a window
  int32_t sessionFor = 0;  // a window session's area: the area whose chart it edits
  // The window session's own window: the host's front one when the area first drew after it
  // came in front of the window the session began over (0 until then, or when the host cannot
  // tell): a click while another is in front raises it.
  int32_t sessionWindow = 0;
  int32_t gridSpacing = 1024;
  // The last rubber band: how often its pattern stepped and the pattern it ended on.
  int32_t marqueeSteps = 0, marqueePattern = 0;
  std::array<uint8_t, 7> toolEnabled{1, 1, 1, 1, 1, 1, 1};
  // Per internal menu (0 the tools, 1..25): enabled items, items the method allows, marks.
  struct MenuEntry {
    int32_t enabledMask = -1, allowedMask = -1, markState = 0;
  };
  std::array<MenuEntry, 26> menuTable{};
  bool commandsRestricted = false, notStandalone = false;
  uint32_t changeFlags = 0;
  // Subscriptions of objects to published links, by object id: the link's name and the stamp
  // of the content the object shows.
  struct Subscription {
    std::string name;
    uint32_t stamp = 0;
  };
  std::map<int32_t, Subscription> subscriptions;
  // The edit commands' undo record, the last action and the duplicate offset.
  EditState edit;
};

struct ChartGlobals {
  QzHostCallbackProc host = nullptr;
  QzHostEntryPointProc hostUnicode = nullptr;  // the host's services of the Unicode block
  int16_t hostVersion = 0;
  bool hostResolvesNames = false;
  bool commandsEnabled = false;
  int16_t callDepth = 0;
  int16_t callContext = 0;
  uint8_t prefByte1 = 1, prefByte2 = 1;  // defaults of new areas
  std::map<int32_t, std::unique_ptr<ChartArea>> areas;  // open areas by reference
  int32_t nextReference = 0x43540001;
  int32_t defaultArea = 0;
  ChartArea* currentArea = nullptr;
  int16_t lastError = 0;
  bool hasErrorTable = false;
  std::vector<std::pair<int32_t, int16_t>> errorTable;  // host process, its last error
  std::string errorMethodName, eventMethodName;  // Mac Roman, at most 31 bytes
  // The links published through the plug-in's own link service, by name: the chart block of the
  // published objects and a stamp that changes with each publication.
  struct Publication {
    Bytes content;
    uint32_t stamp = 0;
  };
  std::map<std::string, Publication> publishedLinks;
  uint32_t nextPublicationStamp = 1;
  // The plug-in's clipboard picture (the layer has no system clipboard) and its change count.
  Bytes clipboardPicture;
  uint32_t clipboardChangeCount = 0;
  // Full copies of the objects last copied, good while the clipboard's change count is still
  // `scrapCount` (nothing else was put there since).
  std::vector<std::unique_ptr<ChartObject>> scrapObjects;
  uint32_t scrapCount = 0;
  // The characters last cut or copied from a text being edited (UTF-8), for a host without a
  // clipboard of its own.
  std::string scrapText;
  int32_t focusArea = 0;  // the area last deselected, by reference
  ClickState clicks;      // every area's clicks, for double and triple clicks
  int16_t busyDepth = 0;  // nested busy states: the watch shows from the outermost
  // The editor window session: the form's area edited (by reference) and the window's area.
  int32_t sessionSource = 0, sessionArea = 0;
  int32_t sessionOpenedOver = 0;  // the host's front document window when the session began
  int16_t cursorShown = -1;
};

// The globals of the call in progress (null outside the plug-in's calls).
ChartGlobals* Globals();
void SetGlobals(ChartGlobals* globals);

// Host services through the callback; each answers the block's result code.
int16_t CallHost(int16_t selector, QzHostCallBlock& block);
// The host's colour picker, starting from the colour (packed 0xRRGGBB00); false when cancelled
// or the host has none.
bool HostPickColour(uint32_t& packed);
int16_t HostGetEnvironment(int16_t& version, int32_t& flags);
// The program's clipboard through the host (false when the host has none); kinds are four
// characters (QZ_CLIPBOARD_KIND). A get answers 0, 1 when the clipboard holds no such kind, -1
// when the host has no clipboard.
constexpr int32_t kClipPicture = QZ_CLIPBOARD_KIND('P', 'I', 'C', 'T'), kClipText = QZ_CLIPBOARD_KIND('T', 'E', 'X', 'T'),
                  kClipStyles = QZ_CLIPBOARD_KIND('s', 't', 'y', 'l'), kClipPNG = QZ_CLIPBOARD_KIND('P', 'N', 'G', 'f');
bool HostClipboardClear();
bool HostClipboardPut(int32_t kind, const Bytes& bytes);
int16_t HostClipboardGet(int32_t kind, Bytes& out);
// The current host process; false when the host cannot tell.
bool HostCurrentProcess(int32_t& process);
// Free stack of the current process; the host not answering counts as enough.
int32_t HostFreeStackSize(int32_t needed);
// The host's front-most document window (passing over menus and tips), by the number the host
// knows it by; 0 when there is none or the host cannot tell, and then no document is in front.
int32_t HostFrontDocumentWindow();

// The host shows a tip (UTF-8, at most 81 characters, passed in Mac Roman) over a rectangle of
// the window (top, left, bottom, right); the rectangle travels in the block's four longs.
int16_t HostShowTip(const std::string& text, const std::array<int16_t, 4>& rect);

// A number as text with a display format (Mac Roman, at most 80 characters), by the host; false
// when the host cannot format it.
bool HostFormatNumber(double value, const std::string& format, std::string& out);

// A project method of the host by name, with long integers and texts (Mac Roman) as its
// parameters; false when the host has no such method or the call failed.
struct HostMethodParameter {
  bool isText = false;
  int32_t number = 0;
  std::string text;
};
bool CallHostMethod(const std::string& name, const std::vector<HostMethodParameter>& parameters);

// The host's cursor by id (QZ_CURSOR_... or the plug-in's own 14500..14506), asked only when it
// changes.
void HostSetCursor(int16_t id);
// The busy watch: shown by the outermost BeginBusy unless the area's cursor was just reset; the
// outermost EndBusy shows the cursor given. An extra EndBusy does nothing.
void BeginBusy(ChartArea& area);
void EndBusy(int16_t cursorId);
// The cursor over a point of the area's content for the current tool.
int16_t ToolCursor(const ChartArea& area);

ChartArea* FindArea(int32_t reference);
// The default offscreen area, made on first use.
ChartArea* DefaultArea();
ChartArea* NewOffscreenArea();
// An area of a form, made by the host's create event.
ChartArea* NewFormArea();
void CloseArea(int32_t reference);

}  // namespace qzchart
