#pragma once
// What the method editor window keeps of its layout: the list panes below the code (kind,
// value, parameter and width of each, up to eight), the list height, the window rectangle and
// the editor state of each method (folds, bookmarks and selection, valid while its code is
// unchanged).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

class VQzDatabase;
class VTree;
namespace nexa {
class VPreferences;
}

// List kinds of the panes; 0 marks a slot not in use.
enum : nexa::sLONG {
  kListAllTables = 1,
  kListTable = 2,
  kListCurrentTable = 3,
  kListProjectForms = 4,
  kListTableForms = 5,
  kListMethods = 6,
  kListAllFolders = 7,
  kListOneFolder = 8,
  kListMacros = 10,
  kListCommands = 11,
  kListCommandsByThemes = 12,
  kListMenuBars = 14,
  kListConstants = 15,
  kListChoiceLists = 16,
  kListPictures = 17,
  kListAllPlugins = 19,
  kListOnePlugin = 20,
  kListSQLKeywords = 22,
  kListSQLFunctions = 23,
};

// The key of a kind ("MVMethods"...), empty for none; a key not known reads as kind 1.
const char* GetListKindKey(nexa::sLONG kind);
nexa::sLONG GetListKindOfKey(const nexa::VString& key);
// The title of a pane of the kind ("Methods"...); a table's, folder's or plug-in's pane shows its
// name; empty for a kind not known.
nexa::VString GetListKindTitle(nexa::sLONG kind, const nexa::VString& name);

// Where the panes' lists come from: the design tools' list of a kind (its table, folder or plug-in
// number in `value`, a plug-in's name in `parameter`), not retained for the caller; null when there
// is none. Null (no source): the panes show no list.
using MethodEditorListSource = VTree* (*)(VQzDatabase* database, nexa::sLONG kind, nexa::sLONG value,
                                          const nexa::VString& parameter);
void SetMethodEditorListSource(MethodEditorListSource source);
MethodEditorListSource GetMethodEditorListSource();

struct MethodEditorPanes {
  static constexpr int kMaxPanes = 8;
  struct Pane {
    nexa::sLONG kind = 0;
    nexa::sLONG value = 0;
    nexa::VString parameter;
    double width = 0;
  };
  std::array<Pane, kMaxPanes> panes;
  int count = 0;
  nexa::sLONG listHeight = 0;
  bool listsShown = true;
  bool showListsOption = true;
  // The window's table for kind 3; nothing gives it a value yet.
  nexa::VString currentTableName;

  // Four panes of all tables, table forms, methods and commands by themes, a quarter each.
  void SetDefaults();
  // From the application's preferences (null: the defaults). `findPlugin` gives the number of
  // a plug-in by name, 0 for none.
  void Read(const nexa::VPreferences* preferences,
            const std::function<nexa::sLONG(const nexa::VString&)>& findPlugin = nullptr);
  void Write(nexa::VPreferences* preferences) const;
  // A pane after the others, the widths shared again; the kind it gets (0 when none is left).
  nexa::sLONG AddPane();
  // False (nothing changes) for the only pane or an index out of range.
  bool RemovePane(int index);
  // The first kind no other pane shows, for the last pane; 0 when none is left.
  nexa::sLONG ChooseNewListKind() const;
  // Every pane the same width.
  void EqualWidths();
};

// The menu a click on a pane's title shows ("MethodViewSelectionMenu"): a kind for the pane (its
// key as the item's identifier), one table, folder or plug-in from a sub-menu ("MVTables",
// "MVOneFolder", "MVOnePlugIn" followed by the position from 1), another pane or this one less.
constexpr const char* kPaneMenuName = "MethodViewSelectionMenu";
constexpr nexa::sLONG kPaneMenuAddPane = 25, kPaneMenuRemovePane = 26;
// The lists the sub-menus are made of (for the list source): the tables themselves; the
// explorer's folders, each with its number as "X" and its pane's title as "title".
constexpr nexa::sLONG kListTableNames = -2, kListFolderNames = -3;
void RegisterPaneMenu();
// The items the menu leaves out for so many panes, without a current table or any folder.
std::vector<std::string> HiddenPaneMenuItems(int paneCount, bool currentTable, bool folders);
struct PaneMenuChoice {
  nexa::sLONG kind = 0;  // 0: nothing chosen; 25 add a pane, 26 remove this one
  nexa::sLONG value = 0;
};
// What a chosen item asks for, with the numbers of the sub-menus' tables, folders and plug-ins in
// their menu order.
PaneMenuChoice ChoosePaneMenuItem(const std::string& id, const std::vector<nexa::sLONG>& tables,
                                  const std::vector<nexa::sLONG>& folders, const std::vector<nexa::sLONG>& plugins);

// A rectangle as top, left, bottom, right.
struct EditorRect {
  nexa::sLONG top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const EditorRect&) const = default;
};

// Where the objects of the window go for a content of width by height.
struct EditorWindowLayout {
  EditorRect editor;
  bool splitterShown = false;
  EditorRect splitter;  // "me_Split_liste"
  struct PaneRects {
    EditorRect split, title, list;
  };
  std::vector<PaneRects> panes;  // the shown ones
  nexa::sLONG listHeight = 0;    // as shown, within the window
};
// Nothing (false) unless both sizes are positive.
bool LayoutEditorWindow(nexa::sLONG width, nexa::sLONG height, const MethodEditorPanes& panes,
                        EditorWindowLayout& out);

// The stored window rectangle (8 bytes, 16-bit top, left, bottom, right) at least 380 by 350;
// nothing for another size.
std::optional<EditorRect> ReadStoredWindowRect(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> WriteStoredWindowRect(const EditorRect& rect);
// The resource type of the window rectangle of a user: 'l' and the user number's low 24 bits.
uint32_t GetWindowRectType(nexa::sLONG userNumber);

// The editor state of a method.
struct MethodEditorState {
  uint32_t stamp = 0;  // of the method's code when the state was written
  nexa::sLONG selStart = 0, selEnd = 0, selStartLine = 0, selEndLine = 0;
  std::vector<uint8_t> lineFlags;  // bit 0 folded, bit 1 bookmark
};
std::vector<uint8_t> WriteEditorState(const MethodEditorState& state);
// Nothing for a state under 24 bytes, whose flag count runs past its end, or whose stamp is
// not the code's.
std::optional<MethodEditorState> ReadEditorState(const std::vector<uint8_t>& bytes, uint32_t currentStamp);
