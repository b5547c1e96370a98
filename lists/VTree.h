#pragma once
// A hierarchical list of the language: items with a text and a reference number, known to the
// language by the list's own reference number. The top level is what choice lists and the
// controls that show them use; sub-lists are not kept yet.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VTreeItem {
 public:
  VTreeItem(const nexa::VString& text, nexa::sLONG ref) : fText(text), fRef(ref) {}
  const nexa::VString& GetTextRef() const { return fText; }
  void GetText(nexa::VString& out) const { out = fText; }
  nexa::sLONG GetRef() const { return fRef; }

 private:
  nexa::VString fText;
  nexa::sLONG fRef;
};

class VTree : public nexa::VRefCountable {
 public:
  // Registered under a new reference number until its last release.
  VTree();
  nexa::sLONG GetListRef() const { return fListRef; }
  // -1 when the list was not made from a choice list of the database.
  nexa::sLONG GetChoiceListId() const { return fChoiceListId; }
  void SetChoiceListId(nexa::sLONG id) { fChoiceListId = id; }

  nexa::sLONG GetItemCount() const { return nexa::sLONG(fItems.size()); }
  // 1-based; null outside 1..count.
  const VTreeItem* GetItemAt(nexa::sLONG position) const;
  const VTreeItem* FindTreeItemByRef(nexa::sLONG ref) const;
  // The first top-level item whose text equals the text, compared as the language compares
  // texts (case and diacritics ignored).
  const VTreeItem* FindItemByText(const nexa::VString& text) const;
  void AppendItem(const nexa::VString& text, nexa::sLONG ref);

 protected:
  ~VTree() override;

 private:
  nexa::sLONG fListRef;
  nexa::sLONG fChoiceListId = -1;
  std::vector<VTreeItem> fItems;
};

class VTreeCommands {
 public:
  // The list of that reference number, retained for the caller; null for 0, -1 or an unknown
  // number.
  static VTree* RetainTreeByRef(nexa::sLONG ref);
};

// The list of a reference, retained (null when none); the caller releases it.
inline VTree* RetainTreeFromRef(nexa::sLONG ref) { return VTreeCommands::RetainTreeByRef(ref); }
