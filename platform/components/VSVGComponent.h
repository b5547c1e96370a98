#pragma once
// The SVG renderer component ('svg1'): an SVG picture's data parsed once into a DOM document, whose
// elements are found by id, by a point or inside a rectangle, whose attributes are read and set,
// and which is drawn again by librsvg from the DOM as it stands. Coordinates are the SVG's own at
// 72 units an inch, the document's natural size as its picture has it.
//
// The parser loads no outside entity, DTD or file: a document that names one gets nothing for it.
#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus_ipc/VComponentManager.h"
#include "platform/pictor/CSVGDocument.h"
#include "platform/pictor/VRect.h"

typedef struct _cairo cairo_t;

namespace nexa {

constexpr OsType kSVGComponentType = MakeOsType('s', 'v', 'g', '1');

using SVGAttributePairs = std::vector<std::pair<VString, VString>>;

class CSVGComponent : public CComponent {
 public:
  OsType GetComponentType() const override { return kSVGComponentType; }

  // A new document of the bytes, retained for the caller; null when they are no SVG document.
  virtual CSVGDocument* RetainDocument(const uBYTE* data, VSize size) = 0;

  // The id of the topmost element that has one and covers the point: by its painted pixels, or
  // with `byBounds` by its bounding box alone. Empty when none.
  virtual VString GetElementIDAtPoint(CSVGDocument& document, const VPoint& point, bool byBounds) = 0;
  // The ids of the elements whose painted bounds lie inside the rectangle, in document order.
  virtual std::vector<VString> GetElementIDsInRect(CSVGDocument& document, const VRect& rect) = 0;
  // The bounds of what the element paints; false (and an empty rectangle) for an unknown id or an
  // element that paints nothing.
  virtual bool GetElementBounds(CSVGDocument& document, const VString& id, VRect& outBounds) = 0;

  // False for an unknown id or an attribute the element does not have.
  virtual bool GetElementAttribute(CSVGDocument& document, const VString& id, const VString& name,
                                   VString& outValue) = 0;
  // Sets the attributes in order; false, and nothing changed, for an unknown id, a name that is
  // no XML name (or declares a namespace, or has an unbound prefix), a value holding a character
  // XML does not allow, or values the document no longer draws with. outRedraw: whether the
  // drawing changed (the document is drawn again).
  virtual bool SetElementAttributes(CSVGDocument& document, const VString& id, const SVGAttributePairs& pairs,
                                    bool* outRedraw) = 0;

  // Draws the document with its natural frame mapped onto the rectangle.
  virtual VError DrawDocument(CSVGDocument& document, cairo_t* cr, const VRect& rect) = 0;
};

// Makes the component known to the component manager.
void RegisterSVGComponent();

// The component, retained for the caller; null when it is not there.
CSVGComponent* RetainSVGComponent();

}  // namespace nexa
