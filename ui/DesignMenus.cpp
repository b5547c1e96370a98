#include "ui/DesignMenus.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "app/base/VQzLocalizationManager.h"
#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "database/VQzFavoritesManager.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VFont.h"
#include "platform/vuzorere/LegacyMenus.h"
#include "platform/winsys/WindowServer.h"
#include "plugins/host/IPluginCommandTable.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/QzStringLists.h"
#include "runtime/StandardFolder.h"
#include "ui/DesignCommands.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;
using nexa::uLONG;
using nexa::VString;
namespace vz = vuzorere;
namespace fs = std::filesystem;

namespace {

constexpr sWORD kApplicationMenu = 1, kSettingsMenu = 164, kFileMenu = 1400, kNewMenu = 141, kOpenMenu = 142,
                kRecentMenu = 143, kImportMenu = 173, kExportMenu = 174, kEditMenu = 1500, kFindMenu = 151,
                kRunMenu = 1502, kExplorerMenu = 161, kToolboxMenu = 162, kDesignMenu = 1600, kQueryMenu = 181,
                kTablesMenu = 182, kRecordsMenu = 1800, kToolsMenu = 1801, kWindowMenu = 1601,
                kDialogEditMenu = 1704, kMethodMenu = 300, kFormMenu = 289, kObjectMenu = 288, kFontMenu = 281;

struct DesignMenuState {
  std::array<VQzMenuBar*, kBuiltInMenuBarCount> bars{};
  // Menus made by the construction, disposed when it is cleared.
  std::vector<vz::MenuHandle> made;
  // Menus kept at start-up by id (Window, the dialogs' Edit, settings, editors' menus).
  std::map<sWORD, vz::MenuHandle> kept;
  // Menus found in a bar, remembered from the first lookup on.
  std::map<sWORD, vz::MenuHandle> found;
  std::string folder;
  bool sourceRead = false;
  std::map<sWORD, std::pair<VString, std::vector<VString>>> source;
  // The items of a menu that open a submenu, by the submenu's id (a hierarchical item).
  std::map<sWORD, std::vector<std::pair<sLONG, sWORD>>> sourceSubmenus;
  // Told after InstallMenuBarNumber.
  void (*barInstalled)(sLONG n) = nullptr;
  std::function<void()> windowMenuRefresher;
  std::function<bool(nexa::OsType, sLONG)> probe;
  IDesignMenuEnvironment* environment = nullptr;
  // What the tables menu was last built from, so that it follows tables made or renamed later.
  std::vector<std::pair<sLONG, VString>> listedTables;
  bool listedMenuMethod = false;
  bool tablesListed = false;
  // The menus that list the fonts, filled when a bar that holds them is first asked for: the font
  // list wakes the font machinery, which a run that never shows these bars does without.
  std::vector<vz::MenuHandle> fontMenus;
  sLONG firstLocalItem = -1, firstRemoteItem = -1;
  sLONG localCount = 0, remoteCount = 0;
};

DesignMenuState& S() {
  static DesignMenuState* s = new DesignMenuState;  // outlives the processes that hold the bars
  return *s;
}

// The current database as the special items see it, without a host that says more.
class DefaultEnvironment final : public IDesignMenuEnvironment {
 public:
  bool IsDatabaseOpen() const override { return VQzDatabase::GetCurrentDatabase() != nullptr; }
  void GetActiveTables(std::vector<std::pair<sLONG, VString>>& out) const override {
    out.clear();
    VQzDatabase* db = VQzDatabase::GetCurrentDatabase();
    if (!db) return;
    for (sLONG n = GetNextTableNumber(db, 0); n > 0; n = GetNextTableNumber(db, n)) {
      VDBQzTableProxy* table = GetDatabaseTableProxy(db, n);
      if (!IsTableVisibleAndNotTrashed(table)) continue;
      VString name;
      GetTableName(table, name);
      out.emplace_back(n, name);
    }
  }
  bool IsMenuMethodRunning() const override { return false; }
  bool IsRemoteClient() const override {
    VQzDatabase* db = VQzDatabase::GetCurrentDatabase();
    return db && db->IsRemote();
  }
  bool IsSqlServerStarted() const override { return false; }
  bool HasUserSettings() const override { return false; }
  bool HasChartPluginCallback() const override { return false; }
  sLONG FindPluginCommandByName(const VString& name) const override {
    const IPluginCommandTable* table = InstalledPluginCommandTable();
    return table ? table->FindPluginCommandByName(name) : 0;
  }
  VQzFavoritesManager* GetFavoritesManager() override {
    if (!fFavorites) fFavorites = std::make_unique<VQzFavoritesManager>();
    return fFavorites.get();
  }
  sLONG CountApplicationMenuBars() const override { return -1; }
  bool HasApplicationMenuBarNumber(sLONG) const override { return false; }
  sLONG GetProcessMainBarNumber() const override { return 0; }

 private:
  std::unique_ptr<VQzFavoritesManager> fFavorites;
};

IDesignMenuEnvironment& Env() {
  static DefaultEnvironment* fallback = new DefaultEnvironment;
  return S().environment ? *S().environment : *fallback;
}

std::string ResourcesFolder() { return S().folder.empty() ? GetApplicationResourcesFolder() : S().folder; }

void ReadSource() {
  DesignMenuState& s = S();
  if (s.sourceRead) return;
  s.sourceRead = true;
  std::ifstream in(fs::path(ResourcesFolder()) / "DesignMenus.json", std::ios::binary);
  if (!in) return;
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (!doc.is_object() || !doc.contains("menus") || !doc["menus"].is_array()) return;
  for (const auto& m : doc["menus"]) {
    if (!m.is_object() || !m.contains("id") || !m["id"].is_number_integer()) continue;
    auto& entry = s.source[sWORD(m["id"].get<int>())];
    entry.first = VString(m.value("title", std::string()).c_str());
    if (m.contains("items") && m["items"].is_array())
      for (const auto& item : m["items"])
        if (item.is_string()) entry.second.emplace_back(item.get<std::string>().c_str());
    // "submenus": {"ITEM": SUBMENU ID, ...}
    if (m.contains("submenus") && m["submenus"].is_object())
      for (const auto& [item, id] : m["submenus"].items())
        if (id.is_number_integer() && std::atol(item.c_str()) > 0)
          s.sourceSubmenus[sWORD(m["id"].get<int>())].emplace_back(sLONG(std::atol(item.c_str())), sWORD(id.get<int>()));
  }
}

vz::MenuHandle Made(vz::MenuHandle menu) {
  if (menu) S().made.push_back(menu);
  return menu;
}

void AttachSubmenu(vz::MenuHandle menu, sLONG item, vz::MenuHandle submenu) {
  if (menu && submenu) vz::SetItemHierMenu(menu, item, submenu);
}

void InsertSubmenus(std::initializer_list<vz::MenuHandle> menus) {
  for (vz::MenuHandle m : menus)
    if (m) vz::InsertMenu(m, -1);
}

void InsertAtEnd(std::initializer_list<vz::MenuHandle> menus) {
  for (vz::MenuHandle m : menus)
    if (m) vz::InsertMenu(m, 0);
}

// A bar of kind 1 over the list assembled now.
VQzMenuBar* CopyInstalled() { return new VQzMenuBar(VQzMenuBar::kCopyOfInstalled); }

void AddFonts(vz::MenuHandle menu) {
  std::vector<VString> fonts;
  nexa::VFont::GetFontNameList(fonts);
  for (const VString& name : fonts) InsertLegacyMenuItem(menu, name, vz::CountMenuItems(menu));
}

vz::MenuHandle NewApplicationMenu() {
  vz::MenuHandle menu = Made(vz::NewMenu(kApplicationMenu, std::string(1, '\x14')));  // the legacy apple title
  VString items;
  if (!LookupIndexedString(items, 13, 1)) items = VString("About {Application}...");
  std::u16string text = items.ToU16();
  const std::u16string field = u"{Application}";
  const std::u16string product = u"QzDeskrun";
  for (size_t at = text.find(field); at != std::u16string::npos; at = text.find(field, at + product.size()))
    text.replace(at, field.size(), product);
  AppendLegacyMenuItems(menu, VString(text));
  return menu;
}

vz::MenuHandle NewSettingsMenu() {
  vz::MenuHandle menu = Made(NewLegacyMenu(kSettingsMenu, VString("Settings")));
  VString structure, user;
  GetLocalizedStringOrDefault(structure, VString("MenuStructureSettings"), "Structure Settings...");
  GetLocalizedStringOrDefault(user, VString("MenuUserSettings"), "User Settings...");
  InsertLegacyMenuItem(menu, structure, 0);
  InsertLegacyMenuItem(menu, user, 1);
  return menu;
}

vz::MenuHandle Kept(sWORD id) {
  auto it = S().kept.find(id);
  return it == S().kept.end() ? nullptr : it->second;
}

VString Localized(const char* key, const char* text) {
  VString out;
  GetLocalizedStringOrDefault(out, VString(key), text);
  return out;
}

}  // namespace

VQzMenuBar* GetBuiltInMenuBar(sLONG n) {
  if (n < 0 || n >= kBuiltInMenuBarCount) return nullptr;
  DesignMenuState& s = S();
  if ((n == 3 || n == 5 || n == 6) && !s.fontMenus.empty()) {
    for (vz::MenuHandle m : s.fontMenus)
      if (vz::IsLiveMenu(m)) AddFonts(m);
    s.fontMenus.clear();
  }
  return s.bars[size_t(n)];
}

void ClearDesignMenus() {
  DesignMenuState& s = S();
  for (VQzMenuBar*& bar : s.bars) {
    VQzMenuBar::Release(bar);
    bar = nullptr;
  }
  for (vz::MenuHandle m : s.made)
    if (vz::IsLiveMenu(m)) vz::DisposeMenu(m);
  s.made.clear();
  s.fontMenus.clear();
  s.kept.clear();
  s.found.clear();
  s.firstLocalItem = s.firstRemoteItem = -1;
  s.localCount = s.remoteCount = 0;
}

void SetDesignMenuResourcesFolder(const std::string& folder) {
  S().folder = folder;
  S().sourceRead = false;
  S().source.clear();
  S().sourceSubmenus.clear();
}

vz::MenuHandle LoadDesignMenu(sWORD menuID) {
  ReadSource();
  auto it = S().source.find(menuID);
  if (it == S().source.end()) return nullptr;
  vz::MenuHandle menu = Made(NewLegacyMenu(menuID, it->second.first));
  for (const VString& item : it->second.second) AppendLegacyMenuItems(menu, item);
  // The submenu is found by its id in the bar that holds both.
  if (auto sub = S().sourceSubmenus.find(menuID); menu && sub != S().sourceSubmenus.end())
    for (const auto& [item, id] : sub->second)
      if (item <= vz::CountMenuItems(menu)) vz::SetItemSubmenuID(menu, item, id);
  return menu;
}

void SetProgramResourceProbe(std::function<bool(nexa::OsType, sLONG)> probe) { S().probe = std::move(probe); }

void SetDesignMenuEnvironment(IDesignMenuEnvironment* environment) { S().environment = environment; }

void BuildDesignMenuBars() {
  ClearDesignMenus();
  DesignMenuState& s = S();
  // The bars are assembled in a list of their own, so that the bar shown meanwhile stays as it is.
  const vz::Handle saved = vz::GetInstalledMenuList();
  vz::Handle work = vz::NewMenuList();
  vz::SwapInstalledMenuList(work);

  vz::MenuHandle app = NewApplicationMenu();
  vz::MenuHandle settings = NewSettingsMenu();
  vz::InsertMenu(settings, -1);
  s.kept[kSettingsMenu] = settings;

  vz::MenuHandle file = LoadDesignMenu(kFileMenu), fileNew = LoadDesignMenu(kNewMenu),
                 fileOpen = LoadDesignMenu(kOpenMenu), recent = LoadDesignMenu(kRecentMenu),
                 import = LoadDesignMenu(kImportMenu), exportMenu = LoadDesignMenu(kExportMenu);
  if (exportMenu && !(s.probe && s.probe(QzCode("EXPS"), 234))) vz::DeleteMenuItem(exportMenu, 5);
  AttachSubmenu(file, 1, fileNew);
  AttachSubmenu(file, 2, fileOpen);
  AttachSubmenu(file, 3, recent);
  AttachSubmenu(file, 16, import);
  AttachSubmenu(file, 17, exportMenu);

  vz::MenuHandle edit = LoadDesignMenu(kEditMenu), find = LoadDesignMenu(kFindMenu);
  AttachSubmenu(edit, 14, find);
  vz::MenuHandle run = LoadDesignMenu(kRunMenu);
  vz::MenuHandle explorer = LoadDesignMenu(kExplorerMenu), toolbox = LoadDesignMenu(kToolboxMenu);
  vz::MenuHandle design = LoadDesignMenu(kDesignMenu);
  AttachSubmenu(design, 1, explorer);
  AttachSubmenu(design, 2, toolbox);
  vz::MenuHandle query = LoadDesignMenu(kQueryMenu), tables = LoadDesignMenu(kTablesMenu),
                 records = LoadDesignMenu(kRecordsMenu);
  AttachSubmenu(records, 13, query);
  AttachSubmenu(records, 2, tables);
  vz::MenuHandle tools = LoadDesignMenu(kToolsMenu);
  if (tools) vz::DeleteMenuItem(tools, 3);
  vz::MenuHandle window = LoadDesignMenu(kWindowMenu);
  s.kept[kWindowMenu] = window;

  InsertAtEnd({app});
  s.kept[kDialogEditMenu] = LoadDesignMenu(kDialogEditMenu);
  InsertAtEnd({file, edit, run, design, records, tools, window});
  s.bars[2] = CopyInstalled();
  vz::DeleteMenu(kWindowMenu);

  vz::MenuHandle method = LoadDesignMenu(kMethodMenu);
  const std::pair<sLONG, sWORD> methodSubmenus[] = {{19, 189}, {20, 184}, {21, 190}, {22, 186}};
  for (auto [item, id] : methodSubmenus) AttachSubmenu(method, item, LoadDesignMenu(id));
  s.kept[kMethodMenu] = method;
  InsertAtEnd({method, window});
  s.bars[4] = CopyInstalled();
  vz::DeleteMenu(kWindowMenu);
  vz::DeleteMenu(kMethodMenu);

  vz::MenuHandle form = LoadDesignMenu(kFormMenu), object = LoadDesignMenu(kObjectMenu);
  s.kept[kFormMenu] = form;
  s.kept[kObjectMenu] = object;
  InsertAtEnd({form, object});
  VString fontTitle;
  if (!LookupIndexedString(fontTitle, 70, 1)) fontTitle = VString("Font");
  vz::MenuHandle fonts = Made(NewLegacyMenu(kFontMenu, fontTitle));
  s.fontMenus.push_back(fonts);
  vz::MenuHandle sizes = LoadDesignMenu(282);
  for (sWORD id : {105, 106, 109, 107}) {
    vz::MenuHandle m = LoadDesignMenu(id);
    if (id == 105 || id == 106 || id == 109) s.kept[id] = m;
    InsertSubmenus({m});
  }
  vz::MenuHandle fontList = LoadDesignMenu(110);
  if (fontList) s.fontMenus.push_back(fontList);
  InsertSubmenus({fontList});
  InsertAtEnd({window});
  s.bars[3] = CopyInstalled();

  vz::ClearMenuBar();
  InsertAtEnd({app});
  vz::MenuHandle m331 = LoadDesignMenu(331), m332 = LoadDesignMenu(332);
  InsertAtEnd({m331, m332, fonts, sizes});
  s.bars[5] = CopyInstalled();
  vz::ClearMenuBar();
  InsertAtEnd({app});
  vz::MenuHandle m333 = LoadDesignMenu(333), m332b = LoadDesignMenu(332);
  InsertAtEnd({m333, m332b, fonts, sizes});
  s.bars[6] = CopyInstalled();
  vz::ClearMenuBar();
  InsertAtEnd({app});
  InsertSubmenus({file, fileNew, fileOpen, recent, import, exportMenu, edit, find, run, explorer, toolbox, design,
                  tables, query, records});
  InsertAtEnd({file, edit, run, design, records, tools, window});
  s.bars[1] = CopyInstalled();

  vz::SwapInstalledMenuList(saved);
  vz::DisposeHandle(work);
  LoadMenuShortcuts(false);
}

fs::path GetShortcutsFile(bool user) {
  if (user) return GetProductSystemFolder(5) / "Qz Shortcuts v14.xml";
  return fs::path(ResourcesFolder()) / "Shortcuts.xml";
}

bool LoadMenuShortcuts(bool clearFirst) {
  auto parse = [](const fs::path& path, nexa::VValueBag& bag) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    VString root;
    return bag.LoadFromXMLBytes(bytes.data(), nexa::VSize(bytes.size()), &root) == nexa::VE_OK &&
           root.EqualToString(VString("shortcut_list"));
  };
  auto bag = nexa::VRefPtr<nexa::VValueBag>::Adopt(new nexa::VValueBag);
  if (!parse(GetShortcutsFile(true), *bag)) {
    bag = nexa::VRefPtr<nexa::VValueBag>::Adopt(new nexa::VValueBag);
    if (!parse(GetShortcutsFile(false), *bag)) return false;
  }
  size_t count = 0;
  const DesignCommand* commands = GetDesignCommands(count);
  if (clearFirst)
    for (size_t i = 0; i < count; ++i)
      if (commands[i].name)
        SetCommandShortcut(MakeMenuCommand(commands[i].menuID, commands[i].item), false, false, false, false, VString());
  const nexa::VBagArray* shortcuts = bag->GetElements(VString("shortcut"));
  for (nexa::VIndex i = 1; shortcuts && i <= shortcuts->GetCount(); ++i) {
    const nexa::VValueBag* e = shortcuts->GetNth(i);
    VString name, letter;
    bool shift = false, alt = false, control = false, command = false;
    e->GetString(VString("name"), name);
    e->GetString(VString("letter"), letter);
    e->GetBool(VString("shift"), shift);
    e->GetBool(VString("alt"), alt);
    e->GetBool(VString("control"), control);
    e->GetBool(VString("command"), command);
    const DesignCommand* c = FindDesignCommandByName(name.ToUTF8().c_str());
    if (!c || letter.IsEmpty()) continue;
    SetCommandShortcut(MakeMenuCommand(c->menuID, c->item), shift, alt, control, command, letter);
  }
  return true;
}

vz::MenuHandle GetMenuForCommand(MenuCommand command, sLONG& item) {
  item = 0;
  if (uLONG(command) < 65536) return nullptr;
  DesignMenuState& s = S();
  const sWORD id = sWORD(uLONG(command) >> 16);
  vz::MenuHandle menu = nullptr;
  auto inBar = [&](sLONG bar) -> vz::MenuHandle {
    if (auto it = s.found.find(id); it != s.found.end() && vz::IsLiveMenu(it->second)) return it->second;
    VQzMenuBar* b = GetBuiltInMenuBar(bar);
    vz::MenuHandle m = b ? b->GetMenuById(id) : nullptr;
    if (m) s.found[id] = m;
    return m;
  };
  switch (id) {
    case kFileMenu: case kEditMenu: case kRunMenu: case kDesignMenu: case kRecordsMenu: case kToolsMenu:
    case kImportMenu: case kExportMenu: case kQueryMenu: case kTablesMenu:
      menu = inBar(1);
      break;
    case kNewMenu: case kOpenMenu: case kFindMenu: case kExplorerMenu: case kToolboxMenu:
      menu = inBar(2);
      break;
    case 184: case 186: case 189: case 190:
      menu = inBar(4);
      break;
    case kRecentMenu:
      // Its items are computed: the one of the built-in bars holds them.
      menu = inBar(1);
      break;
    case kWindowMenu: case kDialogEditMenu: case kSettingsMenu: case 105: case 106: case 109: case kObjectMenu:
    case kFormMenu: case kMethodMenu:
      menu = Kept(id);
      break;
    default:
      return nullptr;
  }
  const sLONG n = sLONG(nexa::sWORD(command & 0xFFFF));
  if (!menu || n < 1 || n > vz::CountMenuItems(menu)) return nullptr;
  item = n;
  return menu;
}

uLONG GetActionForMenuCommand(MenuCommand command, sLONG& parameter, sLONG& flag) {
  parameter = 0;
  flag = 0;
  const sWORD id = sWORD(uLONG(command) >> 16);
  const sWORD item = sWORD(command & 0xFFFF);
  const bool pluginTool = id == kToolsMenu && item >= 3 && !Env().HasChartPluginCallback();
  if (!pluginTool)
    if (const DesignCommand* c = FindDesignCommand(id, item); c && c->action) {
      parameter = c->parameter;
      return c->action;
    }
  // The computed cases.
  sLONG n = 0;
  vz::MenuHandle menu = GetMenuForCommand(command, n);
  switch (id) {
    case kWindowMenu:
      parameter = item;
      return QzCode("WSEL");
    case kToolsMenu: {
      if (!menu) return 0;
      // The item shows a menu command's name without its leading "_"; the command runs itself
      // (it is no table to open a window on).
      std::u16string name = u"_" + GetLegacyMenuItemText(menu, n).ToU16();
      if (name.size() > 30) name.resize(30);
      const sLONG number = Env().FindPluginCommandByName(VString(name));
      if (number < 1) return 0;
      parameter = number;
      return kRunPluginMenuCommand;
    }
    case kTablesMenu: {
      if (!menu || vz::CountMenuItems(menu) == 0 || !Env().IsDatabaseOpen()) return 0;
      std::vector<std::pair<sLONG, VString>> tables;
      Env().GetActiveTables(tables);
      if (item < 1 || size_t(item) > tables.size()) return 0;
      parameter = tables[size_t(item - 1)].first;
      flag = 1;
      return QzCode("oFRM");
    }
    case 46:
      parameter = item;
      return QzCode("mEXM");
    case kRecordsMenu:
      // New Table Window: a window of its own on the current table (argument 0).
      return menu && item == vz::CountMenuItems(menu) ? QzCode("OpTl") : 0;
    case kRecentMenu: {
      if (!menu || vz::CountMenuItems(menu) == 0) return 0;
      if (item == vz::CountMenuItems(menu)) return QzCode("ClRt");
      parameter = item;
      return QzCode("OpRt");
    }
    default:
      return 0;
  }
}

MenuCommand GetCommandForActionCode(uLONG code) {
  const DesignCommand* c = FindDesignCommandForAction(code);
  return c ? MakeMenuCommand(c->menuID, c->item) : 0;
}

MenuCommand GetCommandForActionNumber(sLONG number) {
  const uLONG code = GetActionCodeForNumber(number);
  return code ? GetCommandForActionCode(code) : 0;
}

void SetActionCommandEnabled(uLONG code, bool enabled) {
  if (MenuCommand command = GetCommandForActionCode(code)) SetMenuItemEnabled(command, enabled);
}

void ApplyActionStates(const ActionStates& states) {
  for (sLONG n = 1; n <= 40; ++n) {
    if (states[size_t(n)] == kActionStateUnknown) continue;
    if (uLONG code = GetActionCodeForNumber(n)) SetActionCommandEnabled(code, states[size_t(n)] == 1);
  }
}

bool SetMenuItemEnabled(MenuCommand command, bool enable) {
  sLONG item = 0;
  vz::MenuHandle menu = GetMenuForCommand(command, item);
  if (!menu) return false;
  const bool was = vz::IsMenuItemEnabled(menu, item);
  if (enable)
    vz::EnableMenuItem(menu, item);
  else
    vz::DisableMenuItem(menu, item);
  return was;
}

bool IsCommandEnabled(MenuCommand command) {
  sLONG item = 0;
  vz::MenuHandle menu = GetMenuForCommand(command, item);
  return menu && vz::IsMenuItemEnabled(menu, item);
}

void SetCommandChecked(MenuCommand command, bool checked) {
  sLONG item = 0;
  if (vz::MenuHandle menu = GetMenuForCommand(command, item)) vz::CheckMenuItem(menu, item, checked);
}

void SetCommandText(MenuCommand command, const VString& text) {
  sLONG item = 0;
  if (vz::MenuHandle menu = GetMenuForCommand(command, item)) SetLegacyMenuItemText(menu, item, text);
}

void SetCommandLegacyText(MenuCommand command, const uBYTE* text) {
  sLONG item = 0;
  vz::MenuHandle menu = GetMenuForCommand(command, item);
  if (menu && text) vz::SetMenuItemText(menu, item, std::string(reinterpret_cast<const char*>(text) + 1, text[0]));
}

void SetCommandShortcut(MenuCommand command, bool shift, bool alt, bool control, bool commandKey, const VString& key) {
  sLONG item = 0;
  if (vz::MenuHandle menu = GetMenuForCommand(command, item))
    SetLegacyItemShortcut(menu, item, shift, alt, control, commandKey, key);
}

bool PostMenuCommand(MenuCommand command) {
  sLONG parameter = 0, flag = 0;
  const uLONG action = GetActionForMenuCommand(command, parameter, flag);
  if (!action) return false;
  PostCommandToProcess(CurrentProcessNumber(), action, parameter, command);
  return true;
}

void SetCurrentProcessMenuBar(VQzMenuBar* bar) { SetProcessMenuBar(CurrentProcessNumber(), bar); }

void InstallMenuBarNumber(sLONG n) {
  if (n == 1) {
    if (vz::MenuHandle app = GetBuiltInMenuBar(1) ? GetBuiltInMenuBar(1)->GetMenuById(kApplicationMenu) : nullptr)
      if (VQzMenuBar* bar = GetProcessMenuBar(CurrentProcessNumber())) bar->AddMenu(app, 0, false);
  } else if (VQzMenuBar* bar = GetBuiltInMenuBar(n)) {
    SetCurrentProcessMenuBar(bar);
  }
  UpdateMenuBarIfCurrent();
  if (S().barInstalled) S().barInstalled(n);
}

void SetMenuBarInstalledHook(void (*hook)(sLONG n)) { S().barInstalled = hook; }

void SetWindowMenuRefresher(std::function<void()> refresher) { S().windowMenuRefresher = std::move(refresher); }

bool IsShownWindowMenu(const nexa::VMenu& menu, const char* commandPrefix) {
  const nexa::VMenuItem* first = menu.CountItems() > 0 ? menu.GetItem(0) : nullptr;
  return first && sWORD(uLONG(ShownMenuItemCommand(*first, commandPrefix)) >> 16) == kWindowMenu;
}

void UpdateSqlServerItem() {
  const MenuCommand command = MakeMenuCommand(kRunMenu, 8);
  const bool started = Env().IsSqlServerStarted();
  SetMenuItemEnabled(command, Env().IsRemoteClient() || Env().IsDatabaseOpen());
  SetCommandText(command, started ? Localized("StopSQLServer", "Stop SQL Server") : Localized("StartSQLServer", "Start SQL Server"));
}

void UpdateCurrentTableItem(sLONG tableNumber) {
  const MenuCommand command = MakeMenuCommand(kRecordsMenu, 1);
  std::vector<std::pair<sLONG, VString>> tables;
  if (Env().IsDatabaseOpen()) Env().GetActiveTables(tables);
  auto it = std::find_if(tables.begin(), tables.end(), [&](const auto& t) { return t.first == tableNumber; });
  std::u16string text = Localized("ShowCurrentTable", "Show Current Table").ToU16() + u" (";
  if (it != tables.end()) {
    SetCommandText(command, VString(text + it->second.ToU16() + u")"));
    SetMenuItemEnabled(command, !Env().IsMenuMethodRunning());
  } else {
    SetCommandText(command, VString(text + Localized("NoTable", "No Table").ToU16() + u")"));
    SetMenuItemEnabled(command, false);
  }
}

namespace {

// A menu of the bar installed, else of the first built-in bar.
vz::MenuHandle FindShownMenu(sWORD id) {
  sLONG unused = 0;
  if (vz::MenuHandle menu = GetMenuForCommand(MakeMenuCommand(id, 1), unused)) return menu;
  VQzMenuBar* bar = GetBuiltInMenuBar(1);
  return bar ? bar->GetMenuById(id) : nullptr;
}

}  // namespace

namespace {

std::vector<std::pair<sLONG, VString>> ActiveTables() {
  std::vector<std::pair<sLONG, VString>> tables;
  if (Env().IsDatabaseOpen()) Env().GetActiveTables(tables);
  return tables;
}

}  // namespace

void RebuildTableListMenu() {
  std::vector<std::pair<sLONG, VString>> tables = ActiveTables();
  const bool enable = !Env().IsMenuMethodRunning();
  DesignMenuState& s = S();
  s.listedTables = tables;
  s.listedMenuMethod = !enable;
  s.tablesListed = true;
  vz::MenuHandle menu = FindShownMenu(kTablesMenu);
  if (!menu) return;
  for (sLONG i = vz::CountMenuItems(menu); i >= 1; --i) vz::DeleteMenuItem(menu, i);
  for (const auto& [number, name] : tables) InsertLegacyMenuItem(menu, name, vz::CountMenuItems(menu));
  if (tables.empty()) {
    InsertLegacyMenuItem(menu, Localized("NoTable", "No Table"), 0);
    vz::DisableMenuItem(menu, 1);
    return;
  }
  for (sLONG i = 1; i <= vz::CountMenuItems(menu); ++i) {
    if (enable)
      vz::EnableMenuItem(menu, i);
    else
      vz::DisableMenuItem(menu, i);
  }
}

bool RefreshTableListMenu() {
  const DesignMenuState& s = S();
  if (s.tablesListed && s.listedTables == ActiveTables() && s.listedMenuMethod == Env().IsMenuMethodRunning())
    return false;
  RebuildTableListMenu();
  return true;
}

void SetPluginMenuItems(const std::vector<VString>& items) {
  constexpr sLONG kFixedItems = 2;
  vz::MenuHandle menu = FindShownMenu(kToolsMenu);
  if (!menu) return;
  for (sLONG i = vz::CountMenuItems(menu); i > kFixedItems; --i) vz::DeleteMenuItem(menu, i);
  for (const VString& item : items) {
    if (item.EqualToStringRaw(VString("(-")))
      vz::InsertMenuItem(menu, "(-", vz::CountMenuItems(menu));
    else
      InsertLegacyMenuItem(menu, item, vz::CountMenuItems(menu));
  }
}

void RebuildRecentDatabasesMenu() {
  DesignMenuState& s = S();
  VQzMenuBar* bar = GetBuiltInMenuBar(1);
  vz::MenuHandle menu = bar ? bar->GetMenuById(kRecentMenu) : nullptr;
  if (!menu) return;
  VQzFavoritesManager* favorites = Env().GetFavoritesManager();
  std::vector<VString> local, remote;
  if (favorites) {
    favorites->Refresh();
    favorites->GetNames(VQzFavoritesManager::kLocal, local);
    favorites->GetNames(VQzFavoritesManager::kRemote, remote);
  }
  if (!local.empty() || !remote.empty()) {
    if (vz::CountMenuItems(menu) == 1) vz::InsertMenuItem(menu, "(-", 0);
    while (vz::CountMenuItems(menu) > 2) vz::DeleteMenuItem(menu, 1);
    vz::EnableMenuItem(menu, vz::CountMenuItems(menu));
  } else {
    while (vz::CountMenuItems(menu) > 1) vz::DeleteMenuItem(menu, 1);
    vz::DisableMenuItem(menu, vz::CountMenuItems(menu));
  }
  sLONG at = 0;
  auto header = [&](const VString& text) {
    InsertLegacyMenuItem(menu, text, at++);
    vz::DisableMenuItem(menu, at);
  };
  auto entries = [&](const std::vector<VString>& names) {
    for (const VString& name : names) {
      InsertLegacyMenuItem(menu, VString(u"   " + name.ToU16()), at++);
      vz::EnableMenuItem(menu, at);
    }
  };
  s.firstLocalItem = s.firstRemoteItem = -1;
  s.localCount = sLONG(local.size());
  s.remoteCount = sLONG(remote.size());
  if (!local.empty()) {
    header(Localized("LocalDatabases", "Local databases"));
    s.firstLocalItem = at + 1;
    entries(local);
  }
  if (!remote.empty()) {
    if (!local.empty()) vz::InsertMenuItem(menu, "(-", at++);
    header(Localized("RemoteDatabases", "Remote databases"));
    s.firstRemoteItem = at + 1;
    entries(remote);
  }
}

bool GetRecentDatabaseForItem(sLONG item, fs::path& outFile) {
  DesignMenuState& s = S();
  outFile.clear();
  VQzMenuBar* bar = GetBuiltInMenuBar(1);
  vz::MenuHandle menu = bar ? bar->GetMenuById(kRecentMenu) : nullptr;
  VQzFavoritesManager* favorites = Env().GetFavoritesManager();
  const sLONG count = menu ? vz::CountMenuItems(menu) : 0;
  bool valid = false;
  if (favorites && count > 2 && item >= 1 && item <= count - 2) {
    if (s.firstLocalItem > 0 && item >= s.firstLocalItem && item < s.firstLocalItem + s.localCount)
      valid = favorites->GetShortcutPath(VQzFavoritesManager::kLocal, item - 1, outFile);
    else if (s.firstRemoteItem > 0 && item >= s.firstRemoteItem && item < s.firstRemoteItem + s.remoteCount)
      valid = favorites->GetShortcutPath(VQzFavoritesManager::kRemote, item - s.firstRemoteItem + 1, outFile);
    std::error_code error;
    valid = valid && fs::exists(outFile, error);
  }
  if (!valid) {
    outFile.clear();
    RebuildRecentDatabasesMenu();
  }
  return valid;
}

void UpdateDatabaseSettingsItem() {
  sLONG item = 0;
  vz::MenuHandle design = GetMenuForCommand(MakeMenuCommand(kDesignMenu, 12), item);
  vz::MenuHandle settings = Kept(kSettingsMenu);
  if (!design || !settings) return;
  const bool want = Env().IsDatabaseOpen() && Env().HasUserSettings();
  const bool has = vz::GetItemSubmenuID(design, item) != 0;
  if (want == has) return;
  vz::SetItemSubmenuID(design, item, want ? kSettingsMenu : sWORD(0));
}

void DisableFindMenu() {
  for (sLONG i : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11}) SetMenuItemEnabled(MakeMenuCommand(kFindMenu, i), false);
}

bool HasApplicationMenuBar() {
  if (Env().CountApplicationMenuBars() <= 0) return false;
  const sLONG asked = Env().GetProcessMainBarNumber();
  return Env().HasApplicationMenuBarNumber(asked > 0 ? asked : 1);
}

void MarkFrontWindowCommands(uLONG tag) {
  SetMenuItemEnabled(MakeMenuCommand(kFileMenu, 20), tag == QzCode("PROC") || tag == QzCode("FORM"));
  SetCommandChecked(MakeMenuCommand(kRunMenu, 4), tag == QzCode("RtEx"));
  SetCommandChecked(MakeMenuCommand(kDesignMenu, 8), tag == QzCode("CmpW"));
}

namespace {

VString LegacyText(const std::string& text) {
  // The layer's 8-bit text: Latin-1 for what is not ASCII.
  std::u16string wide(text.begin(), text.end());
  for (char16_t& c : wide) c = char16_t(uBYTE(c));
  return VString(wide);
}

struct ShownMenuFill {
  const VQzMenuBar& bar;
  const char* prefix;
  const std::function<bool(MenuCommand)>& carried;
  nexa::IMenuDelegate* delegate;
  std::unordered_set<vz::MenuHandle> seen;

  void Fill(nexa::VMenu& shown, vz::MenuHandle menu) {
    if (!seen.insert(menu).second) return;
    const bool menuEnabled = vz::IsMenuItemEnabled(menu, 0);
    const sWORD id = vz::GetMenuID(menu);
    for (int32_t i = 1; i <= vz::CountMenuItems(menu); ++i) {
      if (vz::IsSeparatorItem(menu, i)) {
        shown.AppendSeparator();
        continue;
      }
      const VString title = LegacyText(vz::GetMenuItemText(menu, i));
      nexa::VMenuItem* item = nullptr;
      const sWORD subID = vz::GetItemSubmenuID(menu, i);
      vz::MenuHandle sub = subID ? bar.GetMenuById(subID) : nullptr;
      bool enabled = menuEnabled && vz::IsMenuItemEnabled(menu, i);
      if (sub && !seen.count(sub)) {
        auto subMenu = nexa::VRefPtr<nexa::VMenu>::Adopt(new nexa::VMenu(title));
        Fill(*subMenu, sub);
        item = shown.AppendSubMenu(title, subMenu.Get());
      } else {
        const MenuCommand command = MakeMenuCommand(id, i);
        const std::string commandID = prefix + std::to_string(command);
        item = shown.AppendItem(title, VString(commandID.c_str()), delegate);
        item->SetChecked(vz::GetItemMark(menu, i) != 0 && vz::GetItemCmd(menu, i) != vz::kHierMenuCmd);
        if (carried && !carried(command)) enabled = false;
        // The item's letter with Control (and its Shift, Alt), as the shortcuts file gives it: the
        // keys choose what the menu does. Named keys (below a space) are the legacy menus' alone.
        const uint8_t letter = vz::GetItemCmd(menu, i), modifiers = vz::GetMenuItemModifiers(menu, i);
        if (letter > ' ' && letter < 0x7F && !(modifiers & vz::kMenuNoCommandBit))
          item->SetShortcut(nexa::uLONG(std::toupper(letter)),
                            nexa::uLONG(nexa::kWSModControl) | (modifiers & vz::kMenuShiftBit ? nexa::uLONG(nexa::kWSModShift) : 0) |
                                (modifiers & vz::kMenuOptionBit ? nexa::uLONG(nexa::kWSModAlt) : 0));
      }
      item->SetEnabled(enabled);
    }
    seen.erase(menu);
  }
};

}  // namespace

void FillShownMenuBar(nexa::VMenuBar& shown, const VQzMenuBar& bar, const char* commandPrefix,
                      const std::function<bool(MenuCommand)>& carried, nexa::IMenuDelegate* itemDelegate) {
  shown.RemoveAllMenus();
  ShownMenuFill fill{bar, commandPrefix, carried, itemDelegate, {}};
  const vz::Handle list = bar.GetMenuList();
  for (int32_t n = 1; n <= vz::CountBarMenus(list); ++n) {
    vz::MenuHandle menu = vz::GetNthMenu(list, n);
    // The application menu has no title of its own here.
    if (!menu || vz::GetMenuID(menu) == kApplicationMenu) continue;
    auto shownMenu = nexa::VRefPtr<nexa::VMenu>::Adopt(new nexa::VMenu(LegacyText(vz::GetMenuTitle(menu))));
    fill.Fill(*shownMenu, menu);
    shown.AppendMenu(shownMenu.Get());
  }
  shown.Invalidate();
}

namespace {

// The legacy menu a shown menu was filled from: the shown menus and items follow the bar's one
// for one.
vz::MenuHandle LegacyMenuShownAs(const nexa::VMenu& wanted, const nexa::VMenu& shown, vz::MenuHandle legacy,
                                 const VQzMenuBar& bar) {
  if (&wanted == &shown) return legacy;
  for (sLONG i = 0; i < shown.CountItems() && i < vz::CountMenuItems(legacy); ++i) {
    const nexa::VMenu* sub = shown.GetItem(i)->GetSubMenu();
    const sWORD subID = sub ? vz::GetItemSubmenuID(legacy, i + 1) : 0;
    if (vz::MenuHandle legacySub = subID ? bar.GetMenuById(subID) : nullptr)
      if (vz::MenuHandle found = LegacyMenuShownAs(wanted, *sub, legacySub, bar)) return found;
  }
  return nullptr;
}

}  // namespace

bool RefreshShownMenu(nexa::VMenuBar& shown, nexa::VMenu& menu, const VQzMenuBar& bar, const char* commandPrefix,
                      const std::function<bool(MenuCommand)>& carried, nexa::IMenuDelegate* itemDelegate) {
  const vz::Handle list = bar.GetMenuList();
  sLONG index = 0;
  for (int32_t n = 1; n <= vz::CountBarMenus(list); ++n) {
    vz::MenuHandle top = vz::GetNthMenu(list, n);
    if (!top || vz::GetMenuID(top) == kApplicationMenu) continue;
    const nexa::VMenu* shownTop = shown.GetMenu(index++);
    if (!shownTop) break;
    if (vz::MenuHandle legacy = LegacyMenuShownAs(menu, *shownTop, top, bar)) {
      // The windows listed are those open as the menu shows.
      if (vz::GetMenuID(legacy) == kWindowMenu && S().windowMenuRefresher) S().windowMenuRefresher();
      menu.RemoveAllItems();
      ShownMenuFill fill{bar, commandPrefix, carried, itemDelegate, {}};
      fill.Fill(menu, legacy);
      return true;
    }
  }
  return false;
}

MenuCommand ShownMenuItemCommand(const nexa::VMenuItem& item, const char* commandPrefix) {
  const std::string id = item.GetCommandID().ToUTF8();
  const size_t length = std::strlen(commandPrefix);
  if (id.compare(0, length, commandPrefix) != 0 || id.size() == length) return 0;
  return MenuCommand(std::atol(id.c_str() + length));
}
