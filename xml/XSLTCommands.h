#pragma once
// The XSLT transformer of the XML commands. A language process keeps one object: its stylesheet
// parameters, its last error and its compiled stylesheets, each kept until its file changes. The
// static form transforms once for callers that keep nothing (the web server's pages).
//
// Sources, stylesheets and the files they bring in (includes, imports, `document()`) are held to
// the program's parser limits (no outside entity or DTD is read, expansion and depth are bounded)
// before the processor reads them. The processor is a module the first object or transformation
// opens (XSLTProcessor.h); without it every call fails with the reason.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VObject.h"

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
XERCES_CPP_NAMESPACE_END

class XSLTProcessor;

class XSLTCommands : public nexa::VRefCountable {
 public:
  XSLTCommands();

  // 0 and the transformed bytes; non-zero (out emptied) when the XML, the stylesheet or the
  // transformation fails, with the processor's message in `error` when asked.
  static nexa::VError TransformBlobWithStylesheet(const std::string& xml, const std::filesystem::path& stylesheet,
                                                  std::string& out, std::string* error = nullptr);

  void ClearError();
  bool NoError() const;
  const std::string& GetErrorMessage() const;
  // Where the processor placed the error: the last "line L, column C" of its message; 0 and 0
  // when it gives none.
  void GetErrorLocation(int& line, int& column) const;

  // The parameter's value is an XPath expression (a text needs its own quotes). 0 or 1.
  int SetParameter(const std::string& name, const std::string& expression);
  // Compiles the stylesheet file unless the cache holds it unchanged (same modification time and
  // size). 0, 1 for a missing file, or the processor's result.
  int CompileStylesheet(const std::filesystem::path& stylesheet);
  // Drops the file's compiled stylesheet; 0 also when none was cached.
  int ForgetStylesheet(const std::filesystem::path& stylesheet);
  size_t CountCachedStylesheets() const;
  // The XML bytes through the stylesheet file, compiled once through the cache. 0 or non-zero
  // with the error recorded.
  int Transform(const std::string& xml, const std::filesystem::path& stylesheet, std::string& out);
  // The DOM document, read in place, through the stylesheet file into a new DOM document that the
  // caller owns (released with `release`). The result must be a document: one root element, with
  // only comments, instructions and blanks beside it. 0, or non-zero with the error recorded and
  // `result` null.
  int TransformDocument(const xercesc::DOMDocument* document, const std::filesystem::path& stylesheet,
                        xercesc::DOMDocument*& result);

 protected:
  ~XSLTCommands() override;

 private:
  // Null when the module cannot be opened: the error says so.
  std::unique_ptr<XSLTProcessor> fProcessor;
  // Without a processor: the reason, the one error.
  std::string fMissing;
};
