#include "legacy/compat/VQuicktimeInfo.h"

#include "legacy/compat/VQT_IEComponentManager.h"

using nexa::sLONG;
using nexa::uLONG;
using nexa::VString;

sLONG VQuicktimeInfo::CountWatchRows() const { return GetQuickTimeVersion() > 0 ? 3 : 1; }

void VQuicktimeInfo::GetWatchName(sLONG row, VString& out) const {
  static const char* const kNames[] = {"version", "importer", "exporter"};
  if (row >= 0 && row < 3) out.FromString(VString(kNames[row]));
}

void VQuicktimeInfo::GetWatchValue(sLONG row, VString& out) const {
  const bool available = GetQuickTimeVersion() > 0;
  if (row == 0 && !available) out.FromString(VString("Not installed !!"));
  else if (row == 1) out.FromLong(CountQuickTimeImporters());
  else if (row == 2) out.FromLong(CountQuickTimeExporters());
}

void VQuicktimeInfo::GetWatchChild(sLONG row, bool& outEditable, nexa::IWatchable_Base*& outChild) {
  outEditable = false;
  outChild = row == 1 ? GetQuickTimeImporters() : row == 2 ? GetQuickTimeExporters() : nullptr;
}

sLONG xOsTypeVectorWatch::CountWatchRows() const { return fList ? sLONG(fList->size()) + 1 : 0; }

void xOsTypeVectorWatch::GetWatchName(sLONG row, VString& out) const {
  if (!fList || row < 0 || row > sLONG(fList->size())) return;
  if (row == 0) out.FromString(fName);
  else out.FromOsType((*fList)[size_t(row - 1)]);
}

void xOsTypeVectorWatch::GetWatchValue(sLONG row, VString& out) const {
  if (fList && row == 0) out.FromLong(sLONG(fList->size()));
}

sLONG xVStringVectorWatch::CountWatchRows() const { return fList ? sLONG(fList->size()) + 1 : 0; }

void xVStringVectorWatch::GetWatchName(sLONG row, VString& out) const {
  if (!fList || row < 0 || row > sLONG(fList->size())) return;
  out.FromString(row == 0 ? fName : (*fList)[size_t(row - 1)]);
}

void xVStringVectorWatch::GetWatchValue(sLONG row, VString& out) const {
  if (fList && row == 0) out.FromLong(sLONG(fList->size()));
}

void TraceQuickTimeLine(const VString&) {}

namespace {

struct QTComponentFlagName {
  const char* name;
  uLONG bit;
};

// QuickTime's movie import and export component flags; some pairs share a bit.
constexpr QTComponentFlagName kQTComponentFlagNames[] = {
    {"canMovieImportHandles", 0x1},
    {"canMovieImportFiles", 0x2},
    {"hasMovieImportUserInterface", 0x4},
    {"canMovieExportHandles", 0x8},
    {"canMovieExportFiles", 0x10},
    {"hasMovieExportUserInterface", 0x20},
    {"movieImporterIsXMLBased", 0x20},
    {"dontAutoFileMovieImport", 0x40},
    {"canMovieExportAuxDataHandle", 0x80},
    {"canMovieImportValidateFile", 0x200},
    {"canMovieImportValidateHandles", 0x100},
    {"dontRegisterWithEasyOpen", 0x400},
    {"canMovieImportInPlace", 0x800},
    {"movieImportSubTypeIsFileExtension", 0x1000},
    {"canMovieImportPartial", 0x2000},
    {"hasMovieImportMIMEList", 0x4000},
    {"canMovieImportAvoidBlocking", 0x8000},
    {"canMovieExportFromProcedures", 0x8000},
    {"canMovieExportValidateMovie", 0x10000},
    {"movieImportMustGetDestinationMediaType", 0x10000},
    {"movieExportNeedsResourceFork", 0x20000},
    {"canMovieImportDataReferences", 0x40000},
    {"movieExportMustGetSourceMediaType", 0x80000},
    {"canMovieImportWithIdle", 0x100000},
    {"canMovieImportValidateDataReferences", 0x200000},
    {"reservedForUseByGraphicsImporters", 0x800000},
};

VString QTComponentFlagLine(const char* name, uLONG bit) {
  VString line("flag : ");
  line.AppendCString(name);
  line.AppendCString(" = ");
  VString number;
  number.FromLong(sLONG(bit));
  line.AppendString(number);
  line.AppendCString("\r\n");
  return line;
}

}  // namespace

std::vector<VString> GetComponentFlagTraceLines(uLONG flags) {
  std::vector<VString> lines;
  for (const QTComponentFlagName& flag : kQTComponentFlagNames)
    if ((flags & flag.bit) == flag.bit) lines.push_back(QTComponentFlagLine(flag.name, flag.bit));
  return lines;
}

void TraceComponentFlags(uLONG flags) {
  for (const VString& line : GetComponentFlagTraceLines(flags)) TraceQuickTimeLine(line);
}

void TraceComponentFlag(uLONG flags, const char* name, uLONG bit) {
  if ((flags & bit) == bit) TraceQuickTimeLine(QTComponentFlagLine(name, bit));
}
