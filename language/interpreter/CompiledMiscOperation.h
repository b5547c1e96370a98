#pragma once
// Plug-in command calls and the miscellaneous operations of compiled code.
#include <cstdint>

#include "language/values/ValueCell.h"

struct CompiledProcessFrame;

// A parameter of a plug-in command call.
struct CompiledPluginParameter {
  ValueCell* cell;
  nexa::sLONG mode;      // passing mode: 7 a whole variable by reference
  nexa::sLONG position;
};
// The call block: the command (a cell of type 9, marker 2, with the plug-in number in the high
// 16 bits and the command number in the low 16 bits), the result cell, then the parameters.
struct CompiledPluginCall {
  ValueCell* command;
  ValueCell* result;
  CompiledPluginParameter parameters[1];  // `count` of them
};

// [34] 0, or 1 when a parameter could not be handed to the plug-in.
nexa::sLONG CallPluginCommand(CompiledProcessFrame* frame, nexa::sLONG count, CompiledPluginCall* call);

enum ECompiledMiscSelector : nexa::sLONG {
  kMiscReadField = 2049,          // (field reference, cell)
  kMiscWriteField = 2050,         // (field reference, cell)
  kMiscLikeTexts = 2051,          // (cell a, cell b, sLONG* result)
  kMiscCompareDates = 2052,       // (date a, date b, sLONG* result)
  kMiscLikeStrings = 2053,        // (pstring a, pstring b, sLONG* result)
  kMiscCompareStrings = 2054,     // (pstring a, pstring b, sLONG* result)
  kMiscCompareStrings2 = 2055,
  kMiscRepeatString = 2056,       // (cell source, sLONG* count, cell target)
  kMiscDateDifference = 2057,     // (date a, date b, cell result)
  kMiscDateMinusDays = 2058,      // (date, sLONG* days, date result)
  kMiscDatePlusDays = 2059,
  kMiscOperator = 2060,           // (sLONG* operator, cell a, cell b, cell result)
  kMiscReportError = 2061,        // (sLONG* code)
  kMiscUserAccess = 2062,         // (sLONG* access, cell result)
  // Without a hook installed, through the interpreter's field access on the current record (a
  // text read as the database's kind of text); an error is raised as the interpreter raises it.
  kMiscReadFieldByNumber = 2064,  // (sLONG* table, sLONG* field, cell)
  kMiscWriteFieldByNumber = 2065,
  kMiscKeywordSearch = 2066,      // (cell text, cell word, sLONG* result)
  // This runtime's own, for the code its compiler generates: a long loop offers the processor to
  // the other processes (the operation answers the frame's abort byte), the root's real
  // comparison level is read once per call of a method, and a text variable grows at its end in
  // place (its buffer given room to grow, as the interpreter grows a text it appends to).
  kMiscYield = 2067,               // ()
  kMiscComparisonLevel = 2068,     // (double* level)
  kMiscAppendText = 2069,          // (Unicode text payload target, Unicode text payload added)
  // Arrays held in the generated code's own cells, as the interpreter and its array commands
  // treat arrays: an element read into a cell (a text as a Unicode text the caller lets go of)
  // or written from one, and the array commands below on the cell. With the checking flag (range
  // checking) an index outside the array raises the interpreter's error; without, a read gives
  // the empty value and a write is ignored.
  kMiscArrayRead = 2070,           // (array cell, double* index, cell result, sLONG* checking)
  kMiscArrayWrite = 2071,          // (array cell, double* index, cell value, sLONG* checking)
  kMiscArrayCommand = 2072,        // (sLONG* command, array cell, double* first, the size, the order or the cell appended, double* second)
  kMiscClearCell = 2073,           // (cell): its contents let go of
  // The free stack of the running task in bytes, -1 when it is not known: the code of this
  // runtime's compiler asks the method entry (slot 40) again only once it is below the room the
  // entry wants, so that a deep recursion does not ask at every call.
  kMiscStackRoom = 2074,           // (sLONG* free)
  // A number's text as String gives it without a format, into a Unicode text cell of the caller's.
  kMiscNumberText = 2075,          // (double* number, cell result)
  // Two Unicode texts joined as service 7 joins them.
  kMiscJoinTexts = 2076,           // (Unicode text payload a, b, target): target = a followed by b
  // Two-dimensional arrays: an element (row, column) read or written as kMiscArrayRead and
  // kMiscArrayWrite do, and the array made of rows of the kind of an array command (219, 221,
  // 222, 223), as that command makes it when given two sizes.
  kMiscArrayRead2D = 2077,         // (array cell, double* row, double* column, cell result, sLONG* checking)
  kMiscArrayWrite2D = 2078,        // (array cell, double* row, double* column, cell value, sLONG* checking)
  kMiscArrayDeclare2D = 2079,      // (sLONG* command, array cell, double* rows, double* columns)
  // The size of a row of a two-dimensional array, as Size of array gives it: a row outside the
  // array as kMiscArrayRead2D reads an element outside it (the error with checking, else 0).
  kMiscArrayRowSize = 2124,        // (array cell, double* row, double* size, sLONG* checking)
  // A field reached through subtable fields, as kMiscReadFieldByNumber and
  // kMiscWriteFieldByNumber reach a field: its words as a field token holds them (the subtable
  // field, the table, the count of levels, then the field of each level below).
  kMiscReadFieldByPath = 2080,     // (sWORD* words, cell)
  kMiscWriteFieldByPath = 2081,    // (sWORD* words, cell)
  // A language error raised as the interpreter raises it on a line (its error method called, else
  // the process's method ended): what the code does not give the runtime to find, a nil pointer.
  kMiscRaiseError = 2082,          // (sLONG* code)
  // The cells of a method's locals that it makes pointers to, held while it runs (a count above
  // 0) and let go of as it returns (0): a pointer to one resolves only while they are held.
  kMiscLocalCells = 2083,          // (cell first, sLONG* count)
  // The designation of such a held local (a longint cell of marker 1 holding its reference), by
  // which a command given it writes the local itself.
  kMiscDesignateLocal = 2084,      // (cell local, cell designation)
  // A value of any kind copied as an assignment copies it (texts, blobs and pictures their own),
  // the target's old contents let go of: how compiled code holds what it cannot type.
  kMiscCopyCell = 2085,            // (cell source, cell target)
  // A copy of a process (scope 1) or interprocess (scope 2) variable that the code holds no cell
  // of, read as the interpreter reads it (undefined when it does not exist).
  kMiscReadVariable = 2086,        // (sLONG* scope, length-prefixed name, cell result)
  // Such a variable given a copy of the value as the interpreter's assignment gives it (made when
  // new, converted to its declared kind, an array's selected element set by a number).
  kMiscWriteVariable = 2087,       // (sLONG* scope, length-prefixed name, cell value)
  // A value given to a variable declared a real (1), a Unicode text (33), a boolean (6) or a 64-bit
  // integer (25): the
  // target made of that kind and the value converted into it as the declared variable's assignment
  // converts it, else the interpreter's error raised (answered 1) and the target left undefined.
  kMiscConvertCell = 2088,         // (sLONG* kind, cell value, cell target)
  // Such a variable declared of a kind (9 longint, 1 real, 33 Unicode text, 6 boolean, 23
  // pointer) as the interpreter's declaration declares it where it keeps the variable.
  kMiscDeclareVariable = 2089,     // (sLONG* scope, length-prefixed name, sLONG* kind)
  // An element of such a variable, an array, read where it is kept, as kMiscArrayRead reads one
  // (a variable that is no array raises the interpreter's error).
  kMiscReadVariableElement = 2090,  // (sLONG* scope, length-prefixed name, double* index, cell result, sLONG* checking)
  // The designation of such a variable by its name, by which a command given it writes the
  // variable where the interpreter keeps it (as kMiscDesignateLocal designates a local).
  kMiscDesignateVariable = 2091,   // (sLONG* scope, length-prefixed name, cell designation)
  // A value given to a cell of no fixed kind as the interpreter's assignment gives it to a variable
  // not declared: an array there takes a number as its selected element and nothing else, any
  // other contents are replaced by a copy (as kMiscCopyCell).
  kMiscAssignCell = 2092,          // (cell source, cell target)
  // A command's parameter cells (as the command service takes them) checked against its syntax as
  // the interpreter's parse checks them: one of the wrong kind raises the line's error 59 naming
  // the kinds expected there (58 for too many), answered 1, and the command is not to be called.
  kMiscCheckCommandParameters = 2093,  // (sLONG* command, sLONG* count, cell* parameters[count])
  // An element of a variable reached by its name (as kMiscReadVariableElement) given a value as
  // the interpreter's element assignment gives it, the array then stored back where it is kept.
  kMiscWriteVariableElement = 2094,  // (sLONG* scope, length-prefixed name, double* index, cell value, sLONG* checking)
  // A method that runs texts as code (a formula, SQL) opens (1) a frame of the interpreter of its
  // own as it starts and closes it (0) as it returns: the locals its texts make live in that
  // frame's table, new at each call, apart from its own and its callers'.
  kMiscFormulaFrame = 2100,        // (sLONG* open)
  // A compiled method called with its parameters converted to the kinds it declares as a call from
  // the runtime converts them: one that cannot be raises the calling line's runtime error 8 and the
  // method is not called; answers 2 then, so that the line stops. Answers 1, nothing done, when the
  // method's code cannot be found.
  kMiscCallConverting = 2112,      // (sLONG* method number, sLONG* count, cell* cells[count + 1]: the result first)
  // A command run as the command service runs it, answering 1 when it raised an error: a line
  // whose command's error the error method handled stops there, as the interpreter stops a line
  // (its target keeps what it held, the rest of the line is not run).
  kMiscCommandRaising = 2116,      // (sLONG* command, sLONG* count, cell* cells[count + 1]: the result first)
  // The character of a text at a position, as the interpreter's character index reads it: out of
  // the text raises 53 (answered 1) and the result is empty.
  kMiscTextCharacter = 2117,       // (cell text, double* position, cell result)
  // A cell of no fixed kind read as a whole variable in an expression: an array there is its
  // selected element number, a real, as the interpreter reads one; anything else a copy.
  kMiscReadWhole = 2118,           // (cell source, cell result)
  // kMiscOperator with the length-prefixed names of the locals its operands are (null for what is
  // no local): the error an undefined one causes names it.
  kMiscOperatorNaming = 2119,      // (sLONG* operator, cell a, cell b, cell result, name of a, name of b)
  // Object property, Set object property, Remove object property and Is object defined of an
  // object a cell holds, by a name a Unicode text gives, of a property holding (or given) a text,
  // a number or a boolean (any property for the last two), done as the command does it: answered
  // 1. Anything else is left to the command, with nothing done and 0 answered (no object yet, a
  // name or value of another kind, a property of another kind or none, an error waiting), so that
  // its checks and errors are the command's.
  kMiscReadObjectProperty = 2120,    // (cell object, cell name, cell result)
  kMiscWriteObjectProperty = 2121,   // (cell object, cell name, cell value)
  kMiscRemoveObjectProperty = 2122,  // (cell object, cell name)
  // Is object defined of a property, the answer 1 or 0 written.
  kMiscHasObjectProperty = 2123,     // (cell object, cell name, sLONG* defined)
};

// The array commands kMiscArrayCommand runs, by their numbers.
enum ECompiledArrayCommand : nexa::sLONG {
  kArrayCommandReal = 219,         // (size)
  kArrayCommandInteger = 220,      // (size)
  kArrayCommandLongint = 221,      // (size)
  kArrayCommandText = 222,         // (size)
  kArrayCommandBoolean = 223,      // (size)
  kArrayCommandCopy = 226,         // (the source array cell), as Copy array copies into the array
  kArrayCommandInsert = 227,       // (position, count)
  kArrayCommandDelete = 228,       // (position, count)
  kArrayCommandSort = 229,         // (double* ascending: 1 up, 0 down), as Sort array sorts one array
  kArrayCommandFind = 230,         // (the value cell, double* the start, then the element found or -1), as Find in array
  kArrayCommandSize = 274,         // the size into the first number
  kArrayCommandAppend = 911,       // (the cell appended)
};

class VDBLanguageContext_compiled;
// A process or interprocess variable that compiled code holds no cell of (`name` length-prefixed),
// assigned as the interpreter assigns it. True when it raised an error.
bool AssignVariableByName(CompiledProcessFrame* frame, VDBLanguageContext_compiled* context, nexa::sLONG scope,
                          const uint8_t* name, const ValueCell* source);

// [54] one of the operations above, its operands given by address; any other selector does
// nothing. 0, but 1 for an object property done, the abort byte for kMiscYield, and 1 for kMiscRaiseError, for parameters
// kMiscCheckCommandParameters refuses, and when kMiscCommandRaising, kMiscTextCharacter, kMiscOperator(Naming), kMiscAppendText,
// kMiscJoinTexts, a field read or write without a hook, or an array operation raised an error:
// the code then stops its statement, as the interpreter stops a line, and its method when the
// process aborts.
nexa::sLONG CompiledMiscOperation(CompiledProcessFrame* frame, nexa::sLONG selector, void** operands);
