#include "commands/BlobParameters.h"

#include "language/interpreter/CommandParameters.h"
#include "commands/VDataSource_blob_link.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;

namespace {

constexpr sLONG kBlobToWrite = 2;
constexpr sLONG kBlobToRead = 1;
constexpr sLONG kReadOffset = 3;

}  // namespace

bool WriteBytesToBlobParameter(const CommandCall& call, const void* bytes, sLONG length, sLONG offsetParameter) {
  VDataSource_blob_link blob(call, kBlobToWrite);
  if (!blob.EnsureBlob(true)) {
    if (GetPendingLanguageErrorCode() == 0) RaiseCommandError(call.block, kErrNotAssignable, VT_BLOB, true);
    return false;
  }
  sWORD err;
  if (IsStarParameter(call, 3) || IsStarParameter(call, offsetParameter)) {
    err = blob.Append(bytes, length);
  } else if (call.parameterCount >= offsetParameter) {
    sLONG offset = GetLongParameter(call, offsetParameter);
    if (GetPendingLanguageErrorCode() != 0) return false;
    if (offset < 0) {
      RaiseCallError(kCmdErrOutOfRange, call);
      return false;
    }
    if (sLONG8(offset) + length > 0x7FFFFFFF) {
      RaiseCommandError(call.block, kErrOutOfMemory, VT_BLOB, true, kBlobWriteMessage);
      return false;
    }
    if (!SetLongParameter(call, offsetParameter, offset + length)) return false;
    err = blob.WriteAt(offset, bytes, length);
  } else {
    err = blob.Assign(bytes, length);
  }
  return RaiseCommandError(call.block, err, VT_BLOB, true, kBlobWriteMessage);
}

bool ReadBytesFromBlobParameter(const CommandCall& call, void* buffer, sLONG length) {
  VDataSource_blob_link blob(call, kBlobToRead);
  bool read = false;
  if (blob.EnsureBlob(false)) {
    bool hasOffset = call.parameterCount >= kReadOffset;
    sLONG offset = hasOffset ? GetLongParameter(call, kReadOffset) : 0;
    sLONG size = 0;
    blob.GetSize(&size);
    if (GetPendingLanguageErrorCode() != 0) {
      // the offset could not be read
    } else if (offset < 0 || sLONG8(offset) + length > size) {
      RaiseCallError(kCmdErrOutOfRange, call);
    } else if (RaiseCommandError(call.block, blob.ReadAt(offset, buffer, length), VT_BLOB)) {
      read = !hasOffset || SetLongParameter(call, kReadOffset, offset + length);
    }
  }
  SetOKVariable(call, read);
  return read;
}
