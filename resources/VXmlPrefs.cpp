#include "resources/VXmlPrefs.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "platform/fundus/VTextConverters.h"
#include "platform/fundus/XercesSAXReader.h"
#include "platform/tagwork/XercesLimits.h"

using namespace nexa;
using namespace xercesc;

static_assert(sizeof(XMLCh) == sizeof(UniChar));

namespace {

constexpr sLONG kMaxIndex = 100000;  // "[n]" with create makes at most this many elements

VString ToVString(const XMLCh* text) { return text ? VString(reinterpret_cast<const UniChar*>(text)) : VString(); }
const XMLCh* X(const VString& text) { return reinterpret_cast<const XMLCh*>(text.GetCPointer()); }

void InitXerces() { nexa::InitXercesOnce(); }

DOMImplementation* Implementation(const char* name) {
  InitXerces();
  const VString feature(name);
  return DOMImplementationRegistry::getDOMImplementation(X(feature));
}

// Every outside resource (external entity, DTD) reads as nothing.
class NoOutsideResources : public DOMLSResourceResolver {
 public:
  DOMLSInput* resolveResource(const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*) override {
    static const XMLByte nothing[] = {0};
    return new Wrapper4InputSource(new MemBufInputSource(nothing, 0, "none", false), true);
  }
};

NoOutsideResources& Resolver() {
  static NoOutsideResources resolver;
  return resolver;
}

// Keeps the text of the last error with its place and stops the parse; warnings pass.
class DOMXPathLightErrorHandler : public DOMErrorHandler {
 public:
  bool handleError(const DOMError& error) override {
    if (error.getSeverity() == DOMError::DOM_SEVERITY_WARNING) return true;
    fMessage = ToVString(error.getMessage());
    const DOMLocator* where = error.getLocation();
    fMessage.AppendCString(" [line: ").AppendLong8(where ? sLONG8(where->getLineNumber()) : 0);
    fMessage.AppendCString(", column ").AppendLong8(where ? sLONG8(where->getColumnNumber()) : 0).AppendCString("]");
    fFailed = true;
    return false;
  }
  VString fMessage;
  bool fFailed = false;
};

// A path taken step by step; one leading "/" is dropped, an empty rest ends it.
class VXmlNodePath {
 public:
  explicit VXmlNodePath(const VString& path) : fRest(path) {
    fAbsolute = fRest.GetLength() > 0 && fRest[0] == '/';
    if (fAbsolute) fRest = fRest.GetSubString(2, fRest.GetLength() - 1);
    fSingle = fRest.Find(VString("/"), 1, true) == 0;
  }
  bool IsSingleStep() const { return fSingle; }
  bool NextStep(VString& out) {
    ++fSteps;
    if (fRest.IsEmpty()) return false;
    const VIndex slash = fRest.Find(VString("/"), 1, true);
    if (slash == 0) {
      out = fRest;
      fRest.Clear();
    } else {
      out = fRest.GetSubString(1, sLONG(slash) - 1);
      fRest = fRest.GetSubString(slash + 1, fRest.GetLength() - sLONG(slash));
    }
    return true;
  }
  bool IsUsedUp() const { return fRest.IsEmpty(); }

 private:
  VString fRest;
  bool fAbsolute = false;
  bool fSingle = false;
  sLONG fSteps = 0;
};

// "name[n]": the name and n (0 without brackets; -1 when the index is not a number).
VString SplitIndex(const VString& step, sLONG& outIndex) {
  outIndex = 0;
  const VIndex open = step.Find(VString("["), 1, true);
  if (open == 0) return step;
  const VIndex close = step.Find(VString("]"), open + 1, true);
  const std::string digits = step.GetSubString(open + 1, close > open ? sLONG(close - open) - 1 : 0).ToUTF8();
  outIndex = !digits.empty() && digits.size() < 10 && digits.find_first_not_of("0123456789") == std::string::npos
                 ? sLONG(std::stol(digits))
                 : -1;
  return step.GetSubString(1, sLONG(open) - 1);
}

bool ReadBoolean(const VString& text, bool& out) {
  std::string lower = text.ToUTF8();
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (lower != "true" && lower != "false") return false;
  out = lower == "true";
  return true;
}

VString ItemPath(const VString& path, sLONG index) {
  VString item(path);
  item.AppendCString("/Item").AppendLong(index);
  return item;
}

VString CountPath(const VString& path) {
  VString count(path);
  return count.AppendCString("/ItemsCount");
}

}  // namespace

VXmlPrefs::~VXmlPrefs() { Clear(); }

void VXmlPrefs::ReleaseDocument() {
  if (fParser) {
    auto* handler =
        static_cast<DOMErrorHandler*>(const_cast<void*>(fParser->getDomConfig()->getParameter(XMLUni::fgDOMErrorHandler)));
    fParser->getDomConfig()->setParameter(XMLUni::fgDOMErrorHandler, static_cast<const void*>(nullptr));
    delete handler;
    fParser->release();  // and the document it made
  } else if (fDocument) {
    fDocument->release();
  }
  fParser = nullptr;
  fDocument = nullptr;
}

void VXmlPrefs::Clear() {
  ReleaseDocument();
  fOutput.clear();
}

bool VXmlPrefs::ParseBuffer(const void* bytes, size_t length, bool loadDTD) {
  ReleaseDocument();
  fLastError.Clear();
  if (!bytes || length == 0) return true;
  auto* ls = static_cast<DOMImplementationLS*>(Implementation("LS"));
  if (!ls) return false;
  fParser = ls->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
  DOMConfiguration* config = fParser->getDomConfig();
  SetDOMParameter(config, XMLUni::fgDOMNamespaces, true);
  if (!loadDTD) SetDOMParameter(config, XMLUni::fgDOMValidate, false);
  // Whatever the caller asks, nothing outside the bytes is read.
  SetDOMParameter(config, XMLUni::fgXercesLoadExternalDTD, false);
  SetDOMParameter(config, XMLUni::fgXercesDisableDefaultEntityResolution, true);
  config->setParameter(XMLUni::fgDOMResourceResolver, static_cast<DOMLSResourceResolver*>(&Resolver()));
  config->setParameter(XMLUni::fgXercesSecurityManager, &GetXMLSecurityManager());
  SetDOMParameter(config, XMLUni::fgXercesValidationErrorAsFatal, true);
  SetDOMParameter(config, XMLUni::fgXercesContinueAfterFatalError, false);
  auto* handler = new DOMXPathLightErrorHandler;
  config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(handler));
  MemBufInputSource source(static_cast<const XMLByte*>(bytes), XMLSize_t(length), "XMLBob", false);
  Wrapper4InputSource input(&source, false);
  try {
    fDocument = fParser->parse(&input);
  } catch (...) {
    if (!handler->fFailed) {
      handler->fFailed = true;
      handler->fMessage = "The document could not be read.";
    }
  }
  if (handler->fFailed) {
    fLastError = handler->fMessage;
    return false;
  }
  const DOMElement* root = fDocument ? fDocument->getDocumentElement() : nullptr;
  return root && root->getNodeType() == DOMNode::ELEMENT_NODE;
}

bool VXmlPrefs::ParseText(const char* text, bool loadDTD) { return ParseBuffer(text, text ? std::strlen(text) : 0, loadDTD); }

bool VXmlPrefs::AttachDocument(DOMDocument* document) {
  ReleaseDocument();
  fDocument = document;
  if (!document) return true;
  const DOMElement* root = document->getDocumentElement();
  return root && root->getNodeType() == DOMNode::ELEMENT_NODE;
}

void VXmlPrefs::SetOutputBytes(const void* bytes, size_t length) {
  const auto* b = static_cast<const uBYTE*>(bytes);
  fOutput.assign(b, b + (b ? length : 0));
}

bool VXmlPrefs::Serialize(bool prettyPrint, DOMNode* node, VString* outText, const char* encoding) {
  if (!fDocument) return true;
  auto* ls = static_cast<DOMImplementationLS*>(Implementation("LS"));
  if (!ls) return false;
  DOMLSSerializer* serializer = ls->createLSSerializer();
  DOMLSOutput* output = ls->createLSOutput();
  DOMConfiguration* config = serializer->getDomConfig();
  SetDOMParameter(config, XMLUni::fgDOMWRTFormatPrettyPrint, prettyPrint);
  SetDOMParameter(config, XMLUni::fgDOMWRTBOM, true);
  const VString newLine("\n");
  serializer->setNewLine(X(newLine));
  VString chosen = encoding ? VString(encoding) : ToVString(fDocument->getXmlEncoding());
  if (chosen.IsEmpty()) chosen = "UTF-8";
  output->setEncoding(X(chosen));
  MemBufFormatTarget target(1023);
  output->setByteStream(&target);
  const bool whole = !node || node == fDocument->getDocumentElement() || node->getNodeType() == DOMNode::DOCUMENT_NODE;
  const std::string name = chosen.ToUTF8();
  std::vector<uBYTE> mark;
  CharSet charSet = VTC_UTF_8;
  if (name == "UTF-16") {
    const char16_t bom = 0xFEFF;
    mark.assign(reinterpret_cast<const uBYTE*>(&bom), reinterpret_cast<const uBYTE*>(&bom) + 2);
    charSet = std::endian::native == std::endian::little ? VTC_UTF_16_SMALLENDIAN : VTC_UTF_16_BIGENDIAN;
  } else if (name == "UTF-8") {
    mark = {0xEF, 0xBB, 0xBF};
  } else if (name == "UTF-32" || name == "UCS4" || name == "UCS-4" || name == "UCS_4") {
    const char32_t bom = 0xFEFF;
    mark.assign(reinterpret_cast<const uBYTE*>(&bom), reinterpret_cast<const uBYTE*>(&bom) + 4);
    charSet = std::endian::native == std::endian::little ? VTC_UTF_32_SMALLENDIAN : VTC_UTF_32_BIGENDIAN;
  }
  // A document the writer cannot put in its encoding (or that the reader took but the writer
  // refuses) throws: the caller is told, nothing is written.
  bool written = false;
  try {
    written = serializer->write(whole ? fDocument : node, output);
  } catch (const DOMLSException&) {
  } catch (const DOMException&) {
  } catch (const XMLException&) {
  }
  if (written) {
    std::vector<uBYTE> bytes;
    if (!whole && !outText) bytes = mark;
    const XMLByte* raw = target.getRawBuffer();
    bytes.insert(bytes.end(), raw, raw + target.getLen());
    // Only a mark that is there is skipped.
    size_t skip = mark.size();
    if (skip > bytes.size() || !std::equal(mark.begin(), mark.end(), bytes.begin())) skip = 0;
    if (outText) {
      outText->Clear();
      if (bytes.size() > skip) outText->FromBlock(bytes.data() + skip, VSize(bytes.size() - skip), charSet);
    } else {
      SetOutputBytes(bytes.data(), bytes.size());
    }
  }
  output->release();
  serializer->release();
  return written;
}

VString VXmlPrefs::ElementNameFor(const DOMNode* node, const VString& step) {
  if (!node) return VString();
  if (step.Find(VString(":"), 1, true) != 0) return ToVString(node->getNodeName());
  const XMLCh* local = node->getLocalName();
  return ToVString(local ? local : node->getNodeName());
}

bool VXmlPrefs::MatchStep(DOMElement* node, const VString& step, bool create, bool firstMatch,
                          std::vector<DOMElement*>& out, bool isFirstStep, bool isLastStep, bool append) {
  out.clear();
  sLONG index = 0;
  const VString name = SplitIndex(step, index);
  if (name.IsEmpty() || index < 0 || index > kMaxIndex) return false;
  if (!fDocument) {
    if (!create) return false;
    DOMImplementation* core = Implementation("Core");
    if (!core) return false;
    // The parser of bytes that did not read holds no document: gone now, it no longer stands for
    // the one made here, which is then released as ours.
    ReleaseDocument();
    try {
      fDocument = core->createDocument(fNamespace.IsEmpty() ? nullptr : X(fNamespace), X(name), nullptr);
    } catch (...) {
      return false;  // not a name an element can have
    }
    out.push_back(fDocument->getDocumentElement());
    return true;
  }
  if (!node) {
    node = fDocument->getDocumentElement();
    if (!node || node->getNodeType() != DOMNode::ELEMENT_NODE) return false;
  }
  if (isFirstStep) {
    if (!ElementNameFor(node, step).EqualToString(name, true)) return false;
    out.push_back(node);
    return true;
  }
  sLONG matches = 0;
  for (DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
    if (child->getNodeType() != DOMNode::ELEMENT_NODE || !ElementNameFor(child, step).EqualToString(name, true)) continue;
    ++matches;
    if (index == 0 && !firstMatch) {
      out.push_back(static_cast<DOMElement*>(child));
    } else if (index == 0 || matches == index) {
      out.push_back(static_cast<DOMElement*>(child));
      break;
    }
  }
  if (create && (out.empty() || (append && isLastStep))) {
    if (firstMatch) out.clear();
    try {
      for (sLONG i = matches; index > 0 && i < index - 1; ++i) node->appendChild(fDocument->createElement(X(name)));
      DOMElement* made = fDocument->createElement(X(name));
      node->appendChild(made);
      out.push_back(made);
    } catch (...) {
      return false;
    }
  }
  return !out.empty();
}

bool VXmlPrefs::FindChild(DOMElement* node, const VString& step, bool create, DOMElement*& out, bool isFirstStep,
                          bool isLastStep, bool append) {
  std::vector<DOMElement*> found;
  if (!MatchStep(node, step, create, true, found, isFirstStep, isLastStep, append)) return false;
  out = found.back();
  return true;
}

DOMElement* VXmlPrefs::FindNodes(DOMElement* start, const VString& path, std::vector<DOMElement*>& out, bool create,
                                 bool append) {
  out.clear();
  VXmlNodePath walk(path);
  if (append && walk.IsSingleStep()) {
    if (!MatchStep(start, path, create, false, out, false, true, append)) return nullptr;
    return out.empty() ? nullptr : out.front();
  }
  DOMElement* current = start;
  VString step;
  bool first = true;
  while (walk.NextStep(step)) {
    const bool last = walk.IsUsedUp();
    std::vector<DOMElement*> found;
    // The first step names the start element itself; only the last may give several.
    if (!MatchStep(current, step, create, !last, found, first, last, append)) {
      out.clear();
      return nullptr;
    }
    current = append && last ? found.back() : found.front();
    if (last) out = found;
    first = false;
  }
  return out.empty() ? nullptr : (append ? out.back() : out.front());
}

DOMElement* VXmlPrefs::FindNode(DOMElement* start, const VString& path, bool create, bool append) {
  std::vector<DOMElement*> found;
  FindNodes(start, path, found, create, append);
  return found.empty() ? nullptr : (append ? found.back() : found.front());
}

DOMElement* VXmlPrefs::Walk(const VString& path, bool create) {
  VXmlNodePath walk(path);
  DOMElement* current = nullptr;
  VString step;
  bool first = true;
  while (walk.NextStep(step)) {
    if (!FindChild(current, step, create, current, first, walk.IsUsedUp(), false)) return nullptr;
    first = false;
  }
  return first ? nullptr : current;
}

void VXmlPrefs::SetElementText(DOMElement* element, const VString& text) {
  DOMText* node = fDocument->createTextNode(X(text));
  if (DOMNode* firstChild = element->getFirstChild())
    element->replaceChild(node, firstChild)->release();
  else
    element->appendChild(node);
}

bool VXmlPrefs::GetString(const VString& path, VString& out) {
  out.Clear();
  DOMElement* element = Walk(path, false);
  if (!element) return false;
  const DOMNode* child = element->getFirstChild();
  if (child && child->getNodeType() == DOMNode::TEXT_NODE) out = ToVString(child->getNodeValue());
  return true;
}

bool VXmlPrefs::GetLong(const VString& path, sLONG& out) {
  VString text;
  if (!GetString(path, text)) return false;
  out = text.GetLong();
  return true;
}

bool VXmlPrefs::GetBoolean(const VString& path, bool& out) {
  VString text;
  return GetString(path, text) && ReadBoolean(text, out);
}

bool VXmlPrefs::GetValue(const VString& path, VValueSingle& out) {
  VString text;
  return GetString(path, text) && out.FromXMLString(text);
}

bool VXmlPrefs::GetDuration(const VString& path, VDuration* out) {
  VString text;
  if (!out || !GetString(path, text)) return false;
  const std::string t = text.ToUTF8();
  int hours = 0, minutes = 0, seconds = 0, used = 0;
  if (std::sscanf(t.c_str(), "%d:%d:%d%n", &hours, &minutes, &seconds, &used) != 3 || size_t(used) != t.size() ||
      hours < 0 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
    return false;
  out->FromTimeParts(0, hours, minutes, seconds, 0);
  return true;
}

bool VXmlPrefs::GetStringArray(const VString& path, std::vector<VString>* out) {
  if (out) out->clear();
  sLONG count = 0;
  if (!GetLong(CountPath(path), count)) return false;
  for (sLONG i = 1; i <= count; ++i) {
    VString value;
    if (!GetString(ItemPath(path, i), value)) return false;
    if (out) out->push_back(value);
  }
  return true;
}

bool VXmlPrefs::GetLongArray(const VString& path, std::vector<sLONG>* out) {
  std::vector<VString> texts;
  if (!out || !GetStringArray(path, &texts)) return false;
  out->clear();
  for (const VString& text : texts) out->push_back(text.GetLong());
  return true;
}

bool VXmlPrefs::GetComplexNode(const VString& path, VXmlComplexNode& node) {
  DOMElement* element = Walk(path, false);
  if (!element) return false;
  bool any = false;
  for (sLONG i = 1; i <= node.GetItemCount(); ++i) {
    VString name;
    DOMElement* child = nullptr;
    if (!node.GetItemName(i, name) || !FindChild(element, name, false, child, false, true, false)) continue;
    const DOMNode* text = child->getFirstChild();
    node.SetItemValue(i, text ? ToVString(text->getNodeValue()) : VString());
    any = true;
  }
  return any;
}

bool VXmlPrefs::GetComplexNodeList(const VString& path, const VString& name, const VXmlComplexNode& prototype,
                                   std::vector<VXmlComplexNode*>& out) {
  for (sLONG i = 1;; ++i) {
    VString itemPath(path);
    itemPath.AppendCString("/").AppendString(name).AppendCString("[").AppendLong(i).AppendCString("]");
    VXmlComplexNode* node = prototype.NewInstance();
    if (!node || !GetComplexNode(itemPath, *node)) {
      delete node;
      break;
    }
    out.push_back(node);
  }
  return !out.empty();
}

bool VXmlPrefs::SetString(const VString& path, const VString& value) {
  DOMElement* element = Walk(path, true);
  if (!element) return false;
  SetElementText(element, value);
  return true;
}

bool VXmlPrefs::SetLong(const VString& path, sLONG value) {
  VString text;
  text.FromLong(value);
  return SetString(path, text);
}

bool VXmlPrefs::SetBoolean(const VString& path, bool value) { return SetString(path, VString(value ? "True" : "False")); }

bool VXmlPrefs::SetValue(const VString& path, const VValueSingle& value) {
  VString text;
  value.GetXMLString(text, 1);
  return SetString(path, text);
}

bool VXmlPrefs::SetDuration(const VString& path, const VDuration& value) {
  // The time of day of the millisecond count: days and milliseconds are not kept.
  sLONG8 days = 0;
  sLONG hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
  value.GetTimeParts(days, hours, minutes, seconds, milliseconds);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(hours % 24), int(minutes), int(seconds));
  return SetString(path, VString(text));
}

bool VXmlPrefs::SetStringArray(const VString& path, const std::vector<VString>& values) {
  if (!SetLong(CountPath(path), sLONG(values.size()))) return false;
  for (size_t i = 0; i < values.size(); ++i)
    if (!SetString(ItemPath(path, sLONG(i + 1)), values[i])) return false;
  return true;
}

bool VXmlPrefs::SetLongArray(const VString& path, const std::vector<sLONG>& values) {
  std::vector<VString> texts;
  for (sLONG value : values) texts.emplace_back().FromLong(value);
  return SetStringArray(path, texts);
}

bool VXmlPrefs::SetComplexNode(const VString& path, const VXmlComplexNode& node) {
  DOMElement* element = Walk(path, true);
  if (!element) return false;
  for (sLONG i = 1; i <= node.GetItemCount(); ++i) {
    VString name, value;
    DOMElement* child = nullptr;
    if (!node.GetItemName(i, name) || !FindChild(element, name, true, child, false, true, false)) continue;
    node.GetItemValue(i, value);
    SetElementText(child, value);
  }
  return true;
}

bool VXmlPrefs::SetComplexNodeList(const VString& path, const std::vector<const VXmlComplexNode*>& nodes) {
  if (nodes.empty() || !nodes.front()) return true;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i]) continue;
    VString itemPath(path);
    itemPath.AppendCString("/").AppendString(nodes.front()->GetElementName());
    itemPath.AppendCString("[").AppendLong(sLONG(i + 1)).AppendCString("]");
    SetComplexNode(itemPath, *nodes[i]);
  }
  return true;
}

bool VXmlPrefs::SetNodeListAtPath(const VString& path, const std::vector<const VXmlComplexNode*>& nodes) {
  return SetComplexNodeList(path, nodes);
}

bool VXmlPrefs::SetCommentAtPath(const VString& path, const VString& text) {
  if (!Walk(path, true)) return false;
  SetComment(path, text);
  return true;
}

bool VXmlPrefs::SetTime(const VString& path, const VTime& value) {
  VString text;
  value.GetXMLString(text, kXMLTime_UTC);
  return SetString(path, text);
}

bool VXmlPrefs::GetTime(const VString& path, VTime& out) {
  VString text;
  VTime read;
  if (!GetString(path, text) || !read.FromXMLString(text)) return false;
  out = read;
  return true;
}

bool VXmlPrefs::SetTimeArray(const VString& path, const std::vector<VTime>& values) {
  std::vector<VString> texts;
  for (const VTime& value : values) value.GetXMLString(texts.emplace_back(), kXMLTime_UTC);
  return SetStringArray(path, texts);
}

bool VXmlPrefs::GetTimeArray(const VString& path, std::vector<VTime>* out) {
  std::vector<VString> texts;
  if (out) out->clear();
  if (!GetStringArray(path, &texts)) return false;
  std::vector<VTime> times(texts.size());
  for (size_t i = 0; i < texts.size(); ++i)
    if (!times[i].FromXMLString(texts[i])) return false;
  if (out) *out = std::move(times);
  return true;
}

void VXmlPrefs::SetComment(const VString& path, const VString& text) {
  DOMElement* element = Walk(path, true);
  if (!element) return;
  for (DOMNode* child = element->getFirstChild(); child;) {
    DOMNode* next = child->getNextSibling();
    if (child->getNodeType() == DOMNode::COMMENT_NODE) element->removeChild(child)->release();
    child = next;
  }
  DOMComment* comment = fDocument->createComment(X(text));
  if (DOMNode* first = element->getFirstChild())
    element->insertBefore(comment, first);
  else
    element->appendChild(comment);
}

VXmlPrefsFile::VXmlPrefsFile(const VFilePath& file, const char* rootNamespace) : fFile(file) {
  if (rootNamespace) SetRootNamespace(VString(rootNamespace));
}

bool VXmlPrefsFile::Load(bool loadDTD) {
  if (!fFile.Exists()) return ParseText(nullptr, true);
  std::vector<uBYTE> bytes;
  if (fFile.GetContent(bytes) != VE_OK) return false;
  bytes.push_back(0);
  return ParseText(reinterpret_cast<const char*>(bytes.data()), loadDTD);
}

VError VXmlPrefsFile::Save() {
  fOutput.clear();
  // A document that cannot be written leaves the file as it was: it is not taken for an empty one.
  if (!Serialize(true)) return VE_FILE_CANNOT_WRITE;
  if (fOutput.empty()) return fFile.Exists() ? fFile.Delete() : VE_OK;
  std::vector<uBYTE> present;
  // Unchanged settings are not written: the file keeps its date.
  if (fFile.Exists() && fFile.GetContent(present) == VE_OK && present == fOutput) return VE_OK;
  return fFile.SetContent(fOutput.data(), VSize(fOutput.size()));
}
