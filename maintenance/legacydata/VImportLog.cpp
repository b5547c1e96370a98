#include "maintenance/legacydata/VImportLog.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "maintenance/legacydata/LegacyDataErrors.h"
#include "app/base/VQzDialogResponder.h"
#include "platform/fundus/VFile.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

constexpr sLONG kImportTextList = 1200;
constexpr sLONG kImportErrorList = 1201;

class PairFormatValues final : public IFormatValues {
 public:
  explicit PairFormatValues(const std::vector<std::pair<const char*, VString>>& values) : fValues(values) {}
  bool GetFormatValue(const VString& name, VString& out) const override {
    for (const auto& [key, value] : fValues)
      if (name == VString(key)) {
        out = value;
        return true;
      }
    return false;
  }

 private:
  const std::vector<std::pair<const char*, VString>>& fValues;
};

VImportLogPresenter gPresenter = nullptr;

VString Number(sLONG8 value) {
  VString text;
  text.FromLong8(value);
  return text;
}

bool IsRecordErrorCode(sLONG code) {
  return code == 1002 || (code >= 1004 && code <= 1010) || code == 1019 || code == 1020 || code == 1027 || code == 1032;
}
bool IsFieldErrorCode(sLONG code) {
  return code == 1012 || code == 1023 || code == 1026 || (code >= 1028 && code <= 1031) || code == 1033 || code == 1034;
}

}  // namespace

VString FormatImportText(sLONG index, const std::vector<std::pair<const char*, VString>>& values) {
  VString text;
  LookupIndexedString(text, kImportTextList, index);
  return text.Format(PairFormatValues(values));
}

VString ImportErrorMessage(sLONG code) {
  VString text;
  LookupIndexedString(text, kImportErrorList, code - 1000);
  return text;
}

void ReportImportError(VImportLog* log, sLONG code, OsType component, sLONG8 a, sLONG8 b, sLONG field,
                       sLONG subtableField) {
  if (!log) return;
  if (component != kLegacyDataComponent) {
    log->LogError(code);
  } else if (IsRecordErrorCode(code)) {
    log->LogRecordError(code, a);
  } else if (IsFieldErrorCode(code)) {
    log->LogFieldError(code, a, b, field, subtableField);
  } else {
    log->LogError(code);
  }
}

// --- table status ---------------------------------------------------------------------------

VString VImportTableStatus::DescribeField(sLONG field, sLONG subtableField) const {
  auto named = [](const std::vector<VString>& names, sLONG n) {
    return n >= 1 && size_t(n) <= names.size() && !names[size_t(n - 1)].IsEmpty() ? names[size_t(n - 1)] : Number(n);
  };
  if (subtableField <= 0) return named(fFieldNames, field);
  const auto subtable = fSubtableFieldNames.find(subtableField);
  VString text = subtable != fSubtableFieldNames.end() ? named(subtable->second, field) : Number(field);
  return text.AppendCString(" of ").AppendString(named(fFieldNames, subtableField));
}

void VImportTableStatus::WriteHeadingIfPending(VImportLog& log) {
  if (!fHeadingPending) return;
  fHeadingPending = false;
  log.WriteLine(VString("==================================="));
  VString heading;
  LookupIndexedString(heading, kImportTextList, 1);
  heading.AppendCString(" : ").AppendString(fTableName);
  log.WriteLine(heading);
}

void VImportTableStatus::WriteRun(VImportLog& log, sLONG code, sLONG8 first, sLONG8 last) {
  if (first <= 0) return;
  WriteHeadingIfPending(log);
  std::vector<std::pair<const char*, VString>> values = {
      {"errornumber", Number(code)}, {"errormessage", ImportErrorMessage(code)}, {"tablenumber", Number(fTable)},
      // The table by its name, which the user knows it by; its number where it has none.
      {"tablename", fTableName.IsEmpty() ? Number(fTable) : fTableName}};
  sLONG index = 4;
  if (first == 1 && last == fSlots) {
    index = 2;
  } else if (first == last) {
    index = 3;
    values.push_back({"recordnumber", Number(first)});
  } else {
    values.push_back({"recordnumber1", Number(first)});
    values.push_back({"recordnumber2", Number(last)});
  }
  log.WriteLine(FormatImportText(index, values));
}

void VImportTableStatus::LogRecordError(VImportLog& log, sLONG code, sLONG8 record) {
  fHasErrors = true;
  if (code < 1001 || code > 1035) return;
  VImportError& tracker = fErrors[size_t(code - 1001)];
  if (tracker.openFirst == 0) {
    tracker.openFirst = tracker.openLast = record;
  } else if (record == tracker.openLast + 1) {
    tracker.openLast = record;
  } else {
    tracker.closedFirst = tracker.openFirst;
    tracker.closedLast = tracker.openLast;
    tracker.openFirst = tracker.openLast = record;
    WriteRun(log, code, tracker.closedFirst, tracker.closedLast);
  }
}

void VImportTableStatus::Flush(VImportLog& log) {
  for (size_t k = 0; k < fErrors.size(); ++k) {
    VImportError& tracker = fErrors[k];
    WriteRun(log, sLONG(k) + 1001, tracker.openFirst, tracker.openLast);
    tracker = VImportError();
  }
}

// --- log ------------------------------------------------------------------------------------

VImportLog::VImportLog() = default;
VImportLog::~VImportLog() { Close(); }

void VImportLog::Open(const VFilePath& file) {
  fFile = file;
  auto stream = std::make_unique<std::ofstream>(file.GetPosixPathUTF8(), std::ios::binary | std::ios::trunc);
  if (*stream) fStream = std::move(stream);
}

namespace {

VString GeneralErrorLine(sLONG code, const std::string& detail) {
  VString line = FormatImportText(6, {{"errornumber", Number(code)}, {"errormessage", ImportErrorMessage(code)}});
  if (!detail.empty()) line.AppendCString("; ").AppendString(VString(detail.c_str()));
  return line;
}

}  // namespace

void VImportLog::AppendError(const VFilePath& file, sLONG code, const std::string& detail) {
  const std::string line = GeneralErrorLine(code, detail).ToUTF8();
  const std::string path = file.GetPosixPathUTF8();
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  in.close();
  // Said by the import already.
  if (text.find(GeneralErrorLine(code, std::string()).ToUTF8()) != std::string::npos) return;
  // A conversion stopped before its import began has no log yet: this line begins it.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream(path, std::ios::binary | std::ios::app) << line << "\r\n";
}

void VImportLog::WriteLine(const VString& text) {
  if (!fStream) return;
  *fStream << text.ToUTF8() << "\r\n";
}

void VImportLog::WriteStep(const VString& text) {
  VString line("Step: ");
  line += text;
  WriteLine(line);
}

void VImportLog::WriteEndStep() { WriteLine(VString("End Step")); }

void VImportLog::Flush() {
  if (fStream) fStream->flush();
}

void VImportLog::LogError(sLONG code, const std::string& detail) {
  fHasErrors = true;
  WriteLine(GeneralErrorLine(code, detail));
}

void VImportLog::LogRecordError(sLONG code, sLONG8 record) {
  fHasErrors = true;
  if (fStatus) fStatus->LogRecordError(*this, code, record);
}

void VImportLog::LogFieldError(sLONG code, sLONG8 subrecord, sLONG8 record, sLONG field, sLONG subtableField) {
  fHasErrors = true;
  if (fStatus) {
    fStatus->Flush(*this);
    fStatus->WriteHeadingIfPending(*this);
  }
  // The field by its name; its number outside a table or where it has none.
  VString fieldName = fStatus ? fStatus->DescribeField(field, subtableField) : Number(field);
  if (!fStatus && subtableField > 0) fieldName.AppendCString(" of ").AppendString(Number(subtableField));
  WriteLine(FormatImportText(5, {{"errornumber", Number(code)},
                                 {"errormessage", ImportErrorMessage(code)},
                                 {"recordnumber", Number(record)},
                                 {"fieldnumber", Number(field)},
                                 {"fieldname", fieldName},
                                 {"subrecordnumber", Number(subrecord)}}));
}

void VImportLog::LogEngineError(VError error, const VString& fieldName, const VString& tableName) {
  const OsType component = ErrorComponent(error);
  const sLONG code = ErrorCode(error);
  VString internal("'");
  for (int shift = 24; shift >= 0; shift -= 8) internal.AppendUniChar(UniChar((component >> shift) & 0xFF));
  internal.AppendCString("'").AppendLong(code);
  VString field;
  if (fieldName.IsEmpty()) {
    field = VString("!unknown field!");
  } else {
    field = VString("[");
    field.AppendString(fieldName).AppendCString("]").AppendString(tableName);
  }
  const bool missingValue = component == MakeOsType('d', 'b', 'm', 'g') && code == 1181;
  WriteLine(FormatImportText(missingValue ? 7 : 8, {{"errornumber_internal", internal},
                                                    {"errornumber", Number(missingValue ? 1036 : 1037)},
                                                    {"fieldname", field}}));
}

void VImportLog::SetTableStatus(std::unique_ptr<VImportTableStatus> status) {
  if (fStatus) fStatus->Flush(*this);
  fStatus = std::move(status);
}

void VImportLog::Close() {
  if (fStatus && fHasErrors) fStatus->Flush(*this);
  fStatus.reset();
  if (fStream) fStream->close();
  fStream.reset();
}

void VImportLog::ShowDetails() {
  if (!fHasErrors || fFile.IsEmpty()) return;
  VString text;
  if (VFile(fFile).GetContentAsString(text) != VE_OK) return;
  if (gPresenter)
    gPresenter(text);
  else
    AskImportLogDetails(text);
}

void SetImportLogPresenter(VImportLogPresenter presenter) { gPresenter = presenter; }

void AskImportLogDetails(const VString& text) {
  QzDialogRequest request;
  request.form = "FDDetails";
  request.texts = {{"vDetails", text}};
  request.choices = {"bOK"};
  request.defaultChoice = "bOK";
  RunHeadlessDialog(request);
}
