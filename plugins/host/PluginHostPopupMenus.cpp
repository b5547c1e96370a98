#include "plugins/host/PluginHostPopupMenus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VVirtualStructure.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VString.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzTable.h"

using namespace nexa;

namespace {

constexpr int32_t kMostMenus = 64, kMostItems = 1000;

}  // namespace

bool BuildPluginMenus(const QzPopupMenu& p, std::vector<VRefPtr<VMenu>>& menus, IMenuDelegate* delegate) {
  if (p.menuCount < 1 || p.menuCount > kMostMenus || !p.itemCounts || !p.items) return false;
  for (int32_t m = 0; m < p.menuCount; ++m) menus.push_back(VRefPtr<VMenu>::Adopt(new VMenu));
  // Later menus first, so that a sub-menu is whole when it is attached.
  for (int32_t m = p.menuCount - 1; m >= 0; --m) {
    const int32_t count = p.itemCounts[m];
    if (count < 0 || count > kMostItems || (count > 0 && !p.items[m])) return false;
    for (int32_t i = 0; i < count; ++i) {
      const QzPopupItem& item = p.items[m][i];
      const char* text = item.text ? item.text : "";
      if (std::strcmp(text, "-") == 0) {
        menus[size_t(m)]->AppendSeparator();
        continue;
      }
      char id[24];
      std::snprintf(id, sizeof id, "%d:%d", m + 1, i + 1);
      VMenuItem* shown = menus[size_t(m)]->AppendItem(VString(text), VString(id), delegate);
      shown->SetEnabled(item.enabled != 0);
      shown->SetChecked(item.mark != 0);
      // Only a later menu: a menu never holds itself or one that holds it.
      if (item.submenu > m + 1 && item.submenu <= p.menuCount) shown->SetSubMenu(menus[size_t(item.submenu - 1)].Get());
    }
  }
  return true;
}

namespace {

// The names a structure menu shows: the virtual structure's when one is given.
VString TableNameOf(const VVirtualStructure* vs, VDBQzTableProxy* proxy) {
  VString name;
  if (vs) vs->GetTableName(proxy, name);
  else if (const auto engine = proxy->RetainEngineTable()) name = engine->GetName();
  return name;
}

VString FieldNameOf(const VVirtualStructure* vs, VDBQzTableProxy* proxy, sLONG field) {
  VString name;
  if (vs) {
    vs->GetFieldName(proxy, field, name);
  } else if (const VDBQzTableProxy::FieldSlot* slot = proxy->GetSlot(field); slot && slot->field) {
    name = slot->field->GetName();
  }
  return name;
}

// The fields of the table as items whose command is "table:field"; false when it has none.
bool AppendFields(VMenu& menu, const VVirtualStructure* vs, VDBQzTableProxy* proxy) {
  bool any = false;
  for (VVirtualFieldIterator fields(proxy, vs); fields.Next();) {
    const VString name = FieldNameOf(vs, proxy, fields.GetField());
    if (name.IsEmpty()) continue;
    char id[24];
    std::snprintf(id, sizeof id, "%d:%d", int(proxy->GetTableNumber()), int(fields.GetField()));
    menu.AppendItem(name, VString(id));
    any = true;
  }
  return any;
}

void PutChoiceText(QzHostCallBlock& b, QzHostCallBlockUni* unicode, const VString& text) {
  if (unicode) {
    const sLONG n = std::min<sLONG>(text.GetLength(), sLONG(sizeof unicode->string / 2) - 1);
    for (sLONG i = 0; i < n; ++i) unicode->string[i] = text[i];
    unicode->string[n] = 0;
  }
  VStringToMacString(text, b.string, QZ_HOST_STRING_SIZE);
}

}  // namespace

bool DispatchStructureMenuSelector(int16_t s, QzHostCallBlock* block, QzHostCallBlockUni* unicode, calcblock* calc) {
  if (s != 48 && s != 49) return false;
  QzHostCallBlock& b = *block;
  VDBLanguageContext* language = calc ? calc->GetLanguageContext() : nullptr;
  VDBBaseContext* base = language ? language->GetBaseContext() : nullptr;
  VQzDatabase* db = base && base->GetDatabase() ? base->GetDatabase() : VQzDatabase::GetCurrentDatabase();
  const VVirtualStructure* vs = b.long4 == 911 && db ? GetDatabaseVirtualStructure(db, 0) : nullptr;
  const int16_t table = b.param1;
  if (s == 49) b.param1 = 0;
  b.param2 = 0;
  PutChoiceText(b, unicode, VString());
  if (!db) return true;
  auto menu = VRefPtr<VMenu>::Adopt(new VMenu(VString(s == 48 ? "fields" : "tables")));
  std::vector<VRefPtr<VMenu>> submenus;
  for (VVirtualTableIterator tables(vs, db); tables.Next();) {
    VDBQzTableProxy* proxy = tables.GetTable();
    if (!proxy || !proxy->RetainEngineTable()) continue;
    if (s == 48) {
      if (proxy->GetTableNumber() == table) AppendFields(*menu, vs, proxy);
      continue;
    }
    auto fields = VRefPtr<VMenu>::Adopt(new VMenu(TableNameOf(vs, proxy)));
    if (!AppendFields(*fields, vs, proxy)) continue;
    menu->AppendItem(TableNameOf(vs, proxy), VString())->SetSubMenu(fields.Get());
    submenus.push_back(fields);
  }
  if (menu->CountItems() == 0) return true;
  const VPoint global(b.long1, b.long2);
  const VWindow window = VWindowMgr::Get()->FindWindowByHit(global);
  if (window.IsNull()) return true;
  VPoint local = global;
  window.GlobalToLocal(local);
  auto shown = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(menu.Get()));
  int chosenTable = 0, chosenField = 0;
  if (!shown->Show(window, local) ||
      std::sscanf(shown->GetChosenCommandID().ToUTF8().c_str(), "%d:%d", &chosenTable, &chosenField) != 2 ||
      chosenField <= 0)
    return true;
  VDBQzTableProxy* proxy = db->GetTableProxy(chosenTable);
  if (!proxy) return true;
  if (s == 49) b.param1 = int16_t(chosenTable);
  b.param2 = int16_t(chosenField);
  const VString field = FieldNameOf(vs, proxy, chosenField);
  VString text = field;
  if (s == 49) {
    text = VString("[");
    text += TableNameOf(vs, proxy);
    text += VString("]");
    text += field;
  }
  PutChoiceText(b, unicode, text);
  return true;
}

bool DispatchPopupSelector(int16_t selector, QzHostCallBlock* block) {
  if (selector != QZ_HOST_POPUP_MENU) return false;
  QzHostCallBlock& b = *block;
  b.longValue = 0;
  const auto* popup = static_cast<const QzPopupMenu*>(b.handle);
  std::vector<VRefPtr<VMenu>> menus;
  if (!popup || !BuildPluginMenus(*popup, menus)) {
    b.error = -1;
    return true;
  }
  const VWindow window = VWindowMgr::Get()->GetFrontWindow();
  auto menu = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(menus.front().Get()));
  if (window.IsNull() || !menu->Show(window, VPoint(b.long2, b.long1))) return true;
  int level = 0, item = 0;
  if (std::sscanf(menu->GetChosenCommandID().ToUTF8().c_str(), "%d:%d", &level, &item) == 2)
    b.longValue = (int32_t(level) << 16) | int32_t(item);
  return true;
}
