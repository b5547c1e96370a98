#include "xml/XSLTCommands.h"

#include "xml/XMLLibraries.h"

#include <sstream>

#include <xalanc/XSLT/XSLTInputSource.hpp>
#include <xalanc/XSLT/XSLTResultTarget.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>

nexa::VError XSLTCommands::TransformBlobWithStylesheet(const std::string& xml, const std::filesystem::path& stylesheet,
                                                       std::string& out, std::string* error) {
  out.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(stylesheet, ec)) {
    if (error) *error = "the stylesheet " + stylesheet.string() + " cannot be found";
    return nexa::VE_FILE_NOT_FOUND;
  }
  try {
    EnsureXmlLibrariesUntilExit();
    xalanc::XalanTransformer transformer;
    std::istringstream input(xml);
    std::ostringstream output;
    const std::string sheetPath = stylesheet.string();
    xalanc::XSLTInputSource source(input);
    xalanc::XSLTInputSource sheet(sheetPath.c_str());
    xalanc::XSLTResultTarget target(output);
    if (transformer.transform(source, sheet, target) != 0) {
      if (error) *error = transformer.getLastError();
      return nexa::VE_XML_PARSE;
    }
    out = output.str();
  } catch (...) {
    // The libraries report through their own exceptions; none may leave this call.
    if (error) *error = "the transformation failed";
    out.clear();
    return nexa::VE_XML_PARSE;
  }
  return 0;
}
