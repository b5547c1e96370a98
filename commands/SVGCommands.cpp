// SVG pictures by element, through the SVG renderer component: the element at a point or inside a
// rectangle, attributes read and set, pictures made from XML trees. Coordinates are the picture's
// as displayed, taken into the SVG's own space by the inverse of the picture's matrix.
#include <libxml/tree.h>

#include <cmath>
#include <string>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/FormObjectDesignation.h"
#include "commands/XmlCommandSupport.h"
#include "forms/objects/controls/VFormObject_Picture.h"
#include "forms/objects/controls/VPictureViewer.h"
#include "language/interpreter/calcblock.h"
#include "language/values/VDataSource.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"
#include "platform/components/VSVGComponent.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "runtime/VQzLegacyGlobals.h"
#include "sql/VXMLSettings.h"
#include "xml/XMLMgr.h"

using nexa::sLONG;
using nexa::VPicture;
using nexa::VString;

namespace {

const VString kSVGIdentifier(".svg");

// The picture objects of the form that the first parameters designate (`*` and a name, or the
// variable or field they show), in the form's order; none outside a form.
std::vector<VFormObject_Picture*> DesignatedPictureObjects(const FormObjectDesignation& designation) {
  std::vector<VFormObject_Picture*> objects;
  designation.ForEach([&](VFormObject& object) {
    if (auto* picture = dynamic_cast<VFormObject_Picture*>(&object)) objects.push_back(picture);
  });
  return objects;
}

// The object's cached SVG document, or one the renderer builds from its picture's data, which
// the object then caches; null when its picture holds no SVG it reads.
nexa::VRefPtr<nexa::CSVGDocument> ObjectSVGDocument(nexa::CSVGComponent& svg, VFormObject_Picture& object) {
  if (nexa::CSVGDocument* cached = object.GetSVGDocument()) return nexa::VRefPtr<nexa::CSVGDocument>(cached);
  VPicture picture;
  object.GetPicture(picture);
  nexa::VRefPtr<nexa::VPictureData> data;
  const std::vector<nexa::uBYTE>* bytes = nexa::GetSVGData(picture, data);
  if (!bytes) return nexa::VRefPtr<nexa::CSVGDocument>();
  nexa::VRefPtr<nexa::CSVGDocument> built =
      nexa::VRefPtr<nexa::CSVGDocument>::Adopt(svg.RetainDocument(bytes->data(), bytes->size()));
  if (built) object.KeepSVGDocument(built.Get());
  return built;
}

// The SVG document of the picture of parameter 1, or of the first picture object the first
// parameters designate (`*` and its name), and the way into its space.
struct SVGTarget {
  VPicture picture;
  nexa::VRefPtr<nexa::CSVGComponent> svg;
  nexa::VRefPtr<nexa::CSVGDocument> document;
  nexa::VAffineTransform toSVG;
  VFormObject_Picture* object = nullptr;  // the object designated by name; null for a picture
  sLONG first = 2;                        // the parameter after the picture or the designation
};

// False, with OK 0, without the component, with fewer parameters than `minimum` after the
// picture or the designation, for a first parameter that is no picture or a picture without SVG
// data (or one the renderer cannot read), for a name that designates no picture object of the
// current form. Without `withDocument` a picture's data is only looked for, not parsed.
bool SVGTargetOf(CommandCall& call, sLONG minimum, SVGTarget& out, bool withDocument = true) {
  out.svg = nexa::VRefPtr<nexa::CSVGComponent>::Adopt(nexa::RetainSVGComponent());
  bool ok = out.svg != nullptr;
  if (ok && IsStarParameter(call, 1)) {
    const FormObjectDesignation designation(call);
    out.first = designation.Next();
    const std::vector<VFormObject_Picture*> objects = DesignatedPictureObjects(designation);
    ok = call.parameterCount >= minimum + 1 && !objects.empty() && GetPendingLanguageErrorCode() == 0;
    if (ok) {
      out.object = objects.front();
      out.object->GetPicture(out.picture);
      nexa::VRefPtr<nexa::VPictureData> data;
      if (withDocument) out.document = ObjectSVGDocument(*out.svg, *out.object);
      ok = withDocument ? out.document != nullptr : nexa::GetSVGData(out.picture, data) != nullptr;
    }
  } else if (ok) {
    ok = call.parameterCount >= minimum && GetParameterType(call, 1) == VT_PICTURE;
    if (ok) {
      out.picture = PictureParameter(call, 1);
      ok = GetPendingLanguageErrorCode() == 0;
    }
    if (ok) {
      nexa::VRefPtr<nexa::VPictureData> data;
      const std::vector<nexa::uBYTE>* bytes = nexa::GetSVGData(out.picture, data);
      if (bytes && withDocument)
        out.document = nexa::VRefPtr<nexa::CSVGDocument>::Adopt(out.svg->RetainDocument(bytes->data(), bytes->size()));
      ok = withDocument ? out.document != nullptr : bytes != nullptr;
    }
  }
  if (ok) {
    out.toSVG = out.picture.GetSettings().GetPictureMatrix();
    ok = out.toSVG.Inverse();
  }
  if (!ok) SetOKVariable(call, false);
  return ok;
}

// A picture of SVG bytes; empty when the SVG codec cannot read them.
VPicture SVGPictureOf(const std::string& xml) {
  VPicture picture;
  nexa::VRefPtr<nexa::VPictureCodec> codec =
      nexa::VRefPtr<nexa::VPictureCodec>::Adopt(nexa::VPictureCodecFactoryRef()->RetainDecoderByIdentifier(kSVGIdentifier));
  if (!codec || xml.empty()) return picture;
  nexa::VRefPtr<nexa::VPictureData> data = nexa::VRefPtr<nexa::VPictureData>::Adopt(
      codec->CreatePictDataFromBytes(std::vector<nexa::uBYTE>(xml.begin(), xml.end())));
  if (data && data->Load() == nexa::VE_OK) picture.FromVPictureData(data.Get());
  return picture;
}

// The element's tree as a document of its own: the picture holds what it drew from, not a node of
// the language's documents. A subtree dumped in place loses the namespaces declared above it (an
// <svg> would leave the SVG namespace and draw nothing) and the DTD its entities come from.
std::string StandaloneXML(xmlDocPtr source, xmlNodePtr node) {
  std::string xml;
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  if (!doc) return xml;
  if (source && source->intSubset)
    if (xmlDtdPtr dtd = xmlCopyDtd(source->intSubset)) {
      xmlAddChild(reinterpret_cast<xmlNodePtr>(doc), reinterpret_cast<xmlNodePtr>(dtd));
      doc->intSubset = dtd;
    }
  if (xmlNodePtr copy = xmlDocCopyNode(node, doc, 1)) {
    xmlDocSetRootElement(doc, copy);
    xmlDOMWrapReconcileNamespaces(nullptr, copy, 0);
    xmlChar* text = nullptr;
    int length = 0;
    xmlDocDumpMemory(doc, &text, &length);
    if (text) xml.assign(reinterpret_cast<const char*>(text), size_t(length));
    xmlFree(text);
  }
  xmlFreeDoc(doc);
  return xml;
}

}  // namespace

// SVG from XML(element reference; picture{; transfer mode}): the element's tree as an SVG picture;
// mode 2 closes the tree's document, which the picture takes over.
void Command_1017(CommandCall& call, sLONG) {
  if (!nexa::VRefPtr<nexa::CSVGComponent>::Adopt(nexa::RetainSVGComponent())) {
    SetOKVariable(call, false);
    return;
  }
  VString text;
  GetTextParameter(call, 1, text);
  const sLONG mode = call.parameterCount >= 3 ? GetLongParameter(call, 3) : 1;
  if (GetPendingLanguageErrorCode() != 0) return;
  const XMLReference ref = DecodeElementReference(text, true);
  if (!ref.doc || !ref.node || ref.node->type != XML_ELEMENT_NODE) {
    ReportXMLError(call, kCommandProblems, kXmlErrReference);
    SetOKVariable(call, false);
    return;
  }
  const std::string xml = StandaloneXML(ref.doc->GetDocument(), ref.node);
  if (mode == 2) {
    if (XMLMgr* manager = FindXMLManager()) manager->CloseDocument(ref.doc);
  }
  const VPicture picture = SVGPictureOf(xml);
  SetOKVariable(call, !picture.IsEmpty() && SetPictureParameter(call, 2, picture));
}

// SVG element at point(picture | * ; object; x; y{; mode}) -> the id of the topmost element
// painted there; mode 1 takes elements by their bounding boxes.
void Command_1054(CommandCall& call, sLONG) {
  SVGTarget target;
  if (!SVGTargetOf(call, 3, target)) {
    SetTextResult(call, VString());
    return;
  }
  const sLONG n = target.first;
  const nexa::VPoint point =
      target.toSVG.TransformPoint(nexa::VPoint(GetRealParameter(call, n), GetRealParameter(call, n + 1)));
  const bool byBounds = call.parameterCount >= n + 2 && GetLongParameter(call, n + 2) == 1;
  if (GetPendingLanguageErrorCode() != 0) return;
  SetTextResult(call, target.svg->GetElementIDAtPoint(*target.document, point, byBounds));
  SetOKVariable(call, true);
}

// Set SVG attribute(picture | * ; object; id; name; value{; name; value...}{; *}). With * a
// picture takes the change itself and the objects showing it show it as it now is (objects
// designated by name only show their pictures again); without *, the objects showing the
// picture, or the one named, take the change into their documents: what they show changes, the
// picture does not.
void Command_1055(CommandCall& call, sLONG) {
  // The operator is looked for first: read as a pair's value it would be refused as no text.
  const bool byName = IsStarParameter(call, 1);
  const bool star = call.parameterCount >= (byName ? 5 : 4) && IsStarParameter(call, call.parameterCount);
  const sLONG last = call.parameterCount - (star ? 1 : 0);
  SVGTarget target;
  if (!SVGTargetOf(call, 4, target, star && !byName)) return;
  const sLONG n = target.first;
  if (last < n + 2 || (last - n) % 2 != 0) {
    SetOKVariable(call, false);
    return;
  }
  VString id;
  GetTextParameter(call, n, id);
  const VXMLSettings& settings = GetXMLSettings(call.block ? call.block->GetLanguageContext() : nullptr);
  nexa::SVGAttributePairs pairs;
  for (sLONG p = n + 1; p < last; p += 2) {
    VString name, value;
    GetTextParameter(call, p, name);
    if (!ParameterToXMLText(call, p + 1, value, settings)) {
      if (GetPendingLanguageErrorCode() == 0) RaiseLanguageError(call.block, kXmlErrLanguageText);
      SetOKVariable(call, false);
      return;
    }
    pairs.emplace_back(name, value);
  }
  if (GetPendingLanguageErrorCode() != 0) {
    SetOKVariable(call, false);
    return;
  }
  bool ok = false;
  if (star && !byName) {
    bool redraw = false;
    ok = target.svg->SetElementAttributes(*target.document, id, pairs, &redraw);
    if (ok && redraw) {
      VPicture changed = SVGPictureOf(target.document->GetXML());
      ok = !changed.IsEmpty();
      if (ok) {
        changed.GetSettings() = target.picture.GetSettings();
        changed.SetSourceFileName(target.picture.GetSourceFileName());
        ok = SetPictureParameter(call, 1, changed);
      }
    }
    if (!ok) {
      SetOKVariable(call, false);
      return;
    }
  }
  // The objects of the form: with * shown afresh from their pictures, else changed in what they show.
  const FormObjectDesignation designation(call);
  for (VFormObject_Picture* object : DesignatedPictureObjects(designation)) {
    bool changed = star;
    if (star) {
      object->SetSVGDocument(nullptr);
      ok = ok || byName;
    } else if (nexa::VRefPtr<nexa::CSVGDocument> document = ObjectSVGDocument(*target.svg, *object)) {
      bool redraw = false;
      if (!target.svg->SetElementAttributes(*document, id, pairs, &redraw)) continue;
      ok = true;
      changed = redraw;
      if (redraw) object->SetSVGDocument(document.Get());
    }
    if (changed)
      if (VDataSource* source = object->GetDataSource()) source->ValueChanged();
  }
  SetOKVariable(call, ok);
}

// Get SVG attribute(picture | * ; object; id; name; value): the value converted to the variable's kind.
void Command_1056(CommandCall& call, sLONG) {
  SVGTarget target;
  if (!SVGTargetOf(call, 4, target)) return;
  const sLONG n = target.first;
  VString id, name, value;
  GetTextParameter(call, n, id);
  GetTextParameter(call, n + 1, name);
  if (GetPendingLanguageErrorCode() != 0) return;
  const bool found = target.svg->GetElementAttribute(*target.document, id, name, value);
  SetOKVariable(call, found && StoreXMLText(call, n + 2, value));
}

// Scroll to SVG element({*; }object; id{; margin}): every designated picture object that scrolls
// (format 4) and shows SVG moves the least that brings the element (and the margin around it,
// within the picture) into view: right and bottom edges first, then left and top edges, which win.
namespace {

// How far to scroll along one axis so that [low, high] shows in [frameLow, frameHigh]: the high
// edge brought in first; then, where the span is larger than the frame, its low edge wins,
// measured where the first move left it.
nexa::GReal ScrollToShow(nexa::GReal low, nexa::GReal high, nexa::GReal frameLow, nexa::GReal frameHigh) {
  nexa::GReal delta = high > frameHigh ? high - frameHigh : 0;
  if (low - delta < frameLow) delta = low - frameLow;
  return delta;
}

}  // namespace

void Command_1108(CommandCall& call, sLONG) {
  nexa::VRefPtr<nexa::CSVGComponent> svg = nexa::VRefPtr<nexa::CSVGComponent>::Adopt(nexa::RetainSVGComponent());
  const FormObjectDesignation designation(call);
  const sLONG n = designation.Next();
  VString id;
  if (n <= call.parameterCount) GetTextParameter(call, n, id);
  const sLONG margin = call.parameterCount > n ? GetLongParameter(call, n + 1) : 4;
  if (GetPendingLanguageErrorCode() != 0) return;
  const std::vector<VFormObject_Picture*> objects = DesignatedPictureObjects(designation);
  if (!svg || call.parameterCount < n || objects.empty()) {
    SetOKVariable(call, false);
    return;
  }
  bool ok = false;
  for (VFormObject_Picture* object : objects) {
    VPictureViewer* viewer = object->GetViewer();
    if (!viewer || object->GetDisplayFormat() != 4) continue;
    const nexa::VRefPtr<nexa::CSVGDocument> document = ObjectSVGDocument(*svg, *object);
    nexa::VRect bounds;
    if (!document || !svg->GetElementBounds(*document, id, bounds) || bounds.IsEmpty()) continue;
    ok = true;
    VPicture picture;
    object->GetPicture(picture);
    // From the SVG's space to the window's: the picture's matrix, at its natural size from the
    // frame's corner (format 4), less the scroll position.
    const VPictureViewArea& area = *viewer->GetArea();
    const nexa::VRect& frame = area.GetBounds();
    nexa::VAffineTransform toDisplay = picture.GetSettings().GetPictureMatrix();
    const nexa::GReal originX = frame.GetX() - area.GetVirtualX(), originY = frame.GetY() - area.GetVirtualY();
    nexa::VRect shown = toDisplay.TransformRect(bounds);
    shown.Offset(originX, originY);
    if (margin != 0) {
      shown.Inset(-margin, -margin);
      nexa::VRect whole = toDisplay.TransformRect(nexa::VRect(0, 0, picture.GetWidth(), picture.GetHeight()));
      whole.Offset(originX, originY);
      shown.Intersect(whole);
    }
    if (frame.Contains(shown)) continue;
    const nexa::GReal dx = ScrollToShow(shown.GetX(), shown.GetRight(), frame.GetX(), frame.GetRight());
    const nexa::GReal dy = ScrollToShow(shown.GetY(), shown.GetBottom(), frame.GetY(), frame.GetBottom());
    object->SetScrollPosition(sLONG(std::lround(area.GetVirtualY() + dy)), sLONG(std::lround(area.GetVirtualX() + dx)),
                              true);
  }
  SetOKVariable(call, ok);
}

// SVG elements in rectangle(picture | * ; object; x; y; width; height; ids) -> whether any
// element lies inside.
void Command_1109(CommandCall& call, sLONG) {
  SVGTarget target;
  if (!SVGTargetOf(call, 6, target)) {
    SetBooleanResult(call, false);
    return;
  }
  const sLONG n = target.first;
  const nexa::VRect rect = target.toSVG.TransformRect(nexa::VRect(GetRealParameter(call, n), GetRealParameter(call, n + 1),
                                                                  GetRealParameter(call, n + 2), GetRealParameter(call, n + 3)));
  const uint8_t arrayType = GetParameterType(call, n + 4);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (!IsArrayValueType(arrayType) || !IsTextValueType(ElementTypeOfArray(arrayType))) {
    SetOKVariable(call, false);
    SetBooleanResult(call, false);
    return;
  }
  std::vector<VString> ids;
  if (rect.GetWidth() != 0 || rect.GetHeight() != 0) ids = target.svg->GetElementIDsInRect(*target.document, rect);
  const bool ok = SetTextArrayParameter(call, n + 4, ids);
  SetOKVariable(call, ok);
  SetBooleanResult(call, ok && !ids.empty());
}
