#pragma once
// The XSLT processor behind XSLTCommands, in a module of its own (libqzxslt.so, xml/xslt/) that
// the program opens at its first transformation: Xalan-C is the largest library the program uses,
// and binding its symbols was a good part of every start, transformations or none. Only this
// header is shared by both sides; the module reaches the program's parser through the services
// it is handed.
#include <filesystem>
#include <memory>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
XERCES_CPP_NAMESPACE_END

// What the module uses of the program: its DOM parser and its limits, which every parser of
// outside XML keeps.
struct XSLTProgramServices {
  // The bytes as a DOM document the caller releases; null with the problem.
  xercesc::DOMDocument* (*parseDocument)(const std::string& xml, std::string& problem);
  bool (*entitiesWithinLimit)(const std::string& xml);
  bool (*bytesNestedTooDeep)(const std::string& xml);
};

// One process's transformer with its parameters, its cache of compiled stylesheets and its first
// error (see XSLTCommands.h for each call's answer).
class XSLTProcessor {
 public:
  virtual ~XSLTProcessor() = default;
  virtual void ClearError() = 0;
  virtual bool NoError() const = 0;
  virtual const std::string& GetErrorMessage() const = 0;
  virtual int SetParameter(const std::string& name, const std::string& expression) = 0;
  virtual int CompileStylesheet(const std::filesystem::path& stylesheet) = 0;
  virtual int ForgetStylesheet(const std::filesystem::path& stylesheet) = 0;
  virtual size_t CountCachedStylesheets() const = 0;
  virtual int Transform(const std::string& xml, const std::filesystem::path& stylesheet, std::string& out) = 0;
  virtual int TransformDocument(const xercesc::DOMDocument* document, const std::filesystem::path& stylesheet,
                                xercesc::DOMDocument*& result) = 0;
};

// The module's entries, from QzXSLTModule(services). The XML parser's library is started before
// any is called; `start` before the others, `stop` once no processor is left, before the parser's
// library ends, and `cleanUp` after it. No exception leaves them.
struct XSLTModuleEntries {
  void (*start)();
  void (*stop)();
  void (*cleanUp)();
  // 0 and the transformed bytes, or non-zero with the problem (a stylesheet that exists).
  int (*transformOnce)(const std::string& xml, const std::filesystem::path& stylesheet, std::string& out,
                       std::string& problem);
  // Null when the transformer cannot be made.
  XSLTProcessor* (*makeProcessor)();
};

using XSLTModuleEntry = const XSLTModuleEntries* (*)(const XSLTProgramServices* services);
