#include "commands/DataToolErrors.h"

#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzPageChecksum.h"

using namespace nexa;

namespace {

struct Mapping {
  VError error;
  sWORD code;
};

// A damaged file keeps the engine's number less 1000, whose text says it; the other engine
// numbers less 1000 name errors of the language of another meaning.
constexpr Mapping kMappings[] = {
    {MakeDBError(kDBErr_DamagedDataFile), 173},
    {MakeDBError(kDBErr_PageChecksum), 173},
    {MakeDBError(kDBErr_WrongStructure), 173},
    {MakeDBError(kDBErr_FieldsDoNotMatch), 173},
    {MakeDBError(kDBErr_FileNotFound), 213},
    {VE_STREAM_CANNOT_OPEN, 213},
    {MakeDBError(kDBErr_FileInUse), -47},
    {MakeDBError(kDBErr_Busy), -47},
    {MakeDBError(kDBErr_DataNotWritable), -54},
    {MakeDBError(kDBErr_StructureNotWritable), -54},
    {MakeDBError(kDBErr_DataReadOnly), -54},
    {MakeDBError(kDBErr_DiskFull), -34},
    {VE_FILE_NOT_FOUND, 212},
    {VE_FILE_CANNOT_RENAME, 212},
    {MakeDBError(kDBErr_Interrupted), -128},
};

// A progress method's answer stops the run with its own number.
constexpr sWORD kStopped = -128;
// Any other error: the file could not be used, the run's words beside it.
constexpr sWORD kOther = 222;

}  // namespace

DataToolLanguageError GetDataToolLanguageError(VError err) {
  const sLONG message = IsDBError(err, kDBErr_CannotCreateFile) ? 128 : 110;
  for (const Mapping& m : kMappings)
    if (m.error == err) return {message, m.code};
  return {message, ErrorComponent(err) == 0 ? kStopped : kOther};
}

std::vector<sWORD> GetDataToolLanguageErrorCodes() {
  std::vector<sWORD> codes{kStopped, kOther};
  for (const Mapping& m : kMappings) codes.push_back(m.code);
  return codes;
}
