#pragma once
// The purely graphic objects: rectangles, rounded rectangles, ovals, lines and matrices. What they
// draw is their drawing description and bounds; a line runs from the bounds' top-left corner
// to their bottom-right one (the bounds may be inverted), a matrix divides its bounds into equal
// cells.
#include "design/LayoutObject.h"

class DrawingObject : public LayoutObject {
 public:
  using LayoutObject::LayoutObject;
  const nexa::sLONG* GetTypeGroup() const override;
  QZ_LAYOUT_RECORD_OVERRIDES;
  void NormalizeDrawingSpec() override;
  void GetPropertyValue(nexa::sLONG id, PropertyDisplayer& value) const override;
  bool SetPropertyValue(nexa::sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) override;
  nexa::sLONG IsPropertyApplicable(nexa::sLONG id) const override;
  // 0: hairline of width 1; positive: that width; negative: width 1.
  void SetLineWidth(nexa::sWORD width);
  void ApplyStyleVariant();
  void PrepareDrawing(nexa::VGraphicContext& context) override;
  void DrawContent(nexa::VGraphicContext& context, nexa::sWORD dh, nexa::sWORD dv, bool preview = false) override;
  // Only from another graphic object.
  void ApplyKindDefaults(const LayoutObject* source) override;

 protected:
  virtual nexa::sLONG GetChunkTag() const = 0;
  virtual nexa::uBYTE GetRecordKind() const = 0;
};

class RectObject : public DrawingObject {
 public:
  using DrawingObject::DrawingObject;
  nexa::sLONG GetObjectType() const override { return kObjectRect; }
  nexa::sLONG GetEditorKind() const override { return 2; }
  LayoutObject* Clone() const override { return new RectObject(*this); }

 protected:
  nexa::sLONG GetChunkTag() const override;
  nexa::uBYTE GetRecordKind() const override { return 2; }
};

class RoundRectObject : public RectObject {
 public:
  using RectObject::RectObject;
  nexa::sLONG GetObjectType() const override { return kObjectRoundRect; }
  nexa::sLONG GetEditorKind() const override { return 3; }
  LayoutObject* Clone() const override { return new RoundRectObject(*this); }

 protected:
  nexa::sLONG GetChunkTag() const override;
  nexa::uBYTE GetRecordKind() const override { return 3; }
};

class OvalObject : public DrawingObject {
 public:
  using DrawingObject::DrawingObject;
  nexa::sLONG GetObjectType() const override { return kObjectOval; }
  nexa::sLONG GetEditorKind() const override { return 3; }
  LayoutObject* Clone() const override { return new OvalObject(*this); }

 protected:
  nexa::sLONG GetChunkTag() const override;
  nexa::uBYTE GetRecordKind() const override { return 4; }
};

class LineObject : public DrawingObject {
 public:
  using DrawingObject::DrawingObject;
  nexa::sLONG GetObjectType() const override { return kObjectLine; }
  nexa::sLONG GetEditorKind() const override { return 6; }
  LayoutObject* Clone() const override { return new LineObject(*this); }
  const nexa::sLONG* GetTypeGroup() const override { return nullptr; }
  nexa::sLONG ReadFromStream(VLayoutReadContext& context, LayoutChunkReader& chunk) override;
  VObjectRecord* NewObjectRecord() override;
  void NormalizeDrawingSpec() override;
  void GetPropertyValue(nexa::sLONG id, PropertyDisplayer& value) const override;
  bool SetPropertyValue(nexa::sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) override;
  // Set for a line rising from left to right.
  bool GetDirection() const { return (bounds.right < bounds.left) != (bounds.bottom < bounds.top); }
  // From the first point to the second, unordered.
  LegacyRect RectFromPoints(nexa::sWORD h1, nexa::sWORD v1, nexa::sWORD h2, nexa::sWORD v2) const override {
    return LegacyRect{v1, h1, v2, h2};
  }
  // A line may be flat either way: only a point becomes 1 high.
  void ConstrainSize(nexa::sWORD& width, nexa::sWORD& height, bool fitToLines) const override;

 protected:
  nexa::sLONG GetChunkTag() const override;
  nexa::uBYTE GetRecordKind() const override { return 6; }
};

class MatrixObject : public DrawingObject {
 public:
  explicit MatrixObject(VLayoutDocument* document) : DrawingObject(document) {}
  nexa::sLONG GetObjectType() const override { return kObjectMatrix; }
  nexa::sLONG GetEditorKind() const override { return 19; }
  LayoutObject* Clone() const override { return new MatrixObject(*this); }
  bool IsMatrix() const override { return true; }
  QZ_LAYOUT_RECORD_OVERRIDES;
  void NormalizeDrawingSpec() override;
  void GetPropertyValue(nexa::sLONG id, PropertyDisplayer& value) const override;
  bool SetPropertyValue(nexa::sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) override;
  // Only from a matrix, its lines and columns too.
  void ApplyKindDefaults(const LayoutObject* source) override;

  // At least one column and one line, and two cells in all: the cells' size divides by both.
  static bool AreCountsAccepted(nexa::sLONG columns, nexa::sLONG rows);
  // Takes both counts when accepted; whether it did.
  bool SetCounts(nexa::sLONG columns, nexa::sLONG rows);

  nexa::sWORD rowCount = 2;
  nexa::sWORD columnCount = 2;

 protected:
  nexa::sLONG GetChunkTag() const override;
  nexa::uBYTE GetRecordKind() const override { return 19; }
};
