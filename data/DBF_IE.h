#pragma once
// dBASE III table files: a header with the record count and lengths, one 32-byte descriptor per
// column, then fixed-width records. Integers are little-endian. Written without memo fields; the
// memo fields of a file read take their texts from its memo file when it has one.
#include <vector>

#include "data/DBFMemoFile.h"
#include "data/IE.h"

class DBF_IE : public IE {
 public:
  using IE::IE;
  nexa::sWORD OpenImportFile() override;
  nexa::sWORD AnalyseImportFile() override;
  int GetFormatCode() const override { return kIE_DBF; }
  bool CheckCharSet() override;
  QZ_IE_RECORD_OVERRIDES;
  void CountRecord(bool endReached);

  // The type letter, width and decimals a column is written with.
  struct Column {
    char type;
    uint8_t width;
    uint8_t decimals;
  };
  static Column ColumnOf(const IE_Field& column);

 private:
  // A number wider than its column: the error names the field and the record.
  void ReportValueTooWide(const IE_Field& column, nexa::sLONG row, const char* value, nexa::sLONG width);
  // The file ends before the records its header announces: said with both sizes.
  void ReportCutFile();
  nexa::uWORD fDescriptorCount = 0;
  nexa::uWORD fRecordLength = 0;
  nexa::sLONG fHeaderCount = 0;
  nexa::sLONG fRecordsWritten = 0;
  DBFMemoFile fMemo;
  std::vector<bool> fMemoColumns;  // by descriptor, while the memo file is open
};
