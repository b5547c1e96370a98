#pragma once
// Reading a command's parameters, writing back into references, storing its result, and turning
// data-source result codes into language errors. N is the 1-based parameter number. Readers give
// their empty value for an absent parameter and raise nothing then; writers raise 45 when the
// parameter cannot be assigned.
#include <string>
#include <vector>

#include "language/interpreter/BoundVariable.h"
#include "language/interpreter/CommandCall.h"
#include "platform/fundus/VString.h"
#include "language/values/VariableReference.h"
#include "runtime/DateRecord.h"

class VDataSource;
class VDBLanguageContext;
namespace nexa {
class VJSONArray;
class VPicture;
}

// Language errors the command layer raises itself.
enum : nexa::sWORD {
  kCmdErrNotANumber = 7,
  kCmdErrNotAText = 8,
  kCmdErrNoSuchCommand = 33,
  kCmdErrNotAssignable = 45,
  kCmdErrBadParameter = 48,
  kCmdErrNotAnArray = 52,
  kCmdErrOutOfRange = 53,
  kCmdErrWrongKind = 54,
  kCmdErrNotABoolean = 55,
  kCmdErrBadPosition = 59,
  kCmdErrNotADate = 32,
  kCmdErrNotAPicture = 64,
  kCmdErrNotAPointerArray = 72,
  kCmdErrNotANumberArray = 73,
  kCmdErrMemory = -108,
  kCmdErrBadJSON = -10521,  // the text is not JSON; the error's text says where
  kCmdErrFormulaDoesNotRead = 50,  // the error's text says why
};

// Maps a data-source code to a language error on the block; true only for code 0. The message
// index 0 stands for 110.
bool RaiseCommandError(calcblock* block, nexa::sWORD code, uint8_t expectedType, bool forWrite = false,
                       nexa::sWORD messageIndex = 0);
void RaiseCallError(nexa::sWORD code, const CommandCall& call);
// Reports the code with the indexed message and hands the error to the block's error check at
// once, so that nothing stays on the task's error stack for a later line.
void ReportCommandError(calcblock* block, nexa::sLONG messageIndex, nexa::sWORD code);
// The same with a text that says what went wrong, shown with the error.
void RaiseCallErrorWithText(nexa::sWORD code, const CommandCall& call, const nexa::VString& text);

// Releases the data source it holds (which may be null).
struct DataSourceRef {
  explicit DataSourceRef(VDataSource* source) : fSource(source) {}
  ~DataSourceRef();
  DataSourceRef(const DataSourceRef&) = delete;
  DataSourceRef& operator=(const DataSourceRef&) = delete;
  VDataSource* operator->() const { return fSource; }
  explicit operator bool() const { return fSource != nullptr; }
  VDataSource* fSource;
};

// A new data source on parameter N (the caller releases it), or null. Literals are bound only
// when `allowConstant` (read-only); references to variables and method parameters always.
VDataSource* GetParameterDataSource(const CommandCall& call, nexa::sLONG n, bool allowConstant);
// The same for a source the command releases before it returns: a variable of the running frame
// is then reached through the record the call found for it, not by name.
VDataSource* GetTransientParameterDataSource(const CommandCall& call, nexa::sLONG n, bool allowConstant);
// The value of the frame's variable that parameter N names, borrowed from its record, when the
// call found the record and the variable still is there; false otherwise (go through a source).
bool PeekFrameVariableParameter(const CommandCall& call, nexa::sLONG n, ValueCell* out);
// The record of that variable and its table, to change the value where it is held.
bool FindFrameVariableParameter(const CommandCall& call, nexa::sLONG n, BoundCommandVariable* out);
// The parameter's value kind (5 when absent or unbound).
// The variable that parameter N names (a variable, not a field or an expression), in another
// language context: the same name and scope there. Null when N names no variable.
VDataSource* NewVariableDataSourceForParameter(const CommandCall& call, nexa::sLONG n, VDBLanguageContext* context);
uint8_t GetParameterType(const CommandCall& call, nexa::sLONG n);
bool IsReferenceParameter(const CommandCall& call, nexa::sLONG n);
// Whether parameter N is the `*` operator entry (exact comparison, indented text, no result...).
bool IsStarParameter(const CommandCall& call, nexa::sLONG n);
// Whether parameter N is the operator entry of that code (3 `*`, 4 `<`, 5 `>`).
bool IsOperatorParameter(const CommandCall& call, nexa::sLONG n, uint8_t code);
// Whether parameter N is written as a field, or as a variable.
bool IsFieldEntry(const CommandCall& call, nexa::sLONG n);
bool IsVariableEntry(const CommandCall& call, nexa::sLONG n);
// The variable parameter N names; false (and nothing read) when N is no variable entry.
bool ReadVariableEntry(const CommandCall& call, nexa::sLONG n, VariableReference* out);

bool GetTextParameter(const CommandCall& call, nexa::sLONG n, nexa::VString& out);
// The text's bytes in the legacy character set, as a database not in Unicode mode holds it.
bool GetTextBytesParameter(const CommandCall& call, nexa::sLONG n, std::string& out);
nexa::sLONG GetLongParameter(const CommandCall& call, nexa::sLONG n);
nexa::sWORD GetWordParameter(const CommandCall& call, nexa::sLONG n);
double GetRealParameter(const CommandCall& call, nexa::sLONG n);
nexa::sLONG8 GetLong8Parameter(const CommandCall& call, nexa::sLONG n);
bool GetBooleanParameter(const CommandCall& call, nexa::sLONG n);
void GetDateParameter(const CommandCall& call, nexa::sLONG n, DateRecord& out);
nexa::sLONG GetTimeParameter(const CommandCall& call, nexa::sLONG n);
// The pointer of parameter N into `out`; false (the nil reference) when absent, and the type
// error of a pointer when it is another kind.
bool GetPointerParameter(const CommandCall& call, nexa::sLONG n, VariableReference* out);
// Never raises: false (out untouched) when absent or not convertible.
bool TryGetLongParameter(const CommandCall& call, nexa::sLONG n, nexa::sLONG* out);
// A copy of the parameter's value (undefined when absent); the caller clears it.
bool CopyParameterValue(const CommandCall& call, nexa::sLONG n, ValueCell* out);

bool SetLongParameter(const CommandCall& call, nexa::sLONG n, nexa::sLONG value);
bool SetRealParameter(const CommandCall& call, nexa::sLONG n, double value);
bool SetBooleanParameter(const CommandCall& call, nexa::sLONG n, bool value);
bool SetTextParameter(const CommandCall& call, nexa::sLONG n, const nexa::VString& value);
bool SetDateParameter(const CommandCall& call, nexa::sLONG n, const DateRecord& value);
// Stores the cell (converted to the target's kind where it has one).
bool SetParameterValue(const CommandCall& call, nexa::sLONG n, ValueCell* value, uint8_t expectedType);
bool SetBlobParameter(const CommandCall& call, nexa::sLONG n, const std::string& bytes);
// A copy of the picture into parameter n (a variable or a field); a refused store frees it.
bool SetPictureParameter(const CommandCall& call, nexa::sLONG n, const nexa::VPicture& picture);

void SetLongResult(CommandCall& call, nexa::sLONG value);
void SetRealResult(CommandCall& call, double value);
void SetBooleanResult(CommandCall& call, bool value);
void SetTextResult(CommandCall& call, const nexa::VString& text);
// A legacy text of those bytes, cut to the 32000 a legacy text holds.
void SetLegacyTextResult(CommandCall& call, const std::string& bytes);
void SetDateResult(CommandCall& call, const DateRecord& date);
void SetTimeResult(CommandCall& call, nexa::sLONG seconds);
void SetPointerResult(CommandCall& call, const VariableReference& reference);
// Hands the cell's contents over to the result.
void SetValueResult(CommandCall& call, ValueCell* value, uint8_t expectedType);

// The elements of parameter N when it is a text array (Unicode, legacy text or string), element 1
// first; false, and nothing read, for any other kind.
bool GetTextArrayParameter(const CommandCall& call, nexa::sLONG n, std::vector<nexa::VString>& out);

// Empties the array of parameter N, types it Unicode text and fills it (element 1 first); false
// (with the error raised) when the parameter is not an assignable array.
bool SetTextArrayParameter(const CommandCall& call, nexa::sLONG n, const std::vector<nexa::VString>& texts);
// The same for any one-dimensional array kind, with the elements as JSON values.
bool SetArrayParameterFromJSON(const CommandCall& call, nexa::sLONG n, uint8_t arrayType, const nexa::VJSONArray* values);

// The Document system variable of the call's language context.
void SetDocumentVariable(const CommandCall& call, const nexa::VString& path);
// The OK system variable of the call's language context (1 when flag, else 0).
void SetOKVariable(const CommandCall& call, bool flag);
bool IsUnicodeCall(const CommandCall& call);
