#include "tools/MenuSources.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/fundus/VValueBag.h"
#include "resources/CPseudoResContainer.h"
#include "resources/QzResourceTypes.h"
#include "tools/JsonSourceLines.h"
#include "tools/NearestName.h"
#include "tools/SourceFileNames.h"
#include "tools/StructureSourceWriter.h"
#include "ui/VIdMenuManger.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"

using namespace nexa;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

struct Modifier {
  const char* name;
  sLONG bit;
};
constexpr Modifier kModifierNames[] = {{"shift", kMenuModShift}, {"alt", kMenuModAlt}, {"control", kMenuModControl}};

class MenuReader {
 public:
  MenuReader(const fs::path& file, const fs::path& methods, std::vector<std::string>& problems)
      : fFile(file.filename().string()), fMethods(methods), fProblems(problems) {}

  // The problem, at the line of what it names within the value at (when the text is known).
  bool Problem(const std::string& where, const std::string& what, const Json* at = nullptr) {
    const int line = fLines && at ? fLines->LineOfNamed(*at, what) : 0;
    fProblems.push_back("menus/" + fFile + (line > 0 ? ":" + std::to_string(line) : "") + ": " + where + ": " + what);
    return false;
  }
  void SetLines(const JsonSourceLines* lines) { fLines = lines; }

  bool Keys(const Json& j, const std::string& where, std::initializer_list<const char*> allowed) {
    if (!j.is_object()) return Problem(where, "not an object", &j);
    for (const auto& item : j.items()) {
      const std::string& key = item.key();  // clang 14 lambdas capture no structured binding
      if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; }))
        return Problem(where, "unknown property \"" + key + "\"" +
                                  NearestNameHint(key, std::vector<std::string>(allowed.begin(), allowed.end())),
                       &j);
    }
    return true;
  }

  // A value of the kind asked: a switch given as a text ("enabled": "no") would throw, or read
  // as its default.
  bool Kinds(const Json& j, const std::string& where) {
    for (const char* key : {"separator", "newProcess", "enabled", "checked"})
      if (j.contains(key) && !j[key].is_boolean())
        return Problem(where, std::string("\"") + key + "\" is true or false, not " + j[key].dump(), &j);
    if (j.contains("style") && !j["style"].is_number_integer())
      return Problem(where, "\"style\" is a number, not " + j["style"].dump(), &j);
    if (j.contains("parameter") && !j["parameter"].is_string())
      return Problem(where, "\"parameter\" is a text, not " + j["parameter"].dump(), &j);
    if (j.contains("modifiers") && !j["modifiers"].is_array())
      return Problem(where, "\"modifiers\" is a list of shift, alt, control", &j);
    return true;
  }

  // Items in order into the menu; where names them in problems.
  bool ReadItems(const Json& items, VTreeMenu& menu, const std::string& where, int depth) {
    if (!items.is_array()) return Problem(where, "\"items\" is not a list");
    if (depth > 8) return Problem(where, "submenus nest too deep");
    for (const Json& j : items) {
      const std::string text = j.is_object() && j.contains("text") && j["text"].is_string() ? j["text"].get<std::string>() : "";
      const std::string here = where + "/" + (text.empty() ? std::string("(item)") : text);
      if (!Keys(j, here, {"text", "separator", "method", "newProcess", "action", "parameter", "key", "modifiers",
                          "enabled", "checked", "style", "items"}) ||
          !Kinds(j, here))
        return false;
      VTreeMenuItem* item = menu.NewMenuItemAt(0);
      VRefPtr<VTreeMenuItem> hold = VRefPtr<VTreeMenuItem>::Adopt(item);
      if (j.value("separator", false)) {
        item->SetText(VString("(-"), false);
        item->SetSeparator(true);
        continue;
      }
      if (text.empty()) return Problem(here, "an item needs a \"text\" (or \"separator\": true)", &j);
      item->SetText(VString(text.c_str()), false);
      if (j.contains("method")) {
        if (!j["method"].is_string()) return Problem(here, "\"method\" is not a text", &j);
        const std::string method = j["method"].get<std::string>();
        std::error_code ec;
        if (!fs::exists(fMethods / (method + ".txt"), ec)) {
          std::vector<std::string> methods;
          for (const auto& entry : fs::directory_iterator(fMethods, ec))
            if (entry.path().extension() == ".txt") methods.push_back(entry.path().stem().string());
          return Problem(here, "no project method \"" + method + "\"" + NearestNameHint(method, methods), &j);
        }
        item->SetMethodName(VString(method.c_str()));
      }
      if (j.contains("newProcess")) item->SetStartNewProcess(j["newProcess"].get<bool>());
      if (j.contains("action")) {
        if (!j["action"].is_number_integer()) return Problem(here, "\"action\" is not a number", &j);
        const sLONG action = j["action"].get<sLONG>();
        if (action < 1 || action > 40) return Problem(here, "\"action\" is not a standard action (1 to 40)", &j);
        item->SetStandardAction(action);
      }
      if (j.contains("parameter")) item->SetItemRef(VString(j["parameter"].get<std::string>().c_str()));
      if (j.contains("key")) {
        const std::string key = j["key"].is_string() ? j["key"].get<std::string>() : "";
        // The shortcut is the key with control: a letter or a digit.
        if (key.size() != 1 || !std::isalnum(static_cast<unsigned char>(key[0])))
          return Problem(here, "\"key\" is one letter or digit (the shortcut, with control), not " + j["key"].dump(), &j);
        item->SetKeyString(VString(key.c_str()));
      }
      if (j.contains("modifiers")) {
        sLONG bits = 0;
        for (const Json& m : j["modifiers"]) {
          const std::string name = m.is_string() ? m.get<std::string>() : "";
          auto it = std::find_if(std::begin(kModifierNames), std::end(kModifierNames),
                                 [&](const Modifier& k) { return name == k.name; });
          if (it == std::end(kModifierNames))
            return Problem(here, "unknown modifier \"" + name + "\" (shift, alt, control)", &j);
          bits |= it->bit;
        }
        item->SetModifiers(bits);
      }
      if (j.contains("enabled")) item->SetEnabled(j["enabled"].get<bool>());
      if (j.contains("checked")) {
        item->SetCheckable(true);
        item->SetChecked(j["checked"].get<bool>() ? 1 : 0);
      }
      if (j.contains("style")) item->SetStyle(j["style"].get<sLONG>());
      if (j.contains("items")) {
        auto sub = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(nullptr));
        sub->SetDistantName(VString(text.c_str()));
        if (!ReadItems(j["items"], *sub, here, depth + 1)) return false;
        item->SetSubMenu(sub.Get());
      }
    }
    return true;
  }

  // The bar of a file: its menus as items of the bar, each with its submenu.
  VTreeMenu* ReadBar(const Json& j, const std::string& name) {
    if (!Keys(j, name, {"number", "menus"})) return nullptr;
    if (!j.contains("menus") || !j["menus"].is_array()) return Problem(name, "a bar needs its \"menus\"", &j), nullptr;
    auto bar = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(nullptr));
    bar->SetDistantName(VString(name.c_str()));
    for (const Json& m : j["menus"]) {
      const std::string title = m.is_object() && m.contains("title") && m["title"].is_string() ? m["title"].get<std::string>() : "";
      const std::string here = name + "/" + (title.empty() ? std::string("(menu)") : title);
      if (!Keys(m, here, {"title", "items"})) return nullptr;
      if (title.empty()) return Problem(here, "a menu needs a \"title\"", &m), nullptr;
      VRefPtr<VTreeMenuItem> item = VRefPtr<VTreeMenuItem>::Adopt(bar->NewMenuItemAt(0));
      item->SetText(VString(title.c_str()), false);
      auto menu = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(nullptr));
      menu->SetDistantName(VString(title.c_str()));
      static const Json kNoItems = Json::array();
      // The menu's own items, not a copy: the lines of the source are those of its values.
      if (!ReadItems(m.contains("items") ? m["items"] : kNoItems, *menu, here, 0)) return nullptr;
      item->SetSubMenu(menu.Get());
    }
    bar->Retain();
    return bar.Get();
  }

 private:
  std::string fFile;
  fs::path fMethods;
  const JsonSourceLines* fLines = nullptr;
  std::vector<std::string>& fProblems;
};

Json ItemsToJson(const VTreeMenu& menu, int depth);

Json ItemToJson(const VTreeMenuItem& item, int depth) {
  Json j = Json::object();
  if (item.IsSeparator()) {
    j["separator"] = true;
    return j;
  }
  j["text"] = item.GetText().ToUTF8();
  if (!item.GetMethodName().IsEmpty()) j["method"] = item.GetMethodName().ToUTF8();
  if (item.GetStartNewProcess()) j["newProcess"] = true;
  if (item.GetStandardAction() != 0) j["action"] = item.GetStandardAction();
  if (!item.GetItemRef().IsEmpty()) j["parameter"] = item.GetItemRef().ToUTF8();
  if (!item.GetKeyString().IsEmpty()) j["key"] = item.GetKeyString().ToUTF8();
  if (item.GetModifiers() != 0) {
    Json mods = Json::array();
    for (const Modifier& m : kModifierNames)
      if (item.GetModifiers() & m.bit) mods.push_back(m.name);
    j["modifiers"] = mods;
  }
  if (!item.IsEnabled()) j["enabled"] = false;
  if (item.GetChecked() != 0) j["checked"] = true;
  if (item.GetStyle() != 0) j["style"] = item.GetStyle();
  if (const VTreeMenu* sub = item.GetSubMenu(); sub && depth < 8) j["items"] = ItemsToJson(*sub, depth + 1);
  return j;
}

Json ItemsToJson(const VTreeMenu& menu, int depth) {
  Json items = Json::array();
  for (sLONG i = 1; i <= menu.GetItemCount(); ++i) items.push_back(ItemToJson(*menu.GetMenuItemAt(i), depth));
  return items;
}

}  // namespace

bool StoreMenuSources(const fs::path& sourceFolder, CPseudoResContainer& container, std::vector<std::string>& problems) {
  const fs::path folder = sourceFolder / "menus";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return true;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<VRefPtr<VTreeMenu>> bars;
  std::vector<sLONG> taken;
  bool ok = true;
  for (const fs::path& file : files) {
    MenuReader reader(file, sourceFolder / "methods", problems);
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json j;
    try {
      j = Json::parse(bytes);
    } catch (const Json::exception& e) {  // a syntax error, or a number beyond a double
      ok = reader.Problem("(file)", std::string("not JSON: ") + e.what());
      continue;
    }
    const JsonSourceLines lines(bytes, j);
    reader.SetLines(&lines);
    auto bar = VRefPtr<VTreeMenu>::Adopt(reader.ReadBar(j, file.stem().string()));
    if (!bar) {
      ok = false;
      continue;
    }
    sLONG number = 0;
    if (j.contains("number")) {
      number = j["number"].is_number_integer() ? j["number"].get<sLONG>() : 0;
      if (number < 1) ok = reader.Problem(file.stem().string(), "\"number\" is not a bar number (1 and up)", &j);
      if (std::find(taken.begin(), taken.end(), number) != taken.end())
        ok = reader.Problem(file.stem().string(), "another bar has the number " + std::to_string(number), &j);
      taken.push_back(number);
    }
    bar->SetIdProperty(number);
    bars.push_back(bar);
  }
  if (!ok) return false;
  // Bars without a number take the free ones, in the order of their files.
  for (auto& bar : bars) {
    if (bar->GetIdProperty() == 0) bar->SetIdProperty(VIdMenuManger::NextFreeNumber(taken, 1));
    bar->SetResourceId(bar->GetIdProperty());
  }
  std::sort(bars.begin(), bars.end(), [](const auto& a, const auto& b) { return a->GetIdProperty() < b->GetIdProperty(); });
  for (auto& bar : bars) {
    if (VMenuList::WriteMenuBar(container, bar.Get(), 0) == 0) {
      problems.push_back("menus/" + bar->GetDistantName().ToUTF8() + ".json: the bar could not be stored");
      return false;
    }
  }
  return true;
}

bool WriteMenuSources(const CPseudoResContainer& container, const fs::path& folder, std::vector<std::string>& problems) {
  std::vector<uint8_t> list;
  const std::vector<sLONG> listIds = container.GetResourceIDs(kResType_Libraries);
  if (listIds.empty() || container.GetResource(kResType_Libraries, listIds.front(), list) != 0) return true;
  const std::vector<sLONG> ids = MenuBarListData::Read(list);
  if (ids.empty()) return true;
  std::error_code ec;
  fs::create_directories(folder / "menus", ec);
  std::set<std::string> written;
  for (sLONG id : ids) {
    std::vector<uint8_t> bytes;
    VString name;
    VValueBag bag;
    if (container.GetResource(kResType_MenuBar, id, bytes, &name) != 0 || !MenuBagFromBytes(bytes, bag)) continue;
    auto bar = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(nullptr));
    bar->LoadFromBag(bag, true);
    std::string file = name.IsEmpty() ? "Bar" + std::to_string(id) : name.ToUTF8();
    if (!IsPlainFileName(file)) {
      // Written under its number, so that nothing of it is lost.
      problems.push_back("menu bar " + std::to_string(id) + ": its name \"" + file +
                         "\" cannot be a file name: written as Bar" + std::to_string(id) + ".json");
      file = "Bar" + std::to_string(id);
    }
    if (!written.insert(file).second) file += "_" + std::to_string(id);
    Json j = Json::object();
    j["number"] = bar->GetIdProperty();
    Json menus = Json::array();
    for (sLONG i = 1; i <= bar->GetItemCount(); ++i) {
      const VTreeMenuItem* title = bar->GetMenuItemAt(i);
      Json m = Json::object();
      m["title"] = title->GetText().ToUTF8();
      m["items"] = title->GetSubMenu() ? ItemsToJson(*title->GetSubMenu(), 0) : Json::array();
      menus.push_back(m);
    }
    j["menus"] = menus;
    std::ofstream out(folder / "menus" / (file + ".json"), std::ios::binary);
    out << j.dump(2) << "\n";
    if (!out) problems.push_back("menus/" + file + ".json: cannot be written");
  }
  return problems.empty();
}

int WriteMenuSourcesOfStructure(const std::string& structureFile, const std::string& folder) {
  return WriteSourcesOfStructure(structureFile, [&](const CPseudoResContainer& container, std::vector<std::string>& problems) {
    return WriteMenuSources(container, folder, problems);
  });
}
