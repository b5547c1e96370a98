// The metadata of pictures (IPTC, TIFF, EXIF and GPS items, or whole groups as XML) read into
// variables, arrays and XML elements, and written into a picture that is then encoded again.
#include <libxml/tree.h>

#include <string>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/XmlCommandSupport.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureMetadata.h"
#include "language/interpreter/calcblock.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VQzLegacyGlobals.h"
#include "xml/XMLMgr.h"
#include "xml/XMLValueConversion.h"

using nexa::sLONG;
using nexa::VPicture;
using nexa::VString;
using nexa::VValueBag;

namespace {

constexpr nexa::sWORD kMetadataErrParameter = 54;
constexpr nexa::sWORD kMetadataErrArray = 52;
const VString kMetadataWholeSet("Metadatas");

// A metadata name: a group alone, or group/key, or group/key/subkey.
struct MetadataName {
  std::vector<VString> parts;
  bool IsPath() const { return parts.size() > 1; }
};

MetadataName ParseMetadataName(const VString& text) {
  MetadataName name;
  if (text.Find(VString("/")) == 0) {
    name.parts.push_back(text);
    return name;
  }
  text.GetSubStrings(u'/', name.parts, true, false);
  return name;
}

// The display data's encoded bytes and its metadata.
nexa::VPictureData* MetadataDisplayData(const VPicture& picture) { return picture.RetainPictDataForDisplay(); }

bool MetadataArrayAccepts(uint8_t arrayType) {
  const uint8_t element = ElementTypeOfArray(arrayType);
  return IsTextValueType(element) || element == VT_REAL || element == VT_DATE || element == VT_TIME;
}

// The texts of a parameter: one per element of an array, else one.
bool MetadataValueTexts(const CommandCall& call, sLONG n, std::vector<VString>& out, bool& isArray) {
  out.clear();
  ValueCell cell{};
  if (!CopyParameterValue(call, n, &cell)) return false;
  isArray = IsArrayValueType(cell.type);
  const VXMLSettings settings;
  bool ok = true;
  if (isArray) {
    if (!MetadataArrayAccepts(cell.type)) {
      RaiseLanguageError(call.block, kMetadataErrArray);
      ok = false;
    }
    for (sLONG i = 1; ok && i <= GetArrayValueCount(&cell); ++i) {
      ValueCell element{};
      bool owned = false;
      VString text;
      if (GetArrayElementCell(&cell, i, 0, &element, &owned) != 0 || !ValueToXMLText(&element, text, false, settings, false)) {
        RaiseLanguageError(call.block, kMetadataErrArray);
        ok = false;
      }
      if (owned) ClearValueCell(&element);
      out.push_back(text);
    }
  } else {
    VString text;
    ok = ValueToXMLText(&cell, text, false, settings, false);
    if (!ok) RaiseLanguageError(call.block, kMetadataErrParameter);
    out.push_back(text);
  }
  ClearValueCell(&cell);
  return ok;
}

// The element a text parameter refers to; -9926 raised when it names none.
xmlNode* MetadataElementParameter(const CommandCall& call, sLONG n) {
  VString text;
  if (!GetTextParameter(call, n, text)) {
    RaiseLanguageError(call.block, kMetadataErrParameter);
    return nullptr;
  }
  const XMLReference ref = DecodeElementReference(text, true);
  if (!ref.node || ref.node->type != XML_ELEMENT_NODE) {
    ReportXMLError(call, kCommandProblems, kXmlErrReference);
    return nullptr;
  }
  return ref.node;
}

// A group (or the whole set) written into the element as XML.
bool MetadataGroupIntoElement(const VValueBag& group, const VString& name, xmlNode* element) {
  VString xml;
  if (group.DumpXML(xml, name, false) != nexa::VE_OK) return false;
  const std::string utf8 = xml.ToUTF8();
  xmlNode* parsed = nullptr;
  if (xmlParseInNodeContext(element, utf8.data(), int(utf8.size()), 0, &parsed) != XML_ERR_OK || !parsed) {
    if (parsed) xmlFreeNodeList(parsed);
    return false;
  }
  xmlAddChildList(element, parsed);
  return true;
}

// The element's XML read back as a bag.
bool MetadataBagFromElement(xmlNode* element, VValueBag& out) {
  xmlBufferPtr buffer = xmlBufferCreate();
  if (!buffer) return false;
  const bool dumped = xmlNodeDump(buffer, element->doc, element, 0, 0) >= 0;
  const std::string xml = dumped ? std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer))
                                 : std::string();
  xmlBufferFree(buffer);
  return dumped && out.LoadFromXML(VString(std::string_view(xml))) == nexa::VE_OK;
}

// Reads one pair of Get picture metadata; false when the pair fails.
bool ReadMetadataPair(const CommandCall& call, const VValueBag& metadata, const VString& text, sLONG target,
                      bool& allFound) {
  const MetadataName name = ParseMetadataName(text);
  if (!name.IsPath()) {
    xmlNode* element = MetadataElementParameter(call, target);
    if (!element) return false;
    const bool whole = text.IsEmpty() || text.EqualToStringRaw(kMetadataWholeSet);
    const VValueBag* group = whole ? &metadata : metadata.GetElement(text);
    return group && MetadataGroupIntoElement(*group, whole ? kMetadataWholeSet : text, element);
  }
  if (name.parts.size() > 3 || !nexa::IsPictureMetadataGroup(name.parts[0])) return false;
  const bool arrayTarget = IsArrayValueType(GetParameterType(call, target));
  if (name.parts.size() == 3) {
    if (arrayTarget) {
      RaiseLanguageError(call.block, kMetadataErrParameter);
      return false;
    }
    VString value;
    if (!nexa::GetPictureMetadataSubItem(metadata, name.parts[0], name.parts[1], name.parts[2], value)) {
      allFound = false;
      return true;
    }
    return StoreXMLText(call, target, value);
  }
  std::vector<VString> values;
  nexa::GetPictureMetadataItem(metadata, name.parts[0], name.parts[1], values);
  if (values.empty()) {
    allFound = false;
    return !arrayTarget;
  }
  if (!arrayTarget) return StoreXMLText(call, target, values.front());
  const uint8_t arrayType = GetParameterType(call, target);
  if (!MetadataArrayAccepts(arrayType)) {
    RaiseLanguageError(call.block, kMetadataErrArray);
    return false;
  }
  if (IsTextValueType(ElementTypeOfArray(arrayType))) return SetTextArrayParameter(call, target, values);
  // Reals, dates and times: each text converted to the element's kind.
  ValueCell array{};
  if (!CopyParameterValue(call, target, &array)) return false;
  bool ok = ResizeArrayCell(&array, array.type, 0, sLONG(values.size()), true) == 0;
  for (size_t i = 0; ok && i < values.size(); ++i) {
    ValueCell element{};
    ok = XMLTextToCell(values[i], ElementTypeOfArray(arrayType), &element) &&
         SetArrayElementFromCell(&array, sLONG(i + 1), 0, &element, 0) == 0;
    ClearValueCell(&element);
  }
  if (ok) ok = SetParameterValue(call, target, &array, arrayType);
  else RaiseLanguageError(call.block, kMetadataErrArray);
  ClearValueCell(&array);
  return ok;
}

// Writes one pair of Set picture metadata into the writer's bag.
bool WriteMetadataPair(const CommandCall& call, const VValueBag& existing, VValueBag& writer, const VString& text,
                       sLONG value) {
  const MetadataName name = ParseMetadataName(text);
  if (!name.IsPath()) {
    const bool whole = text.IsEmpty() || text.EqualToStringRaw(kMetadataWholeSet);
    if (!whole && !nexa::IsPictureMetadataGroup(text)) return false;
    xmlNode* element = MetadataElementParameter(call, value);
    VValueBag read;
    if (!element || !MetadataBagFromElement(element, read)) return false;
    if (whole) {
      writer = read;
    } else {
      nexa::VRefPtr<VValueBag> group = nexa::VRefPtr<VValueBag>::Adopt(new VValueBag(read));
      writer.ReplaceElement(text, group.Get());
    }
    return true;
  }
  if (name.parts.size() > 3 || !nexa::IsPictureMetadataGroup(name.parts[0])) return false;
  std::vector<VString> texts;
  bool isArray = false;
  if (!MetadataValueTexts(call, value, texts, isArray)) return false;
  if (name.parts.size() == 3) {
    if (isArray) {
      RaiseLanguageError(call.block, kMetadataErrParameter);
      return false;
    }
    // The sub-item joins the item as the picture has it.
    if (!writer.GetElement(name.parts[0]) || !writer.GetElement(name.parts[0])->GetElement(name.parts[1])) {
      std::vector<VString> current;
      nexa::GetPictureMetadataItem(existing, name.parts[0], name.parts[1], current);
      if (!current.empty()) nexa::SetPictureMetadataItem(writer, name.parts[0], name.parts[1], current);
    }
    nexa::SetPictureMetadataSubItem(writer, name.parts[0], name.parts[1], name.parts[2], texts.front());
    return true;
  }
  nexa::SetPictureMetadataItem(writer, name.parts[0], name.parts[1], texts);
  return true;
}

// The (name, parameter) pairs from parameter 2 on, in order, while each succeeds; a name without
// its parameter is error 54.
template <class Pair>
bool ForEachMetadataPair(const CommandCall& call, Pair pair) {
  for (sLONG n = 2; n <= call.parameterCount; n += 2) {
    VString name;
    GetTextParameter(call, n, name);
    if (n + 1 > call.parameterCount) {
      RaiseLanguageError(call.block, kMetadataErrParameter);
      return false;
    }
    if (GetPendingLanguageErrorCode() != 0 || !pair(name, n + 1)) return false;
  }
  return true;
}

bool EncoderTakesMetadata(const nexa::VPictureData& data) {
  return data.MatchesIdentifier(VString(nexa::sCodec_jpg)) || data.MatchesIdentifier(VString(nexa::sCodec_png));
}

}  // namespace

// Get picture metadata(picture; name; target{; name; target...}).
void Command_1122(CommandCall& call, sLONG) {
  const VPicture picture = PictureParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::VRefPtr<nexa::VPictureData> data = nexa::VRefPtr<nexa::VPictureData>::Adopt(MetadataDisplayData(picture));
  VValueBag metadata;
  if (!data || !nexa::ReadPictureMetadata(data->GetData().data(), data->GetData().size(), metadata)) {
    SetOKVariable(call, false);
    return;
  }
  bool allFound = true;
  const bool ok = ForEachMetadataPair(call, [&](const VString& name, sLONG target) {
    return ReadMetadataPair(call, metadata, name, target, allFound);
  });
  SetOKVariable(call, ok && allFound && GetPendingLanguageErrorCode() == 0);
}

// Set picture metadata(picture; name; value{; name; value...}).
void Command_1121(CommandCall& call, sLONG) {
  const VPicture picture = PictureParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::VRefPtr<nexa::VPictureData> data = nexa::VRefPtr<nexa::VPictureData>::Adopt(MetadataDisplayData(picture));
  if (!data || !EncoderTakesMetadata(*data)) {
    SetOKVariable(call, false);
    return;
  }
  VValueBag existing, writer;
  nexa::ReadPictureMetadata(data->GetData().data(), data->GetData().size(), existing);
  bool ok = ForEachMetadataPair(call, [&](const VString& name, sLONG value) {
    return WriteMetadataPair(call, existing, writer, name, value);
  });
  if (ok && GetPendingLanguageErrorCode() == 0) {
    std::vector<nexa::uBYTE> bytes;
    nexa::VRefPtr<nexa::VPictureCodec> encoder =
        nexa::VRefPtr<nexa::VPictureCodec>::Adopt(nexa::VPictureCodecFactoryRef()->RetainEncoderByIdentifier(data->GetIdentifier()));
    ok = encoder && encoder->Encode(picture, nullptr, bytes) == nexa::VE_OK &&
         nexa::WritePictureMetadata(bytes, writer) == nexa::VE_OK;
    if (ok) {
      VPicture encoded;
      encoded.FromData(bytes.data(), bytes.size());
      ok = SetPictureParameter(call, 1, encoded);
    }
  } else {
    ok = false;
  }
  SetOKVariable(call, ok);
}
