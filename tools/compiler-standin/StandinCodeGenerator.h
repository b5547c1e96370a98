#pragma once
// The stand-in compiler's code generation: one project method's token lines become a C unit
// (StandinNativeBuild compiles it). What is generated so far: numbers and booleans in local
// variables and parameters, numbers and texts in process and interprocess variables whose kind
// the typing found, texts in local variables and the result (text constants, `+`, the
// comparisons and Length), local arrays of reals, longints, texts and booleans (of one dimension,
// or of rows and columns by element), fields of numbers, texts and booleans of the current record
// read and written, parameters of numbers and parameters declared texts, assignments, If, While,
// Repeat, For and Case of, calls of project methods with parameters and results, and calls of a
// few commands of values (String, Num, Substring, Uppercase, Lowercase, Position, Alert,
// Character, Character code, Insert, Delete, Replace and Overwrite text, Not, True, False), of
// numbers, of records and of processes (Current process, Delay process, Process state, Count
// processes, Count user processes, Process properties writing its locals, Count parameters, the
// semaphores, Abort, Pause process), Use named selection, Object property and the commands changing
// an object's properties, commands writing the method's parameters and result (into a held cell,
// read back after the call), On error call, Query
// and Order by of fields with their operators written alone, pointers to its own
// locals of numbers, texts and booleans (made, copied, read and written through, given to methods
// run interpreted and to Is nil pointer; such a local lives in a value cell the runtime resolves
// while the method runs), and values of no kind shown (parameters used only as values, what methods
// run interpreted give, process variables of no fixed kind read) in value cells that the runtime's
// operators combine. A method holding anything else is not generated: it runs interpreted. A text parameter not given is the empty text (a number parameter not given is 0).
//
// The generated code runs as the runtime's compiled methods do (CompiledCodeHeader.h): it is
// called through its entry-table slot with the slot, the process frame, the parameter count,
// the result cell and the parameter cells, and it reaches the runtime only through the service
// slots of the frame's header. Numbers are machine doubles; every operation keeps the
// interpreter's results (strict left-to-right evaluation, comparisons within the root's real
// comparison level, the For loop's tolerance, integer division and modulo by rounding).
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qzstandin {

// One token of a line: its kind and bytes.
struct StandinToken {
  uint8_t kind;
  const uint8_t* bytes;
  int32_t size;
  bool utf8 = false;  // its line's texts are UTF-8 (else of the legacy character set)
};
using StandinLine = std::vector<StandinToken>;

// The size of a token, 0 when it cannot be known (the line is read as ending there).
int32_t StandinTokenSize(const uint8_t* t, int32_t available);
// The lines of a method's code resource; the tokens point into `code`.
std::vector<StandinLine> StandinReadLines(const std::vector<uint8_t>& code);

// What the generator knows of every project method of the run.
struct GeneratedMethodInfo {
  std::string name;            // as the method list gives it
  std::string upperName;       // the name uppercased (ASCII), as calls are matched
  int32_t slot = 0;            // its entry-table slot
  bool generated = false;      // its code is generated (else it runs interpreted)
  bool returnsNumber = false;  // generated, and it gives a number as its result
  bool returnsText = false;    // generated, and it gives a text as its result
  bool mayGiveNone = false;    // generated, a number result that some way its lines run gives none
  int32_t parameterCount = 0;  // generated: the parameters it declares
  std::string parameterKinds;  // generated: by parameter, 'n' a number, 't' a text, 'T' a text only, 'b' a boolean,
                               // 'v' any value or 'p' a pointer it dereferences
  int32_t fewestGiven = -1;    // the fewest parameters a call of it in the project's methods gives (-1: no call)
};
// Whether a parameter kind is a text: 't' declared one (any value given becomes a text) or 'T' one
// by its use (a text is all it takes).
inline bool GenTextKind(char kind) { return kind == 't' || kind == 'T'; }

// The text constants of the run's methods: each becomes a text cell of the interprocess image,
// the k-th at `at` + kStandinTextCellSize * k from the area's start, its text at its place in the pool.
// Texts are generated for code compiled in Unicode mode only: the services of texts it calls
// are the Unicode ones.
struct StandinTextPool {
  bool unicode = true;
  int32_t at = 0;  // where the first text cell lies in the interprocess area
  // The characters of bytes 128-255 in lines of the legacy character set, as the host converts
  // them (without them, such a line's text constants beyond ASCII keep its method interpreted).
  bool legacyKnown = false;
  char16_t legacy[128] = {};

  std::vector<std::u16string> texts;
  int32_t Add(const std::u16string& text);
};
constexpr int32_t kStandinTextCellSize = 272;  // a value cell, as the generated code declares it

// The process and interprocess variables that generated code holds in the runtime's areas, by
// their key (the name, after "<>" for an interprocess one): each cell at `offset` from its base
// (the process frame, or the header copy in the interprocess area), with a stamp before it that
// a write changing it advances. Their kinds are fixed: reals, longints or (in Unicode mode) texts. A
// variable that is not here keeps a method using it interpreted.
enum class StandinGlobalKind { kReal, kLongint, kText };
struct StandinGlobal {
  bool interprocess = false;
  StandinGlobalKind kind = StandinGlobalKind::kReal;
  int32_t offset = 0;
};
using StandinGlobals = std::map<std::string, StandinGlobal>;
std::string StandinGlobalKey(bool interprocess, const std::string& name);

// The fields of the tables as the declarations give them: by table, field number and (for a field
// of a subtable) the number within it below the subtable field (else 0), the kind code the compiler
// is told (3 a real, 4 and 5 integers, 10 a boolean, 11 and 12 texts...).
using StandinFields = std::map<std::tuple<int16_t, int16_t, int16_t>, int32_t>;

struct GeneratedMethod {
  bool ok = false;
  std::string why;   // not ok: what cannot be generated yet
  std::string source;
  int32_t parameterCount = 0;
  std::string parameterKinds;  // by parameter, 'n' a number, 't' a declared text, 'T' a text by its use
  bool returnsNumber = false;
  bool returnsText = false;
  bool mayGiveNone = false;  // a number result not given on every way
  std::set<std::string> globalsUsed;  // keys of the globals the code reads or writes
  // Values of a kind the typing knows given to a command that takes another (the command refuses
  // them when the line runs, as interpreted), each with its line, as far as the code was generated.
  std::vector<std::pair<int32_t, std::string>> refusedValues;
};

constexpr const char* kGeneratedEntryName = "qz_method_entry";

// `self` indexes `methods`. With range checking the generated code keeps its current line in the
// process frame, as the runtime's error path expects.
GeneratedMethod GenerateMethodC(const std::vector<StandinLine>& lines, size_t self,
                                const std::vector<GeneratedMethodInfo>& methods, bool rangeChecking,
                                StandinTextPool& texts, const StandinGlobals* globals = nullptr,
                                const StandinFields* fields = nullptr);

// What a method's lines give the variables of `globals` (and any other process or interprocess
// variable): by key, the widest kind of the values found. A whole number is a longint only when
// every value is one; a variable given to a command that may write it, taken the address of, or
// given a value of no kind known here gets kOther; so does every variable whose name a text holds
// that a command runs as code or resolves by name (a formula, SQL, a pointer by name), or every
// variable when that text is not a constant. An SQL block's lines name its host variables. `self` may be past `methods` (a database
// method).
enum class StandinWriteKind { kLongint, kReal, kText, kOther };
StandinWriteKind StandinWidest(StandinWriteKind a, StandinWriteKind b);
std::map<std::string, StandinWriteKind> StandinGlobalWrites(const std::vector<StandinLine>& lines, size_t self,
                                                            const std::vector<GeneratedMethodInfo>& methods,
                                                            StandinTextPool& texts, const StandinGlobals& globals);

// By parameter of a method, 'n', 't' or 'T' as GeneratedMethodInfo::parameterKinds (what its callers
// must give); a parameter passed on whole to another method takes the kind `methods` give that
// one's (`self` indexes `methods`, or is past it). When a parameter's kind cannot be found (the
// method cannot be generated) `why` says why.
std::string StandinParameterKinds(const std::vector<StandinLine>& lines, bool unicode, size_t self = SIZE_MAX,
                                  const std::vector<GeneratedMethodInfo>& methods = {}, std::string* why = nullptr);

std::string StandinUpper(const std::string& name);
// Whether a reason a method is not generated is a conflict of its typing (a local, a parameter or
// the result given values of two kinds) rather than something the generator does not take.
bool StandinTypingConflict(const std::string& reason);
// The calls in `lines` that give a constant alone to a parameter of a generated method of a kind
// that its compiled code refuses at the call: the line of each and what it gives.
std::vector<std::pair<int32_t, std::string>> StandinRefusedConstants(const std::vector<StandinLine>& lines,
                                                                     const std::vector<GeneratedMethodInfo>& methods);
// Each method's fewest parameters given by the calls of it in `lines` (kept when fewer than before).
void StandinCountGiven(const std::vector<StandinLine>& lines, std::vector<GeneratedMethodInfo>& methods);

}  // namespace qzstandin
