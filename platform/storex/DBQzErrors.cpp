#include "platform/storex/DBQzErrors.h"

#include <sys/statvfs.h>

#include <filesystem>

#include "platform/storex/DBQzJournalLog.h"
#include "platform/storex/DBQzPageChecksum.h"

namespace nexa {

namespace {
struct ErrorText {
  sLONG number;
  const char* text;
};

constexpr ErrorText kTexts[] = {
    {kDBErr_Internal, "internal database error"},
    {kDBErr_FileNotFound, "file not found"},
    {kDBErr_CannotCreateFile, "file cannot be created"},
    {kDBErr_BaseClosed, "the database is closed"},
    {kDBErr_InvalidArgument, "invalid argument"},
    {kDBErr_DataNotWritable, "the data file cannot be opened for writing"},
    {kDBErr_FileInUse, "the data file is used by another process"},
    {kDBErr_BadDefinition, "invalid structure definition"},
    {kDBErr_NoDataFile, "no data file is open"},
    {kDBErr_InvalidFieldName, "invalid field name"},
    {kDBErr_StructureNotWritable, "the structure file cannot be opened for writing"},
    {kDBErr_DiskFull, "the disk is full"},
    {kDBErr_Busy, "the data file stayed busy too long"},
    {kDBErr_DuplicateFieldName, "a field of that name exists already"},
    {kDBErr_RecordLocked, "the record is locked"},
    {kDBErr_NotStreamable, "the object cannot be written to a stream"},
    {kDBErr_Interrupted, "the operation was interrupted"},
    {kDBErr_InvalidTableName, "invalid table name"},
    {kDBErr_DuplicateKey, "duplicated value in a unique index"},
    {kDBErr_RecordDeleted, "the record was deleted"},
    {kDBErr_IntegrityReject, "related records prevent the deletion"},
    {kDBErr_WrongStructure, "the data file does not belong to this structure"},
    {kDBErr_FieldsDoNotMatch, "the structure's tables and fields do not match the data file's"},
    {kDBErr_DataReadOnly, "the data is read-only"},
    {kDBErr_TableCheck, "damaged record"},
    {kDBErr_NoSuchTable, "the table does not exist"},
    {kDBErr_NoSuchField, "the field does not exist"},
    {kDBErr_DamagedDataFile, "the data file is damaged or is not a data file"},
    {kDBErr_JournalNotFound, "the journal file was not found"},
    {kDBErr_JournalAhead, "the journal holds operations that the data file has not got"},
    {kDBErr_JournalOfOtherData, "the journal file does not belong to this data file"},
    {kDBErr_JournalDamaged, "the journal file is damaged"},
    {kDBErr_PageChecksum, "a page of the data file is damaged (its checksum differs)"},
    {kDBErr_ValueConversion, "the value cannot be converted"},
    {kDBErr_DuplicateTableName, "a table of that name exists already"},
    {kDBErr_NoTransaction, "no transaction is open"},
    {kDBErr_InvalidQuery, "invalid query"},
    {kDBErr_TriggerRefused, "the trigger refused the operation"},
    {kDBErr_StructureLocked, "the object is locked by another user"},
    {kDBErr_NoSuchRelation, "the relation does not exist"},
    {kDBErr_NoSuchIndex, "the index does not exist"},
    {kDBErr_DuplicateUUID, "a UUID is used twice"},
    {kDBErr_JournalBehind, "the data file was changed past its journal"},
    {kDBErr_JournalInUse, "the journal is open for writing by another data file"},
};
}  // namespace

const char* GetDBErrorText(sLONG number) {
  for (const ErrorText& e : kTexts)
    if (e.number == number) return e.text;
  return "engine error";
}

std::string DescribeFullVolume(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  std::string text = "the volume of " + folder + " is full";
  struct statvfs volume{};
  if (::statvfs(folder.c_str(), &volume) == 0)
    text += " (" + std::to_string(sLONG8(volume.f_bavail) * sLONG8(volume.f_frsize)) + " bytes free)";
  return text;
}

}  // namespace nexa
