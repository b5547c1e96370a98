#include "plugins/host/PluginHostPopupMenus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "database/StructureProperties.h"
#include "design/VVirtualStructure.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureData.h"
#include "platform/winsys/WindowServer.h"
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
bool AppendFields(VMenu& menu, const VVirtualStructure* vs, VDBQzTableProxy* proxy, bool visibleOnly) {
  bool any = false;
  for (VVirtualFieldIterator fields(proxy, vs); fields.Next();) {
    const VString name = FieldNameOf(vs, proxy, fields.GetField());
    if (name.IsEmpty() || (visibleOnly && !IsFieldVisible(proxy, fields.GetField()))) continue;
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
  // 911 the virtual structure's names and order, 912 too, and without one only what is visible.
  const VVirtualStructure* vs = (b.long4 == 911 || b.long4 == 912) && db ? GetDatabaseVirtualStructure(db, 0) : nullptr;
  const bool visibleOnly = b.long4 == 912 && !(vs && vs->IsDefined());
  const int16_t table = b.param1;
  if (s == 49) b.param1 = 0;
  b.param2 = 0;
  PutChoiceText(b, unicode, VString());
  if (!db) return true;
  auto menu = VRefPtr<VMenu>::Adopt(new VMenu(VString(s == 48 ? "fields" : "tables")));
  std::vector<VRefPtr<VMenu>> submenus;
  for (VVirtualTableIterator tables(vs, db); tables.Next();) {
    VDBQzTableProxy* proxy = tables.GetTable();
    if (!proxy || !proxy->RetainEngineTable() || (visibleOnly && !proxy->IsVisible())) continue;
    if (s == 48) {
      if (proxy->GetTableNumber() == table) AppendFields(*menu, vs, proxy, visibleOnly);
      continue;
    }
    auto fields = VRefPtr<VMenu>::Adopt(new VMenu(TableNameOf(vs, proxy)));
    if (!AppendFields(*fields, vs, proxy, visibleOnly)) continue;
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

namespace {
constexpr int32_t kMostDrawnSide = 1024;
}  // namespace

// The content of a menu the plug-in draws, as the one item of that menu: the plug-in draws it with
// the cell under the pointer hilited, and tells the cell under the pointer.
class PluginDrawnContent : public IMenuItemOwnerDraw {
 public:
  explicit PluginDrawnContent(const QzDrawnMenu& drawn) : fDrawn(drawn) {}
  void Renew(const QzDrawnMenu& drawn) {
    fDrawn.draw = drawn.draw;
    fDrawn.cellAt = drawn.cellAt;
    fDrawn.context = drawn.context;
  }

  void Measure(GReal& width, GReal& height) override {
    width = fDrawn.width;
    height = fDrawn.height;
  }

  void Draw(VGraphicContext* gc, const VRect& rect, bool) override {
    const int32_t w = fDrawn.width, h = fDrawn.height;
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0x00FFFFFF);
    const QzAreaOffscreen offscreen{pixels.data(), w, w, h};
    if (fDrawn.draw) fDrawn.draw(fDrawn.context, &offscreen, fCell);
    auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(w, h));
    if (!surface) return;
    uBYTE* rows = surface->GetPixelsForWrite();
    for (int32_t y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(rows + size_t(y) * size_t(surface->GetStride()));
      for (int32_t x = 0; x < w; ++x) row[x] = 0xFF000000u | (pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF);
    }
    surface->MarkDirty();
    auto data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(surface.Get()));
    gc->DrawPictureData(data.Get(), VRect(rect.GetX(), rect.GetY(), w, h));
  }

  bool Idle(const VPoint& local, const VRect&, bool inside) override {
    if (IWindowServer* server = GetWindowServer()) {
      const VPoint pointer = server->GetPointerPosition();
      fOrigin = VPoint(pointer.GetX() - local.GetX(), pointer.GetY() - local.GetY());
      fPlaced = true;
    }
    const int32_t cell = inside ? CellAt(int32_t(local.GetX()), int32_t(local.GetY())) : 0;
    if (cell == fCell) return false;
    fCell = cell;
    return true;
  }

  // The cell under the pointer now (where the choice was made); 0 for none.
  int32_t CellUnderPointer() const {
    IWindowServer* server = GetWindowServer();
    if (!fPlaced || !server) return fCell;
    const VPoint pointer = server->GetPointerPosition();
    return CellAt(int32_t(pointer.GetX() - fOrigin.GetX()), int32_t(pointer.GetY() - fOrigin.GetY()));
  }

 private:
  int32_t CellAt(int32_t x, int32_t y) const {
    if (!fDrawn.cellAt || x < 0 || y < 0 || x >= fDrawn.width || y >= fDrawn.height) return 0;
    return std::max<int32_t>(0, fDrawn.cellAt(fDrawn.context, x, y));
  }

  QzDrawnMenu fDrawn;
  int32_t fCell = 0;
  VPoint fOrigin;
  bool fPlaced = false;
};

namespace {

bool IsDrawnMenu(const QzDrawnMenu* drawn) {
  return drawn && drawn->width >= 1 && drawn->height >= 1 && drawn->width <= kMostDrawnSide &&
         drawn->height <= kMostDrawnSide;
}

}  // namespace

PluginDrawnMenus::PluginDrawnMenus() = default;

PluginDrawnMenus::~PluginDrawnMenus() { Forget(); }

void PluginDrawnMenus::Forget() {
  for (const VRefPtr<VMenuItem>& item : fItems) item->SetOwnerDraw(nullptr);
  fItems.clear();
  fContents.clear();
}

bool PluginDrawnMenus::Attach(std::vector<VRefPtr<VMenu>>& menus, const QzDrawnMenu* const* drawn,
                              IMenuDelegate* delegate) {
  Forget();
  fContents.resize(menus.size());
  if (!drawn) return true;
  for (size_t m = 0; m < menus.size(); ++m)
    if (drawn[m] && !IsDrawnMenu(drawn[m])) return false;
  for (size_t m = 0; m < menus.size(); ++m) {
    if (!drawn[m]) continue;
    // Its content stands for its items.
    menus[m]->RemoveAllItems();
    char id[24];
    std::snprintf(id, sizeof id, "%d:0", int(m + 1));
    fContents[m] = std::make_unique<PluginDrawnContent>(*drawn[m]);
    VMenuItem* item = menus[m]->AppendItem(VString(), VString(id), delegate);
    item->SetOwnerDraw(fContents[m].get());
    fItems.emplace_back(item);
  }
  return true;
}

void PluginDrawnMenus::Renew(const QzDrawnMenu* const* drawn) {
  for (size_t m = 0; drawn && m < fContents.size(); ++m)
    if (fContents[m] && drawn[m]) fContents[m]->Renew(*drawn[m]);
}

bool PluginDrawnMenus::IsDrawn(int menu) const {
  return menu >= 1 && size_t(menu) <= fContents.size() && fContents[size_t(menu - 1)];
}

int32_t PluginDrawnMenus::CellUnderPointer(int menu) const {
  return IsDrawn(menu) ? fContents[size_t(menu - 1)]->CellUnderPointer() : 0;
}

namespace {

// The menus shown over the front window at the block's point: the answer of the choice.
void ShowPluginMenus(QzHostCallBlock& b, const QzPopupMenu& popup, const QzDrawnMenu* const* drawn) {
  std::vector<VRefPtr<VMenu>> menus;
  PluginDrawnMenus contents;
  if (!BuildPluginMenus(popup, menus) || !contents.Attach(menus, drawn, nullptr)) {
    b.error = -1;
    return;
  }
  const VWindow window = VWindowMgr::Get()->GetFrontWindow();
  auto menu = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(menus.front().Get()));
  if (window.IsNull() || !menu->Show(window, VPoint(b.long2, b.long1))) return;
  int level = 0, item = 0;
  if (std::sscanf(menu->GetChosenCommandID().ToUTF8().c_str(), "%d:%d", &level, &item) != 2) return;
  if (contents.IsDrawn(level)) item = contents.CellUnderPointer(level);
  if (item >= 1) b.longValue = (int32_t(level) << 16) | int32_t(item);
}

}  // namespace

bool DispatchPopupSelector(int16_t selector, QzHostCallBlock* block) {
  if (selector != QZ_HOST_POPUP_MENU && selector != QZ_HOST_DRAWN_POPUP_MENU) return false;
  QzHostCallBlock& b = *block;
  b.longValue = 0;
  if (!b.handle) {
    b.error = -1;
    return true;
  }
  if (selector == QZ_HOST_POPUP_MENU) {
    ShowPluginMenus(b, *static_cast<const QzPopupMenu*>(b.handle), nullptr);
  } else {
    const auto* popup = static_cast<const QzDrawnPopupMenu*>(b.handle);
    ShowPluginMenus(b, popup->menus, popup->drawn);
  }
  return true;
}
