#pragma once
// Parameters of the database commands: tables, fields, operator symbols, comparison and
// conjunction codes, sort criteria, and the calling process's table contexts and default query
// settings. N is the 1-based parameter number. A field or table written in the method arrives as
// a reference entry (kind 3: field, table, subtable depth and path, 16-bit from byte 2); an
// operator as an entry of kind 0 whose third byte is the symbol code.
#include <cstddef>

#include "language/interpreter/CommandCall.h"
#include "platform/fundus/Kernel.h"

struct VariableReference;

class VDBBaseContext;
class VDBLanguageContext;
class VDBQzTableProxy;
class VDBTableContext;
class VQuerySettings;
class VQzDatabase;
class VSortLines;
class VQzTokens;

// Symbol codes of operator entries.
enum : uint8_t {
  kSymbolStar = 3,
  kSymbolLess = 4,
  kSymbolGreater = 5,
  kSymbolEqual = 6,
  kSymbolHash = 7,
  kSymbolAnd = 8,
  kSymbolOr = 9,
  kSymbolLessOrEqual = 11,
  kSymbolGreaterOrEqual = 12,
  kSymbolPercent = 17,
};

// Comparison codes of query lines.
enum : nexa::sLONG {
  kCompareEqual = 1,
  kCompareNotEqual = 2,
  kCompareGreater = 3,
  kCompareGreaterOrEqual = 4,
  kCompareLess = 5,
  kCompareLessOrEqual = 6,
  kCompareKeyword = 10,
};

// Language errors of the database commands.
enum : nexa::sWORD {
  kCmdErrNotAField = 2,
  kCmdErrNoTable = 5,
  kCmdErrNotATable = 6,
  kCmdErrWrongFieldKind = 6,  // a field of another kind than the command reads
  kCmdErrNoRelation = 16,
  kCmdErrNotATableReference = 17,
  kCmdErrFieldRefused = 18,
  kCmdErrNoIndex = 19,
  kCmdErrTooManySortLevels = 25,
  kCmdErrNotNumericField = 28,
  kCmdErrWrongSecondField = 26,
  kCmdErrNotAVariable = 30,
  kCmdErrBadName = 36,
  kCmdErrNoRecord = 42,
  kCmdErrArrayCounts = 74,
  kCmdErrEditingForbidden = 79,
};

// --- symbols, comparisons and conjunctions ----------------------------------------------------
bool IsTextParameter(const CommandCall& call, nexa::sLONG n);
// True when 1 <= N <= count and parameter N is the operator entry with that code.
bool IsSymbolParameter(const CommandCall& call, nexa::sLONG n, uint8_t symbol);
// "&", "|" or "#" at N store 1, 2 or 3 and answer N + 1; anything else stores nothing and
// answers N (the parameter is left for the caller).
nexa::sLONG ReadConjunctionParameter(const CommandCall& call, nexa::sLONG n, nexa::sLONG* outCode);
// Always consumes N: an operator symbol, else a text ("#", ">=", "<=", ">", "<", "%"); anything
// else, "=" and "" included, is equality (1). Answers N + 1.
nexa::sLONG ReadComparisonParameter(const CommandCall& call, nexa::sLONG n, nexa::sLONG* outCode);
// True for 0; otherwise the code is raised as a command error for the expected type.
bool CheckWriteResult(const CommandCall& call, uint8_t expectedType, nexa::sWORD code);
bool CheckReadResult(const CommandCall& call, uint8_t expectedType, nexa::sWORD code);
// The block resized (contents kept), or null when it cannot be.
void* ResizePointerBlock(void* block, size_t newSize);

// --- the calling process ----------------------------------------------------------------------
VDBLanguageContext* GetCallLanguageContext(const CommandCall& call);
VDBBaseContext* GetCallBaseContext(const CommandCall& call);
// The database of the calling block (the host database when the block names none).
VQzDatabase* GetCallDatabase(const CommandCall& call);
// The calling process's context of the table (made when missing); null for an unknown table.
VDBTableContext* TableContextForNumber(const CommandCall& call, nexa::sLONG table);
VDBTableContext* TableContextForProxy(const CommandCall& call, VDBQzTableProxy* proxy);
VDBTableContext* TableContextForCallProxy(const CommandCall& call, VDBQzTableProxy* proxy);
// The process's default query settings (held by its base context); null without one.
VQuerySettings* GetDefaultQuerySettings(const CommandCall& call);

// --- tables and fields ------------------------------------------------------------------------
// The pointer of parameter N; an empty pointer value reads as the nil reference (no variable, no
// table). False, with the type error raised, when the parameter is not a pointer.
bool ReadPointerParameter(const CommandCall& call, nexa::sLONG n, VariableReference* out);
// The proxy of a table number between 1 and the table count; null outside or for an empty slot.
VDBQzTableProxy* GetCallTableProxy(const CommandCall& call, nexa::sLONG table);
// A pointer to a table or a field (not a variable): its proxy and field number (0 for a table);
// a subfield's proxy is the subtable view holding it. False when it designates neither.
bool ResolveFieldPointer(const CommandCall& call, const VariableReference& pointer, VDBQzTableProxy** outProxy,
                         nexa::sLONG* outField);
// A table reference at N gives its table and answers N + 1; otherwise the default table of the
// calling context and N. `outTable` is 0 when there is none; with `required` that raises 5.
nexa::sLONG ReadTableParameter(const CommandCall& call, nexa::sLONG n, nexa::sLONG* outTable, bool required);
// As ReadTableParameter with the proxy; a subtable field gives its subtable, another field
// raises 6.
nexa::sLONG ReadTableProxyParameter(const CommandCall& call, nexa::sLONG n, VDBQzTableProxy** outProxy,
                                    bool required);
// A table reference at N (0 stands for the default table); false, and 17 when required, else.
bool ReadTableReferenceParameter(const CommandCall& call, nexa::sLONG n, nexa::sLONG* outTable, bool required);
// A field reference at N (subtable paths followed); false, and 2 when required, else.
bool ReadFieldReferenceParameter(const CommandCall& call, nexa::sLONG n, VDBQzTableProxy** outProxy,
                                 nexa::sLONG* outField, bool required);
// A field or a table reference at N (field 0 for a table); false, and 5 when required, else.
bool ReadFieldReferenceOptional(const CommandCall& call, nexa::sLONG n, VDBQzTableProxy** outProxy,
                                nexa::sLONG* outField, bool required);
// Two numbers (16-bit checked: 53) or one field pointer; answers the index after them.
nexa::sLONG ReadFieldNumbersOrPointer(const CommandCall& call, nexa::sLONG n, VDBQzTableProxy** outProxy,
                                      nexa::sLONG* outField);
// A number (16-bit checked: 53) or a table pointer; answers the index after it.
nexa::sLONG ReadTableNumberOrPointer(const CommandCall& call, nexa::sLONG n, VDBQzTableProxy** outProxy);
// Field references from `first`, each optionally followed by ">" or "<", appended as sort lines
// (ascending unless "<"); more than 30 lines raise 25, a refused field 18. `outStar` tells whether
// the last parameter is "*".
bool ReadSortCriteria(const CommandCall& call, nexa::sLONG first, VSortLines* lines, bool* outStar);
// An optional "<" (descending, 0) or ">" (ascending, 1) at *N: its direction, *N stepped over it;
// anything else answers `fallback` and leaves *N.
uint8_t ReadSortDirection(const CommandCall& call, nexa::sLONG* n, uint8_t fallback);

// --- optional values --------------------------------------------------------------------------
// False when parameter N is absent; otherwise true, reading the value only when it is boolean or
// numeric.
bool ReadOptionalBooleanParameter(const CommandCall& call, nexa::sLONG n, bool* outValue);
// False when absent or not numeric; 53 outside the 16-bit range.
bool ReadOptionalWordParameter(const CommandCall& call, nexa::sLONG n, nexa::sWORD* outValue);
bool ReadOptionalLongParameter(const CommandCall& call, nexa::sLONG n, nexa::sLONG* outValue);
bool IsNumericParameter(const CommandCall& call, nexa::sLONG n);

// --- checks ------------------------------------------------------------------------------------
// False, raising 79, while record editing is forbidden in the calling process.
bool CheckRecordEditingAllowed(const CommandCall& call);
// False, raising -10513 with the command's name, when the command may not run in the calling
// context.
bool CheckCommandAvailable(const CommandCall& call);
