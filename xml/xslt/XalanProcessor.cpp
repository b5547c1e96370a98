#include "xml/XSLTProcessor.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include <xalanc/XSLT/XSLTInputSource.hpp>
#include <xalanc/XSLT/XSLTResultTarget.hpp>
#include <xalanc/XalanDOM/XalanDOMString.hpp>
#include <xalanc/XalanDOM/XalanNode.hpp>
#include <xalanc/XalanTransformer/XalanParsedSource.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xalanc/XalanTransformer/XercesDOMWrapperParsedSource.hpp>
#include <xalanc/XercesParserLiaison/FormatterToXercesDOM.hpp>
#include <xalanc/XercesParserLiaison/XercesDOMSupport.hpp>
#include <xalanc/XercesParserLiaison/XercesParserLiaison.hpp>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLURL.hpp>

#include "platform/tagwork/XercesLimits.h"

namespace {

// The program's parser and limits, handed over when the module is opened.
const XSLTProgramServices* gServices = nullptr;

bool BytesWithinLimits(const std::string& bytes, std::string& problem);

// Why the last stylesheet or document the transformer asked for by name was refused: its own
// parser only reports that the text it was given is not a document.
thread_local std::string tRefusedResource;

// The folders of the stylesheets (and the documents) the processor has read for the current
// compilation or transformation. `document()` hands the resolver a relative name without the base
// the processor resolves it against, which is the folder of one of them.
thread_local std::vector<std::string> tKnownFolders;

void KnowFolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (std::find(tKnownFolders.begin(), tKnownFolders.end(), folder) == tKnownFolders.end())
    tKnownFolders.push_back(folder);
}

// A name with neither a scheme nor a leading slash.
bool IsRelativeName(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  size_t colon = name.find(':');
  if (colon == std::string::npos) return true;
  return !std::all_of(name.begin(), name.begin() + colon, [](char c) {
    return std::isalnum((unsigned char)c) || c == '+' || c == '-' || c == '.';
  });
}

// The file a URL reference names: its %xx escapes decoded and its fragment dropped.
std::string FileNameOf(const std::string& reference) {
  const std::string name = reference.substr(0, reference.find('#'));
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%' && i + 2 < name.size() && std::isxdigit((unsigned char)name[i + 1]) &&
        std::isxdigit((unsigned char)name[i + 2])) {
      out += char(std::stoi(name.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += name[i];
    }
  }
  return out;
}

// False when the file cannot be opened or read to its end.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

std::string Transcoded(const XMLCh* text) {
  char* bytes = xercesc::XMLString::transcode(text);
  std::string out = bytes ? bytes : "";
  xercesc::XMLString::release(&bytes);
  return out;
}

// Stylesheets are read by the transformer's own parser: their outside entities and DTDs resolve to
// nothing, so a stylesheet cannot pull a local file or a network address into its output. Other
// resources (included stylesheets, documents read by `document()`) come in only once their bytes
// pass the program's limits, which the processor's parser does not have.
class NoOutsideEntities : public xercesc::XMLEntityResolver {
 public:
  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override {
    // The transformer asks for an included stylesheet or a document without a position in a
    // document; the parser asks for an entity from the place that names it.
    bool namedInADocument = resource->getLocator() != nullptr;
    if (resource->getResourceIdentifierType() == xercesc::XMLResourceIdentifier::ExternalEntity && namedInADocument)
      return Empty(resource->getSystemId());
    if (!resource->getSystemId()) return nullptr;
    const XMLCh* base = resource->getBaseURI();
    std::string name = Transcoded(resource->getSystemId());
    if (!(base && *base) && (IsRelativeName(name) || name[0] == '/'))
      return ReadLocalFile(name, resource->getSystemId());
    std::string bytes;
    std::unique_ptr<xercesc::XMLURL> url;
    try {
      url = base && *base ? std::make_unique<xercesc::XMLURL>(base, resource->getSystemId())
                          : std::make_unique<xercesc::XMLURL>(resource->getSystemId());
      std::unique_ptr<xercesc::BinInputStream> stream(url->makeNewStream());
      if (!stream) return nullptr;
      XMLByte chunk[16384];
      while (XMLSize_t got = stream->readBytes(chunk, sizeof chunk)) bytes.append(reinterpret_cast<char*>(chunk), got);
    } catch (...) {
      return nullptr;  // the processor's own reading reports what is missing
    }
    std::string problem;
    if (!BytesWithinLimits(bytes, problem)) {
      tRefusedResource = Transcoded(url->getURLText()) + ": " + problem;
      return Empty(url->getURLText());
    }
    if (url->getProtocol() == xercesc::XMLURL::File) KnowFolderOf(FileNameOf(Transcoded(url->getPath())));
    return Holding(bytes, url->getURLText());
  }

 private:
  static xercesc::InputSource* Holding(const std::string& bytes, const XMLCh* name) {
    auto* copy = new XMLByte[bytes.size() + 1];
    std::memcpy(copy, bytes.data(), bytes.size());
    return new xercesc::MemBufInputSource(copy, bytes.size(), name, true);
  }

  static xercesc::InputSource* Empty(const XMLCh* name) {
    return new xercesc::MemBufInputSource(reinterpret_cast<const XMLByte*>(""), 0, name);
  }

  // A path, or a relative name, which the processor resolves against the stylesheet (or the
  // document) that gives it without telling which: beside the stylesheet, the stylesheets it
  // includes, the documents read so far, or in the working folder. Every file of that name there
  // must pass the limits (a name found nowhere, or a file that cannot be read, is refused). When
  // there is one, the processor reads the bytes checked here; when there are several, it reads its
  // choice among them itself.
  static xercesc::InputSource* ReadLocalFile(const std::string& reference, const XMLCh* systemId) {
    const std::string name = FileNameOf(reference);
    std::vector<std::filesystem::path> candidates;
    std::error_code ec;
    if (name[0] == '/') {
      candidates.emplace_back(name);
    } else {
      for (const std::string& folder : tKnownFolders) candidates.push_back(std::filesystem::path(folder) / name);
      candidates.push_back(std::filesystem::current_path(ec) / name);
    }
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& candidate : candidates) {
      std::filesystem::path file = std::filesystem::weakly_canonical(candidate, ec);
      if (std::filesystem::is_regular_file(file, ec) && std::find(files.begin(), files.end(), file) == files.end())
        files.push_back(file);
    }
    if (files.empty()) {
      tRefusedResource = reference + ": the file cannot be found beside the stylesheet";
      return Empty(systemId);
    }
    std::string bytes;
    for (const std::filesystem::path& file : files) {
      std::string problem = "the file cannot be read";
      if (!ReadWholeFile(file, bytes) || !BytesWithinLimits(bytes, problem)) {
        tRefusedResource = file.string() + ": " + problem;
        return Empty(systemId);
      }
      KnowFolderOf(file.string());
    }
    if (files.size() > 1) return nullptr;
    return Holding(bytes, xalanc::XalanDOMString(files[0].string().c_str()).c_str());
  }
};

NoOutsideEntities gNoOutsideEntities;

// What the parser finds wrong with a document or a stylesheet ends its reading and becomes the
// transformer's last error, the caller's to report: nothing is written to the console.
class ParseErrorsToTheCaller : public xercesc::ErrorHandler {
 public:
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException& problem) override { throw problem; }
  void fatalError(const xercesc::SAXParseException& problem) override { throw problem; }
  void resetErrors() override {}
};

ParseErrorsToTheCaller gParseErrorsToTheCaller;

void Harden(xalanc::XalanTransformer& transformer) {
  transformer.setUseValidation(false);
  transformer.setXMLEntityResolver(&gNoOutsideEntities);
  transformer.setErrorHandler(&gParseErrorsToTheCaller);
}

// The file's modification time in nanoseconds and its size: an edit within the same second
// still shows.
bool FileStamp(const std::filesystem::path& file, int64_t& stamp, int64_t& size) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  size = int64_t(st.st_size);
  return true;
}

struct ReleaseDocument {
  void operator()(xercesc::DOMDocument* document) const {
    try {
      document->release();
    } catch (...) {
    }
  }
};
using OwnedDocument = std::unique_ptr<xercesc::DOMDocument, ReleaseDocument>;

// The bytes as a DOM document, through the program's parser and its limits.
OwnedDocument ParseSource(const std::string& xml, std::string& problem) {
  return OwnedDocument(gServices->parseDocument(xml, problem));
}

// The processor's view of a DOM document, wrapped where it lies.
class WrappedDocument {
 public:
  explicit WrappedDocument(const xercesc::DOMDocument* document)
      : fSupport(fLiaison), fParsed(document, fLiaison, fSupport) {}
  const xalanc::XalanParsedSource& Get() const { return fParsed; }

 private:
  xalanc::XercesParserLiaison fLiaison;
  xalanc::XercesDOMSupport fSupport;
  xalanc::XercesDOMWrapperParsedSource fParsed;
};

// The bytes as the processor reads them. A plain document goes into its own source tree, read by
// SAX: no DOM is built, which the processor would then reach node by node through a wrapper
// (several times the time of the transformation). Its limits are the program parser's: entities
// bounded before reading, none from outside (the transformer's resolver), elements no deeper than
// the DOM allows. A document with a document type, or in an encoding where that cannot be seen
// from its bytes, goes through the program's DOM parser, whose set-up handles its declarations.
class SourceTree {
 public:
  SourceTree(xalanc::XalanTransformer& transformer, const std::string& xml, std::string& problem)
      : fTransformer(transformer) {
    if (!IsPlainDocument(xml)) {
      fDocument = ParseSource(xml, problem);
      if (fDocument) fWrapped = std::make_unique<WrappedDocument>(fDocument.get());
      return;
    }
    if (!gServices->entitiesWithinLimit(xml)) {
      problem = "The document's entities expand past the limit of the parser";
      return;
    }
    if (gServices->bytesNestedTooDeep(xml)) {
      problem = TooDeepProblem();
      return;
    }
    std::istringstream stream(xml);
    if (fTransformer.parseSource(xalanc::XSLTInputSource(stream), fParsed) != 0 || !fParsed) {
      problem = fTransformer.getLastError();
      if (problem.empty()) problem = "The document cannot be read";
      fParsed = nullptr;
      return;
    }
    if (NodesNestTooDeep<xalanc::XalanNode>(fParsed->getDocument(), -1)) {
      problem = TooDeepProblem();
      Release();
    }
  }
  ~SourceTree() { Release(); }
  SourceTree(const SourceTree&) = delete;
  SourceTree& operator=(const SourceTree&) = delete;

  const xalanc::XalanParsedSource* Get() const { return fWrapped ? &fWrapped->Get() : fParsed; }

  // Bytes of an ASCII-compatible encoding (UTF-8, with or without its mark, or a single-byte
  // set) that name no document type anywhere. Any other encoding (UTF-16 without its mark starts
  // with '<' too, UTF-7 writes its tags as other characters) hides tags from the byte checks.
  static bool IsPlainDocument(const std::string& xml) {
    size_t start = xml.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    size_t first = xml.find_first_not_of(" \t\r\n", start);
    if (first == std::string::npos || xml[first] != '<' || first + 1 >= xml.size() || xml[first + 1] == '\0')
      return false;
    if (!HasPlainEncoding(xml.substr(first, xml.find("?>", first) - first))) return false;
    return xml.find("<!DOCTYPE", first) == std::string::npos;
  }

  // Whether the encoding an XML declaration names, if any, keeps ASCII's bytes as they are.
  static bool HasPlainEncoding(const std::string& start) {
    if (start.compare(0, 5, "<?xml") != 0 || (start.size() > 5 && !std::isspace((unsigned char)start[5]))) return true;
    size_t at = start.find("encoding");
    if (at == std::string::npos) return true;
    at = start.find_first_not_of(" \t\r\n", at + 8);
    if (at == std::string::npos || start[at] != '=') return false;
    at = start.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string::npos || (start[at] != '"' && start[at] != '\'')) return false;
    size_t end = start.find(start[at], at + 1);
    if (end == std::string::npos) return false;
    std::string name = start.substr(at + 1, end - at - 1);
    for (char& c : name) c = char(std::toupper((unsigned char)c));
    auto digitsFrom = [&](size_t from, size_t least, size_t most) {
      size_t count = name.size() - std::min(from, name.size());
      if (from > name.size() || count < least || count > most) return false;
      return std::all_of(name.begin() + from, name.end(), [](char c) { return std::isdigit((unsigned char)c); });
    };
    if (name == "UTF-8" || name == "UTF8" || name == "US-ASCII" || name == "ASCII") return true;
    if (name.compare(0, 9, "ISO-8859-") == 0) return digitsFrom(9, 1, 2);
    if (name.compare(0, 11, "WINDOWS-125") == 0) return digitsFrom(11, 1, 1);
    return false;
  }

  static std::string TooDeepProblem() {
    return "The elements are nested deeper than the limit of " + std::to_string(kMaxElementDepth) + " levels";
  }

 private:

  void Release() {
    if (fParsed) fTransformer.destroyParsedSource(fParsed);
    fParsed = nullptr;
  }

  xalanc::XalanTransformer& fTransformer;
  const xalanc::XalanParsedSource* fParsed = nullptr;
  OwnedDocument fDocument;
  std::unique_ptr<WrappedDocument> fWrapped;
};

// The bytes of a stylesheet or a document the processor reads itself, within the program's limits:
// plain ones are looked at in one pass, others go through the program's DOM parser.
bool BytesWithinLimits(const std::string& bytes, std::string& problem) {
  if (SourceTree::IsPlainDocument(bytes)) {
    if (!gServices->bytesNestedTooDeep(bytes)) return true;
    problem = SourceTree::TooDeepProblem();
    return false;
  }
  return ParseSource(bytes, problem) != nullptr;
}

// The stylesheet file, read once: its bytes pass the program's limits, then go to the processor
// under the file's name (against which its includes and `document()` names are resolved). The
// folders known to the resolver start with its own.
class StylesheetSource {
 public:
  // False with the problem when the file cannot be read or passes the limits.
  bool Read(const std::filesystem::path& stylesheet, std::string& problem) {
    std::string bytes;
    if (!ReadWholeFile(stylesheet, bytes)) {
      problem = "the stylesheet " + stylesheet.string() + " cannot be read";
      return false;
    }
    if (!BytesWithinLimits(bytes, problem)) {
      problem = "the stylesheet " + stylesheet.string() + ": " + problem;
      return false;
    }
    fStream.str(std::move(bytes));
    fSource = std::make_unique<xalanc::XSLTInputSource>(&fStream);
    fSource->setSystemId(xalanc::XalanDOMString(stylesheet.string().c_str()).c_str());
    tKnownFolders.clear();
    std::error_code ec;
    KnowFolderOf(std::filesystem::absolute(stylesheet, ec).string());
    return true;
  }
  const xalanc::XSLTInputSource& Get() const { return *fSource; }

 private:
  std::istringstream fStream;
  std::unique_ptr<xalanc::XSLTInputSource> fSource;
};

// The transformer's last error, or why it was refused a resource it asked for.
std::string LastError(xalanc::XalanTransformer& transformer) {
  std::string refused;
  refused.swap(tRefusedResource);
  return refused.empty() ? std::string(transformer.getLastError()) : refused;
}

// The processor goes on without a document `document()` was refused: the transformation fails.
int Outcome(int result) { return result != 0 || tRefusedResource.empty() ? result : 1; }

// A transformation through a compiled stylesheet, whose `document()` names resolve beside the
// folders it was compiled from.
template <class Run>
int RunCompiled(const std::vector<std::string>& folders, Run run) {
  tKnownFolders = folders;
  tRefusedResource.clear();
  return Outcome(run());
}

bool IsBlank(const XMLCh* text) {
  for (; text && *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') return false;
  return true;
}

// Moves what the transformation wrote into the empty document; false when it is not a document.
bool AdoptResult(xercesc::DOMDocumentFragment* fragment, xercesc::DOMDocument* document, std::string& problem) {
  int elements = 0;
  for (xercesc::DOMNode* node = fragment->getFirstChild(); node; node = node->getNextSibling()) {
    switch (node->getNodeType()) {
      case xercesc::DOMNode::ELEMENT_NODE: ++elements; break;
      case xercesc::DOMNode::COMMENT_NODE:
      case xercesc::DOMNode::PROCESSING_INSTRUCTION_NODE: break;
      case xercesc::DOMNode::TEXT_NODE:
      case xercesc::DOMNode::CDATA_SECTION_NODE:
        if (IsBlank(node->getNodeValue())) break;
        problem = "the transformation wrote text outside an element, which a document cannot hold";
        return false;
      default: problem = "the transformation wrote a node a document cannot hold"; return false;
    }
  }
  if (elements != 1) {
    problem = elements == 0 ? "the transformation wrote no element" : "the transformation wrote more than one root element";
    return false;
  }
  while (xercesc::DOMNode* node = fragment->getFirstChild()) {
    fragment->removeChild(node);
    short type = node->getNodeType();
    if (type == xercesc::DOMNode::TEXT_NODE || type == xercesc::DOMNode::CDATA_SECTION_NODE)
      node->release();
    else
      document->appendChild(node);
  }
  return true;
}

int TransformOnce(const std::string& xml, const std::filesystem::path& stylesheet, std::string& out,
                  std::string& problem) {
  out.clear();
  try {
    xalanc::XalanTransformer transformer;
    Harden(transformer);
    SourceTree parsed(transformer, xml, problem);
    if (!parsed.Get()) return 1;
    StylesheetSource sheet;
    if (!sheet.Read(stylesheet, problem)) return 1;
    std::ostringstream output;
    xalanc::XSLTResultTarget target(output);
    tRefusedResource.clear();
    if (Outcome(transformer.transform(*parsed.Get(), sheet.Get(), target)) != 0) {
      problem = LastError(transformer);
      return 1;
    }
    out = output.str();
  } catch (...) {
    // The libraries report through their own exceptions; none may leave this call.
    problem = "the transformation failed";
    out.clear();
    return 1;
  }
  return 0;
}

// The transformer of one process and its cache of compiled stylesheets, as XSLTCommands gives
// them.
class XalanProcessor : public XSLTProcessor {
 public:
  XalanProcessor() {
    fTransformer = std::make_unique<xalanc::XalanTransformer>();
    Harden(*fTransformer);
  }
  // The compiled stylesheets belong to the transformer and go with it.
  ~XalanProcessor() override = default;

  void ClearError() override {
    fNoError = true;
    fErrorMessage.clear();
  }
  bool NoError() const override { return fNoError; }
  const std::string& GetErrorMessage() const override { return fErrorMessage; }
  int SetParameter(const std::string& name, const std::string& expression) override;
  int CompileStylesheet(const std::filesystem::path& stylesheet) override;
  int ForgetStylesheet(const std::filesystem::path& stylesheet) override;
  size_t CountCachedStylesheets() const override { return fCache.size(); }
  int Transform(const std::string& xml, const std::filesystem::path& stylesheet, std::string& out) override;
  int TransformDocument(const xercesc::DOMDocument* document, const std::filesystem::path& stylesheet,
                        xercesc::DOMDocument*& result) override;

 private:
  struct Entry {
    int64_t stamp = 0;
    int64_t size = 0;
    const xalanc::XalanCompiledStylesheet* compiled = nullptr;
    // Where the stylesheet and what it includes lie, for the names its `document()` calls give.
    std::vector<std::string> folders;
  };
  void SetError(const std::string& message);
  // After an exception: a new transformer, its parameters and cache gone with the old one.
  void ResetTransformer();
  // The cached stylesheet applied to the document; exceptions are the caller's.
  int TransformCompiled(const xercesc::DOMDocument* document, const std::filesystem::path& stylesheet,
                        const xalanc::XSLTResultTarget& target);

  std::unique_ptr<xalanc::XalanTransformer> fTransformer;
  std::map<std::string, Entry> fCache;
  std::string fErrorMessage;
  bool fNoError = true;
};

void XalanProcessor::SetError(const std::string& message) {
  if (!fNoError) return;  // the first error is the one kept
  fNoError = false;
  fErrorMessage = message;
}

void XalanProcessor::ResetTransformer() {
  fCache.clear();
  try {
    fTransformer.reset();
  } catch (...) {
  }
  fTransformer = std::make_unique<xalanc::XalanTransformer>();
  Harden(*fTransformer);
}

int XalanProcessor::SetParameter(const std::string& name, const std::string& expression) {
  if (name.empty()) return 1;
  try {
    fTransformer->setStylesheetParam(name.c_str(), expression.c_str());
  } catch (...) {
    return 1;
  }
  return 0;
}

int XalanProcessor::ForgetStylesheet(const std::filesystem::path& stylesheet) {
  if (stylesheet.empty()) return 1;
  auto it = fCache.find(stylesheet.string());
  if (it == fCache.end()) return 0;
  int result = fTransformer->destroyStylesheet(it->second.compiled);
  fCache.erase(it);
  return result;
}

int XalanProcessor::CompileStylesheet(const std::filesystem::path& stylesheet) {
  int64_t stamp = 0, size = 0;
  if (stylesheet.empty() || !FileStamp(stylesheet, stamp, size)) {
    SetError("the stylesheet " + stylesheet.string() + " cannot be found");
    return 1;
  }
  auto it = fCache.find(stylesheet.string());
  if (it != fCache.end()) {
    if (it->second.stamp == stamp && it->second.size == size) return 0;
    ForgetStylesheet(stylesheet);
  }
  try {
    const std::string path = stylesheet.string();
    std::string problem;
    StylesheetSource sheet;
    if (!sheet.Read(stylesheet, problem)) {
      SetError(problem);
      return 1;
    }
    const xalanc::XalanCompiledStylesheet* compiled = nullptr;
    tRefusedResource.clear();
    int result = fTransformer->compileStylesheet(sheet.Get(), compiled);
    if (result != 0 || !compiled) {
      SetError(LastError(*fTransformer));
      return result != 0 ? result : 1;
    }
    fCache[path] = Entry{stamp, size, compiled, tKnownFolders};
  } catch (...) {
    SetError("the stylesheet could not be compiled");
    ResetTransformer();
    return 1;
  }
  return 0;
}

int XalanProcessor::TransformCompiled(const xercesc::DOMDocument* document, const std::filesystem::path& stylesheet,
                                    const xalanc::XSLTResultTarget& target) {
  const Entry& entry = fCache[stylesheet.string()];
  WrappedDocument parsed(document);
  int result = RunCompiled(entry.folders, [&] { return fTransformer->transform(parsed.Get(), entry.compiled, target); });
  if (result != 0) SetError(LastError(*fTransformer));
  return result;
}

int XalanProcessor::Transform(const std::string& xml, const std::filesystem::path& stylesheet, std::string& out) {
  out.clear();
  if (int result = CompileStylesheet(stylesheet)) return result;
  try {
    std::string problem;
    SourceTree parsed(*fTransformer, xml, problem);
    if (!parsed.Get()) {
      SetError(problem);
      return 1;
    }
    std::ostringstream output;
    const Entry& entry = fCache[stylesheet.string()];
    xalanc::XSLTResultTarget target(output);
    if (int result = RunCompiled(entry.folders, [&] { return fTransformer->transform(*parsed.Get(), entry.compiled, target); })) {
      SetError(LastError(*fTransformer));
      return result;
    }
    out = output.str();
  } catch (...) {
    SetError("the transformation failed");
    ResetTransformer();
    return 1;
  }
  return 0;
}

int XalanProcessor::TransformDocument(const xercesc::DOMDocument* document, const std::filesystem::path& stylesheet,
                                    xercesc::DOMDocument*& result) {
  result = nullptr;
  if (!document || !fTransformer) return 1;
  if (int compiled = CompileStylesheet(stylesheet)) return compiled;
  static const XMLCh kCore[] = {'C', 'o', 'r', 'e', 0};
  OwnedDocument made;
  try {
    xercesc::DOMImplementation* implementation = xercesc::DOMImplementationRegistry::getDOMImplementation(kCore);
    made.reset(implementation->createDocument());
    // Written into a fragment first: the processor may write blanks beside the root element,
    // which a document refuses.
    xercesc::DOMDocumentFragment* fragment = made->createDocumentFragment();
    int outcome = 0;
    {
      xalanc::FormatterToXercesDOM formatter(made.get(), fragment, nullptr);
      outcome = TransformCompiled(document, stylesheet, xalanc::XSLTResultTarget(formatter));
    }
    std::string problem;
    if (outcome == 0 && !AdoptResult(fragment, made.get(), problem)) {
      SetError(problem);
      outcome = 1;
    }
    fragment->release();
    if (outcome != 0) return outcome;
  } catch (...) {
    SetError("the transformation failed");
    ResetTransformer();
    return 1;
  }
  result = made.release();
  return 0;
}

void Start() {
  try {
    xalanc::XalanTransformer::initialize();
  } catch (...) {
    // The transformations then fail as their library calls fail.
  }
}

void Stop() {
  try {
    xalanc::XalanTransformer::terminate();
  } catch (...) {
  }
}

void CleanUp() {
  try {
    xalanc::XalanTransformer::ICUCleanUp();
  } catch (...) {
  }
}

XSLTProcessor* MakeProcessor() {
  try {
    return new XalanProcessor();
  } catch (...) {
    return nullptr;
  }
}

const XSLTModuleEntries kEntries = {Start, Stop, CleanUp, TransformOnce, MakeProcessor};

}  // namespace

extern "C" __attribute__((visibility("default"))) const XSLTModuleEntries* QzXSLTModule(
    const XSLTProgramServices* services) {
  gServices = services;
  return &kEntries;
}
