#pragma once
// The language, texts and structure the parser tests run against.
#include <cstdint>
#include <string>
#include <vector>

#include "design/VInMemoryDatabase.h"
#include "language/interpreter/VQzTokens.h"

constexpr nexa::sLONG kCustomers = 1;
constexpr nexa::sLONG kInvoices = 2;

// Loads the shipped catalog, keyword list, line-check messages and constants once, with
// English (United States) settings, and installs the test database as the host database:
//   [Customers] 1 ID, 2 Name, 3 City, 4 Alert (a field named like a command)
//   [Invoices]  1 Number, 2 Total, 3 Date, 4 Lines (subtable: 1 Product, 2 Quantity,
//               3 Parts (subtable: 1 Code))
//   methods "Compute Total", "Helper", "No Code" (code missing), "Web Entry" (action URL)
//   plug-in commands: 12000/3 "PL Draw", 9000/1 "Old Plugin Command"
void SetUpParserTests();
VInMemoryDatabase& TestDatabase();

// Bytes written as hexadecimal pairs: "04 00 1A".
std::vector<uint8_t> Hex(const std::string& text);
std::string ToHex(const std::vector<uint8_t>& bytes);
// The bytes of a token line, and its tokens after the 16-byte header.
std::vector<uint8_t> LineBytes(Handle line);
std::vector<uint8_t> TokenData(Handle line);
// A new handle holding the bytes.
Handle HandleOf(const std::vector<uint8_t>& bytes);
// Owns a token line for a test.
struct StLine {
  explicit StLine(Handle h) : line(h) {}
  ~StLine() { DisposeHandleChecked(line); }
  StLine(const StLine&) = delete;
  StLine& operator=(const StLine&) = delete;
  Handle line;
};
// A UTF-16 literal as a string.
nexa::VString U(const char16_t* text);
