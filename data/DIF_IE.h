#pragma once
// DIF, the spreadsheet interchange format: a header of topics, then one tuple per record
// between "-1,0"/"BOT" lines, ended by "EOD". Written in the standard order (VECTORS the number
// of columns, TUPLES the number of records); both orders are read, records counted by BOT and
// EOD.
#include "data/IE.h"

class DIF_IE : public IE {
 public:
  using IE::IE;
  nexa::sWORD OpenImportFile() override;
  nexa::sWORD AnalyseImportFile() override;
  int GetFormatCode() const override { return kIE_DIF; }
  QZ_IE_RECORD_OVERRIDES;
  bool WriteQuoted(const nexa::VString& text);

 private:
  bool WriteLine(const char* text);
  // One data item: its indicator, the number after the comma and the string line.
  bool ReadItem(nexa::sLONG* outIndicator, nexa::VString& outNumber, nexa::VString& outString, bool quoted);
  // One value of the current tuple; false at the tuple's end (the input left before it).
  bool ReadTupleItem(nexa::sLONG* outIndicator, nexa::VString& outNumber, nexa::VString& outString);
  // Past "-1,0" and "BOT"; false at "EOD" or the end of the data.
  bool StartTuple();
  // The data ended inside a tuple, inside a quoted string or before EOD: reported once a run.
  void NoteCut();
  // The tuples the data holds, by their "-1,0" and "BOT" lines.
  nexa::sLONG CountTuples() const;
  nexa::sWORD fTupleValues = 0;
  bool fCutReported = false;
  bool fCountReported = false;  // a tuple of another length than the header's

};

// The value form a column takes in the spreadsheet formats.
enum class IESheetValue { kText, kReal, kInteger, kBoolean, kNone };
IESheetValue GetSheetValueForm(const IE_Field& column);
double GetSheetReal(const IE_Field& column, nexa::sLONG row);
