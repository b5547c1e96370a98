// BLOB commands: size, numbers and reals in a chosen byte order, texts in seven formats, whole
// values, hierarchical lists, and byte ranges copied, inserted and deleted.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/BlobParameters.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/VDataSource_blob_link.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ExtendedReal.h"
#include "language/values/HandleBufferIO.h"
#include "language/values/ValueCellSerializer.h"
#include "legacy/compat/MacCharset.h"
#include "lists/VTreeCommands.h"
#include "platform/fundus/VPtrStream.h"
#include "runtime/HandleBuffer.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sLONG kBigEndianOrder = 1;
constexpr sLONG kRealExtendedBig = 1;
constexpr sLONG kRealDoubleBig = 2;
constexpr nexa::uLONG kValueTag = 0x424C5652;
constexpr nexa::uLONG kValueTagSwapped = 0x52564C42;
constexpr sLONG kMaxLengthByteText = 255;
constexpr sLONG kMaxWordLengthText = 32000;
constexpr sLONG kTextConversionMessage = 110;

bool IsBigEndianHost() {
  const uint16_t probe = 1;
  return *reinterpret_cast<const uint8_t*>(&probe) == 0;
}

// A byte order or format parameter; absent (or the `*` in its place) gives `fallback`.
sLONG OptionalCode(const CommandCall& call, sLONG n, sLONG fallback) {
  if (call.parameterCount < n || IsStarParameter(call, n)) return fallback;
  return GetLongParameter(call, n);
}

// Host order unless big-endian is asked for.
void StoreNumber(uint64_t value, int width, bool bigEndian, uint8_t* out) {
  for (int i = 0; i < width; ++i) {
    int shift = 8 * (bigEndian ? width - 1 - i : i);
    out[i] = uint8_t(value >> shift);
  }
}
uint64_t LoadNumber(const uint8_t* in, int width, bool bigEndian) {
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) {
    int shift = 8 * (bigEndian ? width - 1 - i : i);
    value |= uint64_t(in[i]) << shift;
  }
  return value;
}
bool WantsBigEndian(sLONG order) { return order == kBigEndianOrder || IsBigEndianHost(); }

void WriteInteger(CommandCall& call, int width) {
  sLONG value = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  bool big = WantsBigEndian(OptionalCode(call, 3, 0));
  if (GetPendingLanguageErrorCode() != 0) return;
  uint8_t bytes[4];
  StoreNumber(uint32_t(value), width, big, bytes);
  SetOKVariable(call, WriteBytesToBlobParameter(call, bytes, width));
}

// Error 53 for a range the BLOB cannot have, and OK 0.
void RefuseRange(const CommandCall& call) {
  RaiseCallError(kCmdErrOutOfRange, call);
  SetOKVariable(call, false);
}

// Whether a range the BLOB can have was given; refused when not.
bool RangeAccepted(const CommandCall& call, bool accepted) {
  if (!accepted) RefuseRange(call);
  return accepted;
}

sLONG ReadInteger(CommandCall& call, int width) {
  bool big = WantsBigEndian(OptionalCode(call, 2, 0));
  if (GetPendingLanguageErrorCode() != 0) return 0;
  uint8_t bytes[4];
  if (!ReadBytesFromBlobParameter(call, bytes, width)) return 0;
  uint64_t value = LoadNumber(bytes, width, big);
  return width == 2 ? sLONG(int16_t(value)) : sLONG(int32_t(value));
}

}  // namespace

void Command_605(CommandCall& call, sLONG) {
  VDataSource_blob_link blob(call, 1);
  sLONG size = 0;
  if (blob.EnsureBlob(false)) blob.GetSize(&size);
  SetLongResult(call, size);
}

void Command_606(CommandCall& call, sLONG) {
  sLONG size = GetLongParameter(call, 2);
  uint8_t filler = uint8_t(OptionalCode(call, 3, 0));
  if (GetPendingLanguageErrorCode() != 0) return;
  VDataSource_blob_link blob(call, 1);
  bool ok = false;
  if (blob.EnsureBlob(true)) {
    sWORD err = size < 0 ? sWORD(kErrOutOfMemory) : blob.SetSize(size, true, filler);
    ok = RaiseCommandError(call.block, err, VT_BLOB, true, kBlobWriteMessage);
  }
  SetOKVariable(call, ok);
}

void Command_548(CommandCall& call, sLONG) { WriteInteger(call, 2); }
void Command_549(CommandCall& call, sLONG) { SetLongResult(call, ReadInteger(call, 2)); }
void Command_550(CommandCall& call, sLONG) { WriteInteger(call, 4); }
void Command_551(CommandCall& call, sLONG) { SetLongResult(call, ReadInteger(call, 4)); }

void Command_552(CommandCall& call, sLONG) {
  double value = GetRealParameter(call, 1);
  sLONG format = OptionalCode(call, 3, 0);
  if (GetPendingLanguageErrorCode() != 0) return;
  uint8_t bytes[kExtendedSize];
  sLONG length = 8;
  if (format == kRealExtendedBig) {
    DoubleToExtended(value, bytes);
    length = kExtendedSize;
  } else {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    StoreNumber(bits, 8, format == kRealDoubleBig || IsBigEndianHost(), bytes);
  }
  SetOKVariable(call, WriteBytesToBlobParameter(call, bytes, length));
}

void Command_553(CommandCall& call, sLONG) {
  sLONG format = OptionalCode(call, 2, 0);
  if (GetPendingLanguageErrorCode() != 0) return;
  uint8_t bytes[kExtendedSize];
  double value = 0;
  if (format == kRealExtendedBig) {
    if (ReadBytesFromBlobParameter(call, bytes, kExtendedSize)) ExtendedToDouble(bytes, &value);
  } else if (ReadBytesFromBlobParameter(call, bytes, 8)) {
    uint64_t bits = LoadNumber(bytes, 8, format == kRealDoubleBig || IsBigEndianHost());
    std::memcpy(&value, &bits, 8);
  }
  SetRealResult(call, value);
}

void Command_554(CommandCall& call, sLONG) {
  sLONG format = OptionalCode(call, 3, 0);
  if (GetPendingLanguageErrorCode() != 0 || format < 0 || format > 6) return;
  if (!IsTextValueType(GetParameterType(call, 1))) {
    SetOKVariable(call, false);
    return;
  }
  VString text;
  if (!GetTextParameter(call, 1, text)) return;
  std::string bytes, encoded;
  if (format <= 3) {
    if (!VStringToMacBytes(text, encoded, format == 1 ? kMaxLengthByteText : format == 2 ? kMaxWordLengthText : -1)) {
      SetOKVariable(call, false);
      return;
    }
  } else {
    encoded = text.ToUTF8();
  }
  switch (format) {
    case 0:
    case 4:
      bytes = encoded;
      bytes.push_back('\0');
      break;
    case 1:
      bytes.push_back(char(encoded.size()));
      bytes += encoded;
      break;
    case 2:
      bytes.push_back(char(encoded.size() >> 8));
      bytes.push_back(char(encoded.size()));
      bytes += encoded;
      break;
    case 5: {
      uint8_t prefix[4];
      StoreNumber(encoded.size(), 4, true, prefix);
      bytes.assign(reinterpret_cast<const char*>(prefix), 4);
      bytes += encoded;
      break;
    }
    default:
      bytes = std::move(encoded);
      break;
  }
  if (bytes.size() > 0x7FFFFFFF) {
    RaiseCommandError(call.block, kErrOutOfMemory, VT_BLOB, true, kTextConversionMessage);
    return;
  }
  SetOKVariable(call, WriteBytesToBlobParameter(call, bytes.data(), sLONG(bytes.size())));
}

void Command_555(CommandCall& call, sLONG) {
  sLONG format = OptionalCode(call, 2, 0);
  bool hasOffset = call.parameterCount >= 3;
  sLONG offset = hasOffset ? GetLongParameter(call, 3) : 0;
  sLONG givenLength = call.parameterCount >= 4 ? GetLongParameter(call, 4) : 0;
  if (GetPendingLanguageErrorCode() != 0 || format < 0 || format > 6) return;
  VDataSource_blob_link blob(call, 1);
  if (!blob.EnsureBlob(false) || !RangeAccepted(call, offset >= 0)) return;
  Handle block = blob.GetBlobHandle();
  const auto* data = block ? reinterpret_cast<const uint8_t*>(*block) : nullptr;
  sLONG size = sLONG(GetHandleSizeOrZero(block));
  VString text;
  if (offset > size) {
    SetTextResult(call, text);
    SetOKVariable(call, false);
    return;
  }
  // Every length read from the BLOB is cut to the bytes that follow it.
  sLONG length = 0;
  bool terminated = false;
  switch (format) {
    case 0:
    case 4: {
      const void* zero = std::memchr(data + offset, 0, size_t(size - offset));
      terminated = zero != nullptr;
      length = terminated ? sLONG(static_cast<const uint8_t*>(zero) - (data + offset)) : size - offset;
      break;
    }
    case 1:
      if (offset < size) length = data[offset++];
      break;
    case 2:
      if (size - offset >= 2) {
        length = int16_t(LoadNumber(data + offset, 2, true));
        offset += 2;
      }
      break;
    case 5:
      if (size - offset >= 4) {
        length = sLONG(std::min<uint64_t>(LoadNumber(data + offset, 4, true), 0x7FFFFFFF));
        offset += 4;
      }
      break;
    default:
      length = givenLength != 0 ? givenLength : size - offset;
      break;
  }
  length = std::max<sLONG>(0, std::min(length, size - offset));
  bool read = true;
  if (length > 0) {
    if (format <= 3)
      read = MacStringToVString(data + offset, length, text);
    else
      text.FromUTF8(std::string_view(reinterpret_cast<const char*>(data + offset), size_t(length)));
  }
  SetTextResult(call, text);
  if (hasOffset && read) SetLongParameter(call, 3, offset + length + ((format == 0 || format == 4) && terminated ? 1 : 0));
  SetOKVariable(call, read);
}

void Command_532(CommandCall& call, sLONG) {
  ValueCell value;
  if (!CopyParameterValue(call, 1, &value)) {
    if (GetPendingLanguageErrorCode() == 0) RaiseCommandError(call.block, kErrNoTarget, VT_UNDEFINED);
    return;
  }
  HandleBuffer buffer;
  bool big = IsBigEndianHost();
  InitHandleBuffer(&buffer, big ? 1 : 0, 0);
  uint8_t tag[4];
  StoreNumber(kValueTag, 4, big, tag);
  sWORD err = HandleBufferAppend(&buffer, tag, 4);
  if (err == 0) err = WriteValueCell(&buffer, &value, call.block ? call.block->GetLanguageContext() : nullptr);
  ClearValueCell(&value);
  bool ok = false;
  if (err == kErrNotSerialisable) {
    RaiseCallError(kCmdErrBadPosition, call);
  } else if (err != 0) {
    RaiseCommandError(call.block, kErrOutOfMemory, VT_BLOB, true, kBlobWriteMessage);
  } else {
    LockHandle(buffer.handle);
    ok = WriteBytesToBlobParameter(call, *buffer.handle, buffer.length, 3);
    UnlockHandle(buffer.handle);
  }
  DisposeHandleBuffer(&buffer);
  SetOKVariable(call, ok);
}

void Command_533(CommandCall& call, sLONG) {
  bool hasOffset = call.parameterCount >= 3;
  sLONG offset = hasOffset ? GetLongParameter(call, 3) : 0;
  if (GetPendingLanguageErrorCode() != 0) return;
  VDataSource_blob_link blob(call, 1);
  if (!blob.EnsureBlob(false) || !RangeAccepted(call, offset >= 0)) return;
  Handle block = blob.GetBlobHandle();
  sLONG size = sLONG(GetHandleSizeOrZero(block));
  bool ok = false;
  if (offset + 4 <= size) {
    const auto* data = reinterpret_cast<const uint8_t*>(*block);
    nexa::uLONG tag = nexa::uLONG(LoadNumber(data + offset, 4, IsBigEndianHost()));
    if (tag == kValueTag || tag == kValueTagSwapped) {
      // The value follows in the byte order of its writer: reversed tag, reversed order.
      bool writerBig = (tag == kValueTagSwapped) != IsBigEndianHost();
      HandleBuffer buffer;
      InitHandleBufferOver(&buffer, writerBig ? 1 : 0, block);
      buffer.readPosition = offset + 4;
      ValueCell value;
      if (ReadValueCell(&buffer, &value) == 0) {
        sLONG next = buffer.readPosition;
        ok = SetParameterValue(call, 2, &value, VT_UNDEFINED);
        if (ok && hasOffset) ok = SetLongParameter(call, 3, next);
      }
    }
  }
  SetOKVariable(call, ok);
}

void Command_558(CommandCall& call, sLONG) {
  sLONG sourceOffset = GetLongParameter(call, 3);
  sLONG targetOffset = GetLongParameter(call, 4);
  sLONG length = GetLongParameter(call, 5);
  if (GetPendingLanguageErrorCode() != 0) return;
  VDataSource_blob_link source(call, 1);
  VDataSource_blob_link target(call, 2);
  if (!source.EnsureBlob(false) || !target.EnsureBlob(true)) return;
  sLONG sourceSize = 0;
  source.GetSize(&sourceSize);
  if (length < 0 || sourceOffset < 0 || targetOffset < 0 || sLONG8(sourceOffset) + length > sourceSize) {
    RefuseRange(call);
    return;
  }
  bool ok = true;
  if (length > 0) {
    std::vector<uint8_t> bytes;
    try {
      bytes.resize(size_t(length));
    } catch (const std::bad_alloc&) {
      RaiseCommandError(call.block, kErrOutOfMemory, VT_BLOB, true, kBlobWriteMessage);
      SetOKVariable(call, false);
      return;
    }
    ok = RaiseCommandError(call.block, source.ReadAt(sourceOffset, bytes.data(), length), VT_BLOB) &&
         RaiseCommandError(call.block, target.WriteAt(targetOffset, bytes.data(), length), VT_BLOB, true,
                           kBlobWriteMessage);
  }
  SetOKVariable(call, ok);
}

void Command_559(CommandCall& call, sLONG) {
  sLONG offset = GetLongParameter(call, 2);
  sLONG length = GetLongParameter(call, 3);
  uint8_t filler = uint8_t(OptionalCode(call, 4, 0));
  if (GetPendingLanguageErrorCode() != 0) return;
  VDataSource_blob_link blob(call, 1);
  if (!blob.EnsureBlob(false) || !RangeAccepted(call, offset >= 0 && length >= 0)) return;
  sWORD err = blob.InsertAt(offset, length);
  if (err == 0) err = blob.FillAt(offset, filler, length);
  SetOKVariable(call, RaiseCommandError(call.block, err, VT_BLOB, true, kBlobWriteMessage));
}

void Command_560(CommandCall& call, sLONG) {
  sLONG offset = GetLongParameter(call, 2);
  sLONG length = GetLongParameter(call, 3);
  if (GetPendingLanguageErrorCode() != 0) return;
  VDataSource_blob_link blob(call, 1);
  if (!blob.EnsureBlob(false)) return;
  sLONG size = 0;
  blob.GetSize(&size);
  if (offset < 0 || length < 0 || offset > size) {
    RefuseRange(call);
    return;
  }
  SetOKVariable(call, RaiseCommandError(call.block, blob.DeleteAt(offset, length), VT_BLOB, true, kBlobWriteMessage));
}

// List to BLOB(list; BLOB{; *}): the list in its stored form; a number naming no list writes
// nothing (without * the BLOB is then empty).
void Command_556(CommandCall& call, sLONG) {
  sLONG list = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  VTreeCommands* lists = GetTreeCommands();
  nexa::VPtrStream stream;
  stream.SetBigEndian();
  bool written = stream.OpenWriting() == nexa::VE_OK && lists && lists->WriteListToStream(stream, list);
  stream.CloseWriting();
  if (!written) {
    RaiseCommandError(call.block, kErrOutOfMemory, VT_BLOB, true, kBlobWriteMessage);
    SetOKVariable(call, false);
    return;
  }
  SetOKVariable(call, WriteBytesToBlobParameter(call, stream.GetDataPtr(), sLONG(stream.GetDataSize())));
}

// BLOB to list(BLOB{; offset}): a new list read from the offset, 0 when none could be read; the
// offset variable moves past the list.
void Command_557(CommandCall& call, sLONG) {
  bool hasOffset = call.parameterCount >= 2;
  sLONG offset = hasOffset ? GetLongParameter(call, 2) : 0;
  if (GetPendingLanguageErrorCode() != 0) return;
  VDataSource_blob_link blob(call, 1);
  if (!blob.EnsureBlob(false)) return;
  Handle block = blob.GetBlobHandle();
  const sLONG size = sLONG(GetHandleSizeOrZero(block));
  // The stored form tolerates a short tail, never a start outside the BLOB.
  if (offset < 0 || sLONG8(offset) > sLONG8(size) + 10) {
    SetLongResult(call, 0);
    RefuseRange(call);
    return;
  }
  std::vector<nexa::uBYTE> bytes;
  if (size > 0) {
    const auto* data = reinterpret_cast<const nexa::uBYTE*>(*block);
    bytes.assign(data, data + size);
  }
  VTreeCommands* lists = GetTreeCommands();
  sLONG next = offset;
  const sLONG list = lists ? lists->ReadListFromBlob(&bytes, next, GetCallDatabase(call)) : 0;
  SetLongResult(call, list);
  bool ok = list != 0;
  if (ok && hasOffset) ok = SetLongParameter(call, 2, next);
  SetOKVariable(call, ok);
}
