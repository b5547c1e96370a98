#pragma once
// What labels and quick reports read of a table: its fields by name and the current record's
// values as text.
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"

class VDBTableContext;
class VDBQzTableProxy;
struct ValueCell;
namespace nexa {
class VGraphicContext;
}

// The fields named in a list separated by commas (spaces around names ignored), in order;
// outUnknown gets the first name the table does not have (then the result is empty).
std::vector<nexa::sLONG> ParseFieldList(VDBTableContext* table, const nexa::VString& names, nexa::VString* outUnknown);
// Every field of the table, by name, separated by ", ".
nexa::VString AllFieldNames(VDBTableContext* table);
nexa::VString FieldName(VDBTableContext* table, nexa::sLONG field);
// A field as a report column names it, "[Table]Field"; outFieldName gets the field's name alone.
nexa::VString FieldReferenceText(VDBQzTableProxy* proxy, nexa::sLONG field, nexa::VString* outFieldName = nullptr);
// The current record's value of the field as text: numbers without needless decimals, dates as
// day/month/year, booleans as True/False; pictures and other kinds give nothing.
nexa::VString ReadFieldText(VDBTableContext* table, nexa::sLONG field);
// The current record's value of the field as a report reads it: its text as ReadFieldText
// gives it, and its number when it is one (booleans, dates and texts are none).
struct ReportFieldValue {
  bool present = false;  // false without a record or a readable value
  nexa::VString text;
  bool numeric = false;
  double number = 0;
  bool time = false;  // a duration, in seconds
};
ReportFieldValue ReadFieldValue(VDBTableContext* table, nexa::sLONG field);
// A value as a report reads it (the cell stays the caller's); an undefined value is none.
ReportFieldValue ReportValueOfCell(const ValueCell* cell);

// Column data that names no field of the report's table (a variable, a formula, a field of
// another table), made once for a run and evaluated for each record in the process running it.
class IReportFormula {
 public:
  virtual ~IReportFormula() = default;
  virtual ReportFieldValue Evaluate() = 0;
};
// The language makes them; without it (or for data it cannot read) a column shows nothing.
using ReportFormulaMaker = std::unique_ptr<IReportFormula> (*)(VDBTableContext* table, const nexa::VString& text);
void SetReportFormulaMaker(ReportFormulaMaker maker);
std::unique_ptr<IReportFormula> MakeReportFormula(VDBTableContext* table, const nexa::VString& text);
// A number as reports show it: no needless decimals.
nexa::VString ReportNumberText(double value);
// The record at that index of the selection (from 0) made current for reading.
bool LoadSelectedRecord(VDBTableContext* table, nexa::sLONG index);
// The record current before a run reads the others. It is set aside as it is while the run
// walks, with its lock: one being entered (new, or changed and not saved) could not be loaded
// again, and one open for a change would come back read-only. The records of the one tables it
// relates to are set aside too, as the walk loads those of each record it reads.
struct ReportKeptRelated;
struct ReportKeptRecord {
  nexa::sLONG index = -1;
  bool setAside = false;
  bool readOnly = true;  // how a record not set aside is loaded again
  // The record being entered could not be set aside (its server refused): nothing is kept and
  // the run must not walk, or the entry would be lost.
  bool refused = false;
  std::shared_ptr<const ReportKeptRelated> related;
};
// A run that reads only the current record (walks false) leaves it where it is.
ReportKeptRecord KeepSelectedRecord(VDBTableContext* table, bool walks = true);
// The kept record current again (none: index -1), with its related records.
void RestoreSelectedRecord(VDBTableContext* table, const ReportKeptRecord& kept);
// What a run refused by KeepSelectedRecord says.
nexa::VString ReportEntryRefusalText();

// A picture as a report keeps it (a value stream's bytes), and back; an empty picture for none.
std::string ReportPictureBytes(const ValueCell* cell);
nexa::VPicture ReportPicture(const std::string& bytes);

// The text of reports on a page: 10 points, black.
void SetReportFont(nexa::VGraphicContext* gc, double size = 10);
