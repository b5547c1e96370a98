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
bool SVGTargetOf(CommandCall& call, sLONG minimum, SVGTarget& out) {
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
    if (bytes && !bytes->empty())
      out.document = nexa::VRefPtr<nexa::CSVGDocument>::Adopt(out.svg->RetainDocument(bytes->data(), bytes->size()));
    out.toSVG = out.picture.GetSettings().GetPictureMatrix();
    ok = out.document && out.toSVG.Inverse();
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
  nexa::VRefPtr<nexa::VPictureDataProvider> provider = nexa::VRefPtr<nexa::VPictureDataProvider>::Adopt(
      nexa::VPictureDataProvider::Create(std::vector<nexa::uBYTE>(xml.begin(), xml.end())));
  nexa::VRefPtr<nexa::VPictureData> data =
      nexa::VRefPtr<nexa::VPictureData>::Adopt(codec->CreatePictDataFromDataProvider(provider.Get()));
  if (data && data->Load() == nexa::VE_OK) picture.FromVPictureData(data.Get());
  return picture;
}

}  // namespace

// SVG from XML(element reference; picture{; transfer mode}): the element's tree as an SVG picture;
// mode 2 closes the tree's document, which the picture takes over.
void Command_1017(CommandCall& call, sLONG) {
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
  // The tree as text: the picture holds what it drew from, not a node of the language's documents.
  std::string xml;
  if (xmlBufferPtr buffer = xmlBufferCreate()) {
    if (xmlNodeDump(buffer, ref.doc->GetDocument(), ref.node, 0, 0) >= 0)
      xml.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
  }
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
// takes the change.
void Command_1055(CommandCall& call, sLONG) {
  SVGTarget target;
  if (!SVGTargetOf(call, 4, target)) return;
  VString id;
  GetTextParameter(call, 2, id);
  const VXMLSettings& settings = GetXMLSettings(call.block ? call.block->GetLanguageContext() : nullptr);
  nexa::SVGAttributePairs pairs;
  sLONG n = 3;
  for (; n + 1 <= call.parameterCount; n += 2) {
    VString name, value;
    GetTextParameter(call, n, name);
    if (!ParameterToXMLText(call, n + 1, value, settings)) {
      if (GetPendingLanguageErrorCode() == 0) RaiseLanguageError(call.block, kXmlErrLanguageText);
      SetOKVariable(call, false);
      return;
    }
    pairs.emplace_back(name, value);
  }
  const bool star = n == call.parameterCount && IsStarParameter(call, n);
  if (GetPendingLanguageErrorCode() != 0 || (n == call.parameterCount && !star)) {
    SetOKVariable(call, false);
    return;
  }
  bool redraw = false;
  bool ok = target.svg->SetElementAttributes(*target.document, id, pairs, &redraw);
  if (ok && star && redraw) {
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
