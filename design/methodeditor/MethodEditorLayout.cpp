#include "design/methodeditor/MethodEditorLayout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VMenu.h"
#include "platform/tagwork/VPreferences.h"

using namespace nexa;

namespace {

constexpr const char* kLayoutPath = "internal_prefs_qz/method_editor_dial";
constexpr const char* kOptionsPath = "method_editor";
constexpr sLONG kLayoutVersion = 5;

struct KindKey {
  sLONG kind;
  const char* key;
  const char* title;  // empty: the pane's own (a table's, a folder's or a plug-in's name)
};
const KindKey kKindKeys[] = {
    {1, "MVCurrentAllTables", "All tables and fields"}, {2, "MVTables", ""},
    {3, "MVCurrentTable", "Current table"},             {4, "MVProjectForms", "Project forms"},
    {5, "MVTableForms", "Table forms"},                 {6, "MVMethods", "Methods"},
    {7, "MVAllFolders", "All folders"},                 {8, "MVOneFolder", ""},
    {10, "MVMacros", "Macros"},                         {11, "MVCommands", "Commands"},
    {12, "MVCommandsBythemes", "Commands by themes"},   {14, "MVMenuBars", "Menu bars"},
    {15, "MVConstants", "Constants"},                   {16, "MVLists", "Lists"},
    {17, "MVPictures", "Pictures"},                     {19, "MVAllPlugIn", "All plug-in commands"},
    {20, "MVOnePlugIn", ""},                            {22, "MVSQLKeyWords", "SQL Keywords"},
    {23, "MVSQLFunctions", "SQL Functions"}};

MethodEditorListSource gListSource = nullptr;

std::vector<std::string> SplitAtSlashes(const VString& text) {
  std::vector<std::string> parts;
  const std::string s = text.ToUTF8();
  size_t at = 0;
  for (;;) {
    const size_t slash = s.find('/', at);
    parts.push_back(s.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return parts;
}

std::vector<std::string> ReadParts(const VPreferences& preferences, const char* key) {
  VString text;
  if (!preferences.GetStringPref(kLayoutPath, key, text)) return {};
  return SplitAtSlashes(text);
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t bytes[4];
  std::memcpy(bytes, &value, 4);  // the machine's order
  out.insert(out.end(), bytes, bytes + 4);
}

uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

}  // namespace

const char* GetListKindKey(sLONG kind) {
  for (const KindKey& entry : kKindKeys)
    if (entry.kind == kind) return entry.key;
  return "";
}

VString GetListKindTitle(sLONG kind, const VString& name) {
  for (const KindKey& entry : kKindKeys)
    if (entry.kind == kind) return *entry.title ? VString(entry.title) : name;
  return VString();
}

void SetMethodEditorListSource(MethodEditorListSource source) { gListSource = source; }
MethodEditorListSource GetMethodEditorListSource() { return gListSource; }

sLONG GetListKindOfKey(const VString& key) {
  const std::string text = key.ToUTF8();
  for (const KindKey& entry : kKindKeys)
    if (text == entry.key) return entry.kind;
  return kListAllTables;
}

void MethodEditorPanes::SetDefaults() {
  panes = {};
  const sLONG kinds[] = {kListAllTables, kListTableForms, kListMethods, kListCommandsByThemes};
  for (int i = 0; i < 4; ++i) {
    panes[size_t(i)].kind = kinds[i];
    panes[size_t(i)].width = 25;
  }
  count = 4;
}

void MethodEditorPanes::Read(const VPreferences* preferences,
                             const std::function<sLONG(const VString&)>& findPlugin) {
  if (!preferences) {
    SetDefaults();
    listsShown = showListsOption = true;
    return;
  }
  const sLONG version = preferences->GetLongPref(kLayoutPath, "template_version", 0);
  const bool showLists = preferences->GetBooleanPref(kOptionsPath, "show_lists", true);
  if (version != kLayoutVersion) {
    if (version == 0) listsShown = showLists;
    showListsOption = version == 0 ? showLists : true;
    SetDefaults();
    return;
  }
  listHeight = preferences->GetLongPref(kLayoutPath, "list_height", 0);
  listsShown = showListsOption = showLists;
  panes = {};
  count = 0;
  const std::vector<std::string> plugins = ReadParts(*preferences, "selected_plugins");
  if (plugins.size() == kMaxPanes)
    for (int i = 0; i < kMaxPanes; ++i) panes[size_t(i)].parameter = VString(plugins[size_t(i)]);
  const std::vector<std::string> kinds = ReadParts(*preferences, "user_lists");
  if (kinds.size() == kMaxPanes) {
    while (count < kMaxPanes) {
      const sLONG kind = std::atoi(kinds[size_t(count)].c_str());
      if (kind == 0) break;
      panes[size_t(count++)].kind = kind;
    }
  }
  const std::vector<std::string> values = ReadParts(*preferences, "selected_submenus");
  if (values.size() == kMaxPanes)
    for (int i = 0; i < count; ++i) panes[size_t(i)].value = std::atoi(values[size_t(i)].c_str());
  const std::vector<std::string> widths = ReadParts(*preferences, "sizes_of_lists");
  if (widths.size() == kMaxPanes) {
    double sum = 0;
    int last = -1;
    for (int i = 0; i < kMaxPanes; ++i) {
      Pane& pane = panes[size_t(i)];
      if (sum < 100 && pane.kind != 0) {
        pane.width = std::atof(widths[size_t(i)].c_str());
        sum += pane.width;
        last = i;
      } else {
        pane = Pane();
      }
    }
    count = last + 1;
    if (sum > 0)
      for (int i = 0; i < count; ++i) panes[size_t(i)].width /= sum / 100;
  }
  for (int i = 0; i < count; ++i) {
    Pane& pane = panes[size_t(i)];
    if (pane.kind == kListTable) pane.kind = kListAllTables;
    if (pane.kind == kListCurrentTable && currentTableName.IsEmpty()) pane.kind = kListAllTables;
    if (pane.kind == kListOnePlugin) {
      pane.value = findPlugin ? findPlugin(pane.parameter) : 0;
      if (pane.value == 0) pane.kind = kListAllPlugins;
    }
  }
  if (count == 0) SetDefaults();
}

void MethodEditorPanes::Write(VPreferences* preferences) const {
  if (!preferences) return;
  std::string plugins, kinds, values, widths;
  for (int i = 0; i < kMaxPanes; ++i) {
    const Pane& pane = panes[size_t(i)];
    if (i > 0) {
      plugins += '/';
      kinds += '/';
      values += '/';
      widths += '/';
    }
    plugins += pane.parameter.ToUTF8();
    kinds += std::to_string(pane.kind);
    values += std::to_string(pane.value);
    char width[32];
    std::snprintf(width, sizeof width, "%g", pane.width);
    widths += width;
  }
  preferences->SetLongPref(kLayoutPath, "template_version", kLayoutVersion);
  preferences->SetLongPref(kLayoutPath, "list_height", listHeight);
  preferences->SetStringPref(kLayoutPath, "selected_plugins", VString(plugins));
  preferences->SetStringPref(kLayoutPath, "user_lists", VString(kinds));
  preferences->SetStringPref(kLayoutPath, "selected_submenus", VString(values));
  preferences->SetStringPref(kLayoutPath, "sizes_of_lists", VString(widths));
  preferences->SetChanged(true);
}

sLONG MethodEditorPanes::ChooseNewListKind() const {
  auto skipped = [&](sLONG k) {
    return k == 2 || k == 8 || k == 9 || k == 13 || k == 18 || k == 19 || k == 21 ||
           (k == kListCurrentTable && currentTableName.IsEmpty());
  };
  sLONG k = 1;
  for (bool again = true; again;) {
    again = false;
    for (int i = 0; i + 1 < count; ++i) {
      if (panes[size_t(i)].kind != k) continue;
      do ++k;
      while (skipped(k));
      again = true;
      break;
    }
  }
  return k >= 1 && k <= 24 ? k : 0;
}

sLONG MethodEditorPanes::AddPane() {
  if (count >= kMaxPanes) return 0;
  if (count == 1) panes[0].width = 100;
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    Pane& pane = panes[size_t(i)];
    pane.width -= pane.width / (count + 1);
    sum += pane.width;
  }
  panes[size_t(count)] = Pane();
  panes[size_t(count)].width = 100 - sum;
  ++count;
  const sLONG kind = ChooseNewListKind();
  if (kind != 0) panes[size_t(count - 1)].kind = kind;
  return kind;
}

bool MethodEditorPanes::RemovePane(int index) {
  if (count < 2 || index < 0 || index >= count) return false;
  const double share = panes[size_t(index)].width / (count - 1);
  for (int i = index; i + 1 < kMaxPanes; ++i) panes[size_t(i)] = panes[size_t(i + 1)];
  --count;
  for (int i = count; i < kMaxPanes; ++i) panes[size_t(i)] = Pane();
  for (int i = 0; i < count; ++i) panes[size_t(i)].width += share;
  return true;
}

void MethodEditorPanes::EqualWidths() {
  for (int i = 0; i < count; ++i) panes[size_t(i)].width = 100.0 / count;
}

bool LayoutEditorWindow(sLONG width, sLONG height, const MethodEditorPanes& panes, EditorWindowLayout& out) {
  if (width <= 0 || height <= 0) return false;
  out = EditorWindowLayout();
  out.editor.right = width;
  out.splitter.right = width;
  out.listHeight = panes.listHeight;
  if (!panes.listsShown || panes.count <= 0) {
    out.editor.bottom = height - 28;
    return true;
  }
  out.splitterShown = true;
  sLONG list = panes.listHeight > 0 ? panes.listHeight : height / 3;
  list = std::min(list, height - 143);
  out.listHeight = list;
  const sLONG h = height - 43 - list;
  out.splitter.top = h - 2;
  out.splitter.bottom = h + 2;
  out.editor.bottom = h - 3;
  const sLONG t = out.splitter.bottom;
  sLONG x = 0;
  for (int i = 0; i < panes.count; ++i) {
    const sLONG w = sLONG(panes.panes[size_t(i)].width * width / 100);
    const sLONG m = x + w;
    EditorWindowLayout::PaneRects rects;
    rects.split = {t + 1, m - 2, height - 23, m + 2};
    rects.title = {t + 1, x + 3, t + 19, m - 3};
    rects.list = {t + 21, x + 3, height - 23, m - 3};
    out.panes.push_back(rects);
    x = m;
  }
  return true;
}

std::optional<EditorRect> ReadStoredWindowRect(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != 8) return std::nullopt;
  auto get = [&](size_t at) { return sLONG(int16_t(uint16_t(bytes[at] << 8 | bytes[at + 1]))); };
  EditorRect rect{get(0), get(2), get(4), get(6)};
  rect.right = std::max(rect.right, rect.left + 380);
  rect.bottom = std::max(rect.bottom, rect.top + 350);
  return rect;
}

std::vector<uint8_t> WriteStoredWindowRect(const EditorRect& rect) {
  std::vector<uint8_t> bytes;
  for (sLONG value : {rect.top, rect.left, rect.bottom, rect.right}) {
    bytes.push_back(uint8_t((value >> 8) & 0xFF));
    bytes.push_back(uint8_t(value & 0xFF));
  }
  return bytes;
}

uint32_t GetWindowRectType(sLONG userNumber) {
  uint32_t user = uint32_t(userNumber) & 0xFFFFFF;
  if (user == 0) user = 1;
  return 0x6C000000u | user;
}

std::vector<uint8_t> WriteEditorState(const MethodEditorState& state) {
  std::vector<uint8_t> bytes;
  Put32(bytes, state.stamp);
  for (sLONG value : {state.selStart, state.selEnd, state.selStartLine, state.selEndLine}) Put32(bytes, uint32_t(value));
  Put32(bytes, uint32_t(state.lineFlags.size()));
  bytes.insert(bytes.end(), state.lineFlags.begin(), state.lineFlags.end());
  return bytes;
}

std::optional<MethodEditorState> ReadEditorState(const std::vector<uint8_t>& bytes, uint32_t currentStamp) {
  if (bytes.size() < 24) return std::nullopt;
  MethodEditorState state;
  state.stamp = Get32(bytes, 0);
  if (state.stamp != currentStamp) return std::nullopt;
  state.selStart = sLONG(Get32(bytes, 4));
  state.selEnd = sLONG(Get32(bytes, 8));
  state.selStartLine = sLONG(Get32(bytes, 12));
  state.selEndLine = sLONG(Get32(bytes, 16));
  const uint32_t count = Get32(bytes, 20);
  // A damaged state whose count runs past its bytes is not read at all.
  if (count > bytes.size() - 24) return std::nullopt;
  state.lineFlags.assign(bytes.begin() + 24, bytes.begin() + 24 + count);
  return state;
}

void RegisterPaneMenu() {
  static const bool registered = [] {
    const VString name(kPaneMenuName);
    VContextualMenu::RegisterDefinition(name, [name] {
      auto* menu = new VMenu(name);
      // The kinds in their order, with the sub-menus where their single kinds go.
      for (const KindKey& entry : kKindKeys) {
        if (entry.kind == kListTable) {
          menu->AppendItem(VString("Table"), VString("MethodViewSubMenuTables"));
        } else if (entry.kind == kListOneFolder) {
          menu->AppendItem(VString("Folder"), VString("MethodViewSubMenuFolders"));
        } else if (entry.kind == kListOnePlugin) {
          menu->AppendItem(VString("Plug-in"), VString("MethodViewSubMenuPlugIns"));
        } else {
          menu->AppendItem(VString(entry.title), VString(entry.key));
        }
      }
      menu->AppendSeparator();
      menu->AppendItem(VString("Add a List"), VString("MVAddList"));
      menu->AppendItem(VString("Remove this List"), VString("MVRemoveList"));
      return menu;
    });
    return true;
  }();
  (void)registered;
}

std::vector<std::string> HiddenPaneMenuItems(int paneCount, bool currentTable, bool folders) {
  std::vector<std::string> hidden;
  if (paneCount <= 1) hidden.emplace_back("MVRemoveList");
  if (paneCount >= MethodEditorPanes::kMaxPanes) hidden.emplace_back("MVAddList");
  if (!currentTable) hidden.emplace_back("MVCurrentTable");
  if (!folders) hidden.emplace_back("MethodViewSubMenuFolders");
  return hidden;
}

PaneMenuChoice ChoosePaneMenuItem(const std::string& id, const std::vector<sLONG>& tables,
                                  const std::vector<sLONG>& folders, const std::vector<sLONG>& plugins) {
  const struct {
    const char* prefix;
    sLONG kind;
    const std::vector<sLONG>& numbers;
  } numbered[] = {{"MVTables", kListTable, tables}, {"MVOneFolder", kListOneFolder, folders},
                  {"MVOnePlugIn", kListOnePlugin, plugins}};
  for (const auto& entry : numbered) {
    const std::string prefix(entry.prefix);
    if (id.compare(0, prefix.size(), prefix) != 0 || id.size() == prefix.size()) continue;
    const long position = std::atol(id.c_str() + prefix.size());
    if (position < 1 || size_t(position) > entry.numbers.size()) return {};
    return {entry.kind, entry.numbers[size_t(position - 1)]};
  }
  if (id == "MVAddList") return {kPaneMenuAddPane, 0};
  if (id == "MVRemoveList") return {kPaneMenuRemovePane, 0};
  if (id.empty()) return {};
  return {GetListKindOfKey(VString(id.c_str())), 0};
}
