#pragma once
// The method editor's type-ahead pop-up: one row per shown entry of its entry table. A row keeps
// the index of its entry as its item data, since hidden entries are skipped and row 1 can show
// entry 3; every lookup goes row -> item data -> entry of the current table. One pop-up is open
// at a time.
#include <memory>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VColor;
}

// One type-ahead entry: what the list shows, what replaces the typed word, its syntax style.
class ITipInfo : public nexa::VRefCountable {
 public:
  ITipInfo(nexa::sWORD kind, const nexa::VString& text) : fDisplayText(text), fInsertText(text), fKind(kind) {}
  const nexa::VString& GetDisplayText() const { return fDisplayText; }
  const nexa::VString& GetInsertText() const { return fInsertText; }
  void SetDisplayText(const nexa::VString& text) { fDisplayText = text; }
  void SetInsertText(const nexa::VString& text) { fInsertText = text; }
  nexa::sWORD GetKind() const { return fKind; }
  // A hidden entry is kept in the table but given no row.
  bool IsHidden() const { return fHidden; }
  void SetHidden(bool hidden) { fHidden = hidden; }

 private:
  nexa::VString fDisplayText, fInsertText;
  nexa::sWORD fKind = 0;
  bool fHidden = false;
};

class ITipInfoArray : public nexa::VRefCountable {
 public:
  // Takes the caller's reference.
  void Append(ITipInfo* adopted) { fTips.push_back(nexa::VRefPtr<ITipInfo>::Adopt(adopted)); }
  nexa::sLONG GetCount() const { return nexa::sLONG(fTips.size()); }
  // As the array holds it, not retained; null outside 0..count-1.
  ITipInfo* GetTipInfoAt(nexa::sLONG index) const {
    return index >= 0 && index < GetCount() ? fTips[size_t(index)].Get() : nullptr;
  }

 private:
  std::vector<nexa::VRefPtr<ITipInfo>> fTips;
};

// The pop-up's list: rows numbered from 0, each with its item data, one row selected at most.
class TipsListView {
 public:
  nexa::sLONG GetRowCount() const { return nexa::sLONG(fItemData.size()); }
  nexa::sLONG AppendRow(nexa::sLONG itemData);
  void SetItemData(nexa::sLONG row, nexa::sLONG itemData);
  void DeleteAllRows();
  // False when the list has no such row.
  bool GetItemData(nexa::sLONG row, nexa::sLONG& outItemData) const;
  // The first selected row after `after` (-1: from the first row); -1 when there is none.
  nexa::sLONG GetNextSelectedRow(nexa::sLONG after) const;
  // -1 (or a row the list does not have) selects nothing.
  void SelectRow(nexa::sLONG row);

 private:
  std::vector<nexa::sLONG> fItemData;
  nexa::sLONG fSelected = -1;
};

class ME_TipsWindow : public nexa::VObject {
 public:
  // Becomes the current window; the colour, when given, is copied.
  explicit ME_TipsWindow(ITipInfoArray* tips, const nexa::VColor* backColor = nullptr);
  ~ME_TipsWindow() override;
  ME_TipsWindow(const ME_TipsWindow&) = delete;
  ME_TipsWindow& operator=(const ME_TipsWindow&) = delete;

  // Null before the first pop-up and once the open one is gone.
  static ME_TipsWindow* GetCurrentWindow();

  // Retains the new table and rebuilds every row from it.
  void SetTips(ITipInfoArray* tips);
  ITipInfoArray* GetTips() const { return fTips.Get(); }
  TipsListView& GetList() { return fList; }

  // The row's entry as the table holds it (valid while the table does); null for a row the list
  // lacks or whose item data names no entry.
  ITipInfo* GetTipInfoOfRow(nexa::sLONG row) const;
  // The first selected row; -1 when none is.
  nexa::sLONG GetSelectedRow() const;
  // The window keeps a copy, the one returned, until the next call or its end; null when the
  // copy could not be made (the rows then take the list's own background).
  const nexa::VColor* SetBackColor(const nexa::VColor& color);
  const nexa::VColor* GetBackColor() const { return fBackColor.get(); }

 private:
  nexa::VRefPtr<ITipInfoArray> fTips;
  TipsListView fList;
  std::unique_ptr<nexa::VColor> fBackColor;
};
