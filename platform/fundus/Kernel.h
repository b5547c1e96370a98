#pragma once
// Base types of the toolbox. Widths are fixed: stored formats depend on them.
#include <cstddef>
#include <cstdint>

namespace nexa {

using sBYTE = int8_t;
using uBYTE = uint8_t;
using sWORD = int16_t;
using uWORD = uint16_t;
using sLONG = int32_t;
using uLONG = uint32_t;
using sLONG8 = int64_t;
using uLONG8 = uint64_t;
using Real = double;
using UniChar = char16_t;
using VIndex = int32_t;   // 1-based character or element position
using VSize = size_t;
using OsType = uint32_t;  // four-character code, first character in the high byte

// A toolbox error: the component's four-character code in the high 32 bits, the code below.
using VError = int64_t;
constexpr VError VE_OK = 0;

constexpr OsType MakeOsType(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
         uint32_t(uint8_t(d));
}
constexpr VError MakeVError(OsType component, sLONG code) {
  return VError((uint64_t(component) << 32) | uint32_t(code));
}
constexpr OsType ErrorComponent(VError err) { return OsType(uint64_t(err) >> 32); }
constexpr sLONG ErrorCode(VError err) { return sLONG(uint32_t(uint64_t(err))); }

constexpr OsType kCOMPONENT_NEXA = MakeOsType('n', 'e', 'x', 'a');

// Errors of the toolbox itself (component 'nexa'). Callers and peers compare these numbers.
constexpr VError VE_MEMORY_FULL = MakeVError(kCOMPONENT_NEXA, 100);
constexpr VError VE_INVALID_PARAMETER = MakeVError(kCOMPONENT_NEXA, 2);
constexpr VError VE_UNIMPLEMENTED = MakeVError(kCOMPONENT_NEXA, 3);
constexpr VError VE_STREAM_EOF = MakeVError(kCOMPONENT_NEXA, 200);
constexpr VError VE_STREAM_NOT_OPENED = MakeVError(kCOMPONENT_NEXA, 201);
constexpr VError VE_STREAM_ALREADY_OPENED = MakeVError(kCOMPONENT_NEXA, 202);
constexpr VError VE_STREAM_CANNOT_OPEN = MakeVError(kCOMPONENT_NEXA, 205);
constexpr VError VE_STREAM_BAD_DATA = MakeVError(kCOMPONENT_NEXA, 212);
constexpr VError VE_STREAM_CANNOT_WRITE = MakeVError(kCOMPONENT_NEXA, 216);
constexpr VError VE_FILE_NOT_FOUND = MakeVError(kCOMPONENT_NEXA, 600);
constexpr VError VE_FOLDER_NOT_FOUND = MakeVError(kCOMPONENT_NEXA, 601);
constexpr VError VE_FILE_CANNOT_OPEN = MakeVError(kCOMPONENT_NEXA, 602);
constexpr VError VE_FILE_CANNOT_READ = MakeVError(kCOMPONENT_NEXA, 603);
constexpr VError VE_FILE_CANNOT_WRITE = MakeVError(kCOMPONENT_NEXA, 604);
constexpr VError VE_FILE_CANNOT_CREATE = MakeVError(kCOMPONENT_NEXA, 605);
constexpr VError VE_FILE_CANNOT_DELETE = MakeVError(kCOMPONENT_NEXA, 606);
constexpr VError VE_FILE_CANNOT_RENAME = MakeVError(kCOMPONENT_NEXA, 607);
constexpr VError VE_FILE_ALREADY_EXISTS = MakeVError(kCOMPONENT_NEXA, 608);
constexpr VError VE_FOLDER_NOT_EMPTY = MakeVError(kCOMPONENT_NEXA, 609);
constexpr VError VE_FILE_BAD_NAME = MakeVError(kCOMPONENT_NEXA, 610);
constexpr VError VE_XML_PARSE = MakeVError(kCOMPONENT_NEXA, 30);
constexpr VError VE_JSON_PARSE = MakeVError(kCOMPONENT_NEXA, 31);
constexpr VError VE_CHARSET_UNKNOWN = MakeVError(kCOMPONENT_NEXA, 40);

}  // namespace nexa
