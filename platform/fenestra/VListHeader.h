#pragma once
// A list header: a row of items over the columns of a list, each with a title, a width within
// its limits, and flags (resizable, movable, visible), a sort indicator, a selected state, a
// text colour and alignment. The mouse resizes an item by the edge at its right, moves a
// movable item among the movable ones, and clicks an item; a delegate hears each.
#include <vector>

#include "platform/fenestra/VFrame.h"
#include "platform/pictor/VColor.h"

namespace nexa {

enum : sLONG { kHeaderSortNone = 0, kHeaderSortAscending = 1, kHeaderSortDescending = 2 };

struct VListHeaderItem {
  sLONG id = 0;
  VString title;
  GReal width = 80, minWidth = 16, maxWidth = 32000;
  bool resizable = true, movable = false, visible = true;
  sLONG sort = kHeaderSortNone;
  bool selected = false;
  VColor textColor{0, 0, 0};
  sLONG align = AL_LEFT;
};

class IListHeaderDelegate {
 public:
  virtual ~IListHeaderDelegate() = default;
  virtual void DoHeaderItemClicked(sLONG /*id*/, VMouseEvent* /*event*/) {}
  virtual void DoHeaderItemResized(sLONG /*id*/, GReal /*width*/) {}
  virtual void DoHeaderItemMoved(sLONG /*id*/, sLONG /*newPosition*/) {}
};

class VListHeader : public VUserFrame {
 public:
  explicit VListHeader(const VRect& bounds);

  // Answers the new item's id.
  sLONG AppendItem(const VString& title, GReal width, bool resizable = true, bool movable = false, GReal minWidth = 16,
                   GReal maxWidth = 32000, bool visible = true);
  void RemoveAllItems();
  void DeleteItem(sLONG id);
  sLONG CountItems() const { return sLONG(fItems.size()); }
  // Null for an id that is gone.
  const VListHeaderItem* GetItem(sLONG id) const;
  const VListHeaderItem* GetItemAt(sLONG position) const;
  sLONG GetItemPosition(sLONG id) const;  // -1 when gone

  void SetItemTitle(sLONG id, const VString& title);
  // Kept within the item's limits.
  void SetItemWidth(sLONG id, GReal width);
  void SetItemLimits(sLONG id, GReal minWidth, GReal maxWidth);
  void SetItemResizable(sLONG id, bool resizable);
  void SetItemMovable(sLONG id, bool movable);
  void SetItemVisible(sLONG id, bool visible);
  void SetItemSortIndicator(sLONG id, sLONG sort);
  void SetItemSelected(sLONG id, bool selected);
  void SetItemTextColor(sLONG id, const VColor& color);
  void SetItemAlignment(sLONG id, sLONG align);
  void MoveItem(sLONG id, sLONG newPosition);

  // Where an item stands, in the header's coordinates (empty when hidden or gone).
  VRect GetItemBounds(sLONG id) const;
  // The item under x, -1 for none; the item whose right edge is within 3 pixels of x.
  sLONG HitItem(GReal x) const;
  sLONG HitResizeEdge(GReal x) const;
  static constexpr GReal kEdgeSlop = 3;

  void SetDelegate(IListHeaderDelegate* delegate) { fDelegate = delegate; }

  void DoDraw(VGraphicContext* gc, const VRect& updateRect) override;
  bool DoMouseDown(const VPoint& pos, VMouseEvent* event) override;
  bool DoMouseMoved(const VPoint& pos, VMouseEvent* event) override;

 protected:
  ~VListHeader() override;

 private:
  VListHeaderItem* Find(sLONG id);
  friend class VListHeaderResizer;
  friend class VListHeaderMover;
  std::vector<VListHeaderItem> fItems;
  sLONG fNextID = 1;
  sLONG fPressed = -1;
  IListHeaderDelegate* fDelegate = nullptr;
};

}  // namespace nexa
