#pragma once
// XML: a "Root" element holding one element per record, named after the table, with one element
// per column, named after the column. Written with an optional DTD (inside, beside the file or
// referenced) and style sheet reference; read by a progressive SAX parse that never fetches
// anything (outside entities and DTDs read as empty, entity expansion and nesting bounded).
// Result documents, whose root is "FMPDSORESULT", give their "ROW" elements only.
#include <memory>
#include <string>
#include <vector>

#include "data/IE.h"

class XMLIEParse;

class XML_IE : public IE {
 public:
  XML_IE(VDBLanguageContext* context, IE_Settings* settings);
  ~XML_IE() override;

  // The base export, then the style sheet of export_xsl_mode "apply" run over the written file.
  bool Export() override;
  nexa::sWORD OpenImportFile() override;
  nexa::sWORD AnalyseImportFile() override;
  nexa::sWORD PrepareRun() override;
  int GetFormatCode() const override { return kIE_XML; }
  nexa::CharSet GetSettingsCharSet() const override;
  bool WriteHeader() override;
  bool WriteRecord(nexa::sLONG row) override;
  bool WriteTrailer() override;
  bool WriteEndOfLine() override;
  bool WriteFieldSeparator() override;
  nexa::sWORD SkipRecord() override;
  nexa::sWORD ReadRecord() override;
  nexa::sWORD SeekRecord(nexa::sLONG n) override;

  // Text with the markup characters as entity references, and characters the output set cannot
  // hold as character references.
  bool WriteEscapedText(const nexa::VString& text);
  bool WriteProcessingInstruction(const nexa::VString& text);
  bool WriteComment(const nexa::VString& text);
  // The name made a valid element name when replace_spaces is set: spaces to "_", "_" before a
  // name that cannot start one or begins with "xml"; else the default followed by the number.
  nexa::VString MakeElementName(const nexa::VString& name, nexa::sLONG number, const char* fallback) const;
  // The encoding name the declaration gives: the settings' one when it names a known set.
  nexa::VString GetDeclaredEncoding() const;

  // Called by the parse as it meets the document.
  void StartRecordElement();
  void EndFieldElement(const std::string& name, const nexa::VString& text);
  void EndRecordElement() { fRecordComplete = true; }

 private:
  enum class ParseMode { kCount, kBuild, kImport, kSkip };
  bool WriteStartTag(const nexa::VString& name, int tabs, bool endOfLine);
  bool WriteEndTag(const nexa::VString& name, int tabs);
  bool WriteDTD(XML_IE& target);
  bool WriteGeneratedDTDFile(const std::string& path);
  nexa::VString RecordElementName() const;
  // Starts the document over; false when the parse cannot start.
  bool RestartParse(ParseMode mode);
  // Parse steps until a record element ends; 0, -39 at the document's end, -1 on an error.
  nexa::sWORD ParseToRecordEnd();
  void ReportParseError();
  // False, after the error, when the style sheet is found but the transformation fails.
  bool ApplyStyleSheet();

  std::unique_ptr<XMLIEParse> fParse;
  ParseMode fMode = ParseMode::kCount;
  bool fRecordComplete = false;
  size_t fCurrentColumn = 0;
  nexa::sLONG fRecordsSeen = 0;
  nexa::sLONG fRecordsInDocument = 0;
};
