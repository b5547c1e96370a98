#include "design/toolbox/ME_TipsWindow.h"

#include <new>
#include <utility>

#include "platform/pictor/VColor.h"

using namespace nexa;

namespace {
ME_TipsWindow* gCurrentWindow = nullptr;
}

sLONG TipsListView::AppendRow(sLONG itemData) {
  fItemData.push_back(itemData);
  return GetRowCount() - 1;
}

void TipsListView::SetItemData(sLONG row, sLONG itemData) {
  if (row >= 0 && row < GetRowCount()) fItemData[size_t(row)] = itemData;
}

void TipsListView::DeleteAllRows() {
  fItemData.clear();
  fSelected = -1;
}

bool TipsListView::GetItemData(sLONG row, sLONG& outItemData) const {
  if (row < 0 || row >= GetRowCount()) return false;
  outItemData = fItemData[size_t(row)];
  return true;
}

sLONG TipsListView::GetNextSelectedRow(sLONG after) const { return fSelected > after ? fSelected : -1; }

void TipsListView::SelectRow(sLONG row) { fSelected = row >= 0 && row < GetRowCount() ? row : -1; }

ME_TipsWindow::ME_TipsWindow(ITipInfoArray* tips, const VColor* backColor) {
  if (backColor) SetBackColor(*backColor);
  SetTips(tips);
  gCurrentWindow = this;
}

ME_TipsWindow::~ME_TipsWindow() {
  if (gCurrentWindow == this) gCurrentWindow = nullptr;
}

ME_TipsWindow* ME_TipsWindow::GetCurrentWindow() { return gCurrentWindow; }

void ME_TipsWindow::SetTips(ITipInfoArray* tips) {
  fTips = VRefPtr<ITipInfoArray>(tips);
  fList.DeleteAllRows();
  const sLONG count = tips ? tips->GetCount() : 0;
  for (sLONG i = 0; i < count; ++i)
    if (!tips->GetTipInfoAt(i)->IsHidden()) fList.AppendRow(i);
}

ITipInfo* ME_TipsWindow::GetTipInfoOfRow(sLONG row) const {
  sLONG index = -1;
  if (!fList.GetItemData(row, index) || index < 0 || !fTips) return nullptr;
  return fTips->GetTipInfoAt(index);
}

sLONG ME_TipsWindow::GetSelectedRow() const { return fList.GetNextSelectedRow(-1); }

const VColor* ME_TipsWindow::SetBackColor(const VColor& color) {
  // Copied before the old colour goes, so the window's own colour may be given.
  std::unique_ptr<VColor> copy(new (std::nothrow) VColor(color));
  fBackColor = std::move(copy);
  return fBackColor.get();
}
