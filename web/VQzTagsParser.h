#pragma once
// Semi-dynamic pages: HTML comments that the language fills in. Tags are "<!--#QZVAR expr-->" and
// the older form without "#"; conditions (QZIF, QZELSEIF, QZELSE, QZENDIF), loops (QZLOOP,
// QZENDLOOP), includes (QZINCLUDE, QZBASE) and method calls (QZSCRIPT, QZACTION).
//
// Values are written once: text that a value brings in (which may come from a request) is never
// read again as tags, and includes stay inside the web folder.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/fundus/Kernel.h"

namespace nexa {
class VHTTPResponse;
}
class VDBLanguageContext;
class VQzDatabaseDesignView;

class VQzTagsParser {
 public:
  // pageFile: the page's own file (empty for a text without file); hasRequest: a web request is
  // served, which confines includes to the web folder.
  VQzTagsParser(VDBLanguageContext* context, std::filesystem::path pageFile, bool noInclude, bool hasRequest);
  ~VQzTagsParser();

  // 0 and the processed text; a language error stops the parse.
  nexa::VError Parse(const std::string& source, std::string& out);
  bool HasReplaced() const { return fReplaced; }
  void SetUseCommentTags(bool on) { fUseCommentTags = on; }

  static std::string Escape(const std::string& text);

 private:
  nexa::VError StructurePass(const std::string& text, std::string& out, int depth);
  nexa::VError ConditionPass(const std::string& text, std::string& out, int depth);
  nexa::VError TagExecutor(const std::string& text, std::string& out, int depth);
  nexa::VError RunLoop(const std::string& expression, const std::string& body, std::string& out, int depth);
  // "[Table]": the body once for each record of the table's current selection.
  nexa::VError RunTableLoop(const std::string& table, const std::string& body, std::string& out, int depth);
  // The value of a formula as text; false when it cannot be computed (error text in `error`).
  bool Evaluate(const std::string& expression, std::string& value, std::string& error, bool* isBoolean = nullptr,
                bool* boolean = nullptr);
  // The img element of a picture value, for a field or a variable expression.
  std::string PictureElement(const std::string& expression);
  bool EvaluateCondition(const std::string& expression, bool& result);
  // True when the expression is a project method call, which it then runs.
  void Include(const std::string& argument, std::string& out, int depth);
  bool SetBase(const std::string& argument);
  void MethodCall(const std::string& tagText, std::string& out);
  void BracketValues(const std::string& text, std::string& out);

  VDBLanguageContext* fContext;
  std::filesystem::path fPageFile;
  std::filesystem::path fBaseFolder;
  bool fNoInclude;
  bool fHasRequest;
  bool fReplaced = false;
  bool fUseCommentTags = true;
  bool fPictureValue = false;  // the last value computed was a picture's img element
  nexa::VError fLanguageError = 0;
  std::unique_ptr<VQzDatabaseDesignView> fStructure;  // the names formulas are read with
};

// Runs the page tags of the answer's body in the calling web process.
nexa::VError ProcessSemiDynamicPage(VDBLanguageContext* context, nexa::VHTTPResponse* response,
                                    const std::string& pagePath, bool pathIsFull);
