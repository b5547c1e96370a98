#pragma once
// A drag of data between frames: it finds the drop target under the pointer (only frames whose
// properties accept the drag), tells targets when the drag enters (0), leaves (1) and moves
// within their hot area (2), and drops on the last one.
#include "legacy/toolbox/dragdrop/VDragger.h"
#include "legacy/toolbox/graphics/VShape.h"

namespace oldbox {

class VDragScrap;

class VDragDropDragger : public VDragger {
 public:
  VDragDropDragger(VFrame* source, const VClic& click, sLONG kinds);
  // From the host's drag record: kinds at 0, the hot rectangle at 4 (top, left, bottom, right,
  // 16-bit each), the drag reference at 18; all in the host's byte order.
  static VDragDropDragger* FromHostRecord(const uBYTE* record);
  explicit VDragDropDragger(sLONG dragReference);
  // From the host's drag block: the drag reference at byte 78, the kinds at 82; no hot area.
  static VDragDropDragger* FromHostBlock(const uBYTE* block);
  ~VDragDropDragger() override;

  void BeginDrag(DragDropInfo& info) override;
  void TrackTo(VFrame* previous, VFrame* target, sLONG dx, sLONG dy, DragDropInfo& info) override;
  void EndDrag(VFrame* target, DragDropInfo& info) override;
  VFrame* LocateTarget(void* nativeWindow, sLONG x, sLONG y) override;
  // The feedback shape framed in inverting mode through the source's painter: twice erases it.
  void DrawFeedback(bool hiding) override;
  sLONG GetKinds() const override { return fKinds; }
  const VDragDropProperties* GetSourceProperties() const override { return fSourceProperties; }

  // Adopts the properties.
  void SetSourceProperties(VDragDropProperties* properties);
  // The source's properties as the host's block gives them; a block that is not whole (a count
  // past its capacity, fewer bytes than its entries need) is refused, and the drag offers
  // nothing.
  bool SetSourcePropertiesFromHost(const void* block, size_t size);
  void SetHotRect(const VRect& rect) { fHotRect = rect; }
  sLONG GetDragReference() const { return fDragReference; }
  // The drag's data, made on first use.
  VDragScrap* GetScrap();

 private:
  // The pointer in the frame's coordinates.
  void PointIn(VFrame* frame, sLONG screenX, sLONG screenY, sLONG& x, sLONG& y) const;

  VRect fHotRect;
  sLONG fKinds = 0;
  VDragDropProperties* fSourceProperties = nullptr;
  sLONG fDragReference = 0;
  VDragScrap* fScrap = nullptr;
};

}  // namespace oldbox
