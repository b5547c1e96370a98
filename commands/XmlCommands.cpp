// The XML commands: methods read and change DOM documents through element references, parse and
// write XML, convert values to and from XML text, and transform with XSLT.
#include <cstring>
#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/DocumentParameters.h"
#include "commands/XmlCommandSupport.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VJSONValue.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VErrorQz_generic.h"
#include "xml/VXmlPrefs.h"
#include "xml/XMLMgr.h"
#include "xml/XMLParsing.h"
#include "xml/XMLTree.h"
#include "xml/XMLValueConversion.h"
#include "xml/XSLTCommands.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;
namespace xt = XMLTree;

namespace {


XMLReference ReferenceParameter(const CommandCall& call, sLONG n, bool documentOption = true) {
  return DecodeElementReference(Text(call, n), documentOption);
}

// A reference that must name an element; -9926 otherwise.
XMLReference ElementParameter(CommandCall& call, sLONG n) {
  XMLReference ref = ReferenceParameter(call, n);
  if (!ref.node || ref.kind != xt::kElement) {
    ReportXMLError(call, kCommandProblems, kXmlErrReference);
    SetOKVariable(call, false);
    return XMLReference{};
  }
  return ref;
}

void SetReferenceResult(CommandCall& call, XMLQzDoc* doc, xmlNode* node) {
  SetTextResult(call, MakeElementReference(doc, node));
}

void SetNullResult(CommandCall& call) { SetTextResult(call, VString(kNullElementReference)); }

// An invalid reference: -9926, OK 0 and, for commands that give one, the null reference.
void RefuseReference(CommandCall& call, bool withResult) {
  ReportXMLError(call, kCommandProblems, kXmlErrReference);
  SetOKVariable(call, false);
  if (withResult) SetNullResult(call);
}


// Text and CDATA of a node: a text or CDATA node alone, an attribute's value, else its children
// (entity references walked into).
void CollectText(const xmlNode* node, std::string& text, std::string* cdata) {
  if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
    if (node->type == XML_TEXT_NODE)
      text += xt::Chars(node->content);
    else if (cdata)
      *cdata += xt::Chars(node->content);
    return;
  }
  for (const xmlNode* child = node->children; child; child = child->next) {
    switch (child->type) {
      case XML_TEXT_NODE: text += xt::Chars(child->content); break;
      case XML_CDATA_SECTION_NODE:
        if (cdata) *cdata += xt::Chars(child->content);
        break;
      case XML_ENTITY_REF_NODE:
      case XML_ENTITY_NODE: CollectText(child, text, cdata); break;
      default: break;
    }
  }
}

VString ElementText(const xmlNode* node) {
  std::string text;
  CollectText(node, text, nullptr);
  return VString(std::string_view(text));
}

VString FromUTF8(const std::string& text) { return VString(std::string_view(text)); }

// The element found by a walk command: its name and text into parameters 2 and 3.
void ResultElement(CommandCall& call, XMLQzDoc* doc, xmlNode* found) {
  if (!found) {
    SetOKVariable(call, false);
    SetNullResult(call);
    return;
  }
  if (call.parameterCount >= 2) StoreXMLText(call, 2, xt::NodeName(found));
  if (call.parameterCount >= 3) StoreXMLText(call, 3, ElementText(found));
  SetOKVariable(call, true);
  SetReferenceResult(call, doc, found);
}

bool SameName(const xmlNode* node, const VString& name) { return xt::NodeName(node).EqualToString(name, false); }

// One attribute; a name "path/attribute" moves the target to the element at the path.
bool SetOneAttribute(const CommandCall& call, XMLQzDoc& doc, xmlNode*& target, VString name, const VString& value) {
  std::u16string_view view = name.View();
  size_t slash = view.rfind(u'/');
  if (slash != std::u16string_view::npos) {
    VString path(view.substr(0, slash));
    if (VXmlPrefs::CheckElementPath(path).valid) {
      if (xmlNode* moved = VXmlPrefs::FindElementByPath(target, path, false, false)) {
        target = moved;
        name = VString(view.substr(slash + 1));
      }
    }
  }
  if (!VXmlPrefs::IsValidXMLName(name)) {
    ReportXMLError(call, kCommandProblems, kXmlErrAttributeName);
    return false;
  }
  xt::SetAttribute(doc, target, name.ToUTF8(), value.ToUTF8());
  return true;
}

// Name and value parameters in pairs from `first`.
bool SetAttributesFromParameters(const CommandCall& call, XMLQzDoc* doc, xmlNode* element, sLONG first) {
  xmlNode* target = element;
  for (sLONG n = first; n <= call.parameterCount; n += 2) {
    if (n + 1 > call.parameterCount) {
      ReportXMLError(call, kCommandProblems, kXmlErrNoValue);
      return false;
    }
    VString name, value;
    if (!ParameterToXMLText(call, n, name, doc->GetSettings()) ||
        !ParameterToXMLText(call, n + 1, value, doc->GetSettings()) || name.IsEmpty()) {
      ReportXMLError(call, kCommandProblems, kXmlErrAttributeName);
      return false;
    }
    if (!SetOneAttribute(call, *doc, target, name, value)) return false;
  }
  return true;
}

// Pairs of arrays (names, values) from `first`.
bool SetAttributesFromArrays(const CommandCall& call, XMLQzDoc* doc, xmlNode* element, sLONG first) {
  xmlNode* target = element;
  for (sLONG n = first; n <= call.parameterCount; n += 2) {
    if (!IsArrayValueType(GetParameterType(call, n)) ||
        (n + 1 <= call.parameterCount && !IsArrayValueType(GetParameterType(call, n + 1)))) {
      RaiseLanguageError(call.block, kXmlErrLanguageArray);
      return false;
    }
    XMLAttributePairs pairs;
    nexa::sWORD error = 0;
    if (!ReadArrayPairs(call, n, n + 1, doc->GetSettings(), pairs, error)) return false;
    for (const auto& [name, value] : pairs) {
      if (name.IsEmpty()) {
        ReportXMLError(call, kCommandProblems, kXmlErrAttributeName);
        return false;
      }
      if (!SetOneAttribute(call, *doc, target, name, value)) return false;
    }
    if (error != 0) {
      ReportXMLError(call, kCommandProblems, error);
      return false;
    }
  }
  return true;
}

// Takes the node out of its document: no reference into it works any more, but for the record's
// root, whose reference stays the same so that the document can still be closed with it.
void RemoveNode(XMLQzDoc& doc, xmlNode* node) {
  if (node != doc.GetRoot()) return doc.Remove(node);
  xmlUnlinkNode(node);
  for (xmlNode* child = node->children; child; child = child->next) doc.ForgetSubtree(child, true);
}

// Runs a command body; DOM failures end it with OK 0.
template <typename Body>
void Guarded(CommandCall& call, Body body) {
  try {
    body();
  } catch (...) {
    SetOKVariable(call, false);
  }
}

void FinishParse(CommandCall& call, const XMLParseResult& result) {
  if (!result.doc) {
    ReportXMLError(call, kParseProblems, kXmlErrParse, result.problem);
    SetOKVariable(call, false);
    SetNullResult(call);
    return;
  }
  SetOKVariable(call, true);
  SetReferenceResult(call, result.doc, result.doc->GetRoot());
}

// Validation from parameters 2 and 3.
XMLValidation ValidationParameters(const CommandCall& call) {
  XMLValidation validation;
  validation.validate = call.parameterCount >= 2 && GetBooleanParameter(call, 2);
  nexa::VFilePath folder = GetDatabaseFolderPath(call);
  if (!folder.IsEmpty()) {
    VString resources;
    folder.GetPath(resources);
    resources.AppendCString("Resources/");
    validation.resourcesFolder = nexa::VFilePath(resources);
  }
  if (validation.validate && call.parameterCount >= 3) {
    VString grammar = Text(call, 3);
    nexa::VFilePath path;
    if (!grammar.IsEmpty() && ResolvePath(call, NormalizePathText(grammar), path)) {
      VString extension;
      path.GetExtension(extension);
      if (extension.EqualToString(VString("dtd"), false) || extension.EqualToString(VString("xsd"), false))
        validation.grammar = path;
    }
  }
  return validation;
}

bool ReadBytesOrText(const CommandCall& call, sLONG n, XMLParseSource& source) {
  ValueCell cell{};
  if (!CopyParameterValue(call, n, &cell)) return false;
  bool ok = true;
  if (cell.type == VT_BLOB) {
    source.kind = XMLParseSource::kBytes;
    if (cell.u.blob.block && cell.u.blob.size) source.bytes.assign(*cell.u.blob.block, cell.u.blob.size);
  } else if (IsTextValueType(cell.type)) {
    source.kind = XMLParseSource::kText;
    TextCellToString(&cell, source.text);
  } else {
    ok = false;
  }
  ClearValueCell(&cell);
  return ok;
}

}  // namespace

// Parse XML document (file path or URL; validate; grammar).
void Command_719(CommandCall& call, sLONG) {
  VString text = NormalizePathText(Text(call, 1));
  XMLParseSource source;
  source.kind = XMLParseSource::kFile;
  std::string utf8 = text.ToUTF8();
  if (utf8.rfind("http://", 0) == 0 || utf8.rfind("https://", 0) == 0 || utf8.rfind("ftp://", 0) == 0) {
    // Documents are never fetched from the network.
    VString problem("Documents are not read from the network: ");
    problem.AppendString(text);
    ReportXMLError(call, kParseProblems, kXmlErrParse, problem);
    SetOKVariable(call, false);
    SetNullResult(call);
    return;
  }
  nexa::VFilePath path;
  if (text.IsEmpty() || !ResolvePath(call, text, path)) {
    SetOKVariable(call, false);
    SetNullResult(call);
    return;
  }
  if (!nexa::VFile(path).Exists()) {
    VString full;
    path.GetPath(full);
    ReportFileError(call.block, kFileMsgMissing, kFileErrNotFound, full);
    SetOKVariable(call, false);
    SetNullResult(call);
    return;
  }
  source.file = path;
  FinishParse(call, ParseXMLDocument(source, ValidationParameters(call)));
}

// Parse XML variable (BLOB or text; validate; grammar).
void Command_720(CommandCall& call, sLONG) {
  XMLParseSource source;
  if (!ReadBytesOrText(call, 1, source)) {
    RaiseCommandError(call.block, kErrWrongKind, VT_BLOB);
    return;
  }
  FinishParse(call, ParseXMLDocument(source, ValidationParameters(call)));
}

// XML document information.
void Command_721(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1);
  VString out;
  if (ref.doc) {
    switch (GetLongParameter(call, 2)) {
      case 1: out = ref.doc->fPublicId; break;
      case 2: out = ref.doc->fSystemId; break;
      case 3: out = ref.doc->fDocTypeName; break;
      case 4: out = ref.doc->GetSettings().encoding; break;
      case 5: out = ref.doc->fVersion; break;
      case 6: out = ref.doc->fURI; break;
      default: break;
    }
  }
  SetTextResult(call, out);
}

// Close XML document: only the root's reference closes it.
void Command_722(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1);
  if (!ref.doc || ref.node != ref.doc->GetRoot()) return RefuseReference(call, false);
  GetXMLManager()->CloseDocument(ref.doc);
  SetOKVariable(call, true);
}

namespace {

// The first element met from `start`, following `step`: the walk commands.
void WalkToElement(CommandCall& call, xmlNode* (*start)(xmlNode*), xmlNode* (*step)(xmlNode*)) {
  XMLReference ref = ReferenceParameter(call, 1);
  if (!ref.node) return RefuseReference(call, true);
  Guarded(call, [&] {
    xmlNode* node = start(ref.node);
    while (node && node->type != XML_ELEMENT_NODE) node = step(node);
    ResultElement(call, ref.doc, node);
  });
}

// Attributes have no place among the children.
xmlNode* FirstChild(xmlNode* node) { return node->type == XML_ATTRIBUTE_NODE ? nullptr : node->children; }
xmlNode* LastChild(xmlNode* node) { return node->type == XML_ATTRIBUTE_NODE ? nullptr : node->last; }
xmlNode* NextSibling(xmlNode* node) { return node->type == XML_ATTRIBUTE_NODE ? nullptr : node->next; }
xmlNode* PreviousSibling(xmlNode* node) { return node->type == XML_ATTRIBUTE_NODE ? nullptr : node->prev; }

}  // namespace

// First XML child, Next XML sibling, Previous XML sibling, Last XML child.
void Command_723(CommandCall& call, sLONG) { WalkToElement(call, FirstChild, NextSibling); }
void Command_724(CommandCall& call, sLONG) { WalkToElement(call, NextSibling, NextSibling); }
void Command_924(CommandCall& call, sLONG) { WalkToElement(call, PreviousSibling, PreviousSibling); }
void Command_925(CommandCall& call, sLONG) { WalkToElement(call, LastChild, PreviousSibling); }

// Parent XML element: the root's parent is the document node.
void Command_923(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1, false);
  if (!ref.node) return RefuseReference(call, true);
  Guarded(call, [&] { ResultElement(call, ref.doc, ref.node->type == XML_ATTRIBUTE_NODE ? nullptr : ref.node->parent); });
}

// Find XML child: the index-th child element of that name.
void Command_725(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1);
  if (!ref.node) return RefuseReference(call, true);
  VString name = Text(call, 2);
  sLONG index = call.parameterCount >= 3 ? GetLongParameter(call, 3) : 1;
  if (index <= 0) {
    ReportXMLError(call, kCommandProblems, kXmlErrIndex);
    SetOKVariable(call, false);
    SetNullResult(call);
    return;
  }
  Guarded(call, [&] {
    sLONG seen = 0;
    xmlNode* found = nullptr;
    for (xmlNode* child = FirstChild(ref.node); child && !found; child = child->next) {
      if (child->type != XML_ELEMENT_NODE || !SameName(child, name)) continue;
      if (++seen == index) found = child;
    }
    if (!found) {
      ReportXMLError(call, kCommandProblems, seen == 0 ? kXmlErrNoChild : kXmlErrIndex);
      SetOKVariable(call, false);
      SetNullResult(call);
      return;
    }
    if (call.parameterCount >= 4) StoreXMLText(call, 4, ElementText(found));
    if (call.parameterCount >= 5) {
      std::vector<VString> names, values;
      for (const xt::Attribute& attribute : xt::AttributesOf(found)) {
        names.push_back(FromUTF8(attribute.name));
        values.push_back(FromUTF8(attribute.value));
      }
      if (!SetTextArrayParameter(call, 5, names) || (call.parameterCount >= 6 && !SetTextArrayParameter(call, 6, values))) {
        ReportXMLError(call, kCommandProblems, kXmlErrArray);
        SetOKVariable(call, false);
        SetNullResult(call);
        return;
      }
    }
    SetOKVariable(call, true);
    SetReferenceResult(call, ref.doc, found);
  });
}

// Count XML children of a name.
void Command_726(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1);
  if (!ref.node) {
    RefuseReference(call, false);
    SetLongResult(call, 0);
    return;
  }
  VString name = Text(call, 2);
  sLONG count = 0;
  for (xmlNode* child = FirstChild(ref.node); child; child = child->next)
    if (child->type == XML_ELEMENT_NODE && SameName(child, name)) ++count;
  SetOKVariable(call, true);
  SetLongResult(call, count);
}

// Count XML attributes.
void Command_727(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1);
  if (!ref.node) {
    RefuseReference(call, false);
    SetLongResult(call, 0);
    return;
  }
  SetOKVariable(call, true);
  SetLongResult(call, sLONG(xt::CountAttributes(ref.node)));
}

// Get XML attribute.
void Command_728(CommandCall& call, sLONG) {
  XMLReference ref = ElementParameter(call, 1);
  if (!ref.node) return;
  xt::Attribute attribute;
  if (!xt::FindAttribute(ref.node, Text(call, 2).ToUTF8(), attribute)) {
    ReportXMLError(call, kCommandProblems, kXmlErrNoAttribute);
    SetOKVariable(call, false);
    return;
  }
  SetOKVariable(call, StoreXMLText(call, 3, FromUTF8(attribute.value)));
}

// Get XML attribute by index (from 1).
void Command_729(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1);
  if (!ref.node) return RefuseReference(call, false);
  sLONG index = GetLongParameter(call, 2);
  std::vector<xt::Attribute> attributes = xt::AttributesOf(ref.node);
  if (index < 1 || size_t(index) > attributes.size()) {
    ReportXMLError(call, kCommandProblems, kXmlErrNoAttributeAt);
    SetOKVariable(call, false);
    return;
  }
  const xt::Attribute& attribute = attributes[size_t(index - 1)];
  bool ok = StoreXMLText(call, 3, FromUTF8(attribute.name)) && StoreXMLText(call, 4, FromUTF8(attribute.value));
  SetOKVariable(call, ok);
}

// Get XML element name.
void Command_730(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1);
  if (!ref.node) return RefuseReference(call, false);
  SetOKVariable(call, StoreXMLText(call, 2, xt::NodeName(ref.node)));
}

// Get XML element value: its text, and its CDATA when asked.
void Command_731(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1);
  if (!ref.node) return RefuseReference(call, false);
  std::string text, cdata;
  CollectText(ref.node, text, call.parameterCount >= 3 ? &cdata : nullptr);
  bool ok = StoreXMLText(call, 2, FromUTF8(text));
  if (ok && call.parameterCount >= 3) ok = StoreXMLText(call, 3, FromUTF8(cdata));
  SetOKVariable(call, ok);
}

// XML parse error: the last problem the parser reported for a kept document (warnings).
void Command_732(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1);
  if (!ref.doc) {
    ReportXMLError(call, kCommandProblems, kXmlErrDocumentReference);
    SetOKVariable(call, false);
    return;
  }
  const XMLParseProblem& problem = ref.doc->GetProblem();
  VString message = problem.fMessage;
  sLONG line = problem.fLine, column = problem.fColumn;
  bool ok = true;
  if (call.parameterCount >= 2) ok = SetTextParameter(call, 2, message);
  if (ok && call.parameterCount >= 3) ok = SetLongParameter(call, 3, line);
  if (ok && call.parameterCount >= 4) ok = SetLongParameter(call, 4, column);
  SetOKVariable(call, ok);
}

// Set XML document options: encoding, standalone, indentation.
void Command_859(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1);
  SetOKVariable(call, false);
  if (!ref.doc) return;
  if (!ref.doc->SetEncoding(Text(call, 2))) {
    ReportXMLError(call, kCommandProblems, kXmlErrEncoding);
    return;
  }
  if (call.parameterCount >= 3) ref.doc->GetDocument()->standalone = GetBooleanParameter(call, 3) ? 1 : 0;
  if (call.parameterCount >= 4) ref.doc->GetSettings().indentation = GetBooleanParameter(call, 4);
  SetOKVariable(call, true);
}

// Create XML document: root name, namespace, then attribute pairs.
void Command_861(CommandCall& call, sLONG) {
  VString name = Text(call, 1);
  if (!VXmlPrefs::IsValidXMLName(name)) {
    ReportXMLError(call, kCommandProblems, kXmlErrName);
    SetOKVariable(call, false);
    SetNullResult(call);
    return;
  }
  VString uri = call.parameterCount >= 2 ? Text(call, 2) : VString();
  EnsureXMLManager();
  // A prefixed name needs a namespace.
  std::string qualified = name.ToUTF8(), prefix, local = qualified;
  if (size_t colon = qualified.find(':'); colon != std::string::npos) {
    prefix = qualified.substr(0, colon);
    local = qualified.substr(colon + 1);
    if (uri.IsEmpty() || local.find(':') != std::string::npos || (prefix == "xml" && uri.ToUTF8() != "http://www.w3.org/XML/1998/namespace")) {
      SetOKVariable(call, false);
      SetNullResult(call);
      return;
    }
  }
  // "xmlns" names only the namespace declarations' own namespace.
  if ((prefix == "xmlns" || qualified == "xmlns") && uri.ToUTF8() != "http://www.w3.org/2000/xmlns/") {
    SetOKVariable(call, false);
    SetNullResult(call);
    return;
  }
  xmlDoc* document = xmlNewDoc(BAD_CAST "1.0");
  xmlNode* root = xmlNewDocNode(document, nullptr, xt::Bytes(local), nullptr);
  xt::InsertChild(reinterpret_cast<xmlNode*>(document), root, nullptr);
  XMLQzDoc* doc = GetXMLManager()->AddDocument(document);
  if (!uri.IsEmpty()) root->ns = doc->LooseNamespace(xt::Bytes(uri.ToUTF8()), prefix.empty() ? nullptr : xt::Bytes(prefix));
  doc->RegisterNode(root);
  bool ok = true;
  try {
    if (call.parameterCount > 2) ok = SetAttributesFromParameters(call, doc, root, 3);
  } catch (...) {
    ok = false;
  }
  SetOKVariable(call, ok);
  if (!ok) {
    GetXMLManager()->CloseDocument(doc);
    SetNullResult(call);
    return;
  }
  SetReferenceResult(call, doc, root);
}

// Export XML to file: written whole, replacing the file only once every byte is out.
void Command_862(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1);
  if (!ref.node) return RefuseReference(call, false);
  SetOKVariable(call, false);
  nexa::VFilePath path;
  if (!ResolvePath(call, NormalizePathText(Text(call, 2)), path) || path.IsFolder()) return;
  VString full;
  path.GetPath(full);
  SetDocumentVariable(call, full);
  std::string bytes;
  if (!SerialiseToBytes(*ref.doc, ref.node, ref.doc->GetSettings().indentation, ref.doc->GetSettings().encoding, bytes))
    return;
  if (nexa::ReplaceFileContent(path, bytes.data(), bytes.size()) != 0) {
    ReportXMLError(call, kCommandProblems, -45, full);
    return;
  }
  SetOKVariable(call, true);
}

// Export XML to variable: a BLOB gets the bytes, a text the Unicode text naming the encoding.
void Command_863(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1);
  if (!ref.node) return RefuseReference(call, false);
  const VXMLSettings& settings = ref.doc->GetSettings();
  if (GetParameterType(call, 2) == VT_BLOB) {
    std::string bytes;
    bool ok = SerialiseToBytes(*ref.doc, ref.node, settings.indentation, settings.encoding, bytes) &&
              SetBlobParameter(call, 2, bytes);
    SetOKVariable(call, ok);
    return;
  }
  VString text;
  if (!SerialiseToText(*ref.doc, ref.node, settings.indentation, text)) return SetOKVariable(call, false);
  if (!settings.encoding.EqualToString(VString("UTF-16"), false)) {
    nexa::VIndex at = text.Find(VString("UTF-16"), 1, true);
    if (at > 0) text.Replace(settings.encoding, at, 6);
  }
  SetOKVariable(call, SetTextParameter(call, 2, text));
}

namespace {

// An element path from parameter N; an invalid one gives -9918, OK 0 and the null reference.
bool PathParameter(CommandCall& call, sLONG n, VString& path) {
  path = Text(call, n);
  if (VXmlPrefs::CheckElementPath(path).valid) return true;
  ReportXMLError(call, kCommandProblems, kXmlErrName);
  SetOKVariable(call, false);
  SetNullResult(call);
  return false;
}

}  // namespace

// Find XML element by path; with a third parameter every match.
void Command_864(CommandCall& call, sLONG) {
  XMLReference ref = ElementParameter(call, 1);
  if (!ref.node) return SetNullResult(call);
  VString path;
  if (!PathParameter(call, 2, path)) return;
  xmlNode* element = ref.node;
  if (call.parameterCount <= 2) {
    xmlNode* found = VXmlPrefs::FindElementByPath(element, path, false, false);
    SetOKVariable(call, found != nullptr);
    return found ? SetReferenceResult(call, ref.doc, found) : SetNullResult(call);
  }
  std::vector<xmlNode*> found = VXmlPrefs::FindAllElementsByPath(element, path);
  if (found.empty()) {
    SetOKVariable(call, false);
    return SetNullResult(call);
  }
  std::vector<VString> references;
  for (xmlNode* each : found) references.push_back(MakeElementReference(ref.doc, each));
  SetTextArrayParameter(call, 3, references);
  SetOKVariable(call, true);
  SetReferenceResult(call, ref.doc, found.front());
}

// Create XML element: a child by name, or the last element of a path; then attribute pairs.
void Command_865(CommandCall& call, sLONG) {
  XMLReference ref = ElementParameter(call, 1);
  if (!ref.node) return SetNullResult(call);
  VString path = Text(call, 2);
  VXmlPrefs::PathCheck check = VXmlPrefs::CheckElementPath(path);
  if (!check.valid || (!check.isPath && !VXmlPrefs::IsValidXMLName(path))) {
    ReportXMLError(call, kCommandProblems, kXmlErrName);
    SetOKVariable(call, false);
    return SetNullResult(call);
  }
  Guarded(call, [&] {
    xmlNode* parent = ref.node;
    xmlNode* made = nullptr;
    if (check.isPath) {
      made = VXmlPrefs::FindElementByPath(parent, path, true, true);
    } else {
      made = xmlNewDocNode(ref.doc->GetDocument(), nullptr, xt::Bytes(path.ToUTF8()), nullptr);
      xt::InsertChild(parent, made, nullptr);
    }
    if (!made) {
      SetOKVariable(call, false);
      return SetNullResult(call);
    }
    bool ok = call.parameterCount <= 2 || SetAttributesFromParameters(call, ref.doc, made, 3);
    SetOKVariable(call, ok);
    SetReferenceResult(call, ref.doc, made);
  });
}

// Set XML attributes.
void Command_866(CommandCall& call, sLONG) {
  XMLReference ref = ElementParameter(call, 1);
  if (!ref.node) return;
  Guarded(call, [&] {
    SetOKVariable(call, SetAttributesFromParameters(call, ref.doc, ref.node, 2));
  });
}

// Rename XML element.
void Command_867(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1);
  if (!ref.node) return RefuseReference(call, false);
  VString name = Text(call, 2);
  // Renamed outside any namespace, as an element or an attribute only.
  const int kind = ref.kind;
  bool renamed = (kind == xt::kElement || kind == xt::kAttribute) && VXmlPrefs::IsValidXMLName(name) &&
                 !(ref.node->ns && name.View().find(u':') != std::u16string_view::npos);
  if (renamed) {
    xmlNodeSetName(ref.node, xt::Bytes(name.ToUTF8()));
    ref.node->ns = nullptr;
  }
  SetOKVariable(call, renamed);
}

// Set XML element value: [path;] value [; *].
void Command_868(CommandCall& call, sLONG) {
  XMLReference ref = ElementParameter(call, 1);
  if (!ref.node) return;
  bool star = IsStarParameter(call, call.parameterCount);
  sLONG count = star ? call.parameterCount - 1 : call.parameterCount;
  sLONG valueIndex = count >= 3 ? 3 : 2;
  VString value;
  if (!ParameterToXMLText(call, valueIndex, value, ref.doc->GetSettings())) return SetOKVariable(call, false);
  enum { kPlain, kCData, kXML } mode = kPlain;
  if (star)
    mode = kCData;
  else if (ref.doc->GetSettings().stringMode == 2) {
    std::u16string_view view = value.View();
    mode = (view.find(u'<') != view.npos && view.find(u'>') != view.npos) ? kXML : kCData;
  }
  Guarded(call, [&] {
    xmlNode* target = ref.node;
    if (count >= 3) {
      VString path = Text(call, 2);
      if (!VXmlPrefs::CheckElementPath(path).valid) {
        ReportXMLError(call, kCommandProblems, kXmlErrName);
        return SetOKVariable(call, false);
      }
      target = VXmlPrefs::FindElementByPath(target, path, true, false);
      if (!target) {
        ReportXMLError(call, kCommandProblems, kXmlErrPath);
        return SetOKVariable(call, false);
      }
    }
    if (mode == kXML) {
      if (ParseFragmentInto(value, *ref.doc, target, nullptr)) return SetOKVariable(call, true);
      mode = kCData;
    }
    const xmlElementType kind = mode == kPlain ? XML_TEXT_NODE : XML_CDATA_SECTION_NODE;
    for (xmlNode* child = target->children; child;) {
      xmlNode* next = child->next;
      if (child->type == kind) ref.doc->Remove(child);
      child = next;
    }
    if (!value.IsEmpty()) {
      std::string bytes = value.ToUTF8();
      xmlNode* made = mode == kPlain ? xmlNewDocText(target->doc, xt::Bytes(bytes))
                                     : xmlNewCDataBlock(target->doc, xt::Bytes(bytes), int(bytes.size()));
      xt::InsertChild(target, made, nullptr);
    }
    SetOKVariable(call, true);
  });
}

// Remove XML element: every reference into the removed subtree stops working.
void Command_869(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1);
  if (!ref.node) return RefuseReference(call, false);
  Guarded(call, [&] {
    RemoveNode(*ref.doc, ref.node);
    SetOKVariable(call, true);
  });
}

// Find XML element by ID.
void Command_1010(CommandCall& call, sLONG) {
  XMLReference ref = ElementParameter(call, 1);
  if (!ref.node) return SetNullResult(call);
  xmlNode* found = ref.doc->FindElementById(Text(call, 2));
  SetOKVariable(call, found != nullptr);
  found ? SetReferenceResult(call, ref.doc, found) : SetNullResult(call);
}

// XML root element.
void Command_1053(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1);
  if (!ref.doc) return RefuseReference(call, true);
  SetOKVariable(call, true);
  SetReferenceResult(call, ref.doc, ref.doc->GetRoot());
}

// XML document node.
void Command_1088(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1);
  if (!ref.doc) return RefuseReference(call, true);
  SetOKVariable(call, true);
  SetReferenceResult(call, ref.doc, ref.doc->GetDocumentNode());
}

namespace {

// "name PUBLIC "public" ["system"]" or "name SYSTEM ["system"]": the document's type, made or
// replaced. Null when the text does not read so.
xmlNode* SetDocumentType(XMLQzDoc* doc, const VString& text) {
  std::u16string_view view = text.View();
  const char16_t* blanks = u" \t\n\f\r";
  size_t at = 0;
  auto word = [&](VString& out) {
    at = view.find_first_not_of(blanks, at);
    if (at == view.npos) return false;
    size_t end = view.find_first_of(blanks, at);
    if (end == view.npos) end = view.size();
    out = VString(view.substr(at, end - at));
    at = end;
    return true;
  };
  auto quoted = [&](VString& out) {
    at = view.find_first_not_of(blanks, at);
    if (at == view.npos || view[at] != u'"') return false;
    size_t end = view.find(u'"', at + 1);
    if (end == view.npos) end = view.size();
    out = VString(view.substr(at + 1, end - at - 1));
    at = end < view.size() ? end + 1 : end;
    return true;
  };
  VString name, keyword, publicId, systemId;
  if (!word(name) || !word(keyword) || !VXmlPrefs::IsValidXMLName(name)) return nullptr;
  bool hasPublic = false, hasSystem = false;
  if (keyword.EqualToStringRaw(VString("PUBLIC"))) {
    if (!quoted(publicId)) return nullptr;
    hasPublic = true;
    hasSystem = quoted(systemId);
  } else if (keyword.EqualToStringRaw(VString("SYSTEM"))) {
    hasSystem = quoted(systemId);
  } else {
    return nullptr;
  }
  xmlDoc* document = doc->GetDocument();
  xmlNode* old = reinterpret_cast<xmlNode*>(document->intSubset);
  xmlNode* after = old ? old->next : document->children;
  if (old) doc->Remove(old);
  std::string nameBytes = name.ToUTF8(), publicBytes = publicId.ToUTF8(), systemBytes = systemId.ToUTF8();
  xmlDtd* made = xmlCreateIntSubset(document, xt::Bytes(nameBytes), hasPublic ? xt::Bytes(publicBytes) : nullptr,
                                    hasSystem ? xt::Bytes(systemBytes) : nullptr);
  if (!made) return nullptr;
  // Where the old one stood, else before the document's first child (libxml2 puts it before the
  // first element).
  auto* type = reinterpret_cast<xmlNode*>(made);
  xmlUnlinkNode(type);
  xt::InsertChild(reinterpret_cast<xmlNode*>(document), type, after);
  document->intSubset = made;
  doc->fInternalSubset.clear();
  doc->ReadDocumentType();
  return type;
}

}  // namespace

// Append XML node of a kind: 2 comment, 3 processing instruction, 6 text, 7 CDATA, 10 document
// type, 11 element.
void Command_1080(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1, false);
  if (!ref.node || (ref.kind != xt::kElement && ref.kind != xt::kDocument))
    return RefuseReference(call, true);
  sLONG kind = GetLongParameter(call, 2);
  VString value;
  bool converted = ParameterToXMLText(call, 3, value, ref.doc->GetSettings(), kind != 7);
  xmlNode* made = nullptr;
  try {
    xmlDoc* document = ref.doc->GetDocument();
    xmlNode* documentNode = ref.doc->GetDocumentNode();
    bool onDocument = ref.kind == xt::kDocument;
    std::string bytes = value.ToUTF8();
    if (converted && !value.IsEmpty()) {
      switch (kind) {
        case 2:
        case 3: {
          if (kind == 2) {
            made = xmlNewDocComment(document, xt::Bytes(bytes));
          } else {
            std::u16string_view view = value.View();
            size_t start = view.find_first_not_of(u" \t\n\f\r");
            size_t end = view.find_first_of(u" \t\n\f\r", start);
            if (start == view.npos || end == view.npos) break;
            VString target(view.substr(start, end - start));
            size_t data = view.find_first_not_of(u" \t\n\f\r", end);
            if (data == view.npos || !VXmlPrefs::IsValidXMLName(target)) break;
            VString rest(view.substr(data));
            made = xmlNewDocPI(document, xt::Bytes(target.ToUTF8()), xt::Bytes(rest.ToUTF8()));
          }
          if (onDocument)
            xt::InsertChild(documentNode, made, xt::RootOf(document));
          else
            xt::InsertChild(ref.node, made, nullptr);
          break;
        }
        case 6:
          if (!onDocument) xt::InsertChild(ref.node, made = xmlNewDocText(document, xt::Bytes(bytes)), nullptr);
          break;
        case 7:
          if (!onDocument)
            xt::InsertChild(ref.node, made = xmlNewCDataBlock(document, xt::Bytes(bytes), int(bytes.size())), nullptr);
          break;
        case 10: made = SetDocumentType(ref.doc, value); break;
        case 11:
          if (onDocument) break;
          if (value.View().find(u'<') != std::u16string_view::npos && ParseFragmentInto(value, *ref.doc, ref.node, nullptr)) {
            made = ref.node->last;
          } else if (VXmlPrefs::IsValidXMLName(value)) {
            xt::InsertChild(ref.node, made = xmlNewDocNode(document, nullptr, xt::Bytes(bytes), nullptr), nullptr);
          }
          break;
        default: break;
      }
    }
  } catch (...) {
    made = nullptr;
  }
  if (!made) {
    ReportXMLError(call, kCommandProblems, kXmlErrNode);
    SetOKVariable(call, false);
    return SetNullResult(call);
  }
  SetOKVariable(call, true);
  SetReferenceResult(call, ref.doc, made);
}

namespace {

void RefuseNode(CommandCall& call) {
  ReportXMLError(call, kCommandProblems, kXmlErrNode);
  SetOKVariable(call, false);
  SetNullResult(call);
}

// Copies (mode absent or 0) or moves the source element into the target, before `before` or
// at the end.
void CopyOrMoveElement(CommandCall& call, sLONG modeParameter, bool insert) {
  XMLReference target = ReferenceParameter(call, 1), source = ReferenceParameter(call, 2);
  if (!target.node || target.kind != xt::kElement || !source.node || source.kind != xt::kElement)
    return RefuseReference(call, true);
  bool move = call.parameterCount >= modeParameter && GetLongParameter(call, modeParameter) != 0;
  xmlNode* before = nullptr;
  if (insert) {
    sLONG index = GetLongParameter(call, 3) - 1;
    sLONG children = 0;
    for (xmlNode* child = target.node->children; child; child = child->next) ++children;
    if (index < 0 || index >= children) index = 0;
    xmlNode* first = nullptr;
    sLONG count = 0;
    for (xmlNode* child = target.node->children; child && !before; child = child->next) {
      if (child->type != XML_ELEMENT_NODE) continue;
      if (!first) first = child;
      if (count++ == index) before = child;
    }
    if (!before) before = first;
  }
  const bool sameDocument = target.doc == source.doc;
  // An element never goes inside itself.
  for (xmlNode* up = target.node; sameDocument && move && up; up = up->parent)
    if (up == source.node) return RefuseNode(call);
  xmlNode* placed = nullptr;
  if (sameDocument && move) {
    if (before == source.node) before = before->next;
    xmlUnlinkNode(source.node);
    placed = source.node;
  } else {
    placed = xt::CopyTree(source.node, *target.doc, source.doc);
  }
  if (!placed) return RefuseNode(call);
  xt::InsertChild(target.node, placed, before);
  if (move && !sameDocument) RemoveNode(*source.doc, source.node);
  SetOKVariable(call, true);
  SetReferenceResult(call, target.doc, placed);
}

}  // namespace

// Append XML element copy (or move), Insert XML element copy (or move).
void Command_1082(CommandCall& call, sLONG) { CopyOrMoveElement(call, 3, false); }
void Command_1083(CommandCall& call, sLONG) { CopyOrMoveElement(call, 4, true); }

// Create XML element at path: the last element of the path is always made; attributes from
// pairs of arrays.
void Command_1097(CommandCall& call, sLONG) {
  XMLReference ref = ElementParameter(call, 1);
  if (!ref.node) return SetNullResult(call);
  VString path;
  if (!PathParameter(call, 2, path)) return;
  Guarded(call, [&] {
    xmlNode* made = VXmlPrefs::FindElementByPath(ref.node, path, true, true);
    bool ok = made && (call.parameterCount <= 2 || SetAttributesFromArrays(call, ref.doc, made, 3));
    SetOKVariable(call, ok);
    ok ? SetReferenceResult(call, ref.doc, made) : SetNullResult(call);
  });
}

// XML child nodes: kinds and values (references for elements).
void Command_1081(CommandCall& call, sLONG) {
  XMLReference ref = ReferenceParameter(call, 1, false);
  if (!ref.node || (ref.kind != xt::kElement && ref.kind != xt::kDocument))
    return RefuseReference(call, false);
  std::vector<VString> kinds, values;
  for (xmlNode* child = ref.node->children; child; child = child->next) {
    switch (child->type) {
      case XML_ELEMENT_NODE: kinds.push_back(VString("11")); values.push_back(MakeElementReference(ref.doc, child)); break;
      case XML_TEXT_NODE: kinds.push_back(VString("6")); values.push_back(xt::ToVString(child->content)); break;
      case XML_CDATA_SECTION_NODE: kinds.push_back(VString("7")); values.push_back(xt::ToVString(child->content)); break;
      case XML_COMMENT_NODE: kinds.push_back(VString("2")); values.push_back(xt::ToVString(child->content)); break;
      case XML_PI_NODE: {
        VString text = xt::ToVString(child->name);
        VString data = xt::ToVString(child->content);
        if (!data.IsEmpty()) text.AppendUniChar(' ').AppendString(data);
        kinds.push_back(VString("3"));
        values.push_back(text);
        break;
      }
      case XML_DTD_NODE: {
        auto* type = reinterpret_cast<const xmlDtd*>(child);
        VString text = xt::ToVString(type->name);
        VString publicId = xt::ToVString(type->ExternalID), systemId = xt::ToVString(type->SystemID);
        if (!publicId.IsEmpty())
          text.AppendCString(" PUBLIC \"").AppendString(publicId).AppendUniChar('"');
        else
          text.AppendCString(" SYSTEM");
        if (!systemId.IsEmpty()) text.AppendCString(" \"").AppendString(systemId).AppendUniChar('"');
        kinds.push_back(VString("10"));
        values.push_back(text);
        break;
      }
      default: break;
    }
  }
  bool ok = true;
  if (call.parameterCount >= 2) {
    auto numbers = nexa::VRefPtr<nexa::VJSONArray>::Adopt(new nexa::VJSONArray());
    for (const VString& kind : kinds) numbers->Push(nexa::VJSONValue(nexa::sLONG(std::stol(kind.ToUTF8()))));
    ok = SetArrayParameterFromJSON(call, 2, VT_ARRAY_LONGINT, numbers.Get());
  }
  if (ok && call.parameterCount >= 3) ok = SetTextArrayParameter(call, 3, values);
  SetOKVariable(call, ok);
}

// Remove XML attribute.
void Command_1084(CommandCall& call, sLONG) {
  XMLReference ref = ElementParameter(call, 1);
  if (!ref.node) return;
  SetOKVariable(call, true);
  if (!xt::RemoveAttribute(*ref.doc, ref.node, Text(call, 2).ToUTF8())) ReportXMLError(call, kCommandProblems, kXmlErrNoAttribute);
}

// XML to variable.
void Command_1091(CommandCall& call, sLONG) {
  VString text;
  bool read = GetTextParameter(call, 1, text);
  if (read) StoreXMLText(call, 2, text);
  SetOKVariable(call, read);
}

// Base64 encode (selector 1) and decode (selector 0).
void Command_895(CommandCall& call, sLONG selector) {
  ValueCell first{};
  CopyParameterValue(call, 1, &first);
  bool ok = false;
  if (call.parameterCount == 1) {
    if (first.type != VT_BLOB) {
      ClearValueCell(&first);
      RaiseCommandError(call.block, kErrWrongKind, VT_BLOB);
      return;
    }
    std::string bytes = first.u.blob.block ? std::string(*first.u.blob.block, first.u.blob.size) : std::string();
    std::string out;
    if (selector == 1) {
      if (!bytes.empty()) {
        VString encoded;
        encoded.EncodeBase64(bytes.data(), bytes.size());
        out = encoded.ToUTF8();
      }
      ok = SetBlobParameter(call, 1, out);
    } else {
      std::vector<char> decoded;
      if (VString(std::string_view(bytes)).DecodeBase64(decoded)) ok = SetBlobParameter(call, 1, std::string(decoded.begin(), decoded.end()));
    }
  } else if (call.parameterCount == 2) {
    if (selector == 1) {
      if (first.type != VT_BLOB && first.type != VT_PICTURE) {
        ClearValueCell(&first);
        RaiseCommandError(call.block, kErrWrongKind, VT_BLOB);
        return;
      }
      VString text;
      ok = ValueToXMLText(&first, text, false, VXMLSettings(), false) && SetTextParameter(call, 2, text);
    } else {
      VString text;
      if (!IsTextValueType(first.type)) {
        ClearValueCell(&first);
        RaiseCommandError(call.block, kErrWrongKind, VT_UNITEXT);
        return;
      }
      TextCellToString(&first, text);
      ok = StoreXMLText(call, 2, text);
    }
  }
  ClearValueCell(&first);
  SetOKVariable(call, ok);
}

namespace {

// The process's transformer, made by its first XSLT command when `create`.
XSLTCommands* ProcessXSLT(const CommandCall& call, bool create) {
  VDBLanguageContext* context = GetCallLanguageContext(call);
  if (!context) return nullptr;
  auto* xslt = static_cast<XSLTCommands*>(context->GetXSLTState());
  if (xslt || !create) return xslt;
  auto made = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
  context->SetXSLTState(made.Get());
  return made.Get();
}

// 16 uppercase hexadecimal digits: no XML text looks like that.
bool IsElementReferenceText(const VString& text) {
  if (text.GetLength() != 16) return false;
  for (sLONG i = 0; i < 16; ++i) {
    nexa::UniChar c = text.GetCPointer()[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

void ReleaseLibraryDocument(xercesc::DOMDocument* document) {
  if (!document) return;
  try {
    document->release();
  } catch (...) {
  }
}

// An open document through the stylesheet into a new open document, whose root element's
// reference goes to parameter 3. The source is read where it lies, never written out and parsed
// again.
void TransformOpenDocument(CommandCall& call, XSLTCommands* xslt, const VString& reference) {
  XMLReference ref = DecodeElementReference(reference, true);
  if (!ref.doc) return RefuseReference(call, false);
  if (GetParameterType(call, 3) == VT_BLOB) return (void)RaiseCommandError(call.block, kErrWrongKind, VT_TEXT);
  nexa::VRefPtr<nexa::VFile> sheet;
  if (!GetFileParameter(call, 2, true, sheet) || !sheet) return;
  VString sheetPath;
  sheet->GetPath(sheetPath);
  // The processor reads and writes the parser library's DOM.
  xercesc::DOMNode* source = nullptr;
  xercesc::DOMDocument* copy = nullptr;
  xercesc::DOMDocument* made = nullptr;
  int failed = 0;
  try {
    copy = xt::MakeLibraryDocument(*ref.doc, ref.doc->GetDocumentNode(), true, source);
    failed = xslt->TransformDocument(copy, sheetPath.ToUTF8(), made);
  } catch (...) {
    failed = -1;
  }
  ReleaseLibraryDocument(copy);
  if (failed != 0) {
    ReportXMLError(call, kCommandProblems, kXsltError, VString(xslt->GetErrorMessage().c_str()));
    return;
  }
  XMLQzDoc* doc = GetXMLManager()->AddDocument(xmlNewDoc(BAD_CAST "1.0"));
  bool read = true;
  try {
    xt::ReadFromLibraryDocument(made, *doc);
  } catch (...) {
    read = false;
  }
  ReleaseLibraryDocument(made);
  if (!read) {
    GetXMLManager()->CloseDocument(doc);
    ReportXMLError(call, kCommandProblems, kXsltError, VString("The transformation's result cannot be read"));
    return;
  }
  doc->ReadDocumentInfo();
  xmlNode* root = doc->GetRoot();
  doc->RegisterNode(root);
  if (!SetTextParameter(call, 3, MakeElementReference(doc, root))) {
    GetXMLManager()->CloseDocument(doc);
    return;
  }
  SetOKVariable(call, true);
}

}  // namespace

// Apply XSLT: source (BLOB or text), stylesheet file, result (BLOB or text variable). The
// stylesheet is compiled once and kept while its file stays the same. A source that is an element
// reference transforms its open document into a new one, whose reference is the result.
void XsltApplyTransformationCommand(CommandCall& call, sLONG) {
  SetOKVariable(call, false);
  XSLTCommands* xslt = ProcessXSLT(call, true);
  if (!xslt) return;
  xslt->ClearError();
  XMLParseSource source;
  if (!ReadBytesOrText(call, 1, source)) return (void)RaiseCommandError(call.block, kErrWrongKind, VT_BLOB);
  if (source.kind == XMLParseSource::kText && IsElementReferenceText(source.text))
    return TransformOpenDocument(call, xslt, source.text);
  std::string xml = source.kind == XMLParseSource::kBytes ? source.bytes : source.text.ToUTF8();
  if (source.kind == XMLParseSource::kText) {
    // The text is Unicode whatever its declaration says; it travels as UTF-8.
    std::string::size_type end = xml.rfind("?>", 200);
    if (xml.rfind("<?xml", 0) == 0 && end != std::string::npos) xml.erase(0, end + 2);
  }
  nexa::VRefPtr<nexa::VFile> sheet;
  if (!GetFileParameter(call, 2, true, sheet) || !sheet) return;
  VString sheetPath;
  sheet->GetPath(sheetPath);
  std::string out;
  if (xslt->Transform(xml, sheetPath.ToUTF8(), out) != 0) {
    ReportXMLError(call, kCommandProblems, kXsltError, VString(xslt->GetErrorMessage().c_str()));
    return;
  }
  bool ok = GetParameterType(call, 3) == VT_BLOB ? SetBlobParameter(call, 3, out) : SetTextParameter(call, 3, VString(out.c_str()));
  SetOKVariable(call, ok);
}

// Set XSLT parameter: the value is an XPath expression for the following transformations.
void XsltSetParameterCommand(CommandCall& call, sLONG) {
  XSLTCommands* xslt = ProcessXSLT(call, true);
  if (!xslt) return SetOKVariable(call, false);
  xslt->ClearError();
  SetOKVariable(call, xslt->SetParameter(Text(call, 1).ToUTF8(), Text(call, 2).ToUTF8()) == 0);
}

// XSLT error: the message of the last transformation's problem.
void Command_884(CommandCall& call, sLONG) {
  XSLTCommands* xslt = ProcessXSLT(call, false);
  if (!xslt) return;
  if (call.parameterCount >= 1) SetTextParameter(call, 1, VString(xslt->GetErrorMessage().c_str()));
  int line = 0, column = 0;
  xslt->GetErrorLocation(line, column);
  if (call.parameterCount >= 2) SetLongParameter(call, 2, line);
  if (call.parameterCount >= 3) SetLongParameter(call, 3, column);
}
