#include "maintenance/conversion/wizard/VMenuConversion.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "legacy/compat/MacCharset.h"
#include "legacy/compat/ResourceSwapping.h"
#include "legacy/compat/VSwapMgr.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"
#include "ui/VIdMenuManger.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"

using namespace nexa;

namespace {

using Bytes = std::vector<uBYTE>;

constexpr size_t kMenuHeader = 24, kMenuItem = 86, kBarHeader = 12, kBarEntry = 6;
constexpr sLONG kMenuTemplate = 35;

sLONG MenuWord(const Bytes& b, size_t at) { return at + 2 <= b.size() ? sWORD(uWORD(b[at] << 8 | b[at + 1])) : 0; }
// A menu record is read in the machine's order, which its swapping rule gives it.
sLONG ItemWord(const Bytes& b, size_t at) {
  sWORD v = 0;
  if (at + 2 <= b.size()) std::memcpy(&v, &b[at], 2);
  return v;
}
sLONG ItemLong(const Bytes& b, size_t at) {
  sLONG v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, &b[at], 4);
  return v;
}
void PutItemWord(Bytes& b, size_t at, sLONG v) {
  const sWORD w = sWORD(v);
  if (at + 2 <= b.size()) std::memcpy(&b[at], &w, 2);
}

// A length-prefixed text of at most `capacity` - 1 characters in the Mac character set.
VString MenuText(const Bytes& b, size_t at, size_t capacity) {
  VString out;
  if (at >= b.size()) return out;
  const size_t length = std::min<size_t>({b[at], capacity - 1, b.size() - at - 1});
  if (!MacStringToVString(reinterpret_cast<const char*>(b.data() + at + 1), sLONG(length), out)) out.Clear();
  return out;
}

// The items an old menu record holds, as many as fit.
sLONG CountMenuItems(const Bytes& b) {
  const sLONG declared = std::max<sLONG>(0, ItemWord(b, 0));
  const sLONG fitting = b.size() < kMenuHeader ? 0 : sLONG((b.size() - kMenuHeader) / kMenuItem);
  return std::min(declared, fitting);
}

Bytes BagBytes(const VTreeMenu& menu) {
  VValueBag bag;
  menu.SaveToBag(bag);
  return MenuBagToBytes(bag);
}

}  // namespace

VLegacyMenuConverter::VLegacyMenuConverter(sLONG major, bool clearItemBits1To4, bool clearItemBit6, Bytes oldBarList)
    : fMajor(major), fClearBits1To4(clearItemBits1To4), fClearBit6(clearItemBit6), fOldBarList(std::move(oldBarList)) {}

void VLegacyMenuConverter::ReadBarList(const Bytes& list) {
  fBarListRead = true;
  fBarPositions.clear();
  const sLONG count = std::max<sLONG>(0, MenuWord(list, 0));
  for (sLONG k = 0; k < count && size_t(2 + 2 * k + 2) <= list.size(); ++k) {
    const sLONG id = MenuWord(list, size_t(2 + 2 * k));
    if (id != -1) fBarPositions[id] = k + 1;  // empty slots keep the following positions
  }
}

void VLegacyMenuConverter::FixOldMenuItems(Bytes& data) const {
  const bool fixActions = fMajor < 15;
  if (!fixActions && !fClearBits1To4 && !fClearBit6) return;
  for (sLONG i = 0, n = CountMenuItems(data); i < n; ++i) {
    const size_t at = kMenuHeader + size_t(i) * kMenuItem;
    if (fixActions) {
      // A reference to the localized strings of list 131: two strings were added after 18 and
      // one after 24.
      const std::string text = MenuText(data, at, 32).ToUTF8();
      const size_t comma = text.find(',');
      if (text.size() > 1 && text[0] == ':' && comma != std::string::npos) {
        const long list = std::atol(text.substr(1, comma - 1).c_str()), index = std::atol(text.substr(comma + 1).c_str());
        if (list == 131 && index > 18) {
          const std::string changed = ":131," + std::to_string(index <= 24 ? index + 1 : index + 2);
          data[at] = uBYTE(std::min<size_t>(changed.size(), 31));
          std::copy(changed.begin(), changed.begin() + data[at], data.begin() + long(at) + 1);
        }
      }
      if (ItemWord(data, at + 74) < 0) PutItemWord(data, at + 74, 0);
    }
    uWORD flags = uWORD(ItemWord(data, at + 64));
    if (fClearBits1To4) flags = uWORD(flags & ~0x001E);
    if (fClearBit6) flags = uWORD(flags & ~0x0040);
    PutItemWord(data, at + 64, flags);
  }
}

bool VLegacyMenuConverter::ConvertMenuResource(OsType type, sLONG id, Bytes& data) {
  if (type == MakeOsType('M', 'E', 'Q', 'Z')) return false;
  if (type == MakeOsType('L', 'I', 'B', 'A')) {
    ReadBarList(data);
    if (id != 0) return false;
    std::vector<sLONG> ids;
    for (sLONG k = 0, count = std::max<sLONG>(0, MenuWord(data, 0)); k < count && size_t(2 + 2 * k + 2) <= data.size(); ++k)
      if (const sLONG bar = MenuWord(data, size_t(2 + 2 * k)); bar != -1) ids.push_back(bar);
    data = MenuBarListData::Write(ids);
    return true;
  }
  if (type == MakeOsType('B', 'A', 'Q', 'Z')) {
    if (!fBarListRead) ReadBarList(fOldBarList);
    auto bar = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu);
    const auto position = fBarPositions.find(id);
    bar->SetIdProperty(position == fBarPositions.end() ? 0 : position->second);
    bar->SetResourceId(id);
    const sLONG menus = std::max<sLONG>(0, MenuWord(data, 0));
    for (sLONG k = 0; k < menus && kBarHeader + size_t(k + 1) * kBarEntry <= data.size(); ++k) {
      auto item = VRefPtr<VTreeMenuItem>::Adopt(bar->NewMenuItemAt(0));
      if (const sLONG menu = MenuWord(data, kBarHeader + size_t(k) * kBarEntry)) item->SetDistantChildrenId(menu);
    }
    if (menus > 0 && (fMajor < 14 || MenuWord(data, 4) != 1)) fNeedEditMenu.push_back(id);
    Bytes bytes = BagBytes(*bar);
    if (!bytes.empty()) data.swap(bytes);  // a bar that cannot be written keeps its old data
    return true;
  }
  if (type == MakeOsType('M', 'E', 'N', 'Q')) {
    // Without the program's swapping rules the record cannot be read: it is not converted.
    if (!VSwapMgr::Get() || !VSwapMgr::Get()->GetTemplate(kMenuTemplate)) return false;
    SwapResourceByType(1, type, sLONG(data.size()), data.data());
    FixOldMenuItems(data);
    auto menu = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu);
    menu->SetIdProperty(id);
    menu->SetDistantId(id);
    menu->SetDistantName(MenuText(data, 2, 22));
    for (sLONG i = 0, n = CountMenuItems(data); i < n; ++i) {
      const size_t at = kMenuHeader + size_t(i) * kMenuItem;
      auto item = VRefPtr<VTreeMenuItem>::Adopt(menu->NewMenuItemAt(0));
      const uWORD flags = uWORD(ItemWord(data, at + 64));
      item->SetText(MenuText(data, at, 32), false);
      item->SetStandardAction(ItemWord(data, at + 74));
      const VString method = MenuText(data, at + 32, 32);
      if (!method.IsEmpty()) item->SetMethodName(method);
      if (const sLONG icon = ItemLong(data, at + 82); icon > 0) item->SetToolbarIconId(icon);
      item->SetAccessGroup(ItemWord(data, at + 72));
      item->SetOwner(ItemWord(data, at + 70));
      item->SetCheckable(true);
      item->SetChecked((flags & 0x0080) ? 1 : 0);
      item->SetEnabled((flags & 0x0100) != 0);
      if (flags & 0x0200) item->SetSeparator(true);
      if ((flags & 0x0400) && at + 68 < data.size() && data[at + 68] != 0) {
        VString key;
        MacStringToVString(reinterpret_cast<const char*>(&data[at + 68]), 1, key);
        item->SetKeyString(key);
      }
      item->SetStyle(((flags >> 15) & 1) + 2 * ((flags >> 14) & 1) + 4 * ((flags >> 13) & 1));
      item->SetExecuteWithoutValidating((flags & 0x0040) != 0);
      item->SetStartNewProcess((flags & 0x0001) != 0);
      item->SetModifiers((flags >> 5) & 1);
    }
    Bytes bytes = BagBytes(*menu);
    if (bytes.empty()) return false;
    data.swap(bytes);
    return true;
  }
  return false;
}

bool VLegacyMenuConverter::AddAutomaticEditMenu(CPseudoResContainer& store) const {
  if (fNeedEditMenu.empty()) return true;
  auto edit = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu);
  edit->SetIdProperty(kAutomaticEditMenuID);
  edit->SetDistantId(kAutomaticEditMenuID);
  edit->SetDistantName(VString(":xliff:CommonMenuEdit"));
  struct Entry {
    const char* text;
    sLONG action;
    const char* key;
  };
  static const Entry kEntries[] = {{":xliff:CommonMenuItemUndo", 17, "Z"},      {nullptr, 0, nullptr},
                                   {":xliff:CommonMenuItemCut", 18, "X"},       {":xliff:CommonMenuItemCopy", 19, "C"},
                                   {":xliff:CommonMenuItemPaste", 20, "V"},     {":xliff:CommonMenuItemClear", 21, nullptr},
                                   {":xliff:CommonMenuItemSelectAll", 22, "A"}, {nullptr, 0, nullptr},
                                   {":xliff:CommonMenuItemShowClipboard", 23, nullptr}};
  for (const Entry& e : kEntries) {
    auto item = VRefPtr<VTreeMenuItem>::Adopt(edit->NewMenuItemAt(0));
    if (!e.text) {
      item->SetText(VString("(-"), false);
      item->SetSeparator(true);
      continue;
    }
    item->SetText(VString(e.text), false);
    item->SetStandardAction(e.action);
    item->SetCheckable(true);
    item->SetEnabled(true);
    if (e.key) item->SetKeyString(VString(e.key));
  }
  // Bars never name a menu the store does not hold.
  const Bytes editBytes = BagBytes(*edit);
  if (editBytes.empty() ||
      store.WriteResource(MakeOsType('M', 'E', 'N', 'Q'), kAutomaticEditMenuID, editBytes.data(), editBytes.size()) != 0)
    return true;

  Bytes list;
  const std::vector<sLONG> lists = store.GetResourceIDs(MakeOsType('L', 'I', 'B', 'A'));
  if (lists.empty() || store.GetResource(MakeOsType('L', 'I', 'B', 'A'), lists.front(), list) != 0) return true;
  std::string named;
  for (sLONG id : MenuBarListData::Read(list)) {
    if (std::find(fNeedEditMenu.begin(), fNeedEditMenu.end(), id) == fNeedEditMenu.end()) continue;
    Bytes bytes;
    VString name;
    VValueBag bag;
    if (store.GetResource(kResType_MenuBar, id, bytes, &name) != 0 || !MenuBagFromBytes(bytes, bag)) continue;
    auto bar = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu);
    bar->LoadFromBag(bag, true);
    auto item = VRefPtr<VTreeMenuItem>::Adopt(bar->NewMenuItemAt(2));
    item->SetDistantChildrenId(kAutomaticEditMenuID);
    const Bytes changed = BagBytes(*bar);
    if (changed.empty() ||
        store.WriteResource(kResType_MenuBar, id, changed.data(), changed.size(), name.IsEmpty() ? nullptr : &name) != 0)
      continue;
    named += (name.IsEmpty() ? "(" + std::to_string(id) + ")" : name.ToUTF8()) + "  ";
  }
  if (!named.empty()) {
    VString message;
    GetLocalizedStringOrDefault(message, VString("AutomaticEditMenu"), "The menu bars below got an Edit menu: ");
    message.AppendString(VString(named.c_str()));
    ShowAlert(message, QzWindowRef());
  }
  return true;
}
