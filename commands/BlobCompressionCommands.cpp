// Compressing a BLOB in place, expanding it, and telling how it is compressed. Two encodings
// live side by side and are told apart by their first bytes: the program's own container
// (methods 1 and 2) and gzip through the zip component (methods -1 and -2). Without a method a
// BLOB becomes gzip at the component's default level: smaller than the container's independent
// chunks can be, in about the `gzip` program's time; BLOB properties reports it as -1.
#include "commands/BlobCompression.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/CompressedBlob.h"
#include "commands/VDataSource_blob_link.h"
#include "language/interpreter/calcblock.h"
#include "platform/components/VZipComponent.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;

namespace {

constexpr sWORD kErrNotCompressedBlob = -10600;
constexpr sLONG kNotCompressedMessage = 116;

void RaiseToolboxError(const CommandCall& call, nexa::VError error) {
  nexa::VTask::GetCurrent()->PushRetainedError(new nexa::VErrorBase(error));
  if (call.block) SetPendingLanguageErrorCode(call.block->CheckPushedError());
}

nexa::VRefPtr<nexa::CZipComponent> RetainZip() {
  nexa::CComponent* component = nexa::VComponentManager::RetainComponent(nexa::kZipComponentType);
  return nexa::VRefPtr<nexa::CZipComponent>::Adopt(static_cast<nexa::CZipComponent*>(component));
}

// The bytes of a memory stream become the BLOB's contents.
bool ReplaceWithStream(const CommandCall& call, VDataSource_blob_link& blob, const nexa::VPtrStream& stream) {
  if (stream.GetDataSize() > 0x7FFFFFFF) {
    RaiseCommandError(call.block, kErrOutOfMemory, VT_BLOB, true, 105);
    return false;
  }
  return RaiseCommandError(call.block, blob.Assign(stream.GetDataPtr(), sLONG(stream.GetDataSize())), VT_BLOB, true,
                           105);
}

}  // namespace

void Command_534(CommandCall& call, sLONG) {
  VDataSource_blob_link blob(call, 1);
  if (!blob.EnsureBlob(false)) return;
  Handle block = blob.GetBlobHandle();
  const void* bytes = block ? *block : nullptr;
  sLONG8 size = GetHandleSizeOrZero(block);
  if (IsCompressedBlob(bytes, size)) {
    SetOKVariable(call, false);
    return;
  }
  const bool byDefault = call.parameterCount < 2;
  sLONG method = byDefault ? sLONG(0) : GetLongParameter(call, 2);
  if (GetPendingLanguageErrorCode() != 0) return;
  // A BLOB too small to gain anything stays as it is, which is not a failure.
  if (byDefault && size < kBlobMinCompressibleSize) {
    SetOKVariable(call, true);
    return;
  }
  if (method < 0 || byDefault) {
    if (auto zip = RetainZip()) {
      sLONG level = byDefault      ? nexa::kZipLevelDefault
                    : method == -2 ? nexa::kZipLevelFastest
                    : method == -1 ? nexa::kZipLevelBest
                                   : method;
      nexa::VPtrStream stream;
      stream.OpenWriting();
      nexa::VError err = zip->CompressMemory(bytes, size, level, &stream);
      if (err == nexa::VE_OK) err = stream.CloseWriting();
      if (err == nexa::VE_OK) {
        SetOKVariable(call, ReplaceWithStream(call, blob, stream));
        return;
      }
      // The default raises nothing a method could not have foreseen: it falls back to the container.
      if (!byDefault) {
        RaiseToolboxError(call, err);
        SetOKVariable(call, false);
        return;
      }
    }
    method = kBlobMethodAR;
  }
  if (method != kBlobMethodAR && method != kBlobMethodLZ3A) method = kBlobMethodAR;
  Handle working = nullptr;
  if (blob.GetHandleCopy(&working) != 0) {
    RaiseCommandError(call.block, kErrOutOfMemory, VT_BLOB, true, 105);
    return;
  }
  bool ok = true;
  if (CompressBlobHandle(method, working) > 0)
    ok = blob.SetBlobHandle(working, true);
  else
    DisposeHandleIfAny(working);
  SetOKVariable(call, ok);
}

void Command_535(CommandCall& call, sLONG) {
  VDataSource_blob_link blob(call, 1);
  if (!blob.EnsureBlob(false)) return;
  Handle working = nullptr;
  if (blob.GetHandleCopy(&working) != 0) {
    RaiseCommandError(call.block, kErrOutOfMemory, VT_BLOB, true, 105);
    return;
  }
  sLONG result = working ? ExpandBlobHandle(working) : sLONG(kBlobErrNotCompressed);
  if (result > 0) {
    SetOKVariable(call, blob.SetBlobHandle(working, true));
    return;
  }
  if (result == kBlobErrNotCompressed && working && IsGzipBlob(*working, GetHandleSizeOrZero(working))) {
    if (auto zip = RetainZip()) {
      nexa::VPtrStream stream;
      stream.OpenWriting();
      nexa::VError err = zip->ExpandMemory(*working, GetHandleSizeOrZero(working), &stream, GetBlobExpansionLimit());
      if (err == nexa::VE_OK) err = stream.CloseWriting();
      DisposeHandleIfAny(working);
      if (err == nexa::VE_MEMORY_FULL) {
        SetOKVariable(call, false);
      } else if (err != nexa::VE_OK) {
        RaiseToolboxError(call, err);
        SetOKVariable(call, false);
      } else {
        SetOKVariable(call, ReplaceWithStream(call, blob, stream));
      }
      return;
    }
  }
  DisposeHandleIfAny(working);
  if (result == kBlobErrMemory) {
    SetOKVariable(call, false);
    return;
  }
  ReportIndexedLanguageError(call.block, kNotCompressedMessage, kErrNotCompressedBlob);
  if (call.block) SetPendingLanguageErrorCode(call.block->CheckPushedError());
  SetOKVariable(call, false);
}

void Command_536(CommandCall& call, sLONG) {
  VDataSource_blob_link blob(call, 1);
  if (!blob.EnsureBlob(false)) return;
  Handle block = blob.GetBlobHandle();
  sLONG8 size = GetHandleSizeOrZero(block);
  sLONG method = 0;
  sLONG8 expanded = size;
  GetBlobCompression(block ? *block : nullptr, size, &method, &expanded);
  if (!SetLongParameter(call, 2, method)) return;
  if (call.parameterCount >= 3 && !SetLongParameter(call, 3, sLONG(expanded))) return;
  if (call.parameterCount >= 4) SetLongParameter(call, 4, sLONG(size));
}
