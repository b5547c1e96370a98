#include "platform/fenestra/VContextualMenu.h"

#include <map>

#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VWindow.h"

namespace nexa {

namespace {

std::map<std::string, VContextualMenu::Builder>& Definitions() {
  static std::map<std::string, VContextualMenu::Builder> definitions;
  return definitions;
}

}  // namespace

VContextualMenu::VContextualMenu(VMenu* menu) : fMenu(menu ? VRefPtr<VMenu>(menu) : VRefPtr<VMenu>::Adopt(new VMenu())) {}

VContextualMenu::VContextualMenu(const VString& name) {
  auto it = Definitions().find(name.ToUTF8());
  if (it != Definitions().end() && it->second) fMenu = VRefPtr<VMenu>::Adopt(it->second());
  if (!fMenu) fMenu = VRefPtr<VMenu>::Adopt(new VMenu(name));
}

VContextualMenu::~VContextualMenu() = default;

void VContextualMenu::RegisterDefinition(const VString& name, Builder builder) {
  Definitions()[name.ToUTF8()] = std::move(builder);
}

void VContextualMenu::UnregisterDefinition(const VString& name) { Definitions().erase(name.ToUTF8()); }

void VContextualMenu::ExcludeCommand(const VString& id, bool exclude) {
  if (exclude)
    fExcluded.insert(id.ToUTF8());
  else
    fExcluded.erase(id.ToUTF8());
}

bool VContextualMenu::AttachSubMenu(const VString& name, VMenu* menu) {
  VMenuItem* item = fMenu->FindItemByCommandID(name);
  if (!item) {
    const sLONG index = fMenu->FindItemByTitle(name);
    item = fMenu->GetItem(index);
  }
  if (!item) return false;
  item->SetSubMenu(menu);
  return true;
}

void VContextualMenu::ApplyVisibility(VMenu* menu) const {
  for (sLONG i = 0; i < menu->CountItems(); ++i) {
    VMenuItem* item = menu->GetItem(i);
    const bool tagged = !item->GetTag().IsEmpty() && !HasTag(item->GetTag());
    const bool excluded = !item->IsSeparator() && fExcluded.count(item->GetCommandID().ToUTF8()) != 0;
    item->SetHidden(tagged || excluded);
    if (VMenu* sub = item->GetSubMenu()) ApplyVisibility(sub);
  }
}

bool VContextualMenu::Show(const VWindow& window, const VPoint& local) {
  fChosen = VRefPtr<VMenuItem>();
  ApplyVisibility(fMenu.Get());
  VPoint global = local;
  window.LocalToGlobal(global);
  fChosen = fMenu->TrackPopup(global, window.GetNativeWindow(), false);
  return bool(fChosen);
}

bool VContextualMenu::ShowAtEvent(const VWindow& window, const VMouseEvent* event) {
  return Show(window, event ? event->GetPosition() : VPoint());
}

}  // namespace nexa
