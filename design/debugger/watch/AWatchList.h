#pragma once
// A watch pane's commands and its saved lists: the byte form that copying, pasting, dragging and
// the debugger window's kept list share (a marker byte 1, the kind, a category's id, the node's
// own payload and the row's flags per row; a byte 0 after the last), the factory that makes a
// node of each kind when a list is read, and the commands of the pane's menu and of the window's
// edit commands.
#include <cstddef>
#include <cstdint>

#include "platform/fundus/Kernel.h"

#include <string>
#include <vector>

namespace nexa {
class VContextualMenu;
class VMenu;
class VPoint;
class VScrap;
class VStream;
class VString;
class VWindow;
}  // namespace nexa
class AWatch;
class AWatchContext;

// The scrap kind of watch lists, private to the program: copying, pasting and dragging use it.
extern const char* const kWatchListScrapKind;
nexa::uWORD GetWatchListScrapCode();

// Commands of a watch pane beyond the edit commands 18 (cut) to 22 (select all).
enum : nexa::sLONG {
  kWatchCommandDeleteAll = 1010,
  kWatchCommandStandard = 1011,
  kWatchCommandNew = 1012,
  kWatchCommandCollapseAll = 1013,
  kWatchCommandExpandAll = 1014,
  kWatchCommandShowTypes = 1015,
  kWatchCommandShowNumbers = 1016,
  kWatchCommandShowIcons = 1017,
  kWatchCommandSortFields = 1018,
  kWatchCommandShowHexa = 1023,
  kWatchCommandMonitoring = 1033,
};

// A node of the kind with its default content (a category of the id for kind 1); null for a kind
// no node has, or one that cannot be read back (JSON values).
AWatch* NewWatchOfKind(nexa::sLONG kind, nexa::sLONG categoryID);
// One saved node: null for a kind the factory does not make or a read error.
AWatch* ReadWatch(nexa::VStream& stream);
// The kind, a category's id, then the node's payload; the first error.
nexa::VError WriteWatch(const AWatch& watch, nexa::VStream& stream);

// The selected rows (or the top-level ones) into the stream (opened and closed here) and their
// labels into the text, one a line; either may be null. The end byte is written only when no
// error happened.
void SaveWatchList(AWatchContext& ctx, bool selectedOnly, nexa::VStream* stream, nexa::VString* text);
// The saved rows at top level, after one another, each once; a row saved expanded is expanded.
// Reading stops at the first kind it cannot make or the first read error, keeping the rows before.
void LoadWatchList(AWatchContext& ctx, const void* bytes, size_t count);
// A watch list of the scrap, else its text as one formula: whether a row was added.
bool PasteWatches(AWatchContext& ctx, const nexa::VScrap& scrap);
// A top-level row with the default expression, opened for editing; its row or -1.
nexa::sLONG NewWatch(AWatchContext& ctx, bool ask);
// The pane's commands: whether the number is one of them.
bool DoWatchCommand(AWatchContext& ctx, nexa::sLONG command);

// The language's commands by theme, each item "watchInsertCommand" with the command's number as
// its value; the caller's reference.
nexa::VMenu* BuildCommandsMenu(const nexa::VString& name);
// The pane's menu "ContextualMenuWatch" as it shows for the pane: its items hidden and checked,
// the commands' menu attached; the caller's reference.
nexa::VContextualMenu* NewWatchContextMenu(AWatchContext& ctx);
// That menu, shown at a point of the window; the chosen item is run.
void ShowWatchContextMenu(AWatchContext& ctx, const nexa::VWindow& window, const nexa::VPoint& where);
// The items the menu hides for the pane as it is, and those it checks.
std::vector<std::string> HiddenWatchMenuItems(AWatchContext& ctx);
std::vector<std::string> CheckedWatchMenuItems(AWatchContext& ctx);
// A chosen item of the menu: whether the id is one of its items.
// An item of the commands' menu gives the command's number.
bool DoWatchMenuItem(AWatchContext& ctx, const std::string& id, nexa::sLONG command = 0);
