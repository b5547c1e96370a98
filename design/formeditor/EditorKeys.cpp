#include "design/formeditor/EditorKeys.h"

#include <string>

#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

constexpr const char* kBorderStyleKeys[] = {"layouteditorBorderNone",   "layouteditorBorderPlain",  "layouteditorBorderDotted",
                                       "layouteditorBorderRaised", "layouteditorBorderSunken", "layouteditorBorderDouble",
                                       "layouteditorBorderSystem"};

struct ActionName {
  sWORD code;
  const char* key;
  const char* title;  // when string list 131 does not name it
};
constexpr ActionName kStandardActions[] = {
    {0, "layouteditorActionNo", "No Action"},
    {1, "layouteditorActionCancel", "Cancel"},
    {2, "layouteditorActionAccept", "Accept"},
    {3, "layouteditorActionNextRec", "Next Record"},
    {4, "layouteditorActionPrevRec", "Previous Record"},
    {5, "layouteditorActionFirstRec", "First Record"},
    {6, "layouteditorActionLastRec", "Last Record"},
    {7, "layouteditorActionDelRec", "Delete Record"},
    {8, "layouteditorActionNextPage", "Next Page"},
    {9, "layouteditorActionPrevPage", "Previous Page"},
    {10, "layouteditorActionFirstPage", "First Page"},
    {11, "layouteditorActionLastPage", "Last Page"},
    {12, "layouteditorActionEditSubRec", "Edit Subrecord"},
    {13, "layouteditorActionDelSubRec", "Delete Subrecord"},
    {14, "layouteditorActionAddSubRec", "Add Subrecord"},
    {15, "layouteditorActionGotoPage", "Go to Page"},
    {16, "layouteditorActionAutoSplit", "Automatic Splitter"},
    {17, "layouteditorActionUndo", "Undo"},
    {18, "layouteditorActionCut", "Cut"},
    {19, "layouteditorActionCopy", "Copy"},
    {20, "layouteditorActionPaste", "Paste"},
    {21, "layouteditorActionClear", "Clear"},
    {22, "layouteditorActionSelectAll", "Select All"},
    {23, "layouteditorActionShowClipbd", "Show Clipboard"},
    {24, "layouteditorActionDesign", "Design"},
    {25, "layouteditorActionUser", "User"},
    {26, "layouteditorActionApplication", "Application"},
    {27, "layouteditorActionQuit", "Quit"},
    {31, "layouteditorActionRedo", "Redo"},
    {32, "layouteditorActionDBSettings", "Database Settings"},
    {35, "layouteditorActionReturnToDesign", "Return to Design"},
    {36, "layouteditorActionMSC", "Maintenance"},
    {37, "layouteditorActionBackURL", "Previous URL"},
    {38, "layouteditorActionNextURL", "Next URL"},
    {39, "layouteditorActionRefreshURL", "Refresh Current URL"},
    {40, "layouteditorActionStopURL", "Stop Loading URL"},
};

// The pop-up's order of the actions.
constexpr sWORD kActionMenuOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                16, 17, 31, 18, 19, 20, 21, 22, 23, 32, 24, 25, 26, 27, 34};

const ActionName* FindAction(sWORD code) {
  for (const ActionName& a : kStandardActions)
    if (a.code == code) return &a;
  return nullptr;
}

}  // namespace

sWORD BorderStyleFromKey(const VString& key) {
  const std::string text = key.ToUTF8();
  for (sWORD code = 0; code < sWORD(std::size(kBorderStyleKeys)); ++code)
    if (text == kBorderStyleKeys[code]) return code;
  return 0;
}

bool BorderStyleKey(sWORD code, VString& out) {
  if (code < 0 || code >= sWORD(std::size(kBorderStyleKeys))) return false;
  out = VString(kBorderStyleKeys[code]);
  return true;
}

sWORD ActionFromKey(const VString& key) {
  const std::string text = key.ToUTF8();
  for (const ActionName& a : kStandardActions)
    if (text == a.key) return a.code;
  return 0;
}

void ActionKey(sWORD code, VString& out) {
  if (const ActionName* a = FindAction(code)) out = VString(a->key);
}

sLONG ActionMenuIndex(sWORD code) {
  // 15, 28 to 30, 33 and the later actions are not in it.
  for (sLONG i = 0; i < sLONG(std::size(kActionMenuOrder)); ++i)
    if (kActionMenuOrder[i] == code) return i;
  return 0;
}

void FillActionChoices(std::vector<sWORD>& codes, std::vector<VString>& names, bool newerStructure, bool webArea) {
  codes.clear();
  names.clear();
  // Items of string list 131 and the codes they name.
  struct Item {
    sLONG item;
    sWORD code;
  };
  std::vector<Item> items;
  for (sLONG i = 1; i <= 15; ++i) items.push_back({i, sWORD(i - 1)});
  items.insert(items.end(), {{17, 16}, {18, 17}, {19, 31}});
  for (sLONG i = 20; i <= 25; ++i) items.push_back({i, sWORD(i - 2)});
  items.push_back({26, 32});
  if (newerStructure) {
    for (sLONG i = 27; i <= 30; ++i) items.push_back({i, sWORD(i - 3)});
    items.insert(items.end(), {{32, 35}, {33, 36}});
  }
  if (webArea)
    for (sLONG i = 34; i <= 37; ++i) items.push_back({i, sWORD(i + 3)});
  for (const Item& it : items) {
    VString name;
    if (!LookupIndexedString(name, 131, it.item) || name.IsEmpty()) name = VString(FindAction(it.code)->title);
    codes.push_back(it.code);
    names.push_back(name);
  }
}
