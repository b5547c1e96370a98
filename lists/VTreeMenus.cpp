#include "lists/VTreeMenus.h"

#include "design/specs/VLayoutObjectFontSpec.h"
#include "lists/VTree.h"
#include "platform/fenestra/VMenu.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VPicture.h"

using nexa::sLONG;
using nexa::VString;

namespace {

struct MenuBuild {
  const nexa::VFont* font;
  VString prefix;
  nexa::IMenuDelegate* delegate;
  sLONG depthLimit;
  sLONG options;
  sLONG counter = 0;
};

nexa::VMenu* NewMenuFromTreeLevel(const VTree* list, MenuBuild& build, sLONG depth);

nexa::VMenuItem* NewMenuItemFromTreeItem(VTreeItem* item, MenuBuild& build, sLONG depth) {
  const VString text = item->GetDisplayText();
  nexa::VMenuItem* entry;
  if (item->HasChildren() && (build.depthLimit == -1 || depth < build.depthLimit)) {
    entry = new nexa::VMenuItem(nexa::kMenuItemSubMenu, text);
    // Nesting is bounded by what a person can open; the lists a menu shows are shallow.
    if (nexa::VMenu* sub = NewMenuFromTreeLevel(item->GetSubList(), build, depth + 1)) {
      entry->SetSubMenu(sub);
      sub->Release();
    }
  } else if (text == VString("-")) {
    return new nexa::VMenuItem(nexa::kMenuItemSeparator, VString());
  } else {
    VString id = build.prefix, number;
    number.FromLong(build.counter);
    id += number;
    entry = new nexa::VMenuItem(nexa::kMenuItemCommand, text, id, build.delegate);
    if ((build.options & kTreeMenuDisableNotEnterable) && !item->IsEnterable()) entry->SetEnabled(false);
  }
  if (build.font) {
    auto font = nexa::VRefPtr<nexa::VFont>::Adopt(RetainTreeItemMenuFont(item, build.font));
    entry->SetFont(font.Get());
  }
  entry->SetIcon(item->GetIconPicture());
  return entry;
}

nexa::VMenu* NewMenuFromTreeLevel(const VTree* list, MenuBuild& build, sLONG depth) {
  auto* menu = new nexa::VMenu;
  for (sLONG i = 1; list && i <= list->GetItemCount(); ++i) {
    ++build.counter;
    nexa::VMenuItem* entry = NewMenuItemFromTreeItem(list->GetItemAt(i), build, depth);
    menu->InsertItem(menu->CountItems(), entry);
    entry->Release();
  }
  return menu;
}

}  // namespace

nexa::VFont* RetainTreeItemMenuFont(const VTreeItem* item, const nexa::VFont* font) {
  if (!item || !font) return nullptr;
  const bool ownFont = item->HasFlag(kTreeItemFontDefined), ownStyle = item->HasFlag(kTreeItemStyleDefined),
             ownSize = item->HasFlag(kTreeItemSizeDefined);
  if (!ownFont && !ownStyle && !ownSize) return nullptr;
  VString name = ownFont ? GetLegacyFontName(nexa::sWORD(item->GetFont())) : font->GetName();
  nexa::uLONG face = font->GetFace();
  if (ownStyle) {
    const sLONG style = item->GetStyle();
    if (style & 1) face |= nexa::KFS_BOLD;
    if (style & 2) face |= nexa::KFS_ITALIC;
    if (style & 4) face |= nexa::KFS_UNDERLINE;
  }
  const nexa::GReal size = ownSize && item->GetFontSize() > 0 ? nexa::GReal(item->GetFontSize()) : font->GetSize();
  return nexa::VFont::RetainFont(name, face, size, 72);
}

nexa::VMenu* NewMenuFromTree(const VTree* list, const nexa::VFont* font, const VString& prefix,
                             nexa::IMenuDelegate* delegate, sLONG depthLimit, sLONG options) {
  MenuBuild build{font, prefix, delegate, depthLimit, options};
  return NewMenuFromTreeLevel(list, build, 1);
}

nexa::VMenu* NewMenuFromTree(const VTree* list, const nexa::VFont* font, const VString& prefix,
                             nexa::IMenuDelegate* delegate, sLONG depthLimit) {
  return NewMenuFromTree(list, font, prefix, delegate, depthLimit, 0);
}
