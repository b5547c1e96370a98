#include "xml/XMLParsing.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <libxml/parser.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include "platform/fundus/VFile.h"
#include "platform/tagwork/XercesLimits.h"
#include "xml/XMLLibraries.h"
#include "xml/XMLStrings.h"
#include "xml/XMLTree.h"
#include "xml/XMLTreeWriter.h"

using nexa::VString;
using namespace xercesc;

namespace {

const XMLCh kLS[] = {chLatin_L, chLatin_S, chNull};
const XMLCh kBlob[] = {chLatin_B, chLatin_l, chLatin_o, chLatin_b, chNull};
const XMLByte kNothing[] = {0};

DOMImplementationLS* GetLSImplementation() {
  return static_cast<DOMImplementationLS*>(DOMImplementationRegistry::getDOMImplementation(kLS));
}

// An input holding nothing: what a refused resource reads as.
DOMLSInput* MakeEmptyInput(const XMLCh* systemId) {
  auto* source = new MemBufInputSource(kNothing, 0, systemId ? systemId : kBlob, false);
  return new Wrapper4InputSource(source, true);
}

DOMLSInput* MakeFileInput(const VString& path) {
  return new Wrapper4InputSource(new LocalFileInputSource(XMLText(path)), true);
}

bool IsLocalFile(const VString& path) {
  nexa::VFile file{nexa::VFilePath(path)};
  return !path.IsEmpty() && file.Exists();
}

// The local path of a file identifier; empty for any other scheme.
VString LocalPathOf(const VString& systemId) {
  std::string text = systemId.ToUTF8();
  if (text.rfind("file://", 0) == 0) return VString(text.substr(7).c_str());
  if (text.find(':') != std::string::npos && text.find(":/") != std::string::npos) return VString();
  return systemId;
}

VString FolderOf(const VString& uri) {
  std::string text = LocalPathOf(uri).ToUTF8();
  size_t slash = text.rfind('/');
  return slash == std::string::npos ? VString() : VString(text.substr(0, slash + 1).c_str());
}

class DOMRedirectHandlers : public DOMLSResourceResolver {
 public:
  explicit DOMRedirectHandlers(const XMLValidation& validation) : fValidation(validation) {}

  DOMLSInput* resolveResource(const XMLCh* resourceType, const XMLCh*, const XMLCh*, const XMLCh* systemId,
                              const XMLCh* baseURI) override {
    try {
      VString grammar;
      if (!fValidation.grammar.IsEmpty()) fValidation.grammar.GetPath(grammar);
      // The grammar the method names replaces whatever the document asks for.
      if (!grammar.IsEmpty() && IsLocalFile(grammar)) return MakeFileInput(grammar);
      // Schemas are read from local files only; DTDs and external entities never.
      if (fValidation.validate && resourceType && XMLString::equals(resourceType, XMLUni::fgDOMXMLSchemaType)) {
        VString path = LocalPathOf(XMLToVString(systemId));
        if (!path.IsEmpty()) {
          std::string utf8 = path.ToUTF8();
          if (utf8[0] != '/') {
            VString besideDocument = FolderOf(XMLToVString(baseURI));
            besideDocument.AppendString(path);
            if (!FolderOf(XMLToVString(baseURI)).IsEmpty() && IsLocalFile(besideDocument)) return MakeFileInput(besideDocument);
            if (!fValidation.resourcesFolder.IsEmpty()) {
              VString inResources;
              fValidation.resourcesFolder.GetPath(inResources);
              if (!inResources.IsEmpty() && inResources.GetCPointer()[inResources.GetLength() - 1] != '/')
                inResources.AppendUniChar('/');
              inResources.AppendString(path);
              if (IsLocalFile(inResources)) return MakeFileInput(inResources);
            }
          } else if (IsLocalFile(path)) {
            return MakeFileInput(path);
          }
        }
      }
      return MakeEmptyInput(systemId);
    } catch (...) {
      return MakeEmptyInput(systemId);
    }
  }

 private:
  const XMLValidation& fValidation;
};

// The text the document's entity references would expand to, counted before the parser sees
// the document: the parser's own count stops a bomb only after many slow expansions.
class EntityExpansionCheck {
 public:
  explicit EntityExpansionCheck(const std::string& text) : fText(text) {}

  // False when the references would expand past the limit (or an entity refers to itself).
  bool WithinLimit() {
    size_t doctype = fText.find("<!DOCTYPE");
    if (doctype == std::string::npos) return true;
    size_t at = doctype;
    while ((at = fText.find("<!ENTITY", at)) != std::string::npos) {
      at += 8;
      at = SkipBlanks(at);
      bool parameter = at < fText.size() && fText[at] == '%';
      if (parameter) at = SkipBlanks(at + 1);
      size_t nameEnd = fText.find_first_of(" \t\r\n", at);
      if (nameEnd == std::string::npos) return true;
      std::string name = (parameter ? "%" : "") + fText.substr(at, nameEnd - at);
      at = SkipBlanks(nameEnd);
      if (at < fText.size() && (fText[at] == '\'' || fText[at] == '"')) {
        size_t close = fText.find(fText[at], at + 1);
        if (close == std::string::npos) return true;
        fValues.emplace(name, fText.substr(at + 1, close - at - 1));
        at = close + 1;
      }
    }
    // The references of the whole document, declarations included.
    double total = 0;
    return Expand(fText, total, 0) && total <= kMaxExpandedCharacters;
  }

 private:
  static constexpr double kMaxExpandedCharacters = 10000000;

  size_t SkipBlanks(size_t at) const {
    while (at < fText.size() && std::strchr(" \t\r\n", fText[at]) && fText[at]) ++at;
    return at;
  }

  double SizeOf(const std::string& name, int depth) {
    auto known = fSizes.find(name);
    if (known != fSizes.end()) return known->second;
    auto value = fValues.find(name);
    if (value == fValues.end()) return 0;
    double size = 0;
    fSizes[name] = kMaxExpandedCharacters + 1;  // a reference to itself counts as too far
    if (!Expand(value->second, size, depth + 1)) size = kMaxExpandedCharacters + 1;
    fSizes[name] = size;
    return size;
  }

  bool Expand(const std::string& text, double& size, int depth) {
    if (depth > 64) return false;
    size += double(text.size());
    for (size_t at = text.find_first_of("&%"); at != std::string::npos; at = text.find_first_of("&%", at + 1)) {
      size_t end = text.find(';', at);
      if (end == std::string::npos || end - at > 200 || text[at + 1] == '#') continue;
      std::string name = text[at] == '%' ? text.substr(at, end - at) : text.substr(at + 1, end - at - 1);
      if (name.find_first_of(" \t\r\n<>&") != std::string::npos) continue;
      size += SizeOf(name, depth);
      if (size > kMaxExpandedCharacters) return false;
    }
    return true;
  }

  const std::string& fText;
  std::map<std::string, std::string> fValues;
  std::map<std::string, double> fSizes;
};

DOMLSParser* MakeParser(bool fatalValidation) {
  DOMLSParser* parser = GetLSImplementation()->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
  DOMConfiguration* config = parser->getDomConfig();
  SetDOMParameter(config, XMLUni::fgDOMNamespaces, true);
  // Entities are replaced by their text as they are read, where every expansion counts against
  // the limit; entity reference nodes would copy their content once more for each reference.
  SetDOMParameter(config, XMLUni::fgDOMEntities, false);
  SetDOMParameter(config, XMLUni::fgXercesValidationErrorAsFatal, fatalValidation);
  SetDOMParameter(config, XMLUni::fgXercesContinueAfterFatalError, false);
  SetDOMParameter(config, XMLUni::fgXercesDisableDefaultEntityResolution, true);
  config->setParameter(XMLUni::fgXercesSecurityManager, &GetXMLSecurityManager());
  return parser;
}

bool ExpansionWithinLimit(const XMLParseSource& source) {
  std::string text;
  switch (source.kind) {
    case XMLParseSource::kBytes: text = source.bytes; break;
    case XMLParseSource::kText: text = source.text.ToUTF8(); break;
    case XMLParseSource::kFile: {
      std::vector<nexa::uBYTE> bytes;
      nexa::VFile(source.file).GetContent(bytes);
      text.assign(bytes.begin(), bytes.end());
      break;
    }
  }
  return EntityExpansionCheck(text).WithinLimit();
}

}  // namespace

bool XMLEntitiesWithinLimit(const std::string& bytes) { return EntityExpansionCheck(bytes).WithinLimit(); }

bool DOMQzImplErrorHandler::handleError(const DOMError& error) {
  try {
    fMessage = XMLToVString(error.getMessage());
    if (DOMLocator* where = error.getLocation()) {
      fLine = nexa::sLONG(where->getLineNumber());
      fColumn = nexa::sLONG(where->getColumnNumber());
    }
    fSeverity = nexa::sLONG(error.getSeverity()) + 1;
    return error.getSeverity() == DOMError::DOM_SEVERITY_WARNING;
  } catch (...) {
    return false;
  }
}

VString DOMQzImplErrorHandler::FormatProblem() const {
  VString text = fMessage;
  text.AppendCString(" : line ");
  text.AppendLong(fLine);
  text.AppendCString(", column ");
  text.AppendLong(fColumn);
  text.AppendCString(".");
  return text;
}

namespace {

// The parse every document goes through. On success the parser (which owns the document, unless
// `adopt`) is given back with the document; on failure the handler holds the problem and nothing
// is left to release.
DOMDocument* ParseWithLimits(const XMLParseSource& source, const XMLValidation& validation, bool adopt,
                             DOMQzImplErrorHandler& handler, DOMLSParser*& parserOut) {
  parserOut = nullptr;
  DOMLSParser* parser = nullptr;
  DOMRedirectHandlers resolver(validation);
  if (!ExpansionWithinLimit(source)) {
    handler.fMessage = VString("The document's entities expand past the limit of the parser");
    return nullptr;
  }
  try {
    parser = MakeParser(true);
    DOMConfiguration* config = parser->getDomConfig();
    config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(&handler));
    config->setParameter(XMLUni::fgDOMResourceResolver, static_cast<DOMLSResourceResolver*>(&resolver));
    if (validation.validate) {
      VString extension;
      validation.grammar.GetExtension(extension);
      bool dtd = validation.grammar.IsEmpty() || extension.EqualToString(VString("dtd"), false);
      bool schema = validation.grammar.IsEmpty() || extension.EqualToString(VString("xsd"), false);
      SetDOMParameter(config, XMLUni::fgDOMValidate, true);
      SetDOMParameter(config, XMLUni::fgXercesLoadExternalDTD, dtd);
      if (schema) {
        SetDOMParameter(config, XMLUni::fgXercesSchema, true);
        // Validating only documents that name a schema, unless the method names one.
        if (validation.grammar.IsEmpty()) SetDOMParameter(config, XMLUni::fgDOMValidateIfSchema, true);
        if (!dtd) SetDOMParameter(config, XMLUni::fgXercesSkipDTDValidation, true);
      }
      // The grammar the method names is read first and serves whatever the document names.
      if (!validation.grammar.IsEmpty()) {
        VString grammar;
        validation.grammar.GetPath(grammar);
        Grammar::GrammarType type = schema ? Grammar::SchemaGrammarType : Grammar::DTDGrammarType;
        if (IsLocalFile(grammar) && parser->loadGrammar(XMLText(grammar), type, true))
          SetDOMParameter(config, XMLUni::fgXercesUseCachedGrammarInParse, true);
      }
    } else {
      SetDOMParameter(config, XMLUni::fgDOMValidate, false);
      SetDOMParameter(config, XMLUni::fgXercesLoadExternalDTD, false);
    }

    std::unique_ptr<InputSource> input;
    VString path;
    switch (source.kind) {
      case XMLParseSource::kBytes:
        input = std::make_unique<MemBufInputSource>(reinterpret_cast<const XMLByte*>(source.bytes.data()),
                                                    source.bytes.size(), kBlob, false);
        break;
      case XMLParseSource::kText: {
        input = std::make_unique<MemBufInputSource>(reinterpret_cast<const XMLByte*>(source.text.GetCPointer()),
                                                    XMLSize_t(source.text.GetLength()) * 2, kBlob, false);
        // The text is already Unicode: whatever its declaration names is not what it holds.
        input->setEncoding(XMLUni::fgUTF16LEncodingString);
        break;
      }
      case XMLParseSource::kFile:
        source.file.GetPath(path);
        input = std::make_unique<LocalFileInputSource>(XMLText(path));
        break;
    }
    Wrapper4InputSource wrapped(input.get(), false);
    if (adopt) SetDOMParameter(config, XMLUni::fgXercesUserAdoptsDOMDocument, true);
    // The parse stops at the first element too deep, before a deep document costs it more.
    DepthLimitFilter depth(parser);
    parser->setFilter(&depth);
    DOMDocument* document = nullptr;
    try {
      document = parser->parse(&wrapped);
    } catch (...) {
      parser->setFilter(nullptr);
      if (!depth.Refused()) throw;
    }
    parser->setFilter(nullptr);
    if (depth.Refused()) {
      handler.fMessage = VString("The elements are nested deeper than the limit of ");
      handler.fMessage.AppendLong(kMaxElementDepth);
      handler.fMessage.AppendCString(" levels");
      handler.fLine = depth.fLine;
      handler.fColumn = depth.fColumn;
      handler.fSeverity = 4;
      if (adopt && document) document->release();
      parser->release();
      return nullptr;
    }
    DOMElement* root = document ? document->getDocumentElement() : nullptr;
    // Text below the deepest elements still counts as a level.
    if (root && handler.fSeverity < 3 && depth.MayNestTooDeep() && IsNestedTooDeep(root)) {
      handler.fMessage = VString("The elements are nested deeper than the limit of ");
      handler.fMessage.AppendLong(kMaxElementDepth);
      handler.fMessage.AppendCString(" levels");
      handler.fSeverity = 4;
    }
    if (root && handler.fSeverity < 3) {
      config->setParameter(XMLUni::fgDOMResourceResolver, static_cast<DOMLSResourceResolver*>(nullptr));
      config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(nullptr));
      parserOut = parser;
      return document;
    }
    if (adopt && document) document->release();
  } catch (const XMLException& e) {
    handler.fMessage = XMLToVString(e.getMessage());
    handler.fSeverity = 4;
  } catch (const DOMException& e) {
    handler.fMessage = XMLToVString(e.getMessage());
    handler.fSeverity = 4;
  } catch (...) {
    if (handler.fSeverity < 3) handler.fMessage = VString("The document cannot be read");
    handler.fSeverity = 4;
  }
  if (handler.fMessage.IsEmpty()) handler.fMessage = VString("The document has no root element");
  if (parser) parser->release();
  return nullptr;
}

}  // namespace

namespace {

// Parses with libxml2, keeping the limits every parse keeps (no network, no outside entity,
// the element depth), for documents it reads exactly as the parser library does: UTF-8 (or
// ASCII) without a document type. Anything it reports, even a warning, hands the document back
// to the library's parse, whose checks and messages the commands give.
struct TreeParseState {
  startElementNsSAX2Func start = nullptr;
  charactersSAXFunc characters = nullptr;
  ignorableWhitespaceSAXFunc whitespace = nullptr;
  cdataBlockSAXFunc cdata = nullptr;
  commentSAXFunc comment = nullptr;
  processingInstructionSAXFunc instruction = nullptr;
  nexa::sLONG rootLevel = 0;
  bool refused = false;
};

thread_local TreeParseState* gTreeParse = nullptr;

void TreeParseRefuse(void* context) {
  gTreeParse->refused = true;
  xmlStopParser(static_cast<xmlParserCtxt*>(context));
}

// A leaf below the open elements: refused past the limit.
bool TreeParseLeafTooDeep(void* context) {
  auto* ctxt = static_cast<xmlParserCtxt*>(context);
  if (ctxt->nodeNr > 0 && gTreeParse->rootLevel + ctxt->nodeNr > kMaxElementDepth) {
    TreeParseRefuse(context);
    return true;
  }
  return false;
}

void TreeParseStart(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int namespaces,
                    const xmlChar** declarations, int attributes, int defaulted, const xmlChar** values) {
  auto* ctxt = static_cast<xmlParserCtxt*>(context);
  // The document element is at the root's level.
  if (gTreeParse->rootLevel + ctxt->nodeNr > kMaxElementDepth) return TreeParseRefuse(context);
  gTreeParse->start(context, localname, prefix, uri, namespaces, declarations, attributes, defaulted, values);
}

void TreeParseCharacters(void* context, const xmlChar* text, int length) {
  if (!TreeParseLeafTooDeep(context)) gTreeParse->characters(context, text, length);
}

void TreeParseWhitespace(void* context, const xmlChar* text, int length) {
  if (!TreeParseLeafTooDeep(context)) gTreeParse->whitespace(context, text, length);
}

void TreeParseCData(void* context, const xmlChar* text, int length) {
  if (!TreeParseLeafTooDeep(context)) gTreeParse->cdata(context, text, length);
}

void TreeParseComment(void* context, const xmlChar* text) {
  if (!TreeParseLeafTooDeep(context)) gTreeParse->comment(context, text);
}

void TreeParseInstruction(void* context, const xmlChar* target, const xmlChar* data) {
  if (!TreeParseLeafTooDeep(context)) gTreeParse->instruction(context, target, data);
}

void TreeParseSubset(void* context, const xmlChar*, const xmlChar*, const xmlChar*) { TreeParseRefuse(context); }

void TreeParseProblem(void* context, xmlError*) {
  gTreeParse->refused = true;
  if (context) xmlStopParser(static_cast<xmlParserCtxt*>(context));
}

// Null when libxml2 reported anything or the nodes nest too deep.
xmlDoc* ParseTree(std::string_view bytes, bool unicodeText, nexa::sLONG rootLevel) {
  if (bytes.size() > size_t(INT32_MAX)) return nullptr;
  // Once, before threads may parse at the same time.
  static std::once_flag initialised;
  std::call_once(initialised, xmlInitParser);
  xmlParserCtxt* ctxt = xmlNewParserCtxt();
  if (!ctxt) return nullptr;
  TreeParseState state;
  state.rootLevel = rootLevel;
  xmlSAXHandler* sax = ctxt->sax;
  state.start = sax->startElementNs;
  state.characters = sax->characters;
  state.whitespace = sax->ignorableWhitespace;
  state.cdata = sax->cdataBlock;
  state.comment = sax->comment;
  state.instruction = sax->processingInstruction;
  sax->startElementNs = TreeParseStart;
  sax->characters = TreeParseCharacters;
  sax->ignorableWhitespace = TreeParseWhitespace;
  sax->cdataBlock = TreeParseCData;
  sax->comment = TreeParseComment;
  sax->processingInstruction = TreeParseInstruction;
  sax->internalSubset = TreeParseSubset;
  sax->externalSubset = TreeParseSubset;
  sax->serror = TreeParseProblem;
  sax->warning = nullptr;
  sax->error = nullptr;
  TreeParseState* outer = gTreeParse;
  gTreeParse = &state;
  int options = XML_PARSE_NONET | XML_PARSE_HUGE;
  if (unicodeText) options |= XML_PARSE_IGNORE_ENC;
  xmlDoc* document =
      xmlCtxtReadMemory(ctxt, bytes.data(), int(bytes.size()), nullptr, unicodeText ? "UTF-8" : nullptr, options);
  gTreeParse = outer;
  const bool sound = document && !state.refused && ctxt->wellFormed && ctxt->nsWellFormed && !document->intSubset &&
                     XMLTree::RootOf(document);
  xmlFreeParserCtxt(ctxt);
  if (!sound && document) {
    xmlFreeDoc(document);
    document = nullptr;
  }
  return document;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The encoding the XML declaration names ("" for none); false when the declaration cannot be
// read here.
bool DeclaredEncoding(std::string_view bytes, std::string& encoding) {
  encoding.clear();
  if (bytes.substr(0, 5) != "<?xml") return true;
  size_t end = bytes.find("?>");
  if (end == std::string_view::npos || end > 400) return false;
  std::string_view declaration = bytes.substr(0, end);
  size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return true;
  at = declaration.find_first_of("'\"", at);
  if (at == std::string_view::npos) return false;
  size_t close = declaration.find(declaration[at], at + 1);
  if (close == std::string_view::npos) return false;
  encoding = std::string(declaration.substr(at + 1, close - at - 1));
  return true;
}

// Bytes libxml2 reads as the library does: UTF-8 (its mark or none) declared so or not at all,
// and no document type.
bool ReadByTree(std::string_view bytes, std::string& encoding) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (bytes.empty() || bytes[0] != '<') return false;
  // UTF-16 (or UCS-4) without a mark starts with a zero byte among its first four.
  if (bytes.substr(0, 4).find('\0') != std::string_view::npos) return false;
  if (!DeclaredEncoding(bytes, encoding)) return false;
  if (!encoding.empty() && !EqualNoCase(encoding, "UTF-8")) return false;
  return bytes.find("<!DOCTYPE") == std::string_view::npos;
}

void SetDocumentEncoding(xmlDoc* document, const std::string& encoding) {
  if (document->encoding) xmlFree(const_cast<xmlChar*>(document->encoding));
  document->encoding = encoding.empty() ? nullptr : xmlStrdup(XMLTree::Bytes(encoding));
}

bool ReadFileBytes(const nexa::VFilePath& file, std::string& bytes) {
  VString path;
  file.GetPath(path);
  FILE* in = std::fopen(path.ToUTF8().c_str(), "rb");
  if (!in) return false;
  char buffer[65536];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, count);
  bool ok = !std::ferror(in);
  std::fclose(in);
  return ok;
}

// The document through libxml2 when it reads it as the library would; null otherwise.
xmlDoc* ParseWithTree(const XMLParseSource& source, const XMLValidation& validation) {
  if (validation.validate) return nullptr;
  std::string encoding;
  xmlDoc* document = nullptr;
  switch (source.kind) {
    case XMLParseSource::kBytes:
      if (ReadByTree(source.bytes, encoding)) document = ParseTree(source.bytes, false, 0);
      break;
    case XMLParseSource::kText: {
      std::string bytes = source.text.ToUTF8();
      if (!DeclaredEncoding(bytes, encoding)) return nullptr;
      if (!bytes.empty() && bytes[0] == '<' && bytes.find("<!DOCTYPE") == std::string::npos)
        document = ParseTree(bytes, true, 0);
      break;
    }
    case XMLParseSource::kFile: {
      std::string bytes;
      if (ReadFileBytes(source.file, bytes) && ReadByTree(bytes, encoding)) document = ParseTree(bytes, false, 0);
      if (document) {
        VString path;
        source.file.GetPath(path);
        // As the library names a local file.
        document->URL = xmlStrdup(XMLTree::Bytes("file://" + path.ToUTF8()));
      }
      break;
    }
  }
  if (document) {
    SetDocumentEncoding(document, encoding);
    // What the library names a document read from memory.
    if (!document->URL) document->URL = xmlStrdup(BAD_CAST "Blob");
  }
  return document;
}

}  // namespace

std::unique_ptr<XMLQzDoc> ParseXMLTree(const XMLParseSource& source, const XMLValidation& validation, VString& problem) {
  problem.Clear();
  if (xmlDoc* document = ParseWithTree(source, validation)) return std::make_unique<XMLQzDoc>(document);
  // Validation, other encodings, document types and every problem: the library's parse.
  EnsureXmlLibrariesUntilExit();
  DOMQzImplErrorHandler handler;
  DOMLSParser* parser = nullptr;
  DOMDocument* parsed = ParseWithLimits(source, validation, true, handler, parser);
  if (!parsed) {
    problem = handler.FormatProblem();
    return nullptr;
  }
  auto record = std::make_unique<XMLQzDoc>(xmlNewDoc(BAD_CAST "1.0"));
  try {
    XMLTree::ReadFromLibraryDocument(parsed, *record);
  } catch (...) {
    record.reset();
    problem = VString("The document cannot be read");
  }
  try {
    parsed->release();
    parser->release();
  } catch (...) {
  }
  if (!record) return nullptr;
  record->ReadDocumentInfo();
  XMLParseProblem& kept = record->GetProblem();
  kept.fMessage = handler.fMessage;
  kept.fLine = handler.fLine;
  kept.fColumn = handler.fColumn;
  return record;
}

XMLParseResult ParseXMLDocument(const XMLParseSource& source, const XMLValidation& validation) {
  XMLParseResult result;
  EnsureXMLManager();
  std::unique_ptr<XMLQzDoc> record = ParseXMLTree(source, validation, result.problem);
  if (!record) return result;
  XMLQzDoc* doc = GetXMLManager()->AddDocument(std::move(record));
  doc->RegisterNode(doc->GetRoot());
  result.doc = doc;
  return result;
}

DOMDocument* ParseXMLDocumentAlone(const XMLParseSource& source, VString& problem) {
  problem.Clear();
  // Its callers may run before the application, or without one.
  EnsureXmlLibrariesUntilExit();
  DOMQzImplErrorHandler handler;
  DOMLSParser* parser = nullptr;
  DOMDocument* document = ParseWithLimits(source, XMLValidation{}, true, handler, parser);
  if (!document) {
    problem = handler.FormatProblem();
    return nullptr;
  }
  try {
    parser->release();
  } catch (...) {
  }
  return document;
}

namespace {

// What libxml2 refuses of a fragment (namespace names it finds wrong, among others) the parser
// library may take, as it did every fragment before.
bool ParseFragmentWithLibrary(const VString& text, XMLQzDoc& doc, xmlNode* target, xmlNode* before, nexa::sLONG level) {
  DOMLSParser* parser = nullptr;
  xmlNode* holder = nullptr;
  try {
    parser = MakeParser(false);
    DOMConfiguration* config = parser->getDomConfig();
    SetDOMParameter(config, XMLUni::fgDOMValidate, false);
    SetDOMParameter(config, XMLUni::fgXercesLoadExternalDTD, false);
    DOMQzImplErrorHandler silent;
    config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(&silent));
    VString wrapped("<root>");
    wrapped.AppendString(text);
    wrapped.AppendCString("</root>");
    MemBufInputSource input(reinterpret_cast<const XMLByte*>(wrapped.GetCPointer()), XMLSize_t(wrapped.GetLength()) * 2,
                            kBlob, false);
    input.setEncoding(XMLUni::fgUTF16LEncodingString);
    Wrapper4InputSource source(&input, false);
    DepthLimitFilter depth(parser, level);
    parser->setFilter(&depth);
    DOMDocument* document = parser->parse(&source);
    parser->setFilter(nullptr);
    DOMElement* root = document ? document->getDocumentElement() : nullptr;
    bool done = false;
    if (root && root->getFirstChild() && silent.fSeverity < 3 && !depth.Refused() &&
        !(depth.MayNestTooDeep() && IsNestedTooDeep(root, level))) {
      holder = XMLTree::ReadLibraryChildrenAlone(root, doc);
      while (xmlNode* child = holder->children) {
        xmlUnlinkNode(child);
        XMLTree::InsertChild(target, child, before);
      }
      doc.Discard(holder);
      holder = nullptr;
      done = true;
    }
    parser->release();
    return done;
  } catch (...) {
    if (holder) doc.Discard(holder);
    if (parser) parser->release();
    return false;
  }
}

}  // namespace

bool ParseFragmentInto(const VString& text, XMLQzDoc& doc, xmlNode* target, xmlNode* before) {
  if (text.IsEmpty() || !target) return false;
  std::string wrapped = "<root>";
  wrapped += text.ToUTF8();
  wrapped += "</root>";
  // The wrapper stands for the target: the fragment's nodes go below it.
  nexa::sLONG level = -1;
  for (const xmlNode* up = target; up && up->type != XML_DOCUMENT_NODE; up = up->parent) ++level;
  xmlDoc* parsed = ParseTree(wrapped, true, level);
  if (!parsed) return ParseFragmentWithLibrary(text, doc, target, before, level);
  xmlNode* root = XMLTree::RootOf(parsed);
  bool done = root && root->children;
  if (done) {
    try {
      for (xmlNode* child = root->children; child; child = child->next)
        if (xmlNode* copy = XMLTree::CopyTree(child, doc, nullptr)) XMLTree::InsertChild(target, copy, before);
    } catch (...) {
      done = false;
    }
  }
  xmlFreeDoc(parsed);
  return done;
}

namespace {

DOMLSSerializer* MakeSerializer(bool indentation) {
  DOMLSSerializer* serializer = GetLSImplementation()->createLSSerializer();
  DOMConfiguration* config = serializer->getDomConfig();
  SetDOMParameter(config, XMLUni::fgDOMWRTFormatPrettyPrint, indentation);
  SetDOMParameter(config, XMLUni::fgDOMWRTBOM, true);
  return serializer;
}

// The serializer's output appended where the caller wants it, with no buffer of its own to grow
// and copy out.
class StringFormatTarget : public XMLFormatTarget {
 public:
  explicit StringFormatTarget(std::string& out) : fOut(out) {}
  void writeChars(const XMLByte* const bytes, const XMLSize_t count, XMLFormatter* const) override {
    fOut.append(reinterpret_cast<const char*>(bytes), count);
  }

 private:
  std::string& fOut;
};

// The root element stands for its whole document.
DOMNode* WholeDocumentOrNode(DOMNode* node) {
  DOMDocument* owner = node->getOwnerDocument();
  if (owner && owner->getDocumentElement() == node) return owner;
  return node;
}

}  // namespace

namespace {

const xmlNode* WholeTreeOrNode(const xmlNode* node) {
  if (node->doc && node == XMLTree::RootOf(node->doc)) return reinterpret_cast<const xmlNode*>(node->doc);
  return node;
}

// What the tree's own writer leaves to the library's serializer: the node in the library's DOM.
template <class Serialise>
bool SerialiseThroughLibrary(const XMLQzDoc& doc, const xmlNode* node, Serialise serialise) {
  DOMNode* copy = nullptr;
  DOMDocument* made = nullptr;
  try {
    made = XMLTree::MakeLibraryDocument(doc, WholeTreeOrNode(node), false, copy);
    bool written = copy && serialise(copy);
    made->release();
    return written;
  } catch (...) {
    if (made) made->release();
    return false;
  }
}

}  // namespace

bool SerialiseToBytes(const XMLQzDoc& doc, const xmlNode* node, bool indentation, const VString& encoding,
                      std::string& out) {
  out.clear();
  if (!node) return false;
  if (XMLTreeWriter::WriteBytes(WholeTreeOrNode(node), indentation, encoding, &doc.fDefaulted, out)) return true;
  return SerialiseThroughLibrary(
      doc, node, [&](DOMNode* copy) { return SerialiseWithLibraryToBytes(copy, indentation, encoding, out); });
}

bool SerialiseToText(const XMLQzDoc& doc, const xmlNode* node, bool indentation, VString& out) {
  out.Clear();
  if (!node) return false;
  std::u16string text;
  if (XMLTreeWriter::WriteText(WholeTreeOrNode(node), indentation, &doc.fDefaulted, text)) {
    out = VString(std::u16string_view(text));
    return true;
  }
  return SerialiseThroughLibrary(doc, node, [&](DOMNode* copy) { return SerialiseWithLibraryToText(copy, indentation, out); });
}

bool SerialiseWithLibraryToBytes(DOMNode* node, bool indentation, const VString& encoding, std::string& out) {
  out.clear();
  if (!node) return false;
  DOMLSSerializer* serializer = nullptr;
  DOMLSOutput* output = nullptr;
  try {
    serializer = MakeSerializer(indentation);
    StringFormatTarget target(out);
    output = GetLSImplementation()->createLSOutput();
    output->setByteStream(&target);
    output->setEncoding(XMLText(encoding));
    bool written = serializer->write(WholeDocumentOrNode(node), output);
    if (!written) out.clear();
    output->release();
    serializer->release();
    return written;
  } catch (...) {
    if (output) output->release();
    if (serializer) serializer->release();
    out.clear();
    return false;
  }
}

bool SerialiseWithLibraryToText(DOMNode* node, bool indentation, VString& out) {
  out.Clear();
  if (!node) return false;
  DOMLSSerializer* serializer = nullptr;
  try {
    serializer = MakeSerializer(indentation);
    XMLCh* text = serializer->writeToString(WholeDocumentOrNode(node));
    out = XMLToVString(text);
    XMLString::release(&text);
    serializer->release();
    return true;
  } catch (...) {
    if (serializer) serializer->release();
    out.Clear();
    return false;
  }
}
