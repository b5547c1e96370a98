// SVG pictures by element, through the SVG renderer component: the element at a point or inside a
// rectangle, attributes read and set, pictures made from XML trees. Coordinates are the picture's
// as displayed, taken into the SVG's own space by the inverse of the picture's matrix.
#include <libxml/tree.h>

#include <string>
#include <vector>

#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "commands/XmlCommandSupport.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"
#include "platform/components/VSVGComponent.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureDataProvider.h"
#include "runtime/VQzLegacyGlobals.h"
#include "sql/VXMLSettings.h"
#include "xml/XMLMgr.h"

using nexa::sLONG;
using nexa::VPicture;
using nexa::VString;

namespace {

const VString kSVGIdentifier(".svg");

// The SVG document of the picture of parameter 1 and the way into its space. Pictures only: a
// form object named by `*` takes no part yet.
struct SVGTarget {
  VPicture picture;
  nexa::VRefPtr<nexa::CSVGComponent> svg;
  nexa::VRefPtr<nexa::CSVGDocument> document;
  nexa::VAffineTransform toSVG;
};

// False, with OK 0, without the component, with fewer parameters than `minimum`, for a first
// parameter that is no picture or a picture without SVG data (or one the renderer cannot read).
// Without `withDocument` the data is only looked for, not parsed.
bool SVGTargetOf(CommandCall& call, sLONG minimum, SVGTarget& out, bool withDocument = true) {
  out.svg = nexa::VRefPtr<nexa::CSVGComponent>::Adopt(nexa::RetainSVGComponent());
  bool ok = out.svg && call.parameterCount >= minimum && !IsStarParameter(call, 1) &&
            GetParameterType(call, 1) == VT_PICTURE;
  if (ok) {
    out.picture = PictureParameter(call, 1);
    ok = GetPendingLanguageErrorCode() == 0;
  }
  if (ok) {
    nexa::VRefPtr<nexa::VPictureData> data =
        nexa::VRefPtr<nexa::VPictureData>::Adopt(out.picture.RetainPictDataByIdentifier(kSVGIdentifier));
    const std::vector<nexa::uBYTE>* bytes = data ? &data->GetData() : nullptr;
    if (bytes && !bytes->empty() && withDocument)
      out.document = nexa::VRefPtr<nexa::CSVGDocument>::Adopt(out.svg->RetainDocument(bytes->data(), bytes->size()));
    out.toSVG = out.picture.GetSettings().GetPictureMatrix();
    ok = (withDocument ? out.document != nullptr : bytes && !bytes->empty()) && out.toSVG.Inverse();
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

// SVG element at point(picture; x; y{; mode}) -> the id of the topmost element painted there;
// mode 1 takes elements by their bounding boxes.
void Command_1054(CommandCall& call, sLONG) {
  SVGTarget target;
  if (!SVGTargetOf(call, 3, target)) {
    SetTextResult(call, VString());
    return;
  }
  const nexa::VPoint point = target.toSVG.TransformPoint(nexa::VPoint(GetRealParameter(call, 2), GetRealParameter(call, 3)));
  const bool byBounds = call.parameterCount >= 4 && GetLongParameter(call, 4) == 1;
  if (GetPendingLanguageErrorCode() != 0) return;
  SetTextResult(call, target.svg->GetElementIDAtPoint(*target.document, point, byBounds));
  SetOKVariable(call, true);
}

// Set SVG attribute(picture; id; name; value{; name; value...}{; *}): with * the picture itself
// takes the change. Without * only objects showing the picture would take it; none is reached
// from here, so the call changes nothing and answers OK 0.
void Command_1055(CommandCall& call, sLONG) {
  // The operator is looked for first: read as a pair's value it would be refused as no text.
  const bool star = call.parameterCount >= 4 && IsStarParameter(call, call.parameterCount);
  const sLONG last = call.parameterCount - (star ? 1 : 0);
  SVGTarget target;
  if (!SVGTargetOf(call, 4, target, star)) return;
  if (last < 4 || (last - 2) % 2 != 0) {
    SetOKVariable(call, false);
    return;
  }
  VString id;
  GetTextParameter(call, 2, id);
  const VXMLSettings& settings = GetXMLSettings(call.block ? call.block->GetLanguageContext() : nullptr);
  nexa::SVGAttributePairs pairs;
  for (sLONG n = 3; n < last; n += 2) {
    VString name, value;
    GetTextParameter(call, n, name);
    if (!ParameterToXMLText(call, n + 1, value, settings)) {
      if (GetPendingLanguageErrorCode() == 0) RaiseLanguageError(call.block, kXmlErrLanguageText);
      SetOKVariable(call, false);
      return;
    }
    pairs.emplace_back(name, value);
  }
  if (GetPendingLanguageErrorCode() != 0 || !star) {
    SetOKVariable(call, false);
    return;
  }
  bool redraw = false;
  bool ok = target.svg->SetElementAttributes(*target.document, id, pairs, &redraw);
  if (ok && redraw) {
    VPicture changed = SVGPictureOf(target.document->GetXML());
    ok = !changed.IsEmpty();
    if (ok) {
      changed.GetSettings() = target.picture.GetSettings();
      changed.SetSourceFileName(target.picture.GetSourceFileName());
      ok = SetPictureParameter(call, 1, changed);
    }
  }
  SetOKVariable(call, ok);
}

// Get SVG attribute(picture; id; name; value): the value converted to the variable's kind.
void Command_1056(CommandCall& call, sLONG) {
  SVGTarget target;
  if (!SVGTargetOf(call, 4, target)) return;
  VString id, name, value;
  GetTextParameter(call, 2, id);
  GetTextParameter(call, 3, name);
  if (GetPendingLanguageErrorCode() != 0) return;
  const bool found = target.svg->GetElementAttribute(*target.document, id, name, value);
  SetOKVariable(call, found && StoreXMLText(call, 4, value));
}

// SVG elements in rectangle(picture; x; y; width; height; ids) -> whether any element lies inside.
void Command_1109(CommandCall& call, sLONG) {
  SVGTarget target;
  if (!SVGTargetOf(call, 6, target)) {
    SetBooleanResult(call, false);
    return;
  }
  const nexa::VRect rect = target.toSVG.TransformRect(nexa::VRect(GetRealParameter(call, 2), GetRealParameter(call, 3),
                                                                  GetRealParameter(call, 4), GetRealParameter(call, 5)));
  const uint8_t arrayType = GetParameterType(call, 6);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (!IsArrayValueType(arrayType) || !IsTextValueType(ElementTypeOfArray(arrayType))) {
    SetOKVariable(call, false);
    SetBooleanResult(call, false);
    return;
  }
  std::vector<VString> ids;
  if (rect.GetWidth() != 0 || rect.GetHeight() != 0) ids = target.svg->GetElementIDsInRect(*target.document, rect);
  const bool ok = SetTextArrayParameter(call, 6, ids);
  SetOKVariable(call, ok);
  SetBooleanResult(call, ok && !ids.empty());
}
