#pragma once
#include "platform/pictor/VPictureData.h"

typedef struct _RsvgHandle RsvgHandle;

namespace nexa {

// An SVG picture, drawn by librsvg at any size. Its natural size is the document's width and
// height at 72 units an inch (its view box when it gives no size; 100 x 100 when neither).
// External resources are not loaded.
class VPictureData_Vector : public VPictureData {
 public:
  VPictureData_Vector(VPictureDataProvider* provider, const VPictureCodec* decoder);

  // What an element (by its id) paints, in the document's units over its natural frame: its
  // bounds (false when it paints nothing or there is no such element), and whether its painted
  // pixels cover a point.
  bool GetElementBounds(const VString& id, VRect& outBounds) const;
  bool ElementPaintsAt(const VString& id, const VPoint& point) const;

  // How many times librsvg went through an SVG document (to draw it, measure an element or draw
  // one alone), in the whole process: what finding elements costs, counted, not timed.
  static uLONG CountDocumentPasses();

 protected:
  ~VPictureData_Vector() override;
  VError DoLoad(sLONG& outWidth, sLONG& outHeight) override;
  VError DoDraw(cairo_t* cr, bool printing) const override;

 private:
  RsvgHandle* fHandle = nullptr;
  GReal fWidth = 0, fHeight = 0;
  mutable std::mutex fDrawMutex;  // one librsvg handle draws once at a time
};

}  // namespace nexa
