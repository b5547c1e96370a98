// SVG pictures from outside as the SVG renderer component reads them: the document parsed into
// its DOM, every element with an id asked for its bounds and its attribute read, the element at a
// few points and inside the frame looked for, one attribute set and the document drawn again.
#include <string>

#include "fuzz/FuzzTarget.h"
#include "platform/components/VSVGComponent.h"
#include "platform/pictor/PictorSetup.h"

QZ_FUZZ_SETUP(svg_document) {
  nexa::PictorSetup(nexa::VString((std::string(QZ_SOURCE_DIR) + "/platform/pictor/fonts/fonts.conf").c_str()));
  nexa::RegisterSVGComponent();
}

namespace {
constexpr size_t kMaxIDs = 64;
constexpr size_t kMaxXML = 64 * 1024;
}  // namespace

QZ_FUZZ_TARGET(svg_document) {
  using namespace nexa;
  if (size > kMaxXML) return 0;
  VRefPtr<CSVGComponent> svg = VRefPtr<CSVGComponent>::Adopt(RetainSVGComponent());
  VRefPtr<CSVGDocument> document = VRefPtr<CSVGDocument>::Adopt(svg->RetainDocument(data, size));
  if (!document) return 0;
  // The bounds of every id are measured once per drawing, each a walk of the whole drawing, and
  // the element at a point renders each candidate: the cost grows with the ids times the drawing,
  // and most with nested filters (an element is measured through its ancestors' filters). Counted
  // in the document as parsed (entities expanded): 31 nested blurred groups (63 ids) took 12 s in
  // the unoptimised sanitizer build on a loaded machine, 8 groups 1 s; 512 flat ids 2 s.
  const std::string xml = document->GetXML();
  size_t idCount = 0;
  for (size_t at = xml.find("id="); at != std::string::npos && idCount <= kMaxIDs; at = xml.find("id=", at + 3))
    ++idCount;
  if (xml.size() > kMaxXML || idCount > kMaxIDs) return 0;
  const VRect frame = document->GetFrame();
  const std::vector<VString> ids = svg->GetElementIDsInRect(*document, frame);
  for (const VPoint& p : {VPoint(frame.GetWidth() / 2, frame.GetHeight() / 2), VPoint(1, 1)}) {
    svg->GetElementIDAtPoint(*document, p, false);
    svg->GetElementIDAtPoint(*document, p, true);
  }
  const VString first = ids.empty() ? VString("a") : ids.front();
  VRect bounds;
  svg->GetElementBounds(*document, first, bounds);
  VString value;
  svg->GetElementAttribute(*document, first, VString("fill"), value);
  bool redraw = false;
  svg->SetElementAttributes(*document, first, {{VString("fill"), VString("#123456")}}, &redraw);
  document->GetXML();
  document->GetFrame();
  return 0;
}
