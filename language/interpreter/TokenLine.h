#pragma once
// The token line: a 16-byte header, then tokens of variable length that each start with a kind
// byte and an attribute byte and are an even number of bytes long. Words are little-endian.
//
//   0  reserved (16-bit 0)        8  marker 0x5645
//   2  token data length (signed) 10  marker 0x5253
//   4  reserved (16-bit 0)        12  marker 0x494F
//   6  reserved (two bytes 0)     14  format version (12 for lines built here)
//
// Walking never reads past the end of the line: a token that would run past it, or one whose
// size cannot be known, reads as the end of the line.
#include <cstddef>
#include <cstdint>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"
#include "runtime/LegacyHandles.h"

enum TokenKind : uint8_t {
  kTokenOperator = 0,
  kTokenCommand = 1,
  kTokenConstant = 2,
  kTokenField = 3,
  kTokenOpenParenthesis = 4,
  kTokenCloseParenthesis = 5,
  kTokenSeparator = 6,
  kTokenAssignment = 7,
  kTokenEndOfLine = 8,
  kTokenProcessVariable = 9,
  kTokenReadAsEnd10 = 10,
  kTokenMethod = 11,
  kTokenReserved12 = 12,
  kTokenParameter = 13,
  kTokenWhile = 14,
  kTokenEndWhile = 15,
  kTokenIf = 16,
  kTokenElse = 17,
  kTokenEndIf = 18,
  kTokenCaseOf = 19,
  kTokenCaseBranch = 20,
  kTokenEndCase = 21,
  kTokenPluginCommand = 22,
  kTokenComment = 23,
  kTokenOpenBrace = 24,
  kTokenCloseBrace = 25,
  kTokenLocalVariable = 26,
  kTokenUnrecognisedText = 27,
  kTokenPointer = 28,
  kTokenFor = 29,
  kTokenEndFor = 30,
  kTokenRepeat = 31,
  kTokenUntil = 32,
  kTokenOpenIndex = 33,
  kTokenCloseIndex = 34,
  kTokenInterprocessVariable = 35,
  kTokenNamedConstant = 36,
  kTokenBeginSQL = 37,
  kTokenEndSQL = 38,
  kTokenSQLText = 39,
  kTokenReadAsEnd40 = 40,
  kTokenMemberName = 41,
};

// The attribute of an unrecognised text token that holds a whole source line (or a part of one
// too long for one token) which did not parse, as it was typed: the method that holds it is
// refused when it is loaded to run, and the line reads back unchanged.
constexpr uint8_t kTokenUnparsedLine = 0x10;

// Value types of a constant token.
enum TokenConstantType : uint8_t {
  kTokenString = 0,
  kTokenReal = 1,
  kTokenDate = 4,
  kTokenLongint = 9,
  kTokenTime = 11,
  kTokenDeclaredString = 24,
  kTokenLong8 = 25,
};

constexpr nexa::sLONG kTokenLineHeaderSize = 16;
constexpr nexa::sLONG kMinTokenLineSize = 24;
constexpr nexa::sLONG kMaxTokenDataLength = 32767;
constexpr nexa::sWORD kTokenFormatVersion = 12;
constexpr uint16_t kTokenMarker1 = 0x5645;
constexpr uint16_t kTokenMarker2 = 0x5253;
constexpr uint16_t kTokenMarker3 = 0x494F;
// A line whose length word holds this is compiled code of a formula, not tokens.
constexpr nexa::sWORD kCompiledFormulaLength = -1;

// Bytes the token occupies in its line; 0 for the kinds read as the end of the line and for a
// constant whose value type has no size rule.
nexa::sLONG TokenSize(const uint8_t* token);

// The same for a token followed by `available` bytes of data (itself included): 0 also when the
// bytes its size depends on, or the token itself, do not lie within them.
nexa::sLONG TokenSizeWithin(const uint8_t* token, nexa::sLONG available);

// Header fields of a line of `size` bytes (the handle's size).
nexa::sWORD GetTokenDataLength(const uint8_t* line, size_t size);
bool HasTokenMarker(const uint8_t* line, size_t size);
// The line's format version; 0 for a line of an older format (no marker).
nexa::sWORD GetTokenLineVersion(const uint8_t* line, size_t size);
// Lines of this version and later hold their texts (strings, names, comments) in UTF-8; older
// lines hold them in the legacy 8-bit set.
constexpr nexa::sWORD kUTF8TokenFormatVersion = 13;
// The text of `count` bytes of a token of the line, read in the line's encoding.
void DecodeTokenText(Handle line, const uint8_t* bytes, nexa::sLONG count, nexa::VString& out);
// Writes a header of version 12 with the given data length.
void WriteTokenLineHeader(uint8_t* line, nexa::sWORD dataLength);

// The token at the position, and the position after it. At or past the end, the end token and
// the position unchanged. A real constant comes back as a copy in a ring of 16 slots: its first
// four bytes, then the value as an 8-byte double; the copy stays valid for 15 more reals.
void NextToken(const uint8_t* line, size_t size, const uint8_t** outToken,
               nexa::sWORD* ioPosition);
// One step of a walk: the token at the position, or null at the end and for the kinds read as
// the end; the position moves as NextToken moves it.
const uint8_t* StepToken(const uint8_t* line, size_t size, nexa::sWORD* ioPosition);
// The same over a token line handle.
void NextToken(Handle line, const uint8_t** outToken, nexa::sWORD* ioPosition);
// The static token of kind 8.
const uint8_t* EndOfLineToken();

// The 5-byte name by numbers that constant and plug-in command tokens may carry instead of a
// name: as a length-prefixed string, the byte 2, then two 16-bit numbers.
void MakeNumberedReference(nexa::sLONG first, nexa::sLONG second, uint8_t* out);
bool ReadNumberedReference(const uint8_t* name, nexa::sLONG* first, nexa::sLONG* second);
