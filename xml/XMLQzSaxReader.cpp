#include "xml/XMLQzSaxReader.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/framework/XMLEntityDecl.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include "platform/fundus/VFile.h"
#include "xml/XMLParsing.h"
#include "xml/XMLStrings.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;
using namespace xercesc;

namespace {

constexpr sWORD kXmlErrWarning = -9935, kXmlErrError = -9933, kXmlErrFatal = -9934, kXmlErrLibrary = -9937;

// A qualified name split at its colon: local part after it, prefix before it.
void SplitQualifiedName(const XMLCh* qualified, VString& local, VString& prefix) {
  VString name = XMLToVString(qualified);
  std::u16string_view view = name.View();
  size_t colon = view.find(u':');
  if (colon == std::u16string_view::npos) {
    local = name;
    prefix.Clear();
  } else {
    local = VString(view.substr(colon + 1));
    prefix = VString(view.substr(0, colon));
  }
}

}  // namespace

// The document's bytes, read sequentially from the descriptor the language opened.
class XMLQzBinInputStream : public BinInputStream {
 public:
  explicit XMLQzBinInputStream(nexa::VFileDesc* document) : fDocument(document), fSize(document->GetSize()) {}

  XMLFilePos curPos() const override { return XMLFilePos(fDocument->GetPos()); }

  XMLSize_t readBytes(XMLByte* const buffer, const XMLSize_t maxToRead) override {
    nexa::sLONG8 position = fDocument->GetPos();
    XMLSize_t wanted = maxToRead;
    if (fSize >= 0 && position + nexa::sLONG8(wanted) > fSize) wanted = position >= fSize ? 0 : XMLSize_t(fSize - position);
    if (wanted == 0) return 0;
    nexa::VSize read = 0;
    nexa::VError err = fDocument->GetData(buffer, wanted, &read);
    if (err != nexa::VE_OK && err != nexa::VE_STREAM_EOF) ThrowXML(XMLPlatformUtilsException, XMLExcepts::File_CouldNotReadFromFile);
    return XMLSize_t(read);
  }

  const XMLCh* getContentType() const override { return nullptr; }

 private:
  nexa::VFileDesc* fDocument;
  nexa::sLONG8 fSize;
};

class XMLQzURLInputSource : public InputSource {
 public:
  XMLQzURLInputSource(const XMLCh* systemId, nexa::VFileDesc* document) : InputSource(systemId), fDocument(document) {}
  BinInputStream* makeStream() const override { return new XMLQzBinInputStream(fDocument); }

 private:
  nexa::VFileDesc* fDocument;
};

// External entities and DTDs read as nothing: a document never makes the program open another
// file or the network.
class XMLQzEntityRefusal : public XMLEntityResolver {
 public:
  InputSource* resolveEntity(XMLResourceIdentifier* identifier) override {
    static const XMLByte kNothing[] = {0};
    const XMLCh* systemId = identifier ? identifier->getSystemId() : nullptr;
    static const XMLCh kEmpty[] = {chLatin_e, chNull};
    return new MemBufInputSource(kNothing, 0, systemId && *systemId ? systemId : kEmpty, false);
  }
};

class SAXQzHandlers : public HandlerBase {
 public:
  explicit SAXQzHandlers(const XMLQzSaxReader& reader) : fReader(reader) {}
  void warning(const SAXParseException& e) override { Report(kXmlErrWarning, e); }
  void error(const SAXParseException& e) override { Report(kXmlErrError, e); }
  void fatalError(const SAXParseException& e) override { Report(kXmlErrFatal, e); }

 private:
  // "message : line N, column M."; never throws, the parser decides whether it goes on.
  void Report(sWORD code, const SAXParseException& e) {
    try {
      VString text = XMLToVString(e.getMessage());
      text.AppendCString(" : line ");
      text.AppendLong8(nexa::sLONG8(e.getLineNumber()));
      text.AppendCString(", column ");
      text.AppendLong8(nexa::sLONG8(e.getColumnNumber()));
      text.AppendCString(".");
      fReader.Report(code, 1, text);
    } catch (...) {
    }
  }

  const XMLQzSaxReader& fReader;
};

class SAXQzDocumentHandler : public XMLDocumentHandler {
 public:
  std::list<SAXQzNode> fQueue;
  nexa::sLONG fDepth = 0;  // elements open; past kMaxElementDepth the scan stops

  // A document names few elements and attributes many times: each name is split and converted
  // once, and its events share the texts.
  void SplitName(const XMLCh* qualified, VString& local, VString& prefix) {
    const auto* chars = reinterpret_cast<const char16_t*>(qualified);
    const std::u16string_view raw(chars, chars ? std::char_traits<char16_t>::length(chars) : 0);
    if (const auto found = fNames.find(raw); found != fNames.end()) {
      local = found->second.first;
      prefix = found->second.second;
      return;
    }
    SplitQualifiedName(qualified, local, prefix);
    if (fNames.size() < kMaxKeptNames) fNames.emplace(std::u16string(raw), std::make_pair(local, prefix));
  }

 private:
  static constexpr size_t kMaxKeptNames = 1024;
  std::map<std::u16string, std::pair<VString, VString>, std::less<>> fNames;

 public:

  void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override {
    const auto* text = reinterpret_cast<const nexa::UniChar*>(chars);
    if (!cdataSection && !fQueue.empty() && fQueue.back().code == kSaxCharacters) {
      fQueue.back().first.AppendUniChars(text, sLONG(length));
      return;
    }
    SAXQzNode& node = Add(cdataSection ? kSaxCData : kSaxCharacters);
    node.first = VString(text, sLONG(length));
  }
  void docComment(const XMLCh* const comment) override { Add(kSaxComment).first = XMLToVString(comment); }
  void docPI(const XMLCh* const target, const XMLCh* const data) override {
    SAXQzNode& node = Add(kSaxInstruction);
    node.first = XMLToVString(target);
    node.second = XMLToVString(data);
  }
  void endDocument() override { Add(kSaxEndDocument); }
  void endElement(const XMLElementDecl& decl, const unsigned int, const bool, const XMLCh* const) override {
    --fDepth;
    SAXQzNode& node = Add(kSaxEndElement);
    SplitName(decl.getFullName(), node.first, node.second);
  }
  void endEntityReference(const XMLEntityDecl& decl) override {
    SAXQzNode& node = Add(kSaxEntity);
    node.first = XMLToVString(decl.getName());
    node.second = XMLToVString(decl.getValue());
    node.third = XMLToVString(decl.getNotationName());
  }
  void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
  void resetDocument() override {}
  void startDocument() override {}
  void startElement(const XMLElementDecl& decl, const unsigned int, const XMLCh* const, const RefVectorOf<XMLAttr>& attributes,
                    const XMLSize_t count, const bool isEmpty, const bool) override {
    if (!isEmpty) ++fDepth;
    SAXQzNode& node = Add(kSaxStartElement);
    SplitName(decl.getFullName(), node.first, node.second);
    if (count != 0) {
      node.attributeNames = std::make_unique<std::vector<VString>>();
      node.attributeValues = std::make_unique<std::vector<VString>>();
      for (XMLSize_t i = 0; i < count; ++i) {
        const XMLAttr* attribute = attributes.elementAt(i);
        VString local, prefix;
        SplitName(attribute->getQName(), local, prefix);
        node.attributeNames->push_back(local);
        node.attributeValues->push_back(XMLToVString(attribute->getValue()));
      }
    }
    if (isEmpty) {
      SAXQzNode& end = Add(kSaxEndElement);
      end.first = node.first;
      end.second = node.second;
    }
  }
  void startEntityReference(const XMLEntityDecl&) override {}
  void XMLDecl(const XMLCh* const version, const XMLCh* const encoding, const XMLCh* const standalone,
               const XMLCh* const) override {
    SAXQzNode& node = Add(kSaxDeclaration);
    node.first = XMLToVString(encoding);
    node.second = XMLToVString(version);
    node.third = XMLToVString(standalone);
  }

 private:
  SAXQzNode& Add(sWORD code) {
    SAXQzNode& node = fQueue.emplace_back();
    node.code = code;
    return node;
  }
};

XMLQzSaxReader::XMLQzSaxReader(sLONG documentReference) : fDocumentReference(documentReference) {}

// Handlers first: the parser may still call them while it goes.
XMLQzSaxReader::~XMLQzSaxReader() {
  fParser.reset();
  fHandlers.reset();
  fDocumentHandler.reset();
  fInputSource.reset();
  fScanToken.reset();
}

sWORD XMLQzSaxReader::Init(nexa::VFileDesc* document) {
  if (!document || !document->GetParentVFile()) return -9915;
  try {
    VString path;
    document->GetParentVFile()->GetPath(path);
    VString url("file://");
    url.AppendString(path);
    fInputSource = std::make_unique<XMLQzURLInputSource>(XMLText(url), document);
    fParser = std::make_unique<SAXParser>();
    fHandlers = std::make_unique<SAXQzHandlers>(*this);
    fDocumentHandler = std::make_unique<SAXQzDocumentHandler>();
    fEntityRefusal = std::make_unique<XMLQzEntityRefusal>();
    fParser->installAdvDocHandler(fDocumentHandler.get());
    fParser->setErrorHandler(fHandlers.get());
    fParser->setValidationScheme(SAXParser::Val_Never);
    fParser->setLoadExternalDTD(false);
    fParser->setDisableDefaultEntityResolution(true);
    fParser->setXMLEntityResolver(fEntityRefusal.get());
    fParser->setSecurityManager(&GetXMLSecurityManager());
  } catch (...) {
    return -1;
  }
  return 0;
}

void XMLQzSaxReader::Bind(XMLProblemSink sink) { fSink = std::move(sink); }

void XMLQzSaxReader::Report(sWORD code, sLONG category, const VString& text) const {
  if (fSink) fSink(code, category, text);
}

bool XMLQzSaxReader::ParseStep() {
  try {
    bool more;
    if (!fScanToken) {
      fScanToken = std::make_unique<XMLPScanToken>();
      more = fParser->parseFirst(*fInputSource, *fScanToken);
    } else {
      more = fParser->parseNext(*fScanToken);
    }
    if (more && fDocumentHandler->fDepth > kMaxElementDepth) {
      VString text("The elements are nested deeper than the limit of ");
      text.AppendLong(kMaxElementDepth);
      text.AppendCString(" levels");
      Report(kXmlErrLibrary, 2, text);
      return false;
    }
    return more;
  } catch (const XMLException& e) {
    Report(kXmlErrLibrary, 2, XMLToVString(e.getMessage()));
  } catch (const SAXParseException& e) {
    Report(kXmlErrLibrary, 2, XMLToVString(e.getMessage()));
  } catch (...) {
    // Nothing of the library may escape into the language: the scan simply ends.
    Report(kXmlErrLibrary, 2, VString());
  }
  return false;
}

sWORD XMLQzSaxReader::NextEvent() {
  std::list<SAXQzNode>& queue = fDocumentHandler->fQueue;
  queue.remove_if([](const SAXQzNode& node) { return node.delivered; });
  while (!fFinished && queue.empty()) {
    if (!ParseStep()) {
      fFinished = true;
      return kSaxEndDocument;
    }
  }
  if (queue.empty()) return kSaxEndDocument;
  SAXQzNode& node = queue.front();
  node.delivered = true;
  if (node.code == kSaxEndDocument) fFinished = true;
  return node.code;
}

SAXQzNode* XMLQzSaxReader::TakeEvent(sWORD wanted) {
  std::list<SAXQzNode>& queue = fDocumentHandler->fQueue;
  while (!queue.empty()) {
    sWORD code = queue.front().code == kSaxEndElement ? sWORD(kSaxStartElement) : queue.front().code;
    if (code == wanted) return &queue.front();
    queue.pop_front();
  }
  return nullptr;
}

void XMLQzSaxReader::DropTaken() {
  if (!fDocumentHandler->fQueue.empty()) fDocumentHandler->fQueue.pop_front();
}

size_t XMLQzSaxReader::CountQueued() const { return fDocumentHandler ? fDocumentHandler->fQueue.size() : 0; }
