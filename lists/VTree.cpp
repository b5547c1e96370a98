#include "lists/VTree.h"

#include <map>

using nexa::sLONG;
using nexa::VString;

namespace {
// Lists are made and used on the GUI thread only.
std::map<sLONG, VTree*>& Registry() {
  static std::map<sLONG, VTree*> registry;
  return registry;
}
sLONG gNextListRef = 0;
}  // namespace

VTree::VTree() : fListRef(++gNextListRef) { Registry()[fListRef] = this; }

VTree::~VTree() { Registry().erase(fListRef); }

const VTreeItem* VTree::GetItemAt(sLONG position) const {
  if (position < 1 || position > GetItemCount()) return nullptr;
  return &fItems[size_t(position - 1)];
}

const VTreeItem* VTree::FindTreeItemByRef(sLONG ref) const {
  for (const VTreeItem& item : fItems)
    if (item.GetRef() == ref) return &item;
  return nullptr;
}

const VTreeItem* VTree::FindItemByText(const VString& text) const {
  for (const VTreeItem& item : fItems)
    if (item.GetTextRef().EqualToString(text)) return &item;
  return nullptr;
}

void VTree::AppendItem(const VString& text, sLONG ref) { fItems.emplace_back(text, ref); }

VTree* VTreeCommands::RetainTreeByRef(sLONG ref) {
  if (ref == 0 || ref == -1) return nullptr;
  auto found = Registry().find(ref);
  if (found == Registry().end()) return nullptr;
  found->second->Retain();
  return found->second;
}
