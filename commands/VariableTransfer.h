#pragma once
// The two self-describing forms in which variables travel, both big-endian: the channel records of
// the send and receive variable commands (a type byte of their own, a length, the payload) and the
// variable documents (the value type, a zero byte, a payload by type; ended by the header 5, 0).
#include <string>

#include "language/values/ValueCell.h"
#include "platform/fundus/VString.h"
#include "runtime/DateRecord.h"

class VDataSource;

// Above this many bytes a legacy text travels as Unicode (type byte 17).
constexpr size_t kChannelShortTextLimit = 32000;

// A value read back, in the language kind it is stored as.
struct TransferValue {
  uint8_t type = VT_UNDEFINED;  // VT_UNDEFINED at the end of a document
  double real = 0;
  DateRecord date {};
  bool boolean = false;
  nexa::sLONG longint = 0;   // longint or time
  nexa::VString text;        // texts and strings
  nexa::sWORD declaredLength = 0;  // string (type 24)
  std::string bytes;         // BLOB, picture blob
};

// The channel record of the cell: its type byte, whether its length field is 32-bit, and the
// payload. False for kinds that are not sent.
bool EncodeChannelRecord(const ValueCell* cell, uint8_t* typeByte, bool* longLength, std::string* payload);
bool ChannelTypeHasLongLength(uint8_t typeByte);
// False for a type byte without record (nothing more is read for it).
bool IsChannelRecordType(uint8_t typeByte);
// The value of a received record; false when the payload is too short for its type.
bool DecodeChannelPayload(uint8_t typeByte, const std::string& payload, TransferValue* out);

// Appends the cell as a document value, header included.
void EncodeDocumentValue(const ValueCell* cell, std::string* out);
// The end marker of a document.
void EncodeDocumentEnd(std::string* out);
// Reads the value at *offset and moves past it; false when the bytes end inside it (a damaged or
// cut document). The end marker gives VT_UNDEFINED.
bool DecodeDocumentValue(const std::string& bytes, size_t* offset, TransferValue* out);

// Stores the value through the data source; the data source's result code.
nexa::sWORD StoreTransferValue(VDataSource* target, const TransferValue& value);
