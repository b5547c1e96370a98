#include "maintenance/legacydata/LegacyDataImport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>

#include "maintenance/legacydata/LegacyDataErrors.h"
#include "maintenance/legacydata/LegacyQzData.h"
#include "maintenance/legacydata/LegacyQzDataMultiLangConverter.h"
#include "maintenance/legacydata/LegacyQzDataReader.h"
#include "maintenance/legacydata/LegacyQzRecord.h"
#include "maintenance/legacydata/VImportLog.h"
#include "platform/fundus/VProgressIndicator.h"
#include "platform/fundus/VSystem.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzSubtableValue.h"
#include "platform/storex/CDBQzTable.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

constexpr sLONG8 kBulkFloor = 268435456;        // 256 MB
constexpr sLONG8 kBulkMinimum = 16777216;       // 16 MB
constexpr sLONG8 kLongMax = 2147483647;
constexpr sLONG8 kFlushThresholdMax = 10485760;  // 10 MB

VString ImportText(sLONG index) {
  VString text;
  LookupIndexedString(text, 1200, index);
  return text;
}

// What a full volume stopped: which volume, its room, and the file that could not grow.
std::string WhereNoRoom(CDBQzBase* base) {
  const std::string data = base->GetDataPath();
  return DescribeFullVolume(data) + ": the records cannot be written into " + data;
}

// One run over the tables of a legacy file.
class LegacyImportRun {
 public:
  LegacyImportRun(LegacyQzData& data, CDBQzBase* base, VImportLog& log, LegacyImportResult& result,
                  VProgressIndicator* progress)
      : fData(data),
        fBase(base),
        fLog(log),
        fResult(result),
        fReader(&data),
        fCharsets(data.GetFolder()),
        fProgress(progress) {}

  VError ImportAllTables();
  const LegacyQzDataReader& GetReader() const { return fReader; }

 private:
  VError ImportTable(CDBQzBaseContext* context, CDBQzTable* table, sLONG number);
  // Each batch of records is one transaction: committed, then the base flushed. A batch that
  // cannot be committed (the volume full) stops the run: its records are not in the data file.
  VError FlushBase(CDBQzBaseContext* context, bool last = false) {
    VError err = context->ValidateTransaction();
    if (err == VE_OK) err = fBase->Flush();
    ++fResult.flushes;
    if (err != VE_OK) {
      // The run's error, which the log ends with.
      fRunError = LegacyDataError(IsDBError(err, kDBErr_DiskFull) ? kLegacyDiskFull : kLegacySaveFailed);
      fStop = true;
      return err;
    }
    if (!last) err = context->StartTransaction();
    return err;
  }

  LegacyQzData& fData;
  CDBQzBase* fBase;
  VImportLog& fLog;
  LegacyImportResult& fResult;
  LegacyQzDataReader fReader;
  LegacyQzDataMultiLangConverter fCharsets;
  VProgressIndicator* fProgress;
  bool fStop = false;
  VError fRunError = VE_OK;  // what stopped the run short: records not written whatever follows
};

VError LegacyImportRun::ImportAllTables() {
  VError err = fReader.OpenSegmentReaders();
  if (err != VE_OK) return err;
  VRefPtr<CDBQzContext> engineContext = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> context = engineContext ? engineContext->RetainBaseContext(fBase) : nullptr;
  if (!context) return VE_MEMORY_FULL;
  sLONG count = fData.CountTables();
  if (fBase->CountTables() < count) {
    ReportImportError(&fLog, kLegacyTooManyTables, kLegacyDataComponent, 0, 0, 0);
    count = fBase->CountTables();
  }
  fLog.WriteStep(ImportText(10));
  VError result = VE_OK;
  if (fProgress) fProgress->BeginSession(count, ImportText(10));
  context->StartTransaction();
  for (sLONG i = 1; i <= count && !fStop; ++i) {
    if (fProgress) fProgress->Progress(i - 1);
    VRefPtr<CDBQzTable> table = fBase->RetainTable(i);
    if (!table) {
      // A table the structure lacks: its records have nowhere to go, which the log says.
      ReportImportError(&fLog, kLegacyBadTableNumber, kLegacyDataComponent, 0, 0, 0);
      if (result == VE_OK) result = VE_MEMORY_FULL;
      continue;
    }
    fLog.WriteStep(table->GetName());
    fLog.Flush();
    // The first failure is the run's: a later table that imports well does not hide it.
    const VError tableResult = ImportTable(context.Get(), table.Get(), i);
    if (result == VE_OK) result = tableResult;
    fLog.WriteEndStep();
  }
  fLog.WriteEndStep();
  if (fProgress) {
    fProgress->EndSession();
    fProgress->BeginSession(0, VString("Flushing......"));
  }
  if (fRunError == VE_OK) FlushBase(context.Get(), true);
  if (fProgress) fProgress->EndSession();
  // Records that never reached the data file fail the run, whatever the tables said.
  return fRunError != VE_OK ? fRunError : result;
}

VError LegacyImportRun::ImportTable(CDBQzBaseContext* context, CDBQzTable* table, sLONG number) {
  VError err = fReader.ReadAddressTable(number);
  if (err != VE_OK) return err;
  const sLONG slots = fData.GetSlotCount(number);
  auto status = std::make_unique<VImportTableStatus>(sWORD(number), slots, table->GetName());
  std::vector<VRefPtr<CDBQzField>> fields;
  for (sLONG f = 1; f <= table->CountFields(); ++f) fields.push_back(table->RetainField(f));
  // The log names the fields, those of the subtables too.
  std::vector<VString> names;
  std::map<sLONG, std::vector<VString>> subtableNames;
  for (size_t f = 0; f < fields.size(); ++f) {
    names.push_back(fields[f] ? fields[f]->GetName() : VString());
    if (!fields[f] || fields[f]->GetKind() != DB_SUBTABLE) continue;
    const sLONG subtable = fields[f]->GetSubtableTableNumber();
    VRefPtr<CDBQzTable> lines = subtable > 0 && subtable <= fBase->CountTables() ? fBase->RetainTable(subtable) : nullptr;
    for (sLONG g = 1; lines && g <= lines->CountFields(); ++g) {
      VRefPtr<CDBQzField> field = lines->RetainField(g);
      subtableNames[sLONG(f + 1)].push_back(field ? field->GetName() : VString());
    }
  }
  status->SetFieldNames(std::move(names), std::move(subtableNames));
  fLog.SetTableStatus(std::move(status));
  fCharsets.SelectTable(number);
  // The table's ordinary indexes are built once at the end rather than row by row.
  table->SuspendIndexMaintenance(context);
  VError result = VE_OK;
  StProgressSession session(fProgress, slots, ImportText(11));
  bool stopped = false;
  for (sLONG s = 0; s < slots && !fStop && !stopped; ++s) {
    // The user's stop ends this table; the run goes on with the next one.
    if (fProgress && !fProgress->Progress(s + 1)) {
      stopped = true;
      ReportImportError(&fLog, kLegacyStopped, kLegacyDataComponent, s + 1, 0, 0);
      break;
    }
    LegacyQzRecordBody body;
    result = fReader.ReadRecord(number, s, &fLog, body);
    if (result == VE_OK && body.present) {
      LegacyQzRecord record(sWORD(number), s + 1, &fields, false, 0);
      sLONG position = 0;
      result = record.Decode(body.bytes.data(), sLONG(body.bytes.size()), position, &fLog);
      if (result == VE_MEMORY_FULL) {
        fStop = true;
        fRunError = result;
      }
      if (result == VE_OK) {
        VError saveErr = VE_OK;
        VRefPtr<CDBQzRecord> engine = table->NewRecord(context, saveErr);
        if (engine) {
          std::vector<std::unique_ptr<CDBQzSubtableValue>> subtables;
          result = record.WriteToEngineRecord(context, table, engine.Get(), &fLog, &fCharsets, &subtables);
          saveErr = engine->Save();
          for (const std::unique_ptr<CDBQzSubtableValue>& subtable : subtables) {
            if (saveErr != VE_OK) break;
            fResult.subrecords += subtable->CountAll();
            saveErr = subtable->Save(engine->GetRecordNumber());
          }
          if (saveErr == VE_OK) ++fResult.records;
        }
        if (saveErr != VE_OK) {
          const bool diskFull = IsDBError(saveErr, kDBErr_DiskFull);
          if (diskFull)
            fLog.LogError(kLegacyDiskFull, WhereNoRoom(fBase));
          else
            ReportImportError(&fLog, kLegacySaveFailed, kLegacyDataComponent, 0, 0, 0);
          fLog.LogEngineError(saveErr, VString(), table->GetName());
          if (diskFull) {
            fStop = true;
            fRunError = LegacyDataError(kLegacyDiskFull);
          }
          result = saveErr;
        }
      }
    }
    if (fStop) ReportImportError(&fLog, kLegacyInterrupted, kLegacyDataComponent, s + 1, 0, 0);
    if (++fResult.slots % kLegacyFlushPeriod == 0) FlushBase(context);
  }
  table->ResumeIndexMaintenance(context);
  fLog.SetTableStatus(nullptr);
  return fStop ? LegacyDataError(kLegacyInterrupted) : stopped ? LegacyDataError(kLegacyStopped) : result;
}

}  // namespace

LegacyBulkCacheSettings ComputeBulkCacheSize(sLONG8 memory, sLONG8 (*obtained)(sLONG8)) {
  LegacyBulkCacheSettings settings;
  if (memory <= kBulkFloor) return settings;
  const sLONG8 quarter = (std::min(memory, kLongMax) - kBulkFloor) / 4;
  if (quarter <= kBulkMinimum) return settings;
  settings.cacheSize = std::min(quarter, kLongMax);
  if (obtained) settings.cacheSize = obtained(settings.cacheSize);
  settings.flushThreshold = std::min(settings.cacheSize / 20, kFlushThresholdMax);
  return settings;
}

sLONG8 SetBulkCacheSize(CDBQzManager& manager) {
  const LegacyBulkCacheSettings settings = ComputeBulkCacheSize(VSystem::GetPhysicalMemSize());
  if (settings.cacheSize == 0) return 0;
  const sLONG8 before = manager.GetCacheSize();
  manager.SetCacheSize(settings.cacheSize);
  return before;
}

VError ImportLegacyData(LegacyQzData& data, CDBQzBase* base, const VFilePath& structureFile,
                        LegacyImportResult* outResult, VProgressIndicator* progress) {
  LegacyImportResult local;
  LegacyImportResult& result = outResult ? *outResult : local;
  if (!base) return MakeDBError(kDBErr_NoDataFile);
  VRefPtr<CDBQzManager> manager = CDBQzManager::RetainManager();
  const sLONG8 cacheBefore = SetBulkCacheSize(*manager);
  VImportLog log;
  VFilePath folder = structureFile.GetParent();
  if (!folder.IsEmpty() && folder.ToSubFolder(VString("Logs"))) {
    std::error_code ec;
    std::filesystem::create_directories(folder.GetPosixPathUTF8(), ec);
    VFilePath file = folder;
    if (file.ToSubFile(VString("DataConversion_Log.log"))) log.Open(file);
  }
  LegacyImportRun run(data, base, log, result, progress);
  const VError err = run.ImportAllTables();
  if (err != VE_OK) log.LogError(ErrorCode(err), err == LegacyDataError(kLegacyDiskFull) ? WhereNoRoom(base) : std::string());
  // Bytes no record refers to are said: the import converts only what the file describes.
  if (err == VE_OK)
    for (const std::string& said : run.GetReader().DescribeUnreadEnds()) {
      log.WriteLine(VString(("Note: " + said).c_str()));
      std::cerr << "qzdeskrun: " << said << "\n";
    }
  log.WriteStep(ImportText(9));
  log.WriteEndStep();
  if (cacheBefore) manager->SetCacheSize(cacheBefore);
  result.error = err;
  result.log = log.GetFile();
  result.logHasErrors = log.HasErrors();
  log.Close();
  log.ShowDetails();
  return err;
}

VError OpenAndImportLegacyData(LegacyQzData& data, CDBQzBase* base, const VFilePath& structureFile,
                               LegacyImportResult* outResult, VProgressIndicator* progress) {
  VError err = data.OpenHeader();
  if (err == VE_OK && (data.GetVersion() < 1 || data.GetVersion() > 3)) err = LegacyDataError(kLegacyBadVersion);
  if (err == VE_OK) err = data.OpenContents(false);
  if (err == VE_OK) ImportLegacyData(data, base, structureFile, outResult, progress);
  return err;
}

VError CheckLegacyDataFile(const VFilePath& file, VString& outProblem, const std::vector<VString>& tableNames) {
  outProblem.Clear();
  const auto table = [&](sLONG t) {
    const bool named = t >= 1 && size_t(t) <= tableNames.size() && !tableNames[size_t(t - 1)].IsEmpty();
    return "table " + (named ? tableNames[size_t(t - 1)].ToUTF8() : std::to_string(t));
  };
  auto said = [&](const std::string& what) {
    outProblem = VString(("The previous data file " + file.GetPosixPathUTF8() + " cannot be converted: " + what).c_str());
  };
  LegacyQzData data(file);
  // Missing segments are listed rather than asked for: the check only says what is wrong.
  data.SetSegmentLocator([](const VFilePath&, sLONG) { return VFilePath(); });
  VError err = data.OpenHeader();
  if (err == VE_OK && (data.GetVersion() < 1 || data.GetVersion() > 3)) err = LegacyDataError(kLegacyBadVersion);
  if (err != VE_OK) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file.GetPosixPathUTF8(), ec);
    const bool sized = !ec;
    if (err == LegacyDataError(kLegacyNotLegacyData) && sized && size == 0)
      said("it is empty: it is a data file of neither the previous format nor the current one.");
    else if (err == LegacyDataError(kLegacyNotLegacyData) && sized && size >= std::uintmax_t(kLegacyHeaderSize))
      said("it is a data file of neither the previous format nor the current one (its start is damaged).");
    else
      said(err == LegacyDataError(kLegacyNotLegacyData) || err == kLegacyReadPastEnd
               ? "it is not a data file of the previous format, or it was cut short."
               : "its header cannot be read (error " + std::to_string(ErrorCode(err)) + ").");
    data.Release();
    return err;
  }
  err = data.OpenContents(true);
  if (err == LegacyDataError(kLegacyMissingSegment)) {
    std::string missing;
    for (sLONG k = 1; k < data.GetSegmentCount(); ++k)
      if (!data.GetSegmentDesc(k) && size_t(k) < data.GetSegmentFiles().size())
        missing += (missing.empty() ? "" : ", ") + data.GetSegmentFiles()[size_t(k)].GetPosixPathUTF8();
    said("its segment " + (missing.empty() ? std::string("file") : missing) + " is missing.");
    data.Release();
    return err;
  }
  if (err != VE_OK) {
    said(err == kLegacyReadPastEnd ? "it ends before the segment list and the tables it describes (it was cut short)."
                                   : "its segments or tables cannot be read (error " + std::to_string(ErrorCode(err)) + ").");
    data.Release();
    return err;
  }
  LegacyQzDataReader reader(&data);
  // Damage in a segment file after the first is told as that file's: it is the one to mend.
  const auto inSegment = [&]() -> std::string {
    const sLONG k = reader.GetLastSegment();
    if (k < 1 || size_t(k) >= data.GetSegmentFiles().size()) return std::string();
    return "its segment file " + data.GetSegmentFiles()[size_t(k)].GetPosixPathUTF8();
  };
  err = reader.OpenSegmentReaders();
  for (sLONG t = 1; err == VE_OK && t <= data.CountTables(); ++t) {
    err = reader.ReadAddressTable(t);
    const sLONG slots = err == VE_OK ? data.GetSlotCount(t) : 0;
    for (sLONG s = 0; err == VE_OK && s < slots; ++s) {
      LegacyQzRecordBody body;
      err = reader.ReadRecord(t, s, nullptr, body);
      if (err == VE_OK) continue;
      const std::string where = inSegment();
      if (!where.empty())
        said(where + (err == kLegacyReadPastEnd ? " was cut short: record " : " is damaged: record ") +
             std::to_string(s + 1) + " of " + table(t) +
             (err == kLegacyReadPastEnd ? " lies past its end." : " cannot be read (error " + std::to_string(ErrorCode(err)) + ")."));
      else
        said("record " + std::to_string(s + 1) + " of " + table(t) +
             (err == kLegacyReadPastEnd ? " lies past the end of its segment (a segment was cut short)."
                                        : " cannot be read (error " + std::to_string(ErrorCode(err)) + ")."));
    }
    const std::string where = err != VE_OK && outProblem.IsEmpty() ? inSegment() : std::string();
    if (!where.empty())
      said(where + (err == kLegacyReadPastEnd ? " was cut short: " : " is damaged: ") + "the records of " + table(t) +
           " cannot be found (error " + std::to_string(ErrorCode(err)) + ").");
    else if (err != VE_OK && outProblem.IsEmpty())
      said("the records of " + table(t) + " cannot be found (error " + std::to_string(ErrorCode(err)) +
           (err == kLegacyReadPastEnd ? ": a segment was cut short)." : ")."));
  }
  if (err != VE_OK && outProblem.IsEmpty())
    said("its segments cannot be read (error " + std::to_string(ErrorCode(err)) + ").");
  data.Release();
  return err;
}

std::vector<std::string> DescribeOrphanSegments(const VFilePath& file, const std::vector<VFilePath>& segments) {
  namespace fs = std::filesystem;
  std::vector<std::string> said;
  const fs::path main(file.GetPosixPathUTF8());
  const std::string prefix = main.filename().string() + "_";
  std::error_code ec;
  auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
  };
  std::vector<std::string> names;
  for (fs::directory_iterator it(main.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() + 4 || lower(name.substr(0, prefix.size())) != lower(prefix) ||
        lower(name.substr(name.size() - 4)) != ".seg" || !it->is_regular_file(ec))
      continue;
    bool listed = false;
    for (const VFilePath& segment : segments)
      listed |= fs::equivalent(it->path(), fs::path(segment.GetPosixPathUTF8()), ec);
    if (!listed) names.push_back(it->path().string());
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    said.push_back("The segment file " + name + " lies beside the previous data file " + main.string() +
                   ", whose segment list does not name it: nothing of it was converted, and it stays where it is.");
  return said;
}

void SetSequenceNumbersFromLegacyData(LegacyQzData& data, CDBQzBase* base) {
  if (!base) return;
  for (sLONG t = data.CountTables(); t >= 1; --t) {
    const sLONG last = data.GetLastSequenceNumber(t);
    if (last == 0 || t > base->CountTables()) continue;
    if (VRefPtr<CDBQzTable> table = base->RetainTable(t)) table->SetNextSequenceNumber(sLONG8(last) + 1);
  }
}

VError ImportLegacyDataFilesInto(CDBQzBase* base, const VFilePath& structureFile, const std::vector<VFilePath>& files,
                                 bool setSequences, const VFilePath& folder, LegacyImportResult* outResult,
                                 VProgressIndicator* progress) {
  if (files.empty()) return VE_OK;
  LegacyQzData data(files, folder);
  const VError err = OpenAndImportLegacyData(data, base, structureFile, outResult, progress);
  if (err == VE_OK && setSequences) SetSequenceNumbersFromLegacyData(data, base);
  data.Release();
  return err;
}
