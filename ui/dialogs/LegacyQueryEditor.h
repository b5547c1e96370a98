#pragma once
// The query editor of the program's dialogs that have no form "Query": the form "Search Form"
// edits the query as a list of lines (field, comparison, value, and the conjunction with the line
// before), added, inserted, deleted, saved to and loaded from query files (".qdf"). One accept
// button queries the whole table, the other the current selection.
#include <string>
#include <vector>

#include "app/base/VQzWindowManager.h"
#include "data/QueryFiles.h"
#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VQueryLines;
class VQuerySettings;
class VTree;

// The lines of one run of the editor, with the line selected. Line numbers are 1-based.
class QueryLinesEditor {
 public:
  // A copy of the caller's lines on the table's root; one empty line when there are none.
  QueryLinesEditor(VDBQzTableProxy* table, const VQueryLines& lines);

  nexa::sLONG CountLines() const { return nexa::sLONG(fLines.size()); }
  const QueryLine& GetLine(nexa::sLONG line) const { return fLines[size_t(line - 1)]; }
  const QueryLinePath& GetPath(nexa::sLONG line) const { return fPaths[size_t(line - 1)]; }
  nexa::sLONG GetCurrentLine() const { return fCurrent; }
  void SelectLine(nexa::sLONG line);
  VDBQzTableProxy* GetTable() const { return fTable; }

  // A new line at the end (joined by "and" but the first), selected.
  void AddLine();
  // A new line at that place, the lines from it on moved down; past the lines, added at the end.
  void InsertLine(nexa::sLONG line);
  // Nothing outside the lines; then the line at its place (or the last) is selected.
  void DeleteLine(nexa::sLONG line);
  // Every line gone, then one empty line.
  void ClearAll();

  // The selected line's field, of that table (0 the main one): false (nothing changed) for no
  // field, a subtable field, an unknown table or no line.
  bool SetField(nexa::sWORD field, nexa::sWORD table = 0);
  // Return in the value: the line after the selected one, a new line after the last.
  void GoToNextLine();
  void SetComparison(uint8_t comparison);
  void SetConjunction(uint8_t conjunction);
  // The value typed, as a value of the line's field (a boolean field takes true or false).
  void SetValueText(const nexa::VString& text);
  void SetBooleanValue(bool value);

  // "[Table]Field", the conjunction's and comparison's words, the value's text.
  nexa::VString FieldText(nexa::sLONG line) const;
  nexa::VString ConjunctionText(nexa::sLONG line) const;
  nexa::VString ComparisonText(nexa::sLONG line) const;
  nexa::VString ValueText(nexa::sLONG line) const;
  // Whether the selected line's field is boolean.
  bool IsBooleanLine(nexa::sLONG line) const;
  // The texts of the top-level items of the choice list of the line's field; none without one.
  std::vector<nexa::VString> ChoiceTexts(nexa::sLONG line) const;

  // The query may run: the first line names a field and a comparison.
  bool CanAccept() const;
  // The caller's lines replaced by the edited ones (lines without a field or a comparison left out).
  void HandOver(VQueryLines& out) const;

  // Query files: false, the lines kept, when the file cannot be written or read.
  bool Save(const std::string& path) const;
  // A line on a table the database does not have refuses the file, saying so in the error.
  bool Load(const std::string& path, nexa::VString* outError = nullptr);

 private:
  // The table of that number, 0 the main one; null for none.
  VDBQzTableProxy* TableOf(nexa::sWORD table) const;
  VDBQzTableProxy* LineTable(const QueryLine& line) const { return TableOf(line.table); }
  bool FieldKnown(nexa::sWORD table, nexa::sWORD field) const;
  uint8_t FieldValueType(const QueryLine& line) const;

  VDBQzTableProxy* fTable;
  std::vector<QueryLine> fLines;
  std::vector<QueryLinePath> fPaths;
  nexa::sLONG fCurrent = 0;
};

// The fields list of that kind: 1 the main table's fields; 2 those of them a value compares with
// (no picture, no BLOB); 3 every table, each with its fields under it. An item's reference is its
// field's number, with the field's table in the high word when it is not the main one.
void FillSearchFieldList(VTree* list, VDBQzTableProxy* main, nexa::sLONG kind);

// The comparisons the editor offers (string list 37 from its second item): code i for item i + 1.
std::vector<nexa::VString> QueryComparisonTexts();

// Runs "Search Form" on the lines: accepted, the lines hold the query and the settings their
// destination (within the selection or not). Cancelled: the lines are left as they were. False
// too when the form cannot be shown.
bool RunLegacyQueryEditor(VDBQzTableProxy* table, VQueryLines& lines, VQuerySettings& settings, nexa::sLONG flags,
                          QzWindowRef parent);
// Whether the program's dialogs hold the form "Search Form".
bool HasLegacyQueryEditorForm();
