#include "xml/XSLTCommands.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

#include "platform/fundus/VLibraryOnDemand.h"
#include "platform/tagwork/XercesLimits.h"
#include "xml/XMLLibraries.h"
#include "xml/XMLParsing.h"
#include "xml/XSLTProcessor.h"

namespace {

xercesc::DOMDocument* ParseForProcessor(const std::string& xml, std::string& problem) {
  XMLParseSource source;
  source.kind = XMLParseSource::kBytes;
  source.bytes = xml;
  nexa::VString text;
  xercesc::DOMDocument* document = ParseXMLDocumentAlone(source, text);
  if (!document) problem = text.ToUTF8();
  return document;
}

bool BytesNestedTooDeep(const std::string& xml) { return AreBytesNestedTooDeep(xml); }

const XSLTProgramServices kServices = {ParseForProcessor, XMLEntitiesWithinLimit, BytesNestedTooDeep};

std::mutex gModuleLock;
const XSLTModuleEntries* gModule = nullptr;
bool gModuleTried = false;
std::string gModuleMissing;

// The processor's module, opened at the first call with the parser's library running (the
// processor's starts over it); null with the reason when it cannot be opened.
const XSLTModuleEntries* ProcessorModule(std::string& missing) {
  EnsureXmlLibrariesUntilExit();
  std::lock_guard<std::mutex> lock(gModuleLock);
  if (!gModuleTried) {
    gModuleTried = true;
    if (void* handle = nexa::OpenProgramModule(QZ_XSLT_MODULE)) {
      if (auto entry = reinterpret_cast<XSLTModuleEntry>(dlsym(handle, "QzXSLTModule"))) gModule = entry(&kServices);
    }
    if (gModule) {
      AttachXsltLibrary(gModule->start, gModule->stop, gModule->cleanUp);
    } else {
      const char* why = dlerror();
      gModuleMissing = std::string("the XSLT processor (") + QZ_XSLT_MODULE + ") cannot be loaded" +
                       (why ? std::string(": ") + why : std::string());
    }
  }
  missing = gModuleMissing;
  return gModule;
}

}  // namespace

nexa::VError XSLTCommands::TransformBlobWithStylesheet(const std::string& xml, const std::filesystem::path& stylesheet,
                                                       std::string& out, std::string* error) {
  out.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(stylesheet, ec)) {
    if (error) *error = "the stylesheet " + stylesheet.string() + " cannot be found";
    return nexa::VE_FILE_NOT_FOUND;
  }
  std::string problem;
  const XSLTModuleEntries* module = ProcessorModule(problem);
  if (!module || module->transformOnce(xml, stylesheet, out, problem) != 0) {
    out.clear();
    if (error) *error = problem;
    return nexa::VE_XML_PARSE;
  }
  return 0;
}

XSLTCommands::XSLTCommands() {
  if (const XSLTModuleEntries* module = ProcessorModule(fMissing)) fProcessor.reset(module->makeProcessor());
  if (!fProcessor && fMissing.empty()) fMissing = "the XSLT transformer cannot be made";
}

XSLTCommands::~XSLTCommands() = default;

void XSLTCommands::ClearError() {
  if (fProcessor) fProcessor->ClearError();
}

bool XSLTCommands::NoError() const { return fProcessor && fProcessor->NoError(); }

const std::string& XSLTCommands::GetErrorMessage() const {
  return fProcessor ? fProcessor->GetErrorMessage() : fMissing;
}

void XSLTCommands::GetErrorLocation(int& line, int& column) const {
  line = column = 0;
  const std::string& message = GetErrorMessage();
  for (size_t at = message.find("line "); at != std::string::npos; at = message.find("line ", at + 1)) {
    int l = 0, c = 0, used = 0;
    if (std::sscanf(message.c_str() + at, "line %d, column %d%n", &l, &c, &used) == 2 && used > 0) {
      line = l;
      column = c;
    }
  }
}

int XSLTCommands::SetParameter(const std::string& name, const std::string& expression) {
  return fProcessor ? fProcessor->SetParameter(name, expression) : 1;
}

int XSLTCommands::CompileStylesheet(const std::filesystem::path& stylesheet) {
  return fProcessor ? fProcessor->CompileStylesheet(stylesheet) : 1;
}

int XSLTCommands::ForgetStylesheet(const std::filesystem::path& stylesheet) {
  return fProcessor ? fProcessor->ForgetStylesheet(stylesheet) : 1;
}

size_t XSLTCommands::CountCachedStylesheets() const { return fProcessor ? fProcessor->CountCachedStylesheets() : 0; }

int XSLTCommands::Transform(const std::string& xml, const std::filesystem::path& stylesheet, std::string& out) {
  out.clear();
  return fProcessor ? fProcessor->Transform(xml, stylesheet, out) : 1;
}

int XSLTCommands::TransformDocument(const xercesc::DOMDocument* document, const std::filesystem::path& stylesheet,
                                    xercesc::DOMDocument*& result) {
  result = nullptr;
  return fProcessor ? fProcessor->TransformDocument(document, stylesheet, result) : 1;
}
