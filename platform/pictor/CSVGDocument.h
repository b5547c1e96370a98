#pragma once
// An SVG picture's data read into a document whose elements can be changed: what the SVG renderer
// component (platform/components/VSVGComponent.h) makes and works on, and what a picture object
// keeps to show the document as it stands in place of its picture's data.
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/pictor/PictorTypes.h"
#include "platform/pictor/VRect.h"

namespace nexa {

class VPicture;
class VPictureData;

// The picture's SVG data (its data for the ".svg" codec, held by outData); null when it has none.
const std::vector<uBYTE>* GetSVGData(const VPicture& picture, VRefPtr<VPictureData>& outData);

class CSVGDocument : public VRefCountable {
 public:
  // Whether the document was built from these bytes and not changed since (the picture it caches
  // is still the one).
  virtual bool IsBuiltFrom(const uBYTE* data, VSize size) const = 0;
  // Whether the document was read from these bytes, changed since or not.
  virtual bool IsReadFrom(const uBYTE* data, VSize size) const = 0;
  // The document as it stands now, serialised as UTF-8 XML.
  virtual std::string GetXML() const = 0;
  // The natural size (width and height, in SVG units).
  virtual VRect GetFrame() const = 0;
  // The picture data of the document as it stands (retained; null when it cannot be drawn).
  virtual VPictureData* RetainRendering() const = 0;
};

}  // namespace nexa
