#include "lists/VTreeStorage.h"

#include <cstring>

#include "legacy/compat/MacCharset.h"
#include "lists/VTree.h"
#include "platform/fundus/VByteSwap.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VValueBag.h"

using nexa::sLONG;
using nexa::uBYTE;
using nexa::VError;
using nexa::VString;
using nexa::VValueBag;

namespace {

const VString kListLineHeight("ListLineHeight");
const VString kEditableByUser("EditableByUser");
const VString kCustomDataLong("CustomDataLong");
const VString kCustomData("CustomData");
const VString kTreeItem("TreeItem");
const VString kTree("Tree");
const VString kIsCollapsed("IsCollapsed");

struct FlagKey {
  const char* key;
  nexa::uWORD flag;
};

// The keys of the flags, in the order the item form writes them.
constexpr FlagKey kFlagKeys[] = {
    {"FontDefined", kTreeItemFontDefined},
    {"FontSizeDefined", kTreeItemSizeDefined},
    {"FontStyleDefined", kTreeItemStyleDefined},
};
constexpr FlagKey kLaterFlagKeys[] = {
    {"IsSelectable", kTreeItemSelectable},
    {"IsEditable", kTreeItemEditable},
    {"IsCollapsedByDefault", kTreeItemCollapsed},
    {"IsFakeParenthood", kTreeItemFakeParenthood},
    {"IsExclusiveExpandable", kTreeItemExclusiveExpandable},
    {"IsHideCollapseExpand", kTreeItemHideCollapseExpand},
    {"IsCollapseExpandOnFullItem", kTreeItemCollapseExpandOnFullItem},
    {"IsSelectOnCollapseExpand", kTreeItemSelectOnCollapseExpand},
};

bool SaveListToBag(const VTree& list, VValueBag& bag, IDisplayLink* link, sLONG depth);

bool SaveItemToBag(const VTreeItem& item, VValueBag& bag, IDisplayLink* link, sLONG depth) {
  bag.SetString(VString("String"), item.GetTextRef());
  bag.SetLong(VString("Font"), item.GetFont());
  bag.SetLong(VString("FontSize"), item.GetFontSize());
  bag.SetLong(VString("FontStyle"), item.GetStyle());
  for (const FlagKey& f : kFlagKeys) bag.SetBool(VString(f.key), item.HasFlag(f.flag));
  bag.SetLong(VString("IconID"), item.GetIconRef());
  bag.SetLong(VString("SelectedIconID"), item.GetSelectedIconRef());
  bag.SetLong(VString("TreeItemRef"), item.GetRef());
  for (const FlagKey& f : kLaterFlagKeys) bag.SetBool(VString(f.key), item.HasFlag(f.flag));
  if (item.GetProperties()) {
    auto* copy = new VValueBag(*item.GetProperties());
    bag.AddElement(kCustomData, copy);
    copy->Release();
  }
  if (link && link->GetDisplayKind() == ETreeDisplayKind::kArea)
    bag.SetBool(kIsCollapsed, link->IsItemCollapsed(const_cast<VTreeItem*>(&item)));
  if (item.HasChildren()) {
    if (depth >= kMaxTreeReadDepth) return false;
    auto* sub = new VValueBag;
    bag.AddElement(kTree, sub);
    sub->Release();
    return SaveListToBag(*item.GetSubList(), *sub, link, depth + 1);
  }
  return true;
}

bool SaveListToBag(const VTree& list, VValueBag& bag, IDisplayLink* link, sLONG depth) {
  bag.SetLong(kListLineHeight, list.GetLineHeight());
  bag.SetBool(kEditableByUser, list.GetEditableByUser());
  bag.SetLong(kCustomDataLong, list.GetCustomLong());
  if (list.GetProperties()) {
    auto* copy = new VValueBag(*list.GetProperties());
    bag.AddElement(kCustomData, copy);
    copy->Release();
  }
  bool ok = true;
  for (sLONG i = 1; i <= list.GetItemCount() && ok; ++i) {
    auto* element = new VValueBag;
    bag.AddElement(kTreeItem, element);
    element->Release();
    ok = SaveItemToBag(*list.GetItemAt(i), *element, link, depth);
  }
  return ok;
}

}  // namespace

// --- value bag form ----------------------------------------------------------------------------

void VTree::SaveToBag(VValueBag& bag, IDisplayLink* link) const { SaveListToBag(*this, bag, link, 0); }

void VTreeItem::SaveToBag(VValueBag& bag, IDisplayLink* link) const { SaveItemToBag(*this, bag, link, 0); }

void VTree::LoadFromBag(const VValueBag& bag) {
  sLONG lineHeight = 0;
  if (bag.GetLong(kListLineHeight, lineHeight) && lineHeight != 0) SetLineHeight(lineHeight);
  bool editable = false;
  if (bag.GetBool(kEditableByUser, editable)) SetEditableByUser(editable);
  sLONG custom = 0;
  if (bag.GetLong(kCustomDataLong, custom)) SetCustomLong(custom);
  SetPropertiesCopy(bag.GetElement(kCustomData));
  const nexa::VBagArray* items = bag.GetElements(kTreeItem);
  for (nexa::VIndex i = 1; items && i <= items->GetCount(); ++i) {
    VTreeItem* item = NewItemAt(0);
    item->LoadFromBag(*items->GetNth(i));
    item->Release();
  }
}

void VTreeItem::LoadFromBag(const VValueBag& bag) {
  VString text;
  if (bag.GetString(VString("String"), text)) fText = text;
  bag.GetLong(VString("Font"), fFont);
  bag.GetLong(VString("FontSize"), fFontSize);
  bag.GetLong(VString("FontStyle"), fStyle);
  bag.GetLong(VString("IconID"), fIconRef);
  bag.GetLong(VString("SelectedIconID"), fSelectedIconRef);
  bag.GetLong(VString("TreeItemRef"), fRef);
  for (const auto* table : {&kFlagKeys[0], &kLaterFlagKeys[0]}) {
    const size_t count = table == &kFlagKeys[0] ? std::size(kFlagKeys) : std::size(kLaterFlagKeys);
    for (size_t k = 0; k < count; ++k) {
      bool on = false;
      if (bag.GetBool(VString(table[k].key), on)) SetFlag(table[k].flag, on);
    }
  }
  bool collapsed = false;
  if (bag.GetBool(kIsCollapsed, collapsed)) SetCollapsed(collapsed);
  SetPropertiesCopy(bag.GetElement(kCustomData));
  if (const VValueBag* tree = bag.GetElement(kTree)) {
    if (VTree* sub = RetainSubList()) {
      sub->LoadFromBag(*tree);
      sub->Release();
    }
  }
  if (fIconRef != 0) {
    MakeIconPicture();
    Changed();
  }
}

// --- "TREE" form -------------------------------------------------------------------------------

VError WriteTreeBytes(nexa::VStream& stream, const VTree* list) {
  if (!list) return nexa::VE_INVALID_PARAMETER;
  VValueBag bag;
  if (!SaveListToBag(*list, bag, list->GetLinkAt(1), 0)) return nexa::VE_INVALID_PARAMETER;
  nexa::VPtrStream bytes;
  bytes.SetBigEndian();
  VError err = bytes.OpenWriting();
  if (err == nexa::VE_OK) err = bag.WriteToStream(&bytes);
  bytes.CloseWriting();
  if (err != nexa::VE_OK) return err;
  stream.PutLong(sLONG(bytes.GetDataSize()));
  stream.PutData(bytes.GetDataPtr(), bytes.GetDataSize());
  return stream.GetLastError();
}

std::vector<uBYTE> NewTreeBytesHandle(const VTree* list) {
  nexa::VPtrStream stream;
  stream.SetBigEndian();
  std::vector<uBYTE> result;
  if (stream.OpenWriting() != nexa::VE_OK) return result;
  stream.PutLong(kTreeFormTag);
  stream.PutLong(1);
  const VError err = WriteTreeBytes(stream, list);
  stream.CloseWriting();
  if (err != nexa::VE_OK) return result;
  const auto* data = static_cast<const uBYTE*>(stream.GetDataPtr());
  result.assign(data, data + stream.GetDataSize());
  return result;
}

sLONG ReadTreeVersion(nexa::VStream& stream) {
  sLONG tag = 0, version = 0;
  if (stream.GetLong(tag) != nexa::VE_OK || stream.GetLong(version) != nexa::VE_OK) return 0;
  return tag == kTreeFormTag ? version : 0;
}

VTree* ReadTreeBytes(nexa::VStream& stream, VQzDatabase* database) {
  sLONG n = 0;
  if (stream.GetLong(n) != nexa::VE_OK || n <= 0 || nexa::sLONG8(n) > stream.GetRemaining()) return nullptr;
  std::vector<uBYTE> bytes(static_cast<size_t>(n));
  if (stream.GetData(bytes.data(), bytes.size()) != nexa::VE_OK) return nullptr;
  nexa::VConstPtrStream bagStream(bytes.data(), bytes.size());
  bagStream.SetBigEndian();
  if (bagStream.OpenReading() != nexa::VE_OK) return nullptr;
  VValueBag bag;
  const VError err = bag.ReadFromStream(&bagStream);
  bagStream.CloseReading();
  if (err != nexa::VE_OK) return nullptr;
  auto* list = new VTree(database);
  list->LoadFromBag(bag);
  return list;
}

// --- legacy form -------------------------------------------------------------------------------

namespace {

constexpr size_t kLegacyHeaderSize = 44;
constexpr size_t kLegacyRecordSize = 50;

sLONG BigLong(const uBYTE* p) { return sLONG(nexa::uLONG(p[0]) << 24 | nexa::uLONG(p[1]) << 16 | nexa::uLONG(p[2]) << 8 | p[3]); }

// Reads one entry of a level: false at the level's end (its 0 word) or on a read error.
bool ReadLegacyEntry(nexa::VStream& stream, uBYTE (&record)[kLegacyRecordSize], VString& text, bool* outError) {
  *outError = false;
  nexa::sWORD word = 0;
  if (stream.GetWord(word) != nexa::VE_OK) {
    *outError = true;
    return false;
  }
  if (word == 0) return false;
  if (stream.GetData(record, kLegacyRecordSize) != nexa::VE_OK) {
    *outError = true;
    return false;
  }
  const uBYTE inlineLength = std::min<uBYTE>(record[10], 35);
  MacStringToVString(record + 11, inlineLength, text);
  if (record[47] != 0) {
    uBYTE length = 0;
    uBYTE buffer[255];
    if (stream.GetByte(length) != nexa::VE_OK || stream.GetData(buffer, length) != nexa::VE_OK) {
      *outError = true;
      return false;
    }
    MacStringToVString(buffer, length, text);
  }
  return true;
}

}  // namespace

VTree* ReadLegacyTree(nexa::VStream& stream, VQzDatabase* database) {
  uBYTE header[kLegacyHeaderSize];
  if (stream.GetData(header, sizeof header) != nexa::VE_OK) return nullptr;
  auto* top = new VTree(database);
  // The levels being read, outermost first; a child level is read right after its item.
  std::vector<VTree*> levels{top};
  while (!levels.empty()) {
    VTree* level = levels.back();
    uBYTE record[kLegacyRecordSize];
    VString text;
    bool error = false;
    if (!ReadLegacyEntry(stream, record, text, &error)) {
      if (error) break;  // a read error ends every level; what was read stays
      levels.pop_back();
      continue;
    }
    const sLONG ref = BigLong(record + 4);
    VTreeItem* item = level->AddNewItem(text, ref, BigLong(record), nullptr, 0);
    if (record[8] != 0) item->SetStyle(record[8]);
    item->SetLongProperty(VString("X"), ref);
    item->SetLongProperty(VString("Xl"), ref);
    item->SetEnterable(record[9] != 0);
    if (record[46] != 0) {
      if (sLONG(levels.size()) >= kMaxTreeReadDepth) {
        item->Release();
        break;  // nesting beyond what is read is taken as damage
      }
      auto* child = new VTree(database);
      item->SetSubList(child);
      item->SetCollapsed(false);
      child->Release();  // held by its item
      levels.push_back(child);
    }
    item->Release();
  }
  const sLONG lineHeight = nexa::sWORD(header[38] << 8 | header[39]);
  if (lineHeight != 0) top->SetLineHeight(lineHeight);
  top->SetEditableByUser(header[37] != 0);
  top->SetIcon(BigLong(header + 32));
  return top;
}

VTree* ReadTreeFromBytes(const std::vector<uBYTE>* blob, sLONG& ioOffset, VQzDatabase* database) {
  if (!blob || ioOffset < 0 || nexa::sLONG8(ioOffset) > nexa::sLONG8(blob->size()) + 10) return nullptr;
  const size_t start = std::min(size_t(ioOffset), blob->size());
  nexa::VConstPtrStream stream(blob->data() + start, blob->size() - start);
  stream.SetBigEndian();
  if (stream.OpenReading() != nexa::VE_OK) return nullptr;
  VTree* list = nullptr;
  const sLONG version = ReadTreeVersion(stream);
  if (version == 1) {
    list = ReadTreeBytes(stream, database);
  } else if (version == 0) {
    stream.SetPos(0);
    stream.ResetLastError();
    sLONG tag = 0;
    if (stream.GetLong(tag) == nexa::VE_OK &&
        (tag == kLegacyTreeTag || tag == sLONG(nexa::ByteSwapLong(nexa::uLONG(kLegacyTreeTag)))))
      list = ReadLegacyTree(stream, database);
  }
  if (list) ioOffset = sLONG(start + size_t(stream.GetPos()));
  stream.CloseReading();
  return list;
}

VTree* ReadStoredTree(const std::vector<uBYTE>& bytes, VQzDatabase* database) {
  nexa::VConstPtrStream stream(bytes.data(), bytes.size());
  stream.SetBigEndian();
  if (stream.OpenReading() != nexa::VE_OK) return nullptr;
  VTree* list = nullptr;
  if (bytes.size() >= 4 && BigLong(bytes.data()) == kTreeFormTag) {
    if (ReadTreeVersion(stream) == 1) list = ReadTreeBytes(stream, database);
  } else {
    list = ReadLegacyTree(stream, database);
  }
  stream.CloseReading();
  return list;
}

bool ConvertLegacyTreeHandle(std::vector<uBYTE>& ioBytes) {
  nexa::VConstPtrStream stream(ioBytes.data(), ioBytes.size());
  stream.SetBigEndian();
  VTree* list = stream.OpenReading() == nexa::VE_OK ? ReadLegacyTree(stream, nullptr) : nullptr;
  stream.CloseReading();
  if (!list) list = new VTree(nullptr);
  std::vector<uBYTE> converted = NewTreeBytesHandle(list);
  list->Release();
  if (converted.empty()) return false;
  ioBytes.swap(converted);
  return true;
}
