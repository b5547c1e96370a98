#include "xml/XSLTCommands.h"

#include <sys/stat.h>

#include <sstream>

#include <xalanc/XSLT/XSLTInputSource.hpp>
#include <xalanc/XSLT/XSLTResultTarget.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>

#include "xml/XMLLibraries.h"

namespace {

// The file's modification time in nanoseconds and its size: an edit within the same second
// still shows.
bool FileStamp(const std::filesystem::path& file, int64_t& stamp, int64_t& size) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  size = int64_t(st.st_size);
  return true;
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

XSLTCommands::XSLTCommands() {
  EnsureXmlLibrariesUntilExit();
  fTransformer = std::make_unique<xalanc::XalanTransformer>();
  fTransformer->setUseValidation(false);
}

// The compiled stylesheets belong to the transformer and go with it.
XSLTCommands::~XSLTCommands() = default;

void XSLTCommands::ClearError() {
  fNoError = true;
  fErrorMessage.clear();
}

void XSLTCommands::SetError(const std::string& message) {
  if (!fNoError) return;  // the first error is the one kept
  fNoError = false;
  fErrorMessage = message;
}

void XSLTCommands::ResetTransformer() {
  fCache.clear();
  try {
    fTransformer.reset();
  } catch (...) {
  }
  fTransformer = std::make_unique<xalanc::XalanTransformer>();
  fTransformer->setUseValidation(false);
}

int XSLTCommands::SetParameter(const std::string& name, const std::string& expression) {
  if (name.empty()) return 1;
  try {
    fTransformer->setStylesheetParam(name.c_str(), expression.c_str());
  } catch (...) {
    return 1;
  }
  return 0;
}

int XSLTCommands::ForgetStylesheet(const std::filesystem::path& stylesheet) {
  if (stylesheet.empty()) return 1;
  auto it = fCache.find(stylesheet.string());
  if (it == fCache.end()) return 0;
  int result = fTransformer->destroyStylesheet(it->second.compiled);
  fCache.erase(it);
  return result;
}

int XSLTCommands::CompileStylesheet(const std::filesystem::path& stylesheet) {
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
    const xalanc::XalanCompiledStylesheet* compiled = nullptr;
    int result = fTransformer->compileStylesheet(xalanc::XSLTInputSource(path.c_str()), compiled);
    if (result != 0 || !compiled) {
      SetError(fTransformer->getLastError());
      return result != 0 ? result : 1;
    }
    fCache[path] = Entry{stamp, size, compiled};
  } catch (...) {
    SetError("the stylesheet could not be compiled");
    ResetTransformer();
    return 1;
  }
  return 0;
}

int XSLTCommands::Transform(const std::string& xml, const std::filesystem::path& stylesheet, std::string& out) {
  out.clear();
  if (int result = CompileStylesheet(stylesheet)) return result;
  try {
    const xalanc::XalanCompiledStylesheet* compiled = fCache[stylesheet.string()].compiled;
    std::istringstream input(xml);
    std::ostringstream output;
    const xalanc::XalanParsedSource* parsed = nullptr;
    int result = fTransformer->parseSource(xalanc::XSLTInputSource(input), parsed);
    if (result == 0 && parsed) {
      result = fTransformer->transform(*parsed, compiled, xalanc::XSLTResultTarget(output));
      fTransformer->destroyParsedSource(parsed);
    } else if (result == 0) {
      result = 1;
    }
    if (result != 0) {
      SetError(fTransformer->getLastError());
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
