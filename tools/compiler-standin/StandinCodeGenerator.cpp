#include "tools/compiler-standin/StandinCodeGenerator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace qzstandin {

namespace {

// Token kinds and operator codes of the method code.
enum : uint8_t {
  kGenOperator = 0, kGenCommand = 1, kGenConstant = 2, kGenField = 3, kGenOpen = 4, kGenClose = 5, kGenSeparator = 6,
  kGenAssignment = 7, kGenEndOfLine = 8, kGenProcessVariable = 9, kGenMethod = 11, kGenParameter = 13,
  kGenWhile = 14, kGenEndWhile = 15, kGenIf = 16, kGenElse = 17, kGenEndIf = 18, kGenCaseOf = 19,
  kGenCaseBranch = 20, kGenEndCase = 21, kGenComment = 23, kGenLocalVariable = 26, kGenFor = 29,
  kGenEndFor = 30, kGenRepeat = 31, kGenUntil = 32, kGenInterprocessVariable = 35, kGenMemberName = 41,
  kGenOpenBrace = 24, kGenCloseBrace = 25, kGenPluginCommand = 22, kGenPointer = 28,
  kGenBeginSQL = 37, kGenEndSQL = 38, kGenSQLTextLine = 39, kGenOpenIndex = 33, kGenCloseIndex = 34,
};
enum : uint8_t {
  kGenPlus = 0, kGenMinus = 1, kGenDivide = 2, kGenMultiply = 3, kGenLess = 4, kGenGreater = 5, kGenEqual = 6,
  kGenNotEqual = 7, kGenAnd = 8, kGenOr = 9, kGenPower = 10, kGenLessOrEqual = 11, kGenGreaterOrEqual = 12,
  kGenIntegerDivide = 16, kGenModulo = 17,
};
constexpr uint8_t kGenRealConstant = 1;
constexpr uint8_t kGenLongintConstant = 9;
constexpr uint8_t kGenDateConstant = 4;
constexpr uint8_t kGenTimeConstant = 11;

// Service slots and the miscellaneous operations the generated code calls.
constexpr int kGenSlotPower = 52;
constexpr int kGenSlotMisc = 54;
[[maybe_unused]] constexpr int kGenMiscYield = 2067;
constexpr int kGenMiscComparisonLevel = 2068;
// Loop rounds between two offers of the processor to the other processes.
constexpr int kGenRoundsPerYield = 1024;
// (written out in the prelude's tick of the calls of a method of itself)
static_assert(kGenRoundsPerYield == 1024);

int32_t GenPadded(uint8_t length) { return ((int32_t(length) + 2) / 2) * 2; }
uint16_t GenWord(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The prelude of every unit: the layouts the runtime shares with compiled code.
const char* const kGenPrelude = R"(typedef unsigned char u8;
typedef int i32;
typedef long long i64;
typedef struct text { i32 length; void* buffer; i32 capacity; unsigned tag; } text;
typedef struct cell { u8 type, marker, pad[6]; union { double real; i32 longint; u8 boolean; text t; void* pointer; u8 bytes[264]; } u; } cell;
typedef void (*method_fn)(i32, void*, i32, cell*, cell**);
typedef i32 (*entry_fn)(void*);
typedef i32 (*misc_fn)(void*, i32, void**);
typedef void (*power_fn)(void*, double, double, double*);
typedef void (*tassign_fn)(void*, const text*, text*);
typedef void (*trelease_fn)(void*, text*);
typedef i32 (*tlength_fn)(void*, const text*);
typedef i32 (*command_fn)(void*, i32, i32, cell**);
#define QZ_SLOTS(f) (*(void***)(*(char**)((char*)(f) + 24) + 56))
#define QZ_ABORT(f) (*(volatile u8*)((char*)(f) + 32))
#define QZ_LINE(f) (*(volatile i32*)((char*)(f) + 16))
#define QZ_METHOD(f) (*(const void* volatile*)((char*)(f) + 8))
/* The calls the methods are making of others through their slots, the innermost first: each the
   caller's method record and line (CompiledCallerLevel), levels of the call chain the runtime reads. */
struct qz_level { const void* method; i32 line; const struct qz_level* up; };
#define QZ_CALLER(f) (*(const struct qz_level* volatile*)((char*)(f) + 64))
#define QZ_END_MARK ((cell*)0x48564144)
/* Process variables lie after the process frame, interprocess ones at the start of the
   interprocess area (the header copy less its offset in it); the change stamp of each sits just
   before its cell. */
#define QZ_AREA(f) (*(char**)((char*)(f) + 24) - *(unsigned*)(*(char**)((char*)(f) + 24) + 40))
#define QZ_PV(f, off) ((cell*)((char*)(f) + (off)))
#define QZ_IPV(f, off) ((cell*)(QZ_AREA(f) + (off)))
#define QZ_STAMP(c) (*(unsigned*)((char*)(c) - 4))
/* Their kinds are the compiler's, but an interpreted method may have made one of them something
   else (an array): such a cell is then read as 0 or the empty text and not written. */
static const cell qz_no_text __attribute__((unused)) = {33, 3, {0}, {0}};
static inline cell* qz_gtext(cell* c) { return c->type == 33 ? c : (cell*)&qz_no_text; }
static inline double qz_greal(const cell* c) { return c->type == 1 ? c->u.real : 0.0; }
static inline double qz_glong(const cell* c) { return c->type == 9 ? (double)c->u.longint : 0.0; }
/* A number written advances the stamp only when it changes (a text always), as the interpreter
   stores a variable. */
static inline void qz_setreal(cell* c, double x) { if (c->type == 1) { if (c->u.real != x) QZ_STAMP(c)++; c->u.real = x; } }
static inline void qz_setlong(cell* c, i32 x) { if (c->type == 9) { if (c->u.longint != x) QZ_STAMP(c)++; c->u.longint = x; } }
static inline double qz_abs(double d) { return d < 0 ? -d : d; }
static inline int qz_eq(double l, double r, double e) { return qz_abs(l - r) <= e; }
static inline int qz_lt(double l, double r, double e) { return r - l > e; }
static inline int qz_gt(double l, double r, double e) { return l - r > e; }
static inline double qz_floor(double v) {
  if (!(v > -4.0e18 && v < 4.0e18)) return v;
  double t = (double)(i64)v;
  return t > v ? t - 1 : t;
}
static inline double qz_idiv(double l, double r) { return r == 0 ? 0.0 : qz_floor(l / r); }
static inline i32 qz_round(double v) {
  if (v > -2147483648.0 && v < 2147483647.0) { i32 w = (i32)v; if ((double)w == v) return w; }
  if (v != v) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return (i32)(-2147483647 - 1);
  double t = (double)(i64)v, d = v - t;
  if (d >= 0.5) t += 1; else if (d <= -0.5) t -= 1;
  if (t >= 2147483647.0) return 2147483647;
  if (t <= -2147483648.0) return (i32)(-2147483647 - 1);
  return (i32)t;
}
/* Two longints combine as 32-bit integers: + - * wrap, \\ truncates toward zero (by 0 it gives 0);
   a negated longint wraps too. */
static inline double qz_ladd(double l, double r) { return (double)(i32)((unsigned)qz_round(l) + (unsigned)qz_round(r)); }
static inline double qz_lsub(double l, double r) { return (double)(i32)((unsigned)qz_round(l) - (unsigned)qz_round(r)); }
static inline double qz_lmul(double l, double r) { return (double)(i32)((unsigned)qz_round(l) * (unsigned)qz_round(r)); }
static inline double qz_lneg(double v) { return (double)(i32)(0u - (unsigned)qz_round(v)); }
static inline double qz_ldiv(double l, double r) {
  i32 a = qz_round(l), b = qz_round(r);
  if (b == 0) return 0.0;
  if (b == -1) return (double)(i32)(0u - (unsigned)a);
  return (double)(a / b);
}
static inline double qz_mod(double l, double r) {
  i32 a = qz_round(l), b = qz_round(r);
  if (b == 0 || b == -1) return 0.0;
  return (double)(a % b);
}
/* A parameter declared a text, as the interpreter's declaration makes one of what it is given:
   a Unicode text as it is, another kind of text converted (through the path service's typed
   read), anything else the empty text. */
typedef i32 (*path_fn)(void*, i32, cell**);
static inline const cell* qz_textarg(void* f, cell* c, cell* converted) {
  if (!c || c == QZ_END_MARK) return (const cell*)0;
  if (c->type == 33) return c;
  if (c->type != 0 && c->type != 2 && c->type != 24) return (const cell*)0;
  cell* path[3] = {converted, c, 0};
  if (((path_fn)QZ_SLOTS(f)[25])(f, 0, path) != 0 || converted->type != 33) return (const cell*)0;
  return converted;
}
static inline int qz_bool(const cell* c) { return c && c != QZ_END_MARK && c->type == 6 && c->u.boolean != 0; }
static inline double qz_num(const cell* c) {
  if (!c || c == QZ_END_MARK) return 0.0;
  if (c->type == 1) return c->u.real;
  if (c->type == 9 || c->type == 11) return (double)c->u.longint;
  return 0.0;
}
/* Text cells: the k-th constant of the image, the empty text, and the services that share,
   release, measure and combine texts (operators as the interpreter applies them). */
#define QZ_TEXT(f, k) ((const cell*)(QZ_AREA(f) + QZ_TEXTS_AT + (k) * (i64)sizeof(cell)))
static inline void qz_tinit(cell* c) { c->type = 33; c->marker = 3; c->u.t.length = 0; c->u.t.buffer = 0; c->u.t.capacity = 0; c->u.t.tag = 0; }
static inline void qz_trelease(void* f, cell* c) {
  if (c->u.t.buffer) ((trelease_fn)QZ_SLOTS(f)[47])(f, &c->u.t);
  c->u.t.buffer = 0; c->u.t.length = 0; c->u.t.capacity = 0;
}
static inline void qz_tassign(void* f, cell* target, const cell* source) {
  ((tassign_fn)QZ_SLOTS(f)[4])(f, &source->u.t, &target->u.t);
}
static inline void qz_tmove(void* f, cell* target, cell* source) {
  qz_trelease(f, target);
  target->u.t = source->u.t;
  source->u.t.buffer = 0; source->u.t.length = 0; source->u.t.capacity = 0;
}
static inline double qz_tlength(void* f, const cell* c) { return (double)((tlength_fn)QZ_SLOTS(f)[46])(f, &c->u.t); }
/* These answer whether they raised an error (a text too long): the statement stops there, and
   the method when the process aborts. The join of two texts into a variable goes to its own
   buffer when that has the room, as service 7 joins them. */
static inline int qz_tcat(void* f, const cell* a, const cell* b, cell* target) {
  void* ops[3] = {(void*)&a->u.t, (void*)&b->u.t, &target->u.t};
  return ((misc_fn)QZ_SLOTS(f)[54])(f, 2076, ops);
}
static inline int qz_tappend(void* f, cell* target, const cell* added) {
  void* ops[2] = {&target->u.t, (void*)&added->u.t};
  return ((misc_fn)QZ_SLOTS(f)[54])(f, 2069, ops);
}
static inline int qz_tcmp(void* f, i32 op, const cell* l, const cell* r) {
  cell out; out.type = 5; out.marker = 3;
  void* ops[4] = {&op, (void*)l, (void*)r, &out};
  ((misc_fn)QZ_SLOTS(f)[54])(f, 2060, ops);
  return out.type == 6 && out.u.boolean != 0;
}
/* Arrays in cells of the method (the array payload: its highest element number, then its block).
   Elements of real and longint arrays are read and written in place, of integer arrays read in
   place (a number written there is the runtime's to convert); anything else (another
   kind, an index outside the array, an array not made yet) goes through the runtime, which
   raises the interpreter's error only when `checking` (range checking) asks for it. */
typedef struct arr { i32 count; char** block; } arr;
static inline i32 qz_misc(void* f, i32 selector, void** ops) { return ((misc_fn)QZ_SLOTS(f)[54])(f, selector, ops); }
static inline double qz_aget_slow(void* f, cell* a, double i, i32 checking, int* raised) {
  cell out; out.type = 5; out.marker = 3;
  void* ops[4] = {a, &i, &out, &checking};
  *raised = qz_misc(f, 2070, ops);
  return out.type == 1 ? out.u.real : 0.0;
}
static inline double qz_aget(void* f, cell* a, double i, i32 checking, int* raised) {
  const arr* v = (const arr*)&a->u;
  i32 k = qz_round(i);
  if (k >= 0 && k <= v->count && v->block) {
    if (a->type == 14) return ((const double*)*v->block)[k];
    if (a->type == 16) return (double)((const i32*)*v->block)[k];
    if (a->type == 15) return (double)((const short*)*v->block)[k];
  }
  return qz_aget_slow(f, a, i, checking, raised);
}
/* An operator given no value (a call of a method that gave none): the interpreter's error for
   it, raised by the operator service. */
static inline void qz_noneop(void* f, i32 op) {
  cell l = {5, 3}, r = {1, 3}, out = {5, 3};
  void* ops[4] = {&op, &l, &r, &out};
  qz_misc(f, 2060, ops);
}
static inline int qz_aget_text(void* f, cell* a, double i, i32 checking, cell* out) {
  void* ops[4] = {a, &i, out, &checking};
  i32 stop = qz_misc(f, 2070, ops);
  if (out->type != 33) qz_tinit(out);
  return stop;
}
static inline int qz_aset_cell(void* f, cell* a, double i, cell* value, i32 checking) {
  void* ops[4] = {a, &i, value, &checking};
  return qz_misc(f, 2071, ops);
}
static inline int qz_aset(void* f, cell* a, double i, double x, i32 checking) {
  arr* v = (arr*)&a->u;
  i32 k = qz_round(i);
  if (k >= 0 && k <= v->count && v->block) {
    if (a->type == 14) { ((double*)*v->block)[k] = x; return 0; }
    if (a->type == 16) { ((i32*)*v->block)[k] = qz_round(x); return 0; }
  }
  cell c; c.type = 1; c.marker = 3; c.u.real = x;
  return qz_aset_cell(f, a, i, &c, checking);
}
/* Booleans, kept by bit, always go through the runtime. */
static inline int qz_aget_bool(void* f, cell* a, double i, i32 checking, int* raised) {
  cell out = {5, 3};
  void* ops[4] = {a, &i, &out, &checking};
  *raised = qz_misc(f, 2070, ops);
  return out.type == 6 && out.u.boolean != 0;
}
static inline int qz_aset_bool(void* f, cell* a, double i, int x, i32 checking) {
  cell c = {6, 3};
  c.u.boolean = x != 0;
  return qz_aset_cell(f, a, i, &c, checking);
}
/* Two-dimensional arrays: elements by row and column, through the runtime. */
static inline int qz_aget2(void* f, cell* a, double i, double j, i32 checking, cell* out) {
  void* ops[5] = {a, &i, &j, out, &checking};
  return qz_misc(f, 2077, ops);
}
static inline int qz_aset2(void* f, cell* a, double i, double j, cell* value, i32 checking) {
  void* ops[5] = {a, &i, &j, value, &checking};
  return qz_misc(f, 2078, ops);
}
static inline int qz_adeclare2(void* f, i32 command, cell* a, double rows, double columns) {
  void* ops[4] = {&command, a, &rows, &columns};
  return qz_misc(f, 2079, ops);
}
static inline int qz_acmd(void* f, i32 command, cell* a, void* first, double second) {
  void* ops[4] = {&command, a, first, &second};
  return qz_misc(f, 2072, ops);
}
static inline double qz_afind(void* f, cell* a, const cell* value, double start, int* raised) {
  i32 command = 230;
  void* ops[4] = {&command, a, (void*)value, &start};
  *raised = qz_misc(f, 2072, ops);
  return start;
}
static inline double qz_asize(void* f, cell* a, u8 type, int* raised) {
  if (a->type == type) return (double)((const arr*)&a->u)->count;
  double n = 0;
  *raised = qz_acmd(f, 274, a, &n, 0);
  return n;
}
/* A number of a value cell, else `otherwise`: a real, a longint or time, a 64-bit integer, as the
   interpreter's loop takes them (a 16-bit integer is none of these). */
static inline double qz_vbound(const cell* c, double otherwise) {
  switch (c->type) {
    case 1: return c->u.real;
    case 9: case 11: return (double)c->u.longint;
    case 25: return (double)*(const i64*)c->u.bytes;
    default: return otherwise;
  }
}
/* A command through the service that answers whether it raised an error. */
static inline i32 qz_command(void* f, i32 command, i32 count, cell** p) {
  void* ops[3] = {&command, &count, p};
  return qz_misc(f, 2116, ops);
}
/* A kind that holds nothing outside the cell (a real, a longint, a boolean, a date...) is let go
   of here, as the runtime lets go of it. */
static inline void qz_cclear(void* f, cell* c) {
  if (c->type < 26 && ((0x2000B73u >> c->type) & 1)) { c->type = 5; return; }
  void* ops[1] = {c};
  qz_misc(f, 2073, ops);
}
/* Values of no kind known to the compiler: copied as assignments copy them, combined by the
   interpreter's operators (an error raised answers 1). */
static inline void qz_vinit(cell* c) { c->type = 5; c->marker = 3; c->u.real = 0; }
static inline i32 qz_vcopy(void* f, const cell* from, cell* to) { void* ops[2] = {(void*)from, to}; return qz_misc(f, 2085, ops); }
/* Two reals added, taken away, multiplied or divided as the operator table does it. */
static inline int qz_vreal(i32 op, const cell* l, const cell* r, cell* out) {
  if (l->type != 1 || r->type != 1 || op < 0 || op > 3) return 0;
  const double a = l->u.real, b = r->u.real;
  const double x = op == 0 ? a + b : op == 1 ? a - b : op == 2 ? a / b : a * b;
  out->type = 1;
  out->u.real = x;
  return 1;
}
static inline i32 qz_vop(void* f, i32 op, const cell* l, const cell* r, cell* out) {
  void* ops[4] = {&op, (void*)l, (void*)r, out};
  qz_cclear(f, out);
  if (qz_vreal(op, l, r, out)) return 0;
  return qz_misc(f, 2060, ops);
}
/* The same where an operand is a local (its name length-prefixed, else null): the error its
   being undefined causes names it. */
static inline i32 qz_vopn(void* f, i32 op, const cell* l, const cell* r, cell* out, const char* ln, const char* rn) {
  /* Two names known at compile time would be stored from a pair of addresses in relocated data,
     which the code block cannot hold: they are made opaque here. */
  __asm__("" : "+r"(ln), "+r"(rn));
  void* ops[6] = {&op, (void*)l, (void*)r, out, (void*)ln, (void*)rn};
  qz_cclear(f, out);
  if (qz_vreal(op, l, r, out)) return 0;
  return qz_misc(f, 2119, ops);
}
/* A number field's value as the access gave it (a real, an integer, a longint or a 64-bit
   integer); anything else is let go of and read as 0. */
static inline double qz_fnum(void* f, cell* c) {
  switch (c->type) {
    case 1: return c->u.real;
    case 8: return (double)*(const short*)c->u.bytes;
    case 9: case 11: return (double)c->u.longint;
    case 25: return (double)*(const i64*)c->u.bytes;
    default: qz_cclear(f, c); return 0.0;
  }
}
static inline void qz_numtext(void* f, double x, cell* out) {
  void* ops[2] = {&x, out};
  qz_misc(f, 2075, ops);
  if (out->type != 33) qz_tinit(out);
}
/* The method entry (slot 40) measures the stack; below the address it leaves room down to, and
   the room an interpreted error method needs (it may ask for that much more), a call asks it
   again (the recursion of a method does not ask at every call). */
#define QZ_LIMIT(f) (*(char**)((char*)(f) + 48))
#define QZ_THRESHOLD(f) (*(volatile i32*)((char*)(f) + 20))
static inline int qz_enter(void* f) {
  char probe;
  char* sp = (char*)&probe;
  char* limit = QZ_LIMIT(f);
  if (__builtin_expect(limit != 0 && sp >= limit, 1)) return 0;
  if (((entry_fn)QZ_SLOTS(f)[40])(f)) return 1;
  i32 room = -1;
  void* ops[1] = {&room};
  qz_misc(f, 2074, ops);
  QZ_LIMIT(f) = room < 0 ? (char*)1 : sp - room + QZ_THRESHOLD(f) + 32768;
  return 0;
}
/* Pointers: a pointer cell holds its reference in a block of its own. One to a local of the
   method is made to the local's own cell, which the runtime resolves while the method runs; it is
   read and written through the path service, a nil one raising the interpreter's error. */
typedef void (*pmake_fn)(void*, i32, cell*, cell*);
typedef void (*pcopy_fn)(void*, const cell*, cell*);
typedef i32 (*paccess_fn)(void*, i32, cell**);
static inline void qz_pinit(cell* c) { c->type = 23; c->marker = 3; c->u.real = 0; c->u.pointer = 0; }
static inline void qz_pcopy(void* f, const cell* from, cell* to) { ((pcopy_fn)QZ_SLOTS(f)[26])(f, from, to); }
static inline void qz_pmake(void* f, cell* target, cell* out) {
  qz_pcopy(f, (const cell*)0, out);
  ((pmake_fn)QZ_SLOTS(f)[24])(f, 1 << 8, target, out);
}
// A nil pointer followed: the interpreter's error.
static inline int qz_pnil(void* f) {
  i32 code = 56;
  void* ops[1] = {&code};
  qz_misc(f, 2082, ops);
  return 1;
}
static inline int qz_paccess(void* f, i32 write, cell* p, cell* value) {
  if (!p->u.pointer) return qz_pnil(f);
  cell* path[4] = {value, p, (cell*)~(unsigned long)0, 0};
  return ((paccess_fn)QZ_SLOTS(f)[25])(f, write, path) != 0;
}
/* What a pointer reaches, or an element of it (n indexes, up to two): read (0) or written (1) as
   the interpreter's line reads or writes it, its errors the interpreter's (an index past the end,
   on what is no array, a value of another kind); or designated (2) for a command to work on. */
static inline int qz_preach(void* f, i32 how, cell* p, cell* value, i32 n, double i, double j) {
  if (!p->u.pointer) return qz_pnil(f);
  cell ci, cj;
  ci.type = 9; ci.marker = 3; ci.u.real = 0; ci.u.longint = qz_round(i);
  cj.type = 9; cj.marker = 3; cj.u.real = 0; cj.u.longint = qz_round(j);
  cell* path[6] = {value, p, (cell*)~(unsigned long)0, n > 0 ? &ci : 0, n > 1 ? &cj : 0, 0};
  if (how == 2) return ((paccess_fn)QZ_SLOTS(f)[28])(f, 512, path) != 0;
  return ((paccess_fn)QZ_SLOTS(f)[25])(f, how | 512, path) != 0;
}
/* A value negated as the interpreter negates an operand: numbers change sign (longints wrap),
   anything else is left as it is. */
static inline void qz_vneg(cell* c) {
  if (c->type == 1) c->u.real = -c->u.real;
  else if (c->type == 9) c->u.longint = (i32)(0u - (unsigned)c->u.longint);
  else if (c->type == 25) *(i64*)c->u.bytes = (i64)(0ull - (unsigned long long)*(i64*)c->u.bytes);
}
static inline int qz_yield(void* f) {
  void* none[1] = {0};
  return ((misc_fn)QZ_SLOTS(f)[)" "54" R"(])(f, )" "2067" R"(, none) != 0 || QZ_ABORT(f);
}
/* A method calling itself runs no loop, and may never end: its calls (counted over the whole
   recursion) give the processor up as loop rounds do, or no other process, nor the quit's abort
   of this one, ever gets a turn. */
static inline int qz_self_call_tick(void* f, unsigned* calls) {
  if (++*calls < )" "1024" R"(u) return 0;
  *calls = 0;
  return qz_yield(f);
}
/* Methods calling each other through their slots run no loop either: those calls are counted in
   the process's area (after the frame, at 56), over every method of the process. */
static inline int qz_call_tick(void* f) { return qz_self_call_tick(f, (unsigned*)((char*)(f) + 56)); }
)";

// kValue: a value of no kind known here (a parameter given anything, what an interpreted method
// gives), held in a value cell of its own; operators and commands reach it through the runtime.
enum class GenType { kNone, kNumber, kBoolean, kText, kRealArray, kLongArray, kTextArray, kBoolArray, kPointer, kValue,
                      kIntArray };
// A number, a text, a boolean or a value of no fixed kind: what a value cell takes.
bool GenCellKind(GenType t) {
  return t == GenType::kNumber || t == GenType::kText || t == GenType::kBoolean || t == GenType::kValue;
}
// What a typing report calls a value's kind, and a parameter's.
std::string GenTypeName(GenType t) {
  switch (t) {
    case GenType::kNumber: return "a number";
    case GenType::kBoolean: return "a boolean";
    case GenType::kText: return "a text";
    case GenType::kPointer: return "a pointer";
    default: return "a value of another kind";
  }
}
std::string GenKindName(char kind) {
  return GenTextKind(kind) ? "a text" : kind == 'b' ? "a boolean" : kind == 'p' ? "a pointer" : "a number";
}
bool GenIsArray(GenType t) {
  return t == GenType::kRealArray || t == GenType::kLongArray || t == GenType::kTextArray || t == GenType::kBoolArray ||
         t == GenType::kIntArray;
}
GenType GenElementOf(GenType t) {
  return t == GenType::kTextArray ? GenType::kText : t == GenType::kBoolArray ? GenType::kBoolean : GenType::kNumber;
}
// The array cell's type for each kind: reals, longints, Unicode texts, booleans.
int GenArrayCellType(GenType t) {
  return t == GenType::kRealArray ? 14 : t == GenType::kLongArray ? 16 : t == GenType::kIntArray ? 15
         : t == GenType::kBoolArray ? 22 : 34;
}

// Commands the generated code runs itself: array declarations and changes, typed declarations.
enum : int {
  kGenCopyArray = 226, kGenRealArray = 219, kGenIntegerArray = 220, kGenLongintArray = 221, kGenTextArray = 222, kGenBooleanArray = 223, kGenInsertElements = 227,
  kGenDeleteElements = 228, kGenSortArray = 229, kGenFindInArray = 230, kGenSizeOfArray = 274, kGenAppendToArray = 911,
  kGenDeclareLongint = 282, kGenDeclareText = 284, kGenDeclareReal = 285, kGenDeclareBoolean = 305,
  kGenDeclarePointer = 301, kGenDeclareBigInteger = 354, kGenDeclareString = 293, kGenDeclareObject = 1216,
};
GenType GenArrayOfCommand(int command) {
  return command == kGenRealArray ? GenType::kRealArray : command == kGenLongintArray ? GenType::kLongArray
         : command == kGenIntegerArray ? GenType::kIntArray
         : command == kGenTextArray ? GenType::kTextArray : command == kGenBooleanArray ? GenType::kBoolArray
                                    : GenType::kNone;
}
GenType GenTypeOfDeclaration(int command) {
  switch (command) {
    case kGenDeclareLongint: case kGenDeclareReal: return GenType::kNumber;
    case kGenDeclareText: return GenType::kText;
    case kGenDeclareBoolean: return GenType::kBoolean;
    case kGenDeclarePointer: return GenType::kPointer;
    default: return GenType::kNone;
  }
}
constexpr int kGenCommandLength = 16;
constexpr int kGenExecuteFormula = 63;
constexpr int kGenExecuteSQL = 820;
constexpr int kGenExecuteMethod = 1007;
constexpr int kGenRunSQLBlock = 947, kGenBeginSQLBlock = 948, kGenEndSQLBlock = 949;
constexpr int kGenCommandNot = 34;
constexpr int kGenCommandTrue = 214;
constexpr int kGenCommandFalse = 215;
constexpr int kGenCommandString = 10;
constexpr int kGenCommandCountParameters = 259;
constexpr int kGenCommandTypeOf = 295;
constexpr int kGenCommandSum = 1;
constexpr int kGenSlotCommand = 0;
constexpr int kGenSetObjectProperty = 1220, kGenObjectProperty = 1224, kGenRemoveObjectProperty = 1226,
              kGenIsObjectDefined = 1231;

// The commands that generated code calls through the command service, by number: the kinds of
// their parameters (n a number, t a text, T a table, p a pointer, a any number, text or boolean, j an
// object the command reads (a number, a text or a boolean given is refused before the call, as the
// interpreter's parse refuses it), V a
// value of no fixed kind, D a process or interprocess variable of no fixed kind by its name, F a
// field of a table, o an operator written alone; x, y and b a local variable the command writes a
// text, a number or a boolean into, O one holding an object (a value of no fixed kind) it changes,
// W one of no fixed kind it makes a value of its own kind (a BLOB),
// L and S one it makes an array of longints or texts, handed over as its designation, or a process
// or interprocess variable of no fixed kind, designated by its name; y and O also take a parameter
// or the result of that kind; R a local array given whole, or any value, as the command reads it;
// A an array that is no local, handed over as its designation: a process or interprocess variable
// of no fixed kind by its name, or what a pointer points to (or a row of it, $p->{i}); d a date,
// which the code holds as a value of no fixed kind (any value given is checked before the call);
// Z a formula the command calls back for each record (a boolean), Y a statement it calls back so
// (a field given a value), K a sort criterion it calls back so (a number or a text) or a direction
// alone;
// those after '|' may be left out) and of
// their result (none for a command that gives none). The commands of records work on the
// current record and selection of the table given, or of the default table.
struct GenCommand {
  int number;
  const char* parameters;
  GenType result;
  bool longint = false;  // its number is a longint: with another it combines as 32-bit integers
};
constexpr GenCommand kGenCommands[] = {
    {10, "a", GenType::kText},       // String of a number, a text or a boolean
    {11, "t", GenType::kNumber},     // Num
    {12, "tn|n", GenType::kText},    // Substring
    {13, "t", GenType::kText},       // Uppercase
    {14, "t", GenType::kText},       // Lowercase
    {15, "tt|n", GenType::kNumber, true},  // Position
    {41, "t|t", GenType::kNone},     // Alert
    {90, "n", GenType::kText},       // Character
    {91, "t", GenType::kNumber, true},     // Character code
    {231, "ttn", GenType::kText},    // Insert text
    {232, "tnn", GenType::kText},    // Delete text
    {233, "ttt", GenType::kText},    // Replace text
    {234, "ttn", GenType::kText},    // Overwrite text
    {8, "n", GenType::kNumber},      // Integer part
    {9, "n", GenType::kNumber},      // Fractional part
    {17, "n", GenType::kNumber},     // Sine
    {18, "n", GenType::kNumber},     // Cosine
    {19, "n", GenType::kNumber},     // Tangent
    {20, "n", GenType::kNumber},     // Arctangent
    {21, "n", GenType::kNumber},     // Exponential
    {22, "n", GenType::kNumber},     // Natural log
    {94, "nn", GenType::kNumber},    // Round
    {95, "nn", GenType::kNumber},    // Truncate
    {98, "nn", GenType::kNumber},    // Modulo
    {99, "n", GenType::kNumber},     // Absolute value
    {539, "n", GenType::kNumber},    // Square root
    {47, "|T", GenType::kNone},      // All records
    {50, "|T", GenType::kNone},      // First record
    {51, "|T", GenType::kNone},      // Next record
    {53, "|T", GenType::kNone},      // Save record
    {58, "|T", GenType::kNone},      // Delete record
    {68, "|T", GenType::kNone},      // Create record
    {76, "|T", GenType::kNumber, true},    // Records in selection
    {83, "|T", GenType::kNumber, true},    // Records in table
    {96, "|T", GenType::kNone},      // Load record
    {110, "|T", GenType::kNone},     // Previous record
    {322, "", GenType::kNumber, true},     // Current process
    {323, "nn", GenType::kNone},           // Delay process
    {330, "n", GenType::kNumber, true},    // Process state
    {335, "", GenType::kNumber, true},     // Count processes
    {343, "", GenType::kNumber, true},     // Count user processes
    {36, "|T", GenType::kBoolean},   // End of selection
    {198, "|T", GenType::kBoolean},  // Before selection
    {200, "|T", GenType::kNone},     // Last record
    {212, "|T", GenType::kNone},     // Unload record
    {243, "|T", GenType::kNumber, true},   // Record number
    {246, "|T", GenType::kNumber, true},   // Selected record number
    {315, "p", GenType::kBoolean},   // Is nil pointer
    {304, "t", GenType::kPointer},   // Pointer from name: to what may be of any kind
    {336, "nxyy|byy", GenType::kNone},  // Process properties
    {155, "t", GenType::kNone},      // On error call
    {277, "TFoa|o", GenType::kNone},  // Query, of a field by an operator and a value
    {49, "TFo|FoFo", GenType::kNone},  // Order by, up to three fields each with its order
    {143, "t|n", GenType::kBoolean},  // Semaphore
    {144, "t", GenType::kNone},       // Clear semaphore
    {652, "t", GenType::kBoolean},    // Test semaphore
    {156, "", GenType::kNone},        // Abort
    {319, "n", GenType::kNone},       // Pause process
    {332, "t", GenType::kNone},       // Use named selection
    {1224, "jt|n", GenType::kValue},  // Object property, of any kind
    {153, "nnnn|ntt", GenType::kNumber, true},  // Open window
    {154, "|n", GenType::kNone},      // Close window
    {1015, "LSS", GenType::kNone},    // Last error stack
    {82, "V", GenType::kBoolean},      // Undefined, of a value of no fixed kind
    {89, "D", GenType::kNone},         // Clear variable, of a process variable of no fixed kind
    {295, "V", GenType::kNumber, true},  // Type of, of a value of no fixed kind
    {380, "n", GenType::kNumber, true},  // Count list items, of a list by its reference
    {378, "nnyx|yb", GenType::kNone},    // Get list item, by position
    {985, "nntx", GenType::kNone},       // Get list item property, of a text
    {621, "n", GenType::kBoolean},       // Is a list
    {1215, "tyyn|S", GenType::kNone},  // Check spelling
    {468, "yyy", GenType::kNone},      // Get mouse
    {365, "y|yyy", GenType::kNone},    // Platform properties
    {1220, "Ota|tatatatatatatatatatatatatata", GenType::kNone},  // Set object property
    {1226, "at", GenType::kNone},      // Remove object property, of the object a value holds
    {1231, "j|t", GenType::kBoolean},  // Is object defined, of an object or one of its properties
    {1225, "j|a", GenType::kValue},    // Copy object
    {1233, "Ot", GenType::kNone},      // Set object property null
    {1227, "OtR", GenType::kNone},     // Set object property array, of an array or one value
    {1217, "a", GenType::kText},       // JSON stringify
    {1218, "t|n", GenType::kValue},    // JSON parse
    {340, "F", GenType::kNone},        // Relate many selection
    {498, "a", GenType::kNone},        // Close resource file, of its reference
    {1129, "a|t", GenType::kNone},     // Assert
    {63, "t", GenType::kNone},         // Execute formula, run by the interpreter in a table of locals of its own
    // Execute method, of a method by its name: its result into a variable of no fixed kind (or `*`
    // for none), then the values it is given.
    {kGenExecuteMethod, "t|Waaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", GenType::kNone},
    {820, "t|DDDDDDDDDDDDDDDDDDDD", GenType::kNone},  // Execute SQL, binding variables by their names
    {822, "|n", GenType::kNone},       // Load SQL records
    {108, "TZ", GenType::kNone},       // Query table by formula, the formula called back for each record
    {48, "TZ", GenType::kNone},        // Query by formula, in the whole table
    {70, "TY", GenType::kNone},        // Apply to selection, the statement called back for each record
    // Order by formula: each criterion a number called back for each record, each maybe followed
    // by its direction.
    {300, "T|KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK", GenType::kNone},
    {73, "TY", GenType::kNone},        // Apply formula to selection
    {207, "TZ", GenType::kNone},       // Query selection by formula
    {647, "TA", GenType::kNone},       // Selection to record numbers
    {1236, "t|an", GenType::kText},    // Document to text
    {861, "t|tt", GenType::kText},     // Create XML document
    {868, "ta", GenType::kNone},       // Set XML element value
    {731, "tx", GenType::kNone},       // Get XML element value
    {722, "t", GenType::kNone},        // Close XML document
    {kGenCommandSum, "R", GenType::kNumber},  // Sum, of a local array (or of a value, which it refuses)
    // The array commands on an array that is no local: those on a local the code runs itself.
    {kGenRealArray, "An|n", GenType::kNone},
    {kGenIntegerArray, "An|n", GenType::kNone},
    {kGenLongintArray, "An|n", GenType::kNone},
    {kGenTextArray, "An|n", GenType::kNone},
    {kGenBooleanArray, "An|n", GenType::kNone},
    {kGenInsertElements, "An|n", GenType::kNone},
    {kGenDeleteElements, "An|n", GenType::kNone},
    {kGenAppendToArray, "Aa", GenType::kNone},
    {kGenSizeOfArray, "A", GenType::kNumber, true},
    {kGenSortArray, "A|AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", GenType::kNone},  // several arrays, the last maybe an operator
    {kGenCopyArray, "AA", GenType::kNone},
    {907, "Aa", GenType::kNumber, true},  // Count in array
    {23, "d", GenType::kNumber, true},    // Day of
    {273, "t", GenType::kBoolean},        // Is in set
    {604, "W|WWWWWWWWWWWWWWWWWWWWWWWWWWWWW", GenType::kNone},  // Declare BLOB, of locals that become BLOBs
    {550, "nWn|o", GenType::kNone},       // Longint to BLOB, appended (*)
    {548, "nWn|o", GenType::kNone},       // Integer to BLOB, appended (*)
    {526, "tV", GenType::kNone},          // BLOB to document
    {606, "Wn|n", GenType::kNone},       // Set BLOB size, of a local that becomes the BLOB
    {605, "V", GenType::kNumber, true},  // BLOB size, of a value of no fixed kind
    {926, "|aaaaaaaa", GenType::kNone},   // Journal request A
    {927, "|aaaaaaaa", GenType::kNone},   // Journal request B
    {1312, "|aaaaaaaa", GenType::kNone},  // Journal request C
};

// The kind a command writes into a local given at a parameter of that letter, else kNone.
GenType GenWrittenKind(char letter) {
  switch (letter) {
    case 'x': return GenType::kText;
    case 'y': return GenType::kNumber;
    case 'b': return GenType::kBoolean;
    case 'O': case 'W': return GenType::kValue;
    case 'L': return GenType::kLongArray;
    case 'S': return GenType::kTextArray;
    default: return GenType::kNone;
  }
}
// The text of a text constant or of an SQL line, upper-cased (ASCII).
std::string GenTokenText(const StandinToken& t) {
  if (t.size < 5 || t.size < 5 + int32_t(t.bytes[4])) return std::string();
  return StandinUpper(std::string(reinterpret_cast<const char*>(t.bytes + 5), t.bytes[4]));
}
// The names the typing's reports give the commands of values; another is "the command" of its line.
std::string GenCommandName(int number) {
  static const std::map<int, const char*> names = {
      {8, "Integer part"}, {9, "Fractional part"}, {11, "Num"}, {12, "Substring"}, {13, "Uppercase"},
      {14, "Lowercase"}, {15, "Position"}, {16, "Length"}, {17, "Sine"}, {18, "Cosine"}, {19, "Tangent"},
      {20, "Arctangent"}, {21, "Exponential"}, {22, "Natural log"}, {41, "Alert"}, {90, "Character"},
      {91, "Character code"}, {94, "Round"}, {95, "Truncate"}, {98, "Modulo"}, {99, "Absolute value"},
      {231, "Insert text"}, {232, "Delete text"}, {233, "Replace text"}, {234, "Overwrite text"},
      {539, "Square root"}};
  const auto found = names.find(number);
  return found == names.end() ? "the command" : found->second;
}
// A command as the user writes it, from the command catalog; its number when the catalog has none.
std::string GenCatalogName(int number) {
  static const std::map<int, const char*> names = {
#include "StandinCommandNames.inc"
  };
  const auto found = names.find(number);
  return found == names.end() ? std::to_string(number) : "\"" + std::string(found->second) + "\"";
}
const GenCommand* GenFindCommand(int number) {
  for (const GenCommand& known : kGenCommands)
    if (known.number == number) return &known;
  return nullptr;
}
// The parameter letters of a command call given `count` parameters, the optional ones included.
std::string GenGivenKinds(const GenCommand& spec) {
  const std::string kinds = spec.parameters;
  const size_t required = kinds.find('|') == std::string::npos ? kinds.size() : kinds.find('|');
  return kinds.substr(0, required) + (required < kinds.size() ? kinds.substr(required + 1) : "");
}
size_t GenRequiredKinds(const GenCommand& spec) {
  const std::string kinds = spec.parameters;
  return kinds.find('|') == std::string::npos ? kinds.size() : kinds.find('|');
}

// For a command of the table at token j of the line: each local variable given alone at a
// parameter it writes, with the kind it writes there.
std::vector<std::pair<size_t, GenType>> GenWrittenLocals(const StandinLine& line, size_t j) {
  std::vector<std::pair<size_t, GenType>> found;
  if (line[j].kind != kGenCommand || j + 1 >= line.size() || line[j + 1].kind != kGenOpen) return found;
  const GenCommand* spec = GenFindCommand(GenWord(line[j].bytes + 2));
  if (!spec) return found;
  const std::string given = GenGivenKinds(*spec);
  size_t position = 0;
  int depth = 0;
  for (size_t k = j + 2; k < line.size(); ++k) {
    const uint8_t kind = line[k].kind;
    if (kind == kGenOpen || kind == kGenOpenBrace) ++depth;
    if ((kind == kGenClose || kind == kGenCloseBrace) && depth-- == 0) break;
    if (kind == kGenSeparator && depth == 0) ++position;
    const bool alone = (line[k - 1].kind == kGenOpen || line[k - 1].kind == kGenSeparator) && k + 1 < line.size() &&
                       (line[k + 1].kind == kGenSeparator || line[k + 1].kind == kGenClose);
    if (depth == 0 && kind == kGenLocalVariable && alone && position < given.size() &&
        GenWrittenKind(given[position]) != GenType::kNone)
      found.emplace_back(k, GenWrittenKind(given[position]));
  }
  return found;
}

// A value's C: a number or a boolean expression, or for a text the address of its cell; `owned`
// when that cell is a temporary of the statement (a variable may take its text over).
struct GenValue {
  GenType type = GenType::kNone;
  std::string c;
  bool owned = false;
  bool integral = false;  // a longint: with another it combines as 32-bit integers
  // An integer field's value: of 16, 32 or 64 bits (the compiler is not told), combined as a real
  // where that gives the interpreter's result.
  bool wide = false;
  GenType pointee = GenType::kNone;  // a pointer: the kind of what it points to, when known
  bool written = false;  // a local a command writes: `c` the address of its cell
  // A parameter or the result a command writes: its variable, read back from the cell `c` after.
  std::string writeBack = {};
  // A command's parameter of letter 'o' (`c` the operator's code) or 'F' (`c` its field and table
  // words), else 0.
  char letter = 0;
  // A local of no fixed kind read as it is: its name, which the error its being undefined causes
  // in an operator gives.
  std::string local = {};
};

struct GenLocal {
  GenType type = GenType::kNone;
  std::string c;
  bool integral = false;  // declared longint: every value it takes is rounded
  bool declared = false;  // by a typed declaration: a value of another kind is converted to its kind
  bool rows = false;      // an array declared with rows and columns: its elements have two indexes
  // A pointer is taken to it: it lives in a value cell (`cell`), `c` its value there.
  bool addressed = false;
  std::string cell;
  GenType pointee = GenType::kNone;  // a pointer: the kind of what every value it is given points to
  bool holdsArrays = false;  // a value of no fixed kind that array commands make an array
  bool bigInteger = false;   // declared a 64-bit integer: held in a value cell, every value converted
  bool object = false;       // declared an object: held in a value cell that takes objects alone
};

class MethodGenerator {
 public:
  MethodGenerator(const std::vector<StandinLine>& lines, size_t self, const std::vector<GeneratedMethodInfo>& methods,
                  bool rangeChecking, StandinTextPool& texts, const StandinGlobals* globals,
                  const StandinFields* fields = nullptr)
      : fLines(lines), fSelf(self), fMethods(methods), fRangeChecking(rangeChecking), fTexts(texts),
        fGlobals(globals), fFields(fields) {}

  GeneratedMethod Run();
  std::map<std::string, StandinWriteKind> Writes();
  // By parameter, 't' declared a text, else 'n'; empty when the parameters cannot be generated.
  std::string ParameterKinds(std::string* why) {
    if (!FindParameterEvidence()) {
      if (why) *why = fWhy;
      return std::string();
    }
    return fParameterKinds;
  }

 private:
  static bool ConvertedByCall(char kind, const GenValue& arg);
  static bool ConvertingCall(const GeneratedMethodInfo& callee, bool self, const std::vector<GenValue>& args,
                             bool wanted);
  void EmitConvertingCall(size_t number, size_t count, const std::string& result, const std::string& list,
                          const std::string& direct);
  bool SelfConverting(const std::vector<GenValue>& args, bool wanted) const;
  // Whether a parameter takes numbers only: a caller giving it another value is refused at the call.
  bool TakesNumbers() const { return fParameterKinds.find('n') != std::string::npos; }
  bool Fail(const std::string& why) {
    if (fWhy.empty()) fWhy = why;
    return false;
  }
  // A value whose kind the typing knows given to a command's parameter of numbers or of texts that
  // takes none of it: the command refuses it (59) as interpreted, a fault of the typing told with
  // the line. `first` is the value's first token, named when it is a variable alone.
  void NoteKindRefused(int command, size_t position, char takes, const GenValue& value, size_t first, size_t end) {
    if (Typing() || (takes != 'n' && takes != 't')) return;
    const bool number = value.type == GenType::kNumber, text = value.type == GenType::kText;
    if ((!number && !text && value.type != GenType::kBoolean) || (takes == 'n' ? number : text)) return;
    std::string named;
    if (end == first + 1 && (KindAt(first) == kGenLocalVariable || KindAt(first) == kGenParameter))
      named = " (" + (KindAt(first) == kGenLocalVariable ? "$" + LocalName(*At(first))
                                                         : "$" + std::to_string(int16_t(GenWord(At(first)->bytes + 2)))) + ")";
    fRefusedValues.emplace_back(int32_t(fLine - fLines.data()) + 1,
                                "parameter " + std::to_string(position) + " of " + GenCommandName(command) + " takes " +
                                    GenKindName(takes) + " and is given " + GenTypeName(value.type) + named);
  }
  // Token access on the current line.
  const StandinToken* At(size_t i) const { return i < fLine->size() ? &(*fLine)[i] : nullptr; }
  uint8_t KindAt(size_t i) const { return i < fLine->size() ? (*fLine)[i].kind : uint8_t(kGenEndOfLine); }

  std::string LocalName(const StandinToken& t) const {
    return std::string(reinterpret_cast<const char*>(t.bytes + 3), t.bytes[2]);
  }
  // A local's name as a length-prefixed C literal; null for none.
  static std::string LocalNameLiteral(const std::string& name) {
    if (name.empty()) return "0";
    std::string bytes;
    for (unsigned char c : std::string(1, char(std::min<size_t>(name.size(), 255))) + name.substr(0, 255)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      bytes += hex;
    }
    return "\"" + bytes + "\"";
  }
  // A process or interprocess variable the code holds: its cell (a C expression) and kind.
  const StandinGlobal* Global(const StandinToken& t, std::string* cell) {
    const bool interprocess = t.kind == kGenInterprocessVariable;
    const std::string key = StandinGlobalKey(interprocess, LocalName(t));
    auto found = fGlobals ? fGlobals->find(key) : StandinGlobals::const_iterator();
    if (!fGlobals || found == fGlobals->end()) {
      // Its kind comes from a line giving it a constant (the typing).
      Fail(std::string(interprocess ? "the interprocess variable <>" : "the process variable ") + LocalName(t) +
           ", of no known kind");
      return nullptr;
    }
    if (found->second.kind == StandinGlobalKind::kText && !TextsAllowed()) return nullptr;
    fGlobalsUsed.insert(key);
    *cell = std::string(interprocess ? "QZ_IPV" : "QZ_PV") + "(f, " + std::to_string(found->second.offset) + ")";
    return &found->second;
  }
  bool GlobalOperand(size_t& i, GenValue& out);
  bool GlobalAssignment();
  bool GlobalForLoop();
  void EmitTextWriteBack(const GenValue& written);
  bool DeclareFixedTexts();
  bool CharacterOf(size_t& i, GenValue& text);
  void ForBound(GenValue& bound, const char* otherwise);
  bool NamedElementAssignment(const StandinToken& t);
  // A block of its own for a call of a service, its cells declared within.
  void OpenServiceBlock() {
    NoteCall();
    Emit("{");
    ++fIndent;
  }
  // An element of a variable reached by its name, read into the cell or written from it
  // (`selector` 2090 or 2094), in the block the caller opened.
  void EmitNamedElement(const StandinToken& t, const GenValue& index, const std::string& cell, int selector) {
    Emit("double qx = " + index.c + "; i32 qc = " + Checking() + ";");
    Emit(NamedVariableOperands(t, cell));
    Emit("void* qe[5] = {ops[0], ops[1], &qx, ops[2], &qc};");
    Emit("if (qz_misc(f, " + std::to_string(selector) + ", qe)) " + OnRaise());
  }
  // The operands of the services of a variable reached by its name (its scope, its name, the cell
  // `cell`), declared in the block the caller opened.
  std::string NamedVariableOperands(const StandinToken& t, const std::string& cell) const {
    std::string name;
    for (int32_t k = 2; k < 3 + int32_t(t.bytes[2]) && k < t.size; ++k) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", t.bytes[k]);
      name += hex;
    }
    return "static const u8 qn[] = \"" + name + "\"; i32 qs = " + (t.kind == kGenInterprocessVariable ? "2" : "1") +
           "; void* ops[3] = {&qs, (void*)qn, (void*)" + cell + "};";
  }
  // A field that the declarations name (of a table, or of a subtable of one): where it is and its kind.
  struct GenField {
    int32_t table = 0, field = 0, sub = 0;  // sub: the field below the subtable field `field`, else 0
  };
  bool Field(const StandinToken& t, GenField* out, int32_t* kind);
  // The field service reads the field into the cell or writes the cell's value into it, on the
  // current record (and for a subtable's field its current subrecord).
  void EmitFieldAccess(const GenField& where, bool write, const std::string& cell) {
    if (where.sub == 0) {
      Emit("i32 qt = " + std::to_string(where.table) + ", qf = " + std::to_string(where.field) + ";");
      Emit("void* ops[3] = {&qt, &qf, " + cell + "};");
      EmitRaising(std::string("qz_misc(f, ") + (write ? "2065" : "2064") + ", ops)");
      return;
    }
    Emit("short qw[4] = {" + std::to_string(where.field) + ", " + std::to_string(where.table) + ", 1, " +
         std::to_string(where.sub) + "};");
    Emit("void* ops[2] = {qw, " + cell + "};");
    EmitRaising(std::string("qz_misc(f, ") + (write ? "2081" : "2080") + ", ops)");
  }
  // As CellOf, a longint in a longint cell `w`.
  std::string LongintCellOf(const GenValue& value) {
    if (value.type != GenType::kNumber || !value.integral) return CellOf(value);
    Emit("cell w; w.type = 9; w.marker = 3; w.u.real = 0; w.u.longint = qz_round(" + value.c + ");");
    return "&w";
  }
  // A value as a cell for a service, within a block the caller opened: a text's own cell, or a
  // number or boolean in a cell `w` of the block.
  std::string CellOf(const GenValue& value, const std::string& w = "w") {
    if (value.type == GenType::kText || value.type == GenType::kValue || value.type == GenType::kPointer) return value.c;
    if (value.type == GenType::kBoolean)
      Emit("cell " + w + "; " + w + ".type = 6; " + w + ".marker = 3; " + w + ".u.real = 0; " + w + ".u.boolean = (u8)((" +
           value.c + ") != 0);");
    else
      Emit("cell " + w + "; " + w + ".type = 1; " + w + ".marker = 3; " + w + ".u.real = " + value.c + ";");
    return "&" + w;
  }
  // A value cell of the method, undefined until a statement gives it a value; what it holds is let
  // go of when the statement ends (and when the method leaves early).
  std::string ValueTemp() {
    std::string name = "c" + std::to_string(fTemps++);
    fDeclarations += "  cell " + name + "; qz_vinit(&" + name + ");\n";
    fValueCells.push_back(name);
    fStatementValues.push_back(name);
    return name;
  }
  std::vector<std::pair<int32_t, std::string>> fRefusedValues;  // by line, as GeneratedMethod::refusedValues
  bool fWholeCells = false;  // a local of no fixed kind read as its cell, an array it holds too
  bool ValueParameter(int n) const { return fValueParameters.count(n) != 0; }
  bool Table(const StandinToken& t, int32_t* table);
  bool FieldOperand(size_t& i, GenValue& out);
  bool FieldAssignment();
  bool Typing() const { return fTyping; }
  std::string Temp(const char* type) {
    std::string name = "t" + std::to_string(fTemps++);
    fDeclarations += std::string("  ") + type + " " + name + " = 0;\n";
    return name;
  }
  void Emit(const std::string& text) {
    if (!fTyping) fBody += std::string(size_t(fIndent) * 2, ' ') + text + "\n";
  }
  // Range-checked code keeps its line at every statement; other code only before a call that can
  // raise an error (a command, a method, a service of texts), so that the error names its line.
  void NoteCall() {
    if (!fRangeChecking) EmitLine();
  }
  void EmitLine() { Emit("QZ_LINE(f) = " + std::to_string(fLineNumber) + ";"); }
  // What follows a service that raised an error: the statement stops (its temporaries let go at
  // its end), the method when the process aborts. A condition drops the rest of its expression, as
  // the interpreter's does: If and While then go as for false, Until ends its loop, and a Case
  // branch is not taken, nor any after it (the scan goes on to Else or End case).
  std::string OnRaise() {
    if (fForHeadLine != 0) return ForHeadRaised();
    if (!fStatementStops && !fConditionFailed.empty()) {
      fConditionJumped = fConditionJumped || !Typing();
      return "{ if (QZ_ABORT(f)) goto qz_exit; " + fConditionFailed + " = 1; goto qz_c" + std::to_string(fConditionLabel) + "; }";
    }
    if (!fStatementStops) return "{ if (QZ_ABORT(f)) goto qz_exit; }";
    fStatementLabelUsed = fStatementLabelUsed || !Typing();
    return "{ if (QZ_ABORT(f)) goto qz_exit; goto qz_s" + std::to_string(fLineNumber) + "; }";
  }
  // Whether cell `c` holds nothing or a value of a plain kind (string, real, text, date, boolean,
  // integer, longint, time, fixed string, Unicode text), not a designation (marker 1).
  static std::string HoldsPlainValue(const std::string& c) {
    return "((" + c + ")->type == 5 || ((" + c + ")->type < 34 && (" + c + ")->marker != 1 && ((0x201000B77ull >> (" + c +
           ")->type) & 1)))";
  }
  // The check of a command's parameter cells p (after its result) before it is called.
  std::string ParameterCheck(int command, size_t count) {
    return "{ i32 qc = " + std::to_string(command) + ", qn = " + std::to_string(count) +
           "; void* qo[3] = {&qc, &qn, p + 1}; if (qz_misc(f, 2093, qo)) " + OnRaise() + " }";
  }
  // A call that answers whether it raised an error.
  void EmitRaising(const std::string& call) {
    NoteCall();
    Emit("if (" + call + ") " + OnRaise());
  }
  // A text cell of the method, empty until a statement fills it; its text is let go of when the
  // statement ends (and when the method leaves early).
  // A cell of the method that a service fills with a value (no text: nothing to let go of).
  std::string CellTemp() {
    std::string name = "c" + std::to_string(fTemps++);
    fDeclarations += "  cell " + name + "; " + name + ".type = 5; " + name + ".marker = 3;\n";
    return name;
  }
  // A pointer cell of the method, nil until a statement makes a pointer in it; its block goes when
  // the method leaves.
  std::string PointerTemp() {
    std::string name = "c" + std::to_string(fTemps++);
    fDeclarations += "  cell " + name + "; qz_pinit(&" + name + ");\n";
    fPointerCells.push_back(name);
    return name;
  }
  bool Dereference(size_t& i, GenValue& value);
  // The indexes after a dereference ({i} or {i}{j}), read as numbers: their C, up to two.
  bool PointerIndexes(size_t& i, std::vector<std::string>& indexes);
  std::string PointerReach(int how, const std::string& pointer, const std::string& cell,
                           const std::vector<std::string>& indexes) const {
    return "qz_preach(f, " + std::to_string(how) + ", " + pointer + ", " + cell + ", " + std::to_string(indexes.size()) +
           ", " + (indexes.size() > 0 ? indexes[0] : std::string("0")) + ", " +
           (indexes.size() > 1 ? indexes[1] : std::string("0")) + ")";
  }
  bool PointerAssignment(const GenLocal& pointer);
  std::string TextTemp() {
    std::string name = "c" + std::to_string(fTemps++);
    fDeclarations += "  cell " + name + "; qz_tinit(&" + name + ");\n";
    fTextCells.push_back(name);
    return name;
  }
  void ReleaseStatementTexts() {
    for (const std::string& name : fStatementTexts) Emit("qz_trelease(f, &" + name + ");");
    fStatementTexts.clear();
    for (const std::string& name : fStatementValues) Emit("qz_cclear(f, &" + name + ");");
    fStatementValues.clear();
  }
  // A condition that needed text or value temporaries is read before they go.
  std::string SettleCondition(const std::string& condition) {
    if ((fStatementTexts.empty() && fStatementValues.empty()) || Typing()) return condition;
    std::string name = Temp("int");
    Emit(name + " = " + condition + ";");
    ReleaseStatementTexts();
    return name;
  }
  bool TextConstant(const StandinToken& t, GenValue& out);
  // Outside Unicode mode the runtime's text services are not those of Unicode texts: a method
  // with a text value of any origin stays interpreted.
  bool TextsAllowed() {
    if (!fTexts.unicode) return Fail("a text in code not compiled in Unicode mode");
    return true;
  }
  // The locals given alone to the command, `Command($x)`, at each such call of every line.
  std::vector<std::string> LocalsGivenAloneTo(int command) const {
    std::vector<std::string> names;
    for (const StandinLine& line : fLines)
      for (size_t j = 0; j + 3 < line.size(); ++j)
        if (line[j].kind == kGenCommand && GenWord(line[j].bytes + 2) == command && line[j + 1].kind == kGenOpen &&
            line[j + 2].kind == kGenLocalVariable && line[j + 3].kind == kGenClose)
          names.push_back(LocalName(line[j + 2]));
    return names;
  }
  // Whether a line gives the local what a method call gives: a call giving none (its error handled,
  // or no line of it giving its result) leaves the interpreter's variable as it was, which a number
  // result does not tell.
  bool GivenACallsResult(const std::string& name) const {
    for (const StandinLine& line : fLines) {
      if (line.size() < 3 || line[0].kind != kGenLocalVariable || line[1].kind != kGenAssignment ||
          LocalName(line[0]) != name)
        continue;
      for (const StandinToken& t : line)
        if (t.kind == kGenMethod) return true;
    }
    return false;
  }
  // Whether Sum's parameter from token i is generated: a field alone (the command sums it over the
  // selection) or a local array, not what a pointer points to (summed over its elements, which the
  // command does given the tokens), a field within an expression, or a local that is no array (a
  // variable it sums as none).
  bool SumsAValue(size_t i, bool alone) {
    if (alone && KindAt(i) == kGenLocalVariable) return GenIsArray(fLocals[LocalName(*At(i))].type);
    if (alone && KindAt(i) == kGenField) return true;
    for (int depth = 0; i < fLine->size(); ++i) {
      const uint8_t kind = KindAt(i);
      if (kind == kGenOpen || kind == kGenOpenBrace) ++depth;
      if ((kind == kGenClose || kind == kGenCloseBrace) && depth-- == 0) break;
      if (kind == kGenSeparator && depth == 0) break;
      if (kind == kGenField || kind == kGenPointer) return false;
    }
    return true;
  }
  // Whether the line assigns a local or the result declared of a kind.
  bool TargetDeclared() {
    if (fLine->size() < 2 || KindAt(1) != kGenAssignment) return false;
    const StandinToken& target = (*fLine)[0];
    if (target.kind == kGenParameter && GenWord(target.bytes + 2) == 0) return fResultDeclared;
    if (target.kind != kGenLocalVariable) return false;
    const auto found = fLocals.find(LocalName(target));
    return found != fLocals.end() && found->second.declared;
  }
  // Whether the line assigns a local or the result not declared of a kind, which then holds a value
  // of no fixed kind (a value cell, undefined until a line gives it a value).
  bool RefusedIntoValue() {
    if (fLine->size() < 2 || KindAt(1) != kGenAssignment) return false;
    const StandinToken& target = (*fLine)[0];
    if (target.kind == kGenParameter) return GenWord(target.bytes + 2) == 0 && !fResultDeclared;
    return target.kind == kGenLocalVariable && !TargetDeclared();
  }
  // Whether the line reads `$t:=$t+a+b...`, each part a text of any kind but the variable itself:
  // tried as types alone first, so that nothing is generated for a line that does not fit.
  bool AppendsToItself(const StandinToken& target) {
    if (target.kind != kGenLocalVariable || KindAt(2) != kGenLocalVariable || LocalName((*fLine)[2]) != LocalName(target))
      return false;
    const bool typing = fTyping;
    const std::string why = fWhy;
    fTyping = true;
    // A part that reads the variable in any form (within parentheses, an index...) would read it
    // as the appends change it: such a line is joined as a whole first.
    bool fits = fLine->size() > 3;
    for (size_t j = 3; fits && j < fLine->size(); ++j)
      fits = KindAt(j) != kGenLocalVariable || LocalName((*fLine)[j]) != LocalName(target);
    for (size_t j = 3; fits && j < fLine->size();) {
      if (KindAt(j) != kGenOperator || At(j)->bytes[2] != kGenPlus) {
        fits = false;
        break;
      }
      ++j;
      const bool itself = KindAt(j) == kGenLocalVariable && LocalName((*fLine)[j]) == LocalName(target);
      GenValue part;
      fits = !itself && Operand(j, part) && part.type == GenType::kText && KindAt(j) != kGenOpenBrace;
    }
    fTyping = typing;
    fWhy = why;
    return fits;
  }
  // Whether the line reads `$t:=a+b`, each a text constant or another text variable.
  bool JoinsTwoOthers(const StandinToken& target) const {
    if (target.kind != kGenLocalVariable || fLine->size() != 5 || KindAt(3) != kGenOperator || At(3)->bytes[2] != kGenPlus)
      return false;
    for (size_t j : {size_t(2), size_t(4)}) {
      const StandinToken& part = (*fLine)[j];
      if (part.kind == kGenConstant) {
        if (part.bytes[2] != 0) return false;
        continue;
      }
      if (part.kind != kGenLocalVariable || LocalName(part) == LocalName(target)) return false;
      auto found = fLocals.find(LocalName(part));
      if (found == fLocals.end() || found->second.type != GenType::kText) return false;
    }
    return true;
  }
  bool CommandCall(size_t& i, GenValue* out);
  // Whether the method gives its result whatever way its lines run: a line assigns or declares it
  // outside control statements, in both branches of an If, in every branch of a Case of with an
  // Else, or in a Repeat (a While or For may run no round).
  bool GivesResultOnEveryWay() const {
    bool gives = false;
    for (size_t k = 0; k < fLines.size(); ++k) gives = BlockGivesResult(k) || gives;
    return gives;
  }
  uint8_t LineKind(size_t k) const { return k < fLines.size() && !fLines[k].empty() ? fLines[k][0].kind : uint8_t(kGenComment); }
  // From line k to the line that closes its block (k left there): whether a statement gives the result.
  bool BlockGivesResult(size_t& k) const {
    bool gives = false;
    for (; k < fLines.size(); ) {
      const StandinLine& line = fLines[k];
      const uint8_t kind = LineKind(k);
      if (kind == kGenElse || kind == kGenEndIf || kind == kGenEndWhile || kind == kGenEndCase || kind == kGenEndFor ||
          kind == kGenUntil || kind == kGenCaseBranch)
        return gives;
      ++k;
      if (kind == kGenIf) {
        const bool then = BlockGivesResult(k);
        bool otherwise = false;
        if (LineKind(k) == kGenElse) otherwise = BlockGivesResult(++k);
        ++k;
        gives = gives || (then && otherwise);
      } else if (kind == kGenCaseOf) {
        BlockGivesResult(k);  // what stands before the first branch runs at no branch
        bool every = true, otherwise = false;
        while (LineKind(k) == kGenCaseBranch || LineKind(k) == kGenElse) {
          otherwise = otherwise || LineKind(k) == kGenElse;
          every = BlockGivesResult(++k) && every;
        }
        ++k;
        gives = gives || (every && otherwise);
      } else if (kind == kGenWhile || kind == kGenFor) {
        BlockGivesResult(k);
        ++k;
      } else if (kind == kGenRepeat) {
        gives = BlockGivesResult(k) || gives;
        ++k;
      } else if (kind == kGenParameter && int16_t(GenWord(line[0].bytes + 2)) == 0 && line.size() > 1 &&
                 line[1].kind == kGenAssignment) {
        gives = true;
      } else if (kind == kGenCommand && GenWord(line[0].bytes + 2) == kGenDeclareText) {
        for (const StandinToken& t : line) gives = gives || (t.kind == kGenParameter && int16_t(GenWord(t.bytes + 2)) == 0);
      }
    }
    return gives;
  }
  bool WrittenParameter(const StandinToken& t, int command, GenType written, GenValue& value);
  // The parameter number of a write-back target ("p3"), 0 for the result.
  static int WrittenNumber(const std::string& target) { return target == "r0" ? 0 : std::atoi(target.c_str() + 1); }
  std::vector<std::pair<std::string, GenType>> fWrittenCells;  // held cells of parameters commands write
  bool ArrayStatement(int command);
  bool ElementOperand(size_t& i, const GenLocal& array, GenValue& out);
  bool ElementAssignment(const GenLocal& array);
  bool ElementKindRefused(const GenLocal& array, const GenValue& value);
  bool RowElementOperand(size_t& i, const GenLocal& array, const GenValue& row, GenValue& out);
  // From the brace after an array: the index, the assignment, the value, the end of the line.
  bool ElementIndexThenValue(size_t& i, const GenLocal& array, GenValue& index, GenValue& value) {
    if (!GenIsArray(array.type)) return Fail("an index on a variable that is no array");
    if (!BracedIndex(i, index)) return false;
    if (KindAt(i) != kGenAssignment) return Fail("an element of a two-dimensional array");
    ++i;
    return Expression(i, value) && ExpectEnd(i);
  }
  // The same for an array held in a value cell, or by its name: a value an array may hold.
  bool IndexThenHeldValue(size_t& i, GenValue& index, GenValue& value) {
    if (!BracedIndex(i, index)) return false;
    if (KindAt(i) != kGenAssignment) return Fail("an element of a two-dimensional array");
    ++i;
    if (!Expression(i, value) || !ExpectEnd(i)) return false;
    if (!GenCellKind(value.type)) return Fail("an element given a value it cannot hold");
    return true;
  }
  bool Declaration(int command);
  bool ObjectPropertyService(int command, std::vector<GenValue>& args, const std::string& resultCell,
                             const GenValue* out);
  bool BigIntegerDeclaration();
  bool ObjectDeclaration();
  bool AssignsParameter(int n) const {
    for (const StandinLine& line : fLines)
      if (line.size() > 1 && line[0].kind == kGenParameter && int16_t(GenWord(line[0].bytes + 2)) == n &&
          line[1].kind == kGenAssignment)
        return true;
    return false;
  }
  bool DeclareLocals();
  std::string Checking() const { return fRangeChecking ? "1" : "0"; }

  bool FindParameterEvidence();
  bool IndirectParameter(size_t& i, GenValue& out);
  // From an opening brace: the index within and its closing brace; a number. A value of no kind
  // known here is taken as the interpreter takes an index: a number, else its error.
  bool BracedIndex(size_t& i, GenValue& index) {
    ++i;
    if (!Expression(i, index)) return false;
    if (KindAt(i) != kGenCloseBrace) return Fail("an index not closed");
    ++i;
    if (index.type == GenType::kValue) {
      const std::string number = Typing() ? "0" : Temp("double");
      if (!Typing()) {
        NoteCall();
        Emit("{ const cell* qi = " + index.c + "; if (qi->type == 1) " + number + " = qi->u.real; else if (qi->type == 9) " +
             number + " = qi->u.longint; else if (qi->type == 25) { cell qv; qz_vinit(&qv); i32 qk = 1; void* ops[3] = " +
             "{&qk, (void*)qi, &qv}; qz_misc(f, 2088, ops); " + number + " = qz_greal(&qv); qz_cclear(f, &qv); } else { " +
             "i32 code = 7; void* ops[1] = {&code}; qz_misc(f, 2082, ops); " + OnRaise() + " } }");
      }
      index = {GenType::kNumber, number};
    } else if (index.type == GenType::kText) {
      // A text is no index, whatever it holds: the interpreter's error 7.
      const std::string number = Typing() ? "0" : Temp("double");
      if (!Typing()) {
        NoteCall();
        Emit(number + " = 0; { i32 code = 7; void* ops[1] = {&code}; qz_misc(f, 2082, ops); " + OnRaise() + " }");
      }
      index = {GenType::kNumber, number};
    }
    if (index.type != GenType::kNumber) return Fail("an index that is not a number");
    return true;
  }
  bool fIndirect = false;  // it reads ${n}: its caller's cells are at hand in the body
  // The kind of the parameter of another generated method that token i of the line is given
  // whole as ('n', 't' or 'T'), else 0.
  char PassedOnKind(const StandinLine& line, size_t i) const;
  bool InferLocals();
  std::set<std::string> LocalsReadUnassigned() const;
  bool Statement(size_t lineIndex);
  bool Expression(size_t& i, GenValue& out);
  bool Operand(size_t& i, GenValue& out);
  bool Combine(GenValue& acc, uint8_t op, GenValue operand);
  bool CombineValues(GenValue& acc, uint8_t op, const GenValue& b);
  bool MethodCall(size_t& i, GenValue* out);
  bool Arguments(size_t& i, std::vector<GenValue>& args);
  // `named`: the local or parameter as a typing report names it (none for a field's cell).
  bool Assign(const std::string& target, GenType targetType, const GenValue& value, const std::string& named = {});
  // Whether the variable of that C is declared longint.
  bool Integral(const std::string& target) const {
    for (const auto& [name, local] : fLocals)
      if (local.integral && local.c == target) return true;
    return false;
  }
  void LoopTick() { Emit("if (++qz_rounds >= " + std::to_string(kGenRoundsPerYield) + ") { qz_rounds = 0; if (qz_yield(f)) goto qz_exit; }"); }
  bool ExpectEnd(size_t i) {
    if (KindAt(i) != kGenEndOfLine) return Fail("more after the statement");
    return true;
  }

  const std::vector<StandinLine>& fLines;
  size_t fSelf;
  const std::vector<GeneratedMethodInfo>& fMethods;
  bool fRangeChecking;
  std::set<int> fIntegralParameters;  // declared longint
  int32_t fLineNumber = 0;  // of the statement being generated, from 1
  bool fStatementStops = false;      // it is no control statement: an error skips its rest
  // The condition being read: the flag an error sets and the label it goes to, past the rest.
  std::string fConditionFailed;
  int fConditionLabel = 0;
  bool fConditionJumped = false;
  bool fStatementLabelUsed = false;  // its end label qz_sN is jumped to
  StandinTextPool& fTexts;
  const StandinGlobals* fGlobals;
  const StandinFields* fFields;
  std::set<std::string> fGlobalsUsed;
  std::vector<std::string> fTextCells;       // every text cell of the method
  std::vector<std::string> fPointerCells;    // every pointer cell of the method's temporaries
  int fAddressedCells = 0;                   // the locals pointers are made to, in qz_cells
  std::vector<std::string> fStatementTexts;  // the temporaries of the running statement
  std::vector<std::string> fValueCells;      // every value cell of the method's temporaries
  std::vector<std::string> fStatementValues;  // those of the running statement
  GenType fResultType = GenType::kNone;
  bool fResultDeclared = false;
  const StandinLine* fLine = nullptr;
  bool fTyping = false;
  // Typing: an operator on a value of no known kind, or a command given one (checked before the
  // call), was met: either may raise the interpreter's error, and the line then assigns nothing.
  bool fMayRefuse = false;
  bool fKindsOnly = false;
  // The temporaries of calls of the method itself, by their C: when each is no value (the call
  // gave none).
  std::map<std::string, std::string> fMissing;
  std::string Missing(const std::string& a, const std::string& b) const {
    auto one = [&](const std::string& c) {
      auto found = fMissing.find(c);
      return found == fMissing.end() ? std::string() : found->second;
    };
    const std::string l = one(a), r = one(b);
    return l.empty() ? r : r.empty() ? l : "(" + l + " || " + r + ")";
  }  // only the kinds of values are looked for: nothing is taken on trust
  std::string fWhy;
  std::string fBody, fDeclarations;
  int fIndent = 1;
  int fTemps = 0;
  int fLabels = 0;
  std::map<std::string, GenLocal> fLocals;
  std::set<int> fNumericParameters;
  std::string fParameterKinds;
  std::set<int> fTextParameters;  // texts: each a text cell of the body, a copy of the caller's
  std::set<int> fJoinedTextParameters;  // of those, texts by their use (not declared): they take texts only
  bool TextParameter(int n) const { return fTextParameters.count(n) != 0; }
  std::set<int> fBooleanParameters;  // booleans by their use: they take booleans only
  bool BooleanParameter(int n) const { return fBooleanParameters.count(n) != 0; }
  std::set<int> fValueParameters;  // of no kind found: each a value cell of the body, a copy of the caller's
  std::set<int> fPointerParameters;  // dereferenced: each a pointer cell of the body, nil unless given a pointer
  bool PointerParameter(int n) const { return fPointerParameters.count(n) != 0; }
  int32_t fParameterCount = 0;
  bool fAssignsResult = false;
  bool fUsesLevel = false;
  bool fRunsTexts = false;  // a formula or SQL run: the method has a frame on the interpreted side
  bool TextsSeeNoOwnVariable(size_t i);
  bool NamesNoOwnVariable(const std::string& upperText);
  bool TokenText(const StandinToken& t, std::u16string& text);
  // An SQL block being read: its text so far (its lines joined by carriage returns).
  bool fInSQLBlock = false, fSQLBlockStarted = false;
  std::u16string fSQLBlockText;
  bool SQLBlockLine(uint8_t kind);
  // The formulas a command calls back (a query's, for each record): a function each, before the body.
  std::string fFormulas;
  int fFormulaCount = 0;
  bool FormulaArgument(size_t& i, GenValue& value, char letter = 'Z');
  bool SortCriterionArgument(size_t& i, GenValue& value);
  std::vector<uint8_t> FormulaTokenLine(size_t first, size_t end, bool renumbered);
  bool FieldStatementAt(size_t& i);
  bool NoResultMarker(int command, size_t position, size_t i, bool alone);
  void OperatorAlone(size_t& i, GenValue& value);
  // Control statements open: kind and, for Case of, its label and whether a branch is open.
  struct Control {
    uint8_t kind;
    int label;
    bool branchOpen;
    std::string loopVariable, loopEnd, loopStep;
    int32_t line = 0;  // Case of: its line, which its branches' errors name as the interpreter's do
    // Case of: a branch's failed condition jumps to its Else, or to its end when it has none.
    bool elseJumped = false, elseSeen = false;
    std::string loopCell = {};  // a For loop on a process or interprocess variable: its cell (loopVariable reads it)
    // For: its head's line, when an error its head raised jumps past the loop, and the head's
    // temporaries, let go of there.
    int32_t headLine = 0;
    std::vector<std::string> headTexts = {}, headValues = {};
    bool longint = false;  // For on a longint: a step out of the 32-bit range ends it
  };
  // While a For head is read: its line (an error it raises skips the loop), and whether one may.
  int32_t fForHeadLine = 0;
  bool fForHeadJumps = false;
  std::string ForHeadRaised();
  void CloseForHeadJump(const Control& c);
  std::vector<Control> fControls;
  // While the parameters of a method called are read; whether the call at a token is one of them
  // whole (what precedes it, what follows its parameters).
  bool fInMethodArguments = false;
  bool GivenAloneToMethod(size_t at) const {
    return fInMethodArguments && at > 0 && (KindAt(at - 1) == kGenOpen || KindAt(at - 1) == kGenSeparator);
  }
  bool GivenAloneToMethodEnds(size_t after) const { return KindAt(after) == kGenSeparator || KindAt(after) == kGenClose; }
  bool ForHead(GenValue& end, GenValue& step, const std::function<void(const GenValue&)>& startGiven);
  void OpenForLoop(const Control& c, const std::string& end, const std::string& step);
};

// A parameter is taken as a number only where the code says so: next to an operator that
// takes numbers only, across an operator from a number constant, or as a For loop's bound. Anything else may be
// meant for texts, and the method stays interpreted.
bool MethodGenerator::FindParameterEvidence() {
  auto numericOperator = [](const StandinToken& t) {
    if (t.kind != kGenOperator) return false;
    uint8_t op = t.bytes[2];
    return op == kGenMinus || op == kGenMultiply || op == kGenDivide || op == kGenPower || op == kGenIntegerDivide ||
           op == kGenModulo;
  };
  auto numberConstant = [](const StandinToken& t) { return t.kind == kGenConstant && t.bytes[2] == kGenRealConstant; };
  auto textConstant = [](const StandinToken& t) { return t.kind == kGenConstant && t.bytes[2] == 0; };
  auto plus = [](const StandinToken& t) { return t.kind == kGenOperator && t.bytes[2] == kGenPlus; };
  std::set<int> joined, declared;
  // By parameter, the first line that shows each kind: a conflict is told at the later of two.
  std::map<int, size_t> numberAt, textAt, booleanAt, pointerAt;
  for (const StandinLine& line : fLines) {
    const size_t at = size_t(&line - fLines.data()) + 1;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i].kind != kGenParameter) continue;
      int n = int16_t(GenWord(line[i].bytes + 2));
      // ${n}: any parameter, read from where the method holds it or as the caller gave it.
      if (n == -1 && i + 1 < line.size() && line[i + 1].kind == kGenOpenBrace) {
        fIndirect = true;
        continue;
      }
      if (n < 0) return Fail("an indirect parameter");
      if (n == 0) continue;
      fParameterCount = std::max(fParameterCount, n);
      // A parameter dereferenced is a pointer, to a value of no kind known here.
      if (i + 1 < line.size() && line[i + 1].kind == kGenPointer) {
        fPointerParameters.insert(n);
        pointerAt.emplace(n, at);
        continue;
      }
      bool evidence = false;
      if (i > 0 && numericOperator(line[i - 1])) evidence = true;
      if (i + 1 < line.size() && numericOperator(line[i + 1])) evidence = true;
      if (i > 1 && line[i - 1].kind == kGenOperator && numberConstant(line[i - 2])) evidence = true;
      if (i + 2 < line.size() && line[i + 1].kind == kGenOperator && numberConstant(line[i + 2])) evidence = true;
      // The bounds of a For loop are numbers, and so are parameters declared numbers.
      if (!line.empty() && line[0].kind == kGenFor && i > 3 && line[i - 1].kind == kGenSeparator &&
          i + 1 < line.size() && (line[i + 1].kind == kGenSeparator || line[i + 1].kind == kGenClose))
        evidence = true;
      if (!line.empty() && line[0].kind == kGenCommand &&
          GenTypeOfDeclaration(GenWord(line[0].bytes + 2)) == GenType::kNumber)
        evidence = true;
      if (!line.empty() && line[0].kind == kGenCommand && GenTypeOfDeclaration(GenWord(line[0].bytes + 2)) != GenType::kNone)
        declared.insert(n);
      // A parameter declared a text is one: a value of another kind given by the runtime is
      // converted or refused before the call (the signature says so).
      if (!line.empty() && line[0].kind == kGenCommand && GenWord(line[0].bytes + 2) == kGenDeclareText) {
        fTextParameters.insert(n);
        textAt.emplace(n, at);
      }
      // Passed on whole to a parameter of another generated method, it is what that one takes:
      // given anything else, the runtime would refuse it at this method's call.
      const char passedOn = PassedOnKind(line, i);
      if (passedOn == 'n') evidence = true;
      // Alone as a condition, or next to & or |, it is a boolean.
      auto logical = [](const StandinToken& t) {
        return t.kind == kGenOperator && (t.bytes[2] == kGenAnd || t.bytes[2] == kGenOr);
      };
      const uint8_t statement = line.empty() ? 0 : line[0].kind;
      if (((statement == kGenIf || statement == kGenWhile || statement == kGenUntil || statement == kGenCaseBranch) &&
           i == 2 && line.size() >= 4 && line[1].kind == kGenOpen && line[3].kind == kGenClose &&
           (line.size() == 4 || line[4].kind == kGenEndOfLine)) ||
          (i > 0 && logical(line[i - 1])) || (i + 1 < line.size() && logical(line[i + 1])) || passedOn == 'b') {
        fBooleanParameters.insert(n);
        booleanAt.emplace(n, at);
      }
      if (evidence) {
        fNumericParameters.insert(n);
        numberAt.emplace(n, at);
      }
      // Joined with a text constant by + on either side, it is a text wherever the line runs
      // without an error (operators go left to right: a number there raises one).
      // So is one read by a character index.
      if ((i > 1 && plus(line[i - 1]) && textConstant(line[i - 2])) ||
          (i + 2 < line.size() && plus(line[i + 1]) && textConstant(line[i + 2])) || passedOn == 'T' ||
          (i + 1 < line.size() && line[i + 1].kind == kGenOpenIndex)) {
        joined.insert(n);
        textAt.emplace(n, at);
      }
    }
  }
  // "line N: " of the later of the first lines showing the two kinds of parameter n.
  const auto conflictAt = [](int n, const std::map<int, size_t>& a, const std::map<int, size_t>& b) {
    const auto x = a.find(n), y = b.find(n);
    if (x == a.end() || y == b.end()) return std::string();
    return "line " + std::to_string(std::max(x->second, y->second)) + ": ";
  };
  for (int n : fTextParameters) {
    if (fNumericParameters.count(n))
      return Fail(conflictAt(n, textAt, numberAt) + "parameter $" + std::to_string(n) + " declared a text used as a number");
    if (!TextsAllowed()) return false;
  }
  for (int n : joined) {
    if (fTextParameters.count(n)) continue;
    if (fNumericParameters.count(n))
      return Fail(conflictAt(n, textAt, numberAt) + "parameter $" + std::to_string(n) + " used as a text and as a number");
    if (!TextsAllowed()) return false;
    fTextParameters.insert(n);
    fJoinedTextParameters.insert(n);
  }
  for (int n : fBooleanParameters)
    if (fNumericParameters.count(n) || fTextParameters.count(n))
      return Fail(conflictAt(n, booleanAt, fNumericParameters.count(n) ? numberAt : textAt) + "parameter $" +
                  std::to_string(n) + " used as a boolean and as another kind");
  for (int n : fPointerParameters)
    if (fNumericParameters.count(n) || fTextParameters.count(n) || BooleanParameter(n))
      return Fail(conflictAt(n, pointerAt, fNumericParameters.count(n) ? numberAt : fTextParameters.count(n) ? textAt : booleanAt) +
                  "parameter $" + std::to_string(n) + " dereferenced and used as another kind");
  // A parameter that a call of the method leaves out has no value there, as interpreted: of no
  // fixed kind, it is held in a value cell, undefined when not given (unless declared of a kind).
  const int32_t fewest = fSelf < fMethods.size() ? fMethods[fSelf].fewestGiven : -1;
  for (int n = std::max(fewest, 0) + 1; fewest >= 0 && n <= fParameterCount; ++n) {
    if (declared.count(n) || PointerParameter(n)) continue;
    fNumericParameters.erase(n);
    fTextParameters.erase(n);
    fJoinedTextParameters.erase(n);
    fBooleanParameters.erase(n);
  }
  fParameterKinds.clear();
  fValueParameters.clear();
  for (int n = 1; n <= fParameterCount; ++n) {
    // Of no kind its uses show, it takes whatever it is given, in a value cell.
    if (!fNumericParameters.count(n) && !fTextParameters.count(n) && !BooleanParameter(n) && !PointerParameter(n))
      fValueParameters.insert(n);
    fParameterKinds += fJoinedTextParameters.count(n) ? 'T' : TextParameter(n) ? 't' : BooleanParameter(n) ? 'b'
                       : ValueParameter(n)           ? 'v'
                       : PointerParameter(n)         ? 'p'
                                                     : 'n';
  }
  return true;
}

char MethodGenerator::PassedOnKind(const StandinLine& line, size_t i) const {
  auto ends = [&](size_t k) { return k < line.size() && (line[k].kind == kGenSeparator || line[k].kind == kGenClose); };
  if (i == 0 || !ends(i + 1) || (line[i - 1].kind != kGenSeparator && line[i - 1].kind != kGenOpen)) return 0;
  // Back to the parenthesis that opens the list it is in, counting the parameters before it.
  size_t position = 0;
  int depth = 0;
  size_t k = i;
  while (k-- > 0) {
    const uint8_t kind = line[k].kind;
    if (kind == kGenClose || kind == kGenCloseBrace) {
      ++depth;
    } else if (kind == kGenOpenBrace) {
      if (depth-- == 0) return 0;
    } else if (kind == kGenOpen) {
      if (depth-- == 0) break;
    } else if (kind == kGenSeparator && depth == 0) {
      ++position;
    }
  }
  if (k == 0 || k > line.size() || line[k - 1].kind != kGenMethod) return 0;
  const StandinToken& t = line[k - 1];
  const std::string name = StandinUpper(std::string(reinterpret_cast<const char*>(t.bytes + 3), t.bytes[2]));
  auto callee = std::find_if(fMethods.begin(), fMethods.end(),
                             [&](const GeneratedMethodInfo& m) { return m.upperName == name; });
  // The method's own parameters are what is being found.
  if (callee == fMethods.end() || size_t(callee - fMethods.begin()) == fSelf || !callee->generated) return 0;
  return position < callee->parameterKinds.size() ? callee->parameterKinds[position] : 0;
}

// Locals declared by a typed declaration or an array command take that type first.
bool MethodGenerator::DeclareLocals() {
  for (const StandinLine& line : fLines) {
    fLine = &line;
    // What refuses the method names its line.
    const std::string at = "line " + std::to_string(&line - fLines.data() + 1) + ": ";
    if (line.empty() || line[0].kind != kGenCommand) continue;
    const int command = GenWord(line[0].bytes + 2);
    if (command == kGenDeclareString) {
      if (!DeclareFixedTexts()) return false;
      continue;
    }
    if (command == kGenDeclareBigInteger || command == kGenDeclareObject) {
      const bool object = command == kGenDeclareObject;
      for (size_t k = 2; k < line.size(); ++k) {
        if (line[k].kind == kGenOpen || line[k].kind == kGenClose || line[k].kind == kGenSeparator) continue;
        if (line[k].kind != kGenLocalVariable) return Fail(object ? "an object that is no local" : "a big integer that is no local");
        GenLocal& local = fLocals[LocalName(line[k])];
        if (local.type != GenType::kNone && (object ? !local.object : !local.bigInteger))
          return Fail(at + "$" + LocalName(line[k]) + " declared as two kinds");
        local.type = GenType::kValue;
        local.declared = true;
        (object ? local.object : local.bigInteger) = true;
      }
      continue;
    }
    const GenType array = GenArrayOfCommand(command);
    const GenType declared = array != GenType::kNone ? array : GenTypeOfDeclaration(command);
    if (declared == GenType::kNone) continue;
    // An array command declares its first parameter (given two sizes, with rows and columns); a
    // declaration each of its parameters.
    int sizes = 0, depth = 0;
    for (size_t k = 3; GenIsArray(declared) && k < line.size(); ++k) {
      const uint8_t kind = line[k].kind;
      depth += kind == kGenOpen || kind == kGenOpenBrace ? 1 : kind == kGenClose || kind == kGenCloseBrace ? -1 : 0;
      sizes += depth == 0 && kind == kGenSeparator ? 1 : 0;
    }
    for (size_t k = 2; k < (GenIsArray(declared) ? std::min<size_t>(3, line.size()) : line.size()); ++k) {
      // The result declared a text is one, whatever its first assignment reads.
      if ((declared == GenType::kText || declared == GenType::kNumber) && line[k].kind == kGenParameter &&
          GenWord(line[k].bytes + 2) == 0) {
        if (fResultDeclared && fResultType != declared) return Fail(at + "the result declared as two kinds");
        fResultType = declared;
        fResultDeclared = true;
      }
      if (line[k].kind != kGenLocalVariable) continue;
      GenLocal& local = fLocals[LocalName(line[k])];
      if (GenIsArray(declared) && sizes != 2 && (local.holdsArrays || (GenIsArray(local.type) && !local.rows))) {
        // Arrays of two kinds in turn: a value cell holds each.
        if (local.type != declared) local.holdsArrays = true;
        if (local.holdsArrays) continue;
      }
      if (local.type != GenType::kNone && local.type != declared)
        return Fail(at + "$" + LocalName(line[k]) + " declared as two kinds");
      if (local.type != GenType::kNone && local.rows != (sizes == 2))
        return Fail(at + LocalName(line[k]) + " declared with rows and without");
      local.rows = sizes == 2;
      local.type = declared;
      local.declared = true;
      local.integral = local.integral || command == kGenDeclareLongint;
    }
  }
  return true;
}

// The locals some line may read before a value was given to them on every way there: the
// control statements followed (a branch or a loop's body may not run; a Repeat's body runs once),
// and a value counted as given only by a line that cannot raise an error (constants, operators,
// locals given a value, parameters, a few commands of values), or by a command the local is given
// to be written. A local a pointer is taken to is left out: what writes it is out of sight.
std::set<std::string> MethodGenerator::LocalsReadUnassigned() const {
  std::set<std::string> pointed;
  for (const StandinLine& line : fLines)
    for (size_t j = 1; j < line.size(); ++j)
      if (line[j].kind == kGenLocalVariable && line[j - 1].kind == kGenPointer) pointed.insert(LocalName(line[j]));
  struct Open {
    uint8_t kind;
    std::set<std::string> before;                 // given when it opened
    std::optional<std::set<std::string>> ended;   // If: the first branch's end; Case of: every branch's, met
    bool branchOpen = false, hasElse = false;
  };
  std::vector<Open> open;
  std::set<std::string> given, unassigned;
  const auto intersect = [](const std::set<std::string>& a, const std::set<std::string>& b) {
    std::set<std::string> both;
    for (const std::string& name : a)
      if (b.count(name)) both.insert(name);
    return both;
  };
  const auto endBranch = [&](Open& o) {
    o.ended = o.ended ? intersect(*o.ended, given) : given;
    o.branchOpen = false;
  };
  // Reads tokens [from, to) of the line; whether they may raise an error.
  const auto reads = [&](const StandinLine& line, size_t from, size_t to) {
    bool raises = false;
    std::set<size_t> written;
    for (size_t j = from; j < to; ++j)
      for (const auto& w : GenWrittenLocals(line, j)) written.insert(w.first);
    for (size_t j = from; j < to; ++j) {
      const StandinToken& t = line[j];
      switch (t.kind) {
        case kGenLocalVariable: {
          if (j > 0 && line[j - 1].kind == kGenPointer) break;
          const std::string name = LocalName(t);
          if (written.count(j)) {
            given.insert(name);
            break;
          }
          if (j + 1 < line.size() && line[j + 1].kind == kGenOpenBrace) raises = true;
          if (!given.count(name) && !pointed.count(name)) unassigned.insert(name);
          break;
        }
        case kGenConstant: case kGenOperator: case kGenOpen: case kGenClose: case kGenSeparator: case kGenParameter:
          break;
        case kGenCommand: {
          const int command = GenWord(t.bytes + 2);
          if (command != kGenCommandTrue && command != kGenCommandFalse && command != kGenCommandNot &&
              command != kGenCommandLength && command != kGenCommandString)
            raises = true;
          break;
        }
        default:
          raises = true;
      }
    }
    return raises;
  };
  for (const StandinLine& line : fLines) {
    if (line.empty()) continue;
    const uint8_t kind = line[0].kind;
    switch (kind) {
      case kGenIf: case kGenWhile: case kGenCaseOf: case kGenRepeat:
        reads(line, 1, line.size());
        open.push_back({kind, given, std::nullopt});
        break;
      case kGenFor: {
        // Its head gives the variable its start before it reads the end; a head that raised skips
        // the loop, so its rounds always find the variable given.
        size_t startEnd = 4;
        for (int depth = 0; startEnd < line.size(); ++startEnd) {
          const uint8_t k = line[startEnd].kind;
          if (k == kGenOpen || k == kGenOpenBrace) ++depth;
          if ((k == kGenClose || k == kGenCloseBrace) && depth-- == 0) break;
          if (k == kGenSeparator && depth == 0) break;
        }
        const bool startRaises = reads(line, 4, startEnd);
        reads(line, startEnd, line.size());
        const bool local = line.size() > 2 && line[2].kind == kGenLocalVariable;
        if (local && !startRaises) given.insert(LocalName(line[2]));
        open.push_back({kind, given, std::nullopt});
        if (local) given.insert(LocalName(line[2]));
        break;
      }
      case kGenCaseBranch:
        if (!open.empty() && open.back().kind == kGenCaseOf) {
          Open& o = open.back();
          if (o.branchOpen) endBranch(o);
          given = o.before;
          o.branchOpen = true;
        }
        reads(line, 1, line.size());
        break;
      case kGenElse:
        if (!open.empty() && (open.back().kind == kGenIf || open.back().kind == kGenCaseOf)) {
          Open& o = open.back();
          if (o.kind == kGenIf || o.branchOpen) endBranch(o);
          given = o.before;
          o.hasElse = true;
        }
        break;
      case kGenEndIf: case kGenEndCase:
        if (!open.empty()) {
          Open& o = open.back();
          if (o.kind == kGenCaseOf && o.branchOpen) endBranch(o);
          // Without an Else some way runs no branch; with one, each branch ends here or before.
          given = !o.hasElse ? o.before : o.ended ? intersect(*o.ended, given) : given;
          open.pop_back();
        }
        break;
      case kGenEndWhile: case kGenEndFor:
        if (!open.empty()) {
          given = open.back().before;
          open.pop_back();
        }
        break;
      case kGenUntil:
        // The body ran once: what it gave stays given.
        reads(line, 1, line.size());
        if (!open.empty()) open.pop_back();
        break;
      case kGenComment: case kGenBeginSQL: case kGenEndSQL: case kGenSQLTextLine:
        break;
      default:
        if (kind == kGenLocalVariable && line.size() > 2 && line[1].kind == kGenAssignment) {
          if (!reads(line, 2, line.size())) given.insert(LocalName(line[0]));
        } else {
          reads(line, 0, line.size());
        }
    }
  }
  return unassigned;
}

// The type of each local variable, from its declaration or else from what it is assigned
// (repeated until nothing changes); an array not declared takes the kind of what is appended.
bool MethodGenerator::InferLocals() {
  if (!DeclareLocals()) return false;
  // A local that array commands make an array of one dimension and a line gives a value as a
  // whole holds each in a value cell, as the interpreter's variable is either in turn.
  for (const StandinLine& line : fLines) {
    if (line.size() < 3 || line[0].kind != kGenLocalVariable || line[1].kind != kGenAssignment) continue;
    GenLocal& local = fLocals[LocalName(line[0])];
    if (GenIsArray(local.type) && !local.rows) local.holdsArrays = true;
  }
  for (auto& [name, local] : fLocals) {
    if (!local.holdsArrays) continue;
    local.type = GenType::kValue;
    local.declared = false;
    local.integral = false;
  }
  fTyping = true;
  bool changed = true;
  for (bool again = true; again;) {
    again = false;
    for (bool widened = true; widened;) {
      widened = false;
      changed = true;
      while (changed) {
        changed = false;
        for (const StandinLine& line : fLines) {
          fLine = &line;
          if (line.empty()) continue;
          if (line[0].kind == kGenLocalVariable && KindAt(1) == kGenAssignment) {
            GenLocal& local = fLocals[LocalName(line[0])];
            // A pointer declared takes the kind of what it points to from its first value.
            const bool pointee = local.type == GenType::kPointer && local.pointee == GenType::kNone;
            if (local.type != GenType::kNone && !pointee) continue;
            size_t i = 2;
            GenValue value;
            std::string saved = fWhy;
            if (Expression(i, value) && value.type != GenType::kNone && (!pointee || value.type == GenType::kPointer) &&
                (!pointee || value.pointee != GenType::kNone)) {
              local.type = value.type;
              local.pointee = value.pointee;
              changed = true;
            }
            fWhy = saved;
          } else if (line[0].kind == kGenParameter && GenWord(line[0].bytes + 2) == 0 && KindAt(1) == kGenAssignment &&
                     fResultType == GenType::kNone) {
            size_t i = 2;
            GenValue value;
            std::string saved = fWhy;
            if (Expression(i, value) && value.type != GenType::kNone && value.type != GenType::kPointer) {
              // A boolean result is given in a value cell, as the interpreter's result holds one.
              fResultType = value.type == GenType::kBoolean ? GenType::kValue : value.type;
              changed = true;
            }
            fWhy = saved;
          } else if (line[0].kind == kGenCommand && GenWord(line[0].bytes + 2) == kGenAppendToArray &&
                     KindAt(1) == kGenOpen && KindAt(2) == kGenLocalVariable && KindAt(3) == kGenSeparator) {
            GenLocal& local = fLocals[LocalName(line[2])];
            if (local.type != GenType::kNone) continue;
            size_t i = 4;
            GenValue value;
            std::string saved = fWhy;
            if (Expression(i, value) && (value.type == GenType::kNumber || value.type == GenType::kText)) {
              local.type = value.type == GenType::kText ? GenType::kTextArray : GenType::kRealArray;
              changed = true;
            }
            fWhy = saved;
          }
          for (size_t j = 0; j < line.size(); ++j)
            for (const auto& [k, kind] : GenWrittenLocals(line, j)) {
              GenLocal& local = fLocals[LocalName(line[k])];
              if (local.type != GenType::kNone) continue;
              local.type = kind;
              changed = true;
            }
          if (line[0].kind == kGenFor && KindAt(1) == kGenOpen && KindAt(2) == kGenLocalVariable) {
            GenLocal& local = fLocals[LocalName(line[2])];
            if (local.type == GenType::kNone) {
              local.type = GenType::kNumber;
              changed = true;
            }
          }
        }
      }
      // A local (or the result) not declared that any line gives a value of no kind known here holds
      // such values, as the interpreter's variable takes whatever it is given; the others' kinds are
      // then found again.
      for (const StandinLine& line : fLines) {
        fLine = &line;
        if (line.size() < 3 || line[1].kind != kGenAssignment) continue;
        const bool result = line[0].kind == kGenParameter && GenWord(line[0].bytes + 2) == 0;
        if (!result && line[0].kind != kGenLocalVariable) continue;
        GenType& type = result ? fResultType : fLocals[LocalName(line[0])].type;
        const bool declared = result ? fResultDeclared : fLocals[LocalName(line[0])].declared;
        if (declared || (type != GenType::kNumber && type != GenType::kText && type != GenType::kBoolean)) continue;
        size_t i = 2;
        GenValue value;
        const std::string saved = fWhy;
        fMayRefuse = false;
        // So does one a line gives a value through an operator on a value of no known kind, or a
        // command given one, which may raise the interpreter's error: the line then assigns
        // nothing, and a target no line gave a value before stays undefined.
        if (Expression(i, value) && (value.type == GenType::kValue || fMayRefuse)) {
          type = GenType::kValue;
          widened = true;
        }
        fWhy = saved;
      }
      // So does one whose kind Type of reads: its kind is that of the last value it was given.
      for (const std::string& name : LocalsGivenAloneTo(kGenCommandTypeOf)) {
        GenLocal& local = fLocals[name];
        if (local.declared || (local.type != GenType::kNumber && local.type != GenType::kText &&
                               local.type != GenType::kBoolean) || GivenACallsResult(name))
          continue;
        local.type = GenType::kValue;
        widened = true;
      }
    }
    // A local that no line gives a value is undefined wherever it is read, as interpreted: a value
    // cell that stays undefined (operators on it raise the interpreter's errors); the kinds of the
    // others are then found again.
    std::set<std::string> read;
    for (const StandinLine& line : fLines)
      for (const StandinToken& t : line)
        if (t.kind == kGenLocalVariable) read.insert(LocalName(t));
    for (const std::string& name : read) {
      GenLocal& local = fLocals[name];
      if (local.type != GenType::kNone) continue;
      bool given = false;
      for (const StandinLine& line : fLines) {
        for (size_t j = 0; j < line.size() && !given; ++j) {
          for (const auto& written : GenWrittenLocals(line, j)) given = given || LocalName(line[written.first]) == name;
          given = given || (line[j].kind == kGenLocalVariable && LocalName(line[j]) == name &&
                            (j == 0 || line[j - 1].kind == kGenPointer ||
                             (j == 2 && (line[0].kind == kGenFor || line[0].kind == kGenCommand))));
        }
      }
      if (given) continue;
      local.type = GenType::kValue;
      again = true;
    }
    // So does one a line may read before any value was given to it (after a branch not taken, or
    // a line whose error left it unassigned, a call's included): interpreted it is undefined there.
    for (const std::string& name : LocalsReadUnassigned()) {
      GenLocal& local = fLocals[name];
      if (local.declared ||
          (local.type != GenType::kNumber && local.type != GenType::kText && local.type != GenType::kBoolean))
        continue;
      local.type = GenType::kValue;
      local.integral = false;
      again = true;
    }
  }
  // A local of no kind found because the value a line gives it is a fault of the typing (a
  // parameter of a method called given a value of another kind) is told as that fault, at its line.
  for (const StandinLine& line : fLines) {
    if (line.size() < 3 || line[0].kind != kGenLocalVariable || line[1].kind != kGenAssignment ||
        fLocals[LocalName(line[0])].type != GenType::kNone)
      continue;
    fLine = &line;
    size_t i = 2;
    GenValue value;
    const std::string saved = std::exchange(fWhy, std::string());
    if (!Expression(i, value) && StandinTypingConflict(fWhy)) {
      fWhy = "line " + std::to_string(&line - fLines.data() + 1) + ": " + fWhy;
      fTyping = false;
      return false;
    }
    fWhy = saved;
  }
  fTyping = false;
  if (fResultType == GenType::kNone) fResultType = GenType::kNumber;
  // A local whose pointer is taken (`->$x`, where a value is expected), or that a command writes,
  // lives in a value cell.
  for (const StandinLine& line : fLines)
    for (size_t j = 0; j < line.size(); ++j)
      for (const auto& written : GenWrittenLocals(line, j)) fLocals[LocalName(line[written.first])].addressed = true;
  // So do the locals that Sort array sorts together, and those Copy array is given beside what is
  // no local, which the command is given the designations of.
  for (const StandinLine& line : fLines) {
    if (line.size() < 3 || line[0].kind != kGenCommand) continue;
    const int command = GenWord(line[0].bytes + 2);
    const bool copy = command == kGenCopyArray && (line[2].kind != kGenLocalVariable ||
                                                   (line.size() > 3 && line[3].kind == kGenPointer));
    if (command != kGenSortArray && !copy) continue;
    std::vector<size_t> alone;
    int depth = 0;
    for (size_t k = 2; k < line.size(); ++k) {
      const uint8_t kind = line[k].kind;
      if (kind == kGenOpen || kind == kGenOpenBrace) ++depth;
      if ((kind == kGenClose || kind == kGenCloseBrace) && depth-- == 0) break;
      if (depth == 0 && kind == kGenLocalVariable && (line[k - 1].kind == kGenOpen || line[k - 1].kind == kGenSeparator) &&
          k + 1 < line.size() && (line[k + 1].kind == kGenSeparator || line[k + 1].kind == kGenClose))
        alone.push_back(k);
    }
    if (alone.size() > 1 || copy)
      for (size_t k : alone) fLocals[LocalName(line[k])].addressed = true;
  }
  // And the local arrays Sum is given, which it is given the designation of.
  for (const std::string& name : LocalsGivenAloneTo(kGenCommandSum)) {
    auto found = fLocals.find(name);
    if (found != fLocals.end() && GenIsArray(found->second.type)) found->second.addressed = true;
  }
  for (const StandinLine& line : fLines)
    for (size_t j = 0; j + 1 < line.size(); ++j)
      if (line[j].kind == kGenPointer && line[j + 1].kind == kGenLocalVariable &&
          (j == 0 || line[j - 1].kind == kGenAssignment || line[j - 1].kind == kGenOperator ||
           line[j - 1].kind == kGenOpen || line[j - 1].kind == kGenSeparator || line[j - 1].kind == kGenOpenBrace)) {
        auto found = fLocals.find(LocalName(line[j + 1]));
        if (found != fLocals.end()) found->second.addressed = true;
      }
  int n = 0;
  for (auto& [name, local] : fLocals) {
    if (local.type == GenType::kNone) {
      // Told at the first line that names it, as the one to look at.
      for (const StandinLine& line : fLines)
        for (const StandinToken& t : line)
          if (t.kind == kGenLocalVariable && LocalName(t) == name)
            return Fail("line " + std::to_string(&line - fLines.data() + 1) + ": the type of the local variable $" + name +
                        " is not known: no value or declaration gives it one");
      return Fail("the type of the local variable $" + name + " is not known: no value or declaration gives it one");
    }
    local.c = "v" + std::to_string(n++);
    if (local.addressed && (local.type == GenType::kPointer || local.integral))
      return Fail("a pointer to " + name + ", a pointer or a longint");
    if (local.type == GenType::kPointer) local.cell = local.c;
    if (local.addressed) {
      // Together, so that the runtime holds them as one while the method runs.
      local.cell = local.c = "qz_cells[" + std::to_string(fAddressedCells++) + "]";
      if (local.type == GenType::kNumber) local.c += ".u.real";
      if (local.type == GenType::kBoolean) local.c += ".u.boolean";
    }
  }
  return true;
}

bool MethodGenerator::Arguments(size_t& i, std::vector<GenValue>& args) {
  if (KindAt(i) != kGenOpen) return true;
  ++i;
  for (;;) {
    GenValue value;
    if (!Expression(i, value)) return false;
    if (value.type != GenType::kNumber && value.type != GenType::kText && value.type != GenType::kPointer &&
        value.type != GenType::kBoolean && value.type != GenType::kValue)
      return Fail("a parameter that is neither a number, a text, a boolean, a pointer nor a value");
    args.push_back(value);
    uint8_t k = KindAt(i);
    ++i;
    if (k == kGenClose) return true;
    if (k != kGenSeparator) return Fail("a parameter list");
  }
}

// A parameter of numbers given a text or a value of no known kind: the runtime's call converts it.
bool MethodGenerator::ConvertedByCall(char kind, const GenValue& arg) {
  return kind != 'v' && kind != 'b' && kind != 'p' && !GenTextKind(kind) &&
         (arg.type == GenType::kValue || arg.type == GenType::kText);
}

bool MethodGenerator::ConvertingCall(const GeneratedMethodInfo& callee, bool self, const std::vector<GenValue>& args,
                                     bool wanted) {
  if (self || !callee.generated || (wanted && !callee.returnsNumber)) return false;
  for (size_t k = 0; k < args.size() && k < callee.parameterKinds.size(); ++k)
    if (ConvertedByCall(callee.parameterKinds[k], args[k])) return true;
  return false;
}

// A call of the method itself giving a parameter of numbers a text or a value of no known kind goes
// through the runtime's call as a call of another method does (converted, or refused at this line).
bool MethodGenerator::SelfConverting(const std::vector<GenValue>& args, bool wanted) const {
  if (wanted && fResultType != GenType::kNumber) return false;
  for (size_t k = 0; k < args.size() && k < fParameterKinds.size(); ++k)
    if (ConvertedByCall(fParameterKinds[k], args[k])) return true;
  return false;
}

// The call through the runtime (its result cell first); when the runtime finds no code of the
// method, the direct call.
void MethodGenerator::EmitConvertingCall(size_t number, size_t count, const std::string& result,
                                         const std::string& list, const std::string& direct) {
  Emit("i32 qn = " + std::to_string(number) + ", qc = " + std::to_string(count) + ";");
  Emit("cell* qa[] = {" + result + ", " + list + "QZ_END_MARK};");
  Emit("void* qo[3] = {&qn, &qc, qa};");
  Emit("i32 qr = qz_misc(f, 2112, qo);");
  Emit("if (qr == 1) " + direct);
  Emit("QZ_CALLER(f) = qz_call.up;");
  // A parameter the method refused: the line stops at its error, as interpreted.
  Emit("if (qr == 2) " + OnRaise());
}

bool MethodGenerator::MethodCall(size_t& i, GenValue* out) {
  const StandinToken& t = *At(i);
  std::string name = StandinUpper(std::string(reinterpret_cast<const char*>(t.bytes + 3), t.bytes[2]));
  ++i;
  auto callee = std::find_if(fMethods.begin(), fMethods.end(),
                             [&](const GeneratedMethodInfo& m) { return m.upperName == name; });
  if (callee == fMethods.end()) return Fail("a call of " + name + ", which is no project method");
  const bool givenAlone = GivenAloneToMethod(i - 1);
  std::vector<GenValue> args;
  {
    const bool outer = std::exchange(fInMethodArguments, true);
    const bool read = Arguments(i, args);
    fInMethodArguments = outer;
    if (!read) return false;
  }
  bool self = size_t(callee - fMethods.begin()) == fSelf;
  // What the method itself gives is known once a line of its own gives its result a kind.
  if (self && out && Typing() && fResultType == GenType::kNone) return Fail("not yet typed");
  // Each value of the kind its parameter takes: a text where it declares one, else a number. A
  // method not generated takes what it is given (the interpreter converts, or raises its error).
  // (Values beyond those it declares it does not read.)
  const std::string& kinds = self ? fParameterKinds : callee->parameterKinds;
  // One of no known kind takes any value; a value of no known kind goes only to such a parameter.
  // A text or a value of no known kind given to a parameter of numbers of another method that gives
  // a number (or nothing) goes through the runtime's call, which converts it or raises the error.
  const bool converting = self ? SelfConverting(args, out != nullptr) : ConvertingCall(*callee, self, args, out != nullptr);
  for (size_t k = 0; k < args.size() && k < kinds.size() && (self || callee->generated); ++k) {
    if (kinds[k] == 'v' || (converting && ConvertedByCall(kinds[k], args[k]))) continue;
    // A value of no kind known here may be one the parameter takes: no fault of the typing.
    if (args[k].type == GenType::kValue) return Fail("a parameter of " + callee->name + " given a value of no known kind");
    if ((args[k].type == GenType::kText) != GenTextKind(kinds[k]) || (args[k].type == GenType::kBoolean) != (kinds[k] == 'b') ||
        (args[k].type == GenType::kPointer) != (kinds[k] == 'p'))
      return Fail("parameter " + std::to_string(k + 1) + " of " + callee->name + " takes " + GenKindName(kinds[k]) +
                  " and is given " + GenTypeName(args[k].type));
  }
  // A compiled method takes numbers and texts: a pointer goes to one run interpreted.
  for (size_t k = 0; k < args.size(); ++k)
    if (args[k].type == GenType::kPointer && (self || callee->generated) &&
        (k >= kinds.size() || (kinds[k] != 'v' && kinds[k] != 'p')))
      return Fail("a pointer given to " + name);
  // The method itself gives what its own result is typed. One run interpreted, or giving a value
  // of no known kind, gives it into a value cell.
  // Another compiled method's text may not come (its line that gives it stopped on an error), nor
  // a number that some way its lines run does not give: the caller then has no value, as
  // interpreted, so it is taken as a value of no fixed kind. (Given alone to another method it
  // stays of its kind: a parameter declared a text takes the empty text of no value.)
  const bool resultOrNone = out && !self && callee->generated &&
                            (callee->returnsText || (callee->returnsNumber && callee->mayGiveNone)) &&
                            !(givenAlone && GivenAloneToMethodEnds(i));
  const bool text = out && !resultOrNone && (self ? fResultType == GenType::kText : callee->returnsText);
  // Through the runtime's call, the result is what the call leaves in its cell: none when the
  // method gave none, the result kind's empty value when a parameter could not be converted.
  const bool value =
      out && !text && (converting || resultOrNone || (self && fResultType == GenType::kValue) || !callee->returnsNumber);
  const bool number = out && !text && !value;
  std::string textCell, valueCell;
  if (value) {
    valueCell = Typing() ? "c" : ValueTemp();
    *out = {GenType::kValue, "&" + valueCell, true};
  } else if (text) {
    if (!TextsAllowed()) return false;
    textCell = Typing() ? "c" : TextTemp();
    if (!Typing()) fStatementTexts.push_back(textCell);
    *out = {GenType::kText, "&" + textCell, true};
  } else if (out) {
    *out = {GenType::kNumber, Typing() ? "0" : Temp("double")};
  }
  if (Typing()) return true;
  if (self && !converting && int32_t(args.size()) <= fParameterCount && fValueParameters.empty() &&
      fPointerParameters.empty() && fResultType != GenType::kValue && !fIndirect) {
    // A call of the method itself goes straight to its body, the parameters as numbers; a text it
    // gives when called as a statement lands in a cell of its own, let go of with the statement.
    std::string unused = "&qz_unused";
    if (!out && fResultType == GenType::kText) {
      unused = TextTemp();
      fStatementTexts.push_back(unused);
      unused = "&" + unused;
    }
    // Its text result lands in the statement's cell (moved there at its exit).
    std::string call = "qz_body(f, qz_level, qz_calls, " + (text ? "&" + textCell : out ? "&" + out->c : unused);
    for (int32_t k = 0; k < fParameterCount; ++k)
      call += ", " + (k < int32_t(args.size()) ? args[size_t(k)].c
                      : TextParameter(k + 1)      ? "(const cell*)0"
                      : BooleanParameter(k + 1)   ? "0"
                                                  : "0.0");
    call += ", " + std::to_string(args.size()) + ", (cell**)0);";
    NoteCall();
    const std::string given = Temp("int");
    Emit(given + " = " + call);
    Emit("if (qz_self_call_tick(f, qz_calls) || QZ_ABORT(f)) goto qz_exit;");
    // The stack short at its entry: the error raised on this line stops it, as interpreted.
    Emit("if (" + given + " < 0) " + OnRaise());
    if (out && !text) fMissing[out->c] = given + " == 0";
    return true;
  }
  Emit("{");
  ++fIndent;
  std::string slot = std::to_string(callee->slot);
  Emit("cell r; r.type = " + std::string(out ? "1" : "5") + "; r.marker = 3; r.u.real = 0;");
  std::string list;
  for (size_t k = 0; k < args.size(); ++k) {
    // A text, a pointer or a value goes as its own cell: the method called takes a copy.
    if (args[k].type == GenType::kText || args[k].type == GenType::kPointer || args[k].type == GenType::kValue) {
      list += "(cell*)" + args[k].c + ", ";
      continue;
    }
    std::string a = "a" + std::to_string(k);
    if (args[k].type == GenType::kBoolean)
      Emit("cell " + a + "; " + a + ".type = 6; " + a + ".marker = 3; " + a + ".u.real = 0; " + a + ".u.boolean = (u8)((" +
           args[k].c + ") != 0);");
    else
      Emit("cell " + a + "; " + a + ".type = 1; " + a + ".marker = 3; " + a + ".u.real = " + args[k].c + ";");
    list += "&" + a + ", ";
  }
  Emit("cell* p[] = {" + list + "QZ_END_MARK};");
  NoteCall();
  const std::string direct = "((method_fn)QZ_SLOTS(f)[" + slot + "])(" + slot + ", f, " + std::to_string(args.size()) +
                             ", " + (value ? "&" + valueCell : text ? "&" + textCell : out ? "&r" : "(cell*)0") + ", p);";
  // The call is a level of the call chain while it runs (a call of the method itself is not: it
  // stays one level, at no cost to a recursion).
  Emit("struct qz_level qz_call = {QZ_METHOD(f), QZ_LINE(f), QZ_CALLER(f)}; QZ_CALLER(f) = &qz_call;");
  // The runtime's call hands a text over as the value cell's own.
  if (converting || resultOrNone)
    EmitConvertingCall(size_t(callee - fMethods.begin()) + 1, args.size(), out ? "&" + valueCell : "(cell*)0", list, direct);
  else
    Emit(direct + " QZ_CALLER(f) = qz_call.up;");
  Emit("if (qz_call_tick(f) || QZ_ABORT(f)) goto qz_exit;");
  if (number) Emit(out->c + " = qz_num(&r);");
  // A method run interpreted (its code older than its text) may give another kind.
  if (text) Emit("if (" + textCell + ".type != 33) qz_tinit(&" + textCell + ");");
  --fIndent;
  Emit("}");
  return true;
}

bool MethodGenerator::Operand(size_t& i, GenValue& out) {
  const StandinToken* t = At(i);
  if (!t) return Fail("an operand is missing");
  switch (t->kind) {
    case kGenConstant: {
      if (t->bytes[2] == 0) {
        ++i;
        return TextConstant(*t, out);
      }
      if (t->bytes[2] == kGenLongintConstant && t->size >= 8) {
        int32_t value;
        std::memcpy(&value, t->bytes + 4, 4);
        out = {GenType::kNumber, "((double)" + std::to_string(value) + ")"};
        out.integral = true;
        ++i;
        return true;
      }
      if ((t->bytes[2] == kGenDateConstant && t->size >= 10) || (t->bytes[2] == kGenTimeConstant && t->size >= 8)) {
        // A date or a time: a value cell holding it as the interpreter's constant holds it (the
        // token's bytes), combined by the interpreter's operators.
        const std::string cell = Typing() ? "c" : ValueTemp();
        out = {GenType::kValue, "&" + cell, true};
        ++i;
        if (Typing()) return true;
        const bool date = t->bytes[2] == kGenDateConstant;
        std::string bytes;
        for (int k = 0; k < (date ? 6 : 4); ++k)
          bytes += " " + cell + ".u.bytes[" + std::to_string(k) + "] = " + std::to_string(t->bytes[4 + k]) + ";";
        Emit(cell + ".type = " + std::to_string(t->bytes[2]) + "; " + cell + ".u.real = 0;" + bytes);
        return true;
      }
      if (t->bytes[2] != kGenRealConstant || t->size < 14) return Fail("a constant that is not a number");
      // The stored form is the 80-bit extended real, big-endian.
      const uint8_t* e = t->bytes + 4;
      int exponent = ((e[0] & 0x7F) << 8) | e[1];
      uint64_t mantissa = 0;
      for (int k = 0; k < 8; ++k) mantissa = mantissa << 8 | e[2 + k];
      if (exponent == 0x7FFF) return Fail("an infinite constant");
      double value = mantissa == 0 ? 0.0 : std::ldexp(double(mantissa), exponent - 16383 - 63);
      if (e[0] & 0x80) value = -value;
      char text[64];
      std::snprintf(text, sizeof text, "(%a)", value);
      out = {GenType::kNumber, text};
      ++i;
      return true;
    }
    case kGenParameter: {
      int n = int16_t(GenWord(t->bytes + 2));
      ++i;
      if (n == 0) {
        if (fResultType == GenType::kNone) return Fail("not yet typed");
        const bool cell = fResultType == GenType::kText || fResultType == GenType::kValue;
        out = cell ? GenValue{fResultType, "&r0"} : GenValue{fResultType, "r0"};
        return true;
      }
      if (n == -1 && KindAt(i) == kGenOpenBrace) return IndirectParameter(i, out);
      if (n < 0 || n > fParameterCount) return Fail("an indirect parameter");
      if (TextParameter(n)) {
        out = {GenType::kText, "&p" + std::to_string(n)};
        return true;
      }
      if (BooleanParameter(n)) {
        out = {GenType::kBoolean, "p" + std::to_string(n)};
        return true;
      }
      if (ValueParameter(n)) {
        out = {GenType::kValue, "&p" + std::to_string(n)};
        return true;
      }
      if (PointerParameter(n)) {
        out = {GenType::kPointer, "&p" + std::to_string(n)};
        out.pointee = GenType::kValue;
        return true;
      }
      if (fKindsOnly && !fNumericParameters.count(n)) return Fail("a parameter of no known kind");
      out = {GenType::kNumber, "p" + std::to_string(n)};
      out.integral = fIntegralParameters.count(n) != 0;
      return true;
    }
    case kGenLocalVariable: {
      auto found = fLocals.find(LocalName(*t));
      ++i;
      if (found == fLocals.end() || found->second.type == GenType::kNone) {
        if (Typing()) return Fail("not yet typed");
        return Fail("a variable never assigned");
      }
      if (KindAt(i) == kGenOpenBrace) return ElementOperand(i, found->second, out);
      if (GenIsArray(found->second.type)) return Fail("a whole array as a value");
      if (found->second.holdsArrays && !fWholeCells) {
        // Read as the interpreter reads a variable: an array it holds is its selected element.
        const std::string read = Typing() ? "c" : ValueTemp();
        out = {GenType::kValue, "&" + read, true};
        out.local = found->first;
        if (!Typing())
          Emit("{ void* ops[2] = {&" + found->second.c + ", &" + read + "}; qz_misc(f, 2118, ops); }");
        return true;
      }
      const bool cell = found->second.type == GenType::kText || found->second.type == GenType::kPointer ||
                        found->second.type == GenType::kValue;
      out = {found->second.type, cell ? "&" + found->second.c : found->second.c};
      out.integral = found->second.integral;
      out.pointee = found->second.pointee;
      if (found->second.type == GenType::kValue) out.local = found->first;
      return true;
    }
    case kGenPointer: {
      // ->$x: a pointer to a local of the method, made to its cell.
      ++i;
      if (KindAt(i) != kGenLocalVariable || KindAt(i + 1) == kGenOpenBrace || KindAt(i + 1) == kGenPointer)
        return Fail("a pointer to what is no local variable");
      auto found = fLocals.find(LocalName(*At(i)));
      ++i;
      if (found == fLocals.end() || found->second.type == GenType::kNone)
        return Fail(Typing() ? "not yet typed" : "a pointer to a variable never assigned");
      const GenLocal& target = found->second;
      if (target.type == GenType::kPointer || target.integral || target.type == GenType::kValue)
        return Fail("a pointer to a pointer, a longint or a value of no known kind");
      out = {GenType::kPointer, "0", true};
      out.pointee = target.type;
      if (Typing()) return true;
      const std::string cell = PointerTemp();
      Emit("qz_pmake(f, &" + target.cell + ", &" + cell + ");");
      out.c = "&" + cell;
      return true;
    }
    case kGenOpen: {
      ++i;
      if (!Expression(i, out)) return false;
      if (KindAt(i) != kGenClose) return Fail("an unclosed parenthesis");
      ++i;
      return true;
    }
    case kGenMethod:
      return MethodCall(i, &out);
    case kGenProcessVariable: case kGenInterprocessVariable: return GlobalOperand(i, out);
    case kGenField: return FieldOperand(i, out);
    case kGenCommand: return CommandCall(i, &out);
    default: return Fail("a token of kind " + std::to_string(t->kind));
  }
}

// ${index} as the interpreter reads it: a copy of the parameter in a value cell, of the method's
// own where it holds one (as its declarations converted it), else of the caller's cell, undefined
// past the parameters given; an index of -1 raises the interpreter's error.
bool MethodGenerator::IndirectParameter(size_t& i, GenValue& out) {
  GenValue index;
  if (!BracedIndex(i, index)) return false;
  if (KindAt(i) == kGenOpenBrace || KindAt(i) == kGenPointer)
    return Fail("an element or a dereference of an indirect parameter");
  const std::string copy = Typing() ? "c" : ValueTemp();
  out = {GenType::kValue, "&" + copy, true};
  if (Typing()) return true;
  Emit("{");
  ++fIndent;
  Emit("i32 qk = qz_round(" + index.c + ");");
  Emit("if (qk == -1) { i32 code = 53; void* ops[1] = {&code}; QZ_LINE(f) = " + std::to_string(fLineNumber) +
       "; qz_misc(f, 2082, ops); " + OnRaise() + " }");
  Emit("switch (qk) {");
  for (int32_t k = fResultType == GenType::kNone ? 1 : 0; k <= fParameterCount; ++k) {
    GenValue held;
    if (k == 0) {
      const bool cell = fResultType == GenType::kText || fResultType == GenType::kValue;
      held = {fResultType, cell ? "&r0" : "r0"};
    } else {
      const std::string p = "p" + std::to_string(k);
      held = TextParameter(k) ? GenValue{GenType::kText, "&" + p}
             : BooleanParameter(k) ? GenValue{GenType::kBoolean, p}
             : ValueParameter(k) || PointerParameter(k) ? GenValue{GenType::kValue, "&" + p}
                                                        : GenValue{GenType::kNumber, p};
    }
    Emit("case " + std::to_string(k) + ": {");
    ++fIndent;
    Emit("qz_vcopy(f, " + CellOf(held) + ", &" + copy + ");");
    --fIndent;
    Emit("} break;");
  }
  Emit("default:");
  Emit("  if (qk >= 1 && qk <= qz_count && qz_params && qz_params[qk - 1] != QZ_END_MARK) qz_vcopy(f, qz_params[qk - 1], &" +
       copy + ");");
  Emit("}");
  --fIndent;
  Emit("}");
  return true;
}

bool MethodGenerator::Combine(GenValue& acc, uint8_t op, GenValue b) {
  if (acc.type == GenType::kValue || b.type == GenType::kValue) return CombineValues(acc, op, b);
  const std::string& l = acc.c;
  const std::string& r = b.c;
  if (acc.type == GenType::kNumber && b.type == GenType::kNumber) {
    const std::string missing = Missing(acc.c, b.c);
    if (!Typing() && !missing.empty()) {
      // A call that gave no value: the operator raises the interpreter's error and the statement stops.
      NoteCall();
      Emit("if (" + missing + ") { qz_noneop(f, " + std::to_string(op) + "); " + OnRaise() + " }");
    }
    // An integer field's value with a longint divides as the interpreter divides its kind
    // (truncating for 32 bits): not known here.
    if (op == kGenIntegerDivide && (acc.wide || b.wide))
      return Fail("an integer division of an integer field's value");
    const bool longints = acc.integral && b.integral;
    acc.integral = false;
    acc.wide = false;
    if (longints) {
      const char* name = op == kGenPlus ? "qz_ladd" : op == kGenMinus ? "qz_lsub" : op == kGenMultiply ? "qz_lmul"
                         : op == kGenIntegerDivide ? "qz_ldiv" : op == kGenModulo ? "qz_mod" : nullptr;
      if (name) {
        acc.c = std::string(name) + "(" + l + ", " + r + ")";
        acc.integral = true;
        return true;
      }
    }
    switch (op) {
      case kGenPlus: acc.c = "(" + l + " + " + r + ")"; return true;
      case kGenMinus: acc.c = "(" + l + " - " + r + ")"; return true;
      case kGenMultiply: acc.c = "(" + l + " * " + r + ")"; return true;
      case kGenDivide: acc.c = "(" + l + " / " + r + ")"; return true;
      case kGenIntegerDivide: acc.c = "qz_idiv(" + l + ", " + r + ")"; return true;
      case kGenModulo: acc.c = "qz_mod(" + l + ", " + r + ")"; return true;
      case kGenPower: {
        std::string t = Typing() ? "0" : Temp("double");
        Emit("((power_fn)QZ_SLOTS(f)[" + std::to_string(kGenSlotPower) + "])(f, " + r + ", " + l + ", &" + t + ");");
        acc.c = t;
        return true;
      }
      default: break;
    }
    fUsesLevel = true;
    acc.type = GenType::kBoolean;
    switch (op) {
      case kGenEqual: acc.c = "qz_eq(" + l + ", " + r + ", qz_level)"; return true;
      case kGenNotEqual: acc.c = "(!qz_eq(" + l + ", " + r + ", qz_level))"; return true;
      case kGenLess: acc.c = "qz_lt(" + l + ", " + r + ", qz_level)"; return true;
      case kGenGreater: acc.c = "qz_gt(" + l + ", " + r + ", qz_level)"; return true;
      case kGenLessOrEqual:
        acc.c = "(qz_eq(" + l + ", " + r + ", qz_level) | qz_lt(" + l + ", " + r + ", qz_level))";
        return true;
      case kGenGreaterOrEqual:
        acc.c = "(qz_eq(" + l + ", " + r + ", qz_level) | qz_gt(" + l + ", " + r + ", qz_level))";
        return true;
      default: return Fail("operator " + std::to_string(op) + " on numbers");
    }
  }
  if (acc.type == GenType::kText && b.type == GenType::kText) {
    // As the interpreter's operator table applies them (its comparison of texts, its joining).
    if (op == kGenPlus) {
      std::string cell = Typing() ? "c" : TextTemp();
      EmitRaising("qz_tcat(f, " + l + ", " + r + ", &" + cell + ")");
      if (!Typing()) fStatementTexts.push_back(cell);
      acc = {GenType::kText, "&" + cell, true};
      return true;
    }
    if (op == kGenEqual || op == kGenNotEqual || op == kGenLess || op == kGenGreater || op == kGenLessOrEqual ||
        op == kGenGreaterOrEqual) {
      if (Typing()) {
        acc = {GenType::kBoolean, "0"};
        return true;
      }
      // Read where it stands: an error it raises (its line kept) leaves it false.
      std::string t = Temp("int");
      NoteCall();
      Emit(t + " = qz_tcmp(f, " + std::to_string(op) + ", " + l + ", " + r + ");");
      Emit("if (QZ_ABORT(f)) goto qz_exit;");
      acc = {GenType::kBoolean, t};
      return true;
    }
    return Fail("operator " + std::to_string(op) + " on texts");
  }
  if (acc.type == GenType::kBoolean && b.type == GenType::kBoolean) {
    if (op == kGenAnd) acc.c = "(" + l + " & " + r + ")";
    else if (op == kGenOr) acc.c = "(" + l + " | " + r + ")";
    else return Fail("operator " + std::to_string(op) + " on booleans");
    return true;
  }
  // Values of two kinds: the interpreter's operator says what they give, or raises its error.
  return CombineValues(acc, op, b);
}

// A value of no known kind with another value: the interpreter's operator through the runtime,
// which raises its error (the statement then stops). A comparison or a logical operator gives a
// boolean (& and | only with a boolean side); any other operator a value of no known kind.
bool MethodGenerator::CombineValues(GenValue& acc, uint8_t op, const GenValue& b) {
  for (const GenValue* side : {static_cast<const GenValue*>(&acc), &b})
    if (side->type != GenType::kValue && side->type != GenType::kNumber && side->type != GenType::kText &&
        side->type != GenType::kBoolean)
      return Fail("an operator on a value of no known kind and one it does not combine");
  if (!Missing(acc.c, b.c).empty()) return Fail("an operator on a call that may give no value");
  // & and | of two numbers combine them bit by bit: a boolean only where a side is one.
  const bool logical = op == kGenEqual || op == kGenNotEqual || op == kGenLess || op == kGenGreater ||
                       op == kGenLessOrEqual || op == kGenGreaterOrEqual ||
                       ((op == kGenAnd || op == kGenOr) && (acc.type == GenType::kBoolean || b.type == GenType::kBoolean));
  if (Typing()) {
    fMayRefuse = true;
    acc = logical ? GenValue{GenType::kBoolean, "0"} : GenValue{GenType::kValue, "&c", true};
    return true;
  }
  const std::string cell = ValueTemp();
  const std::string answer = logical ? Temp("int") : std::string();
  NoteCall();
  Emit("{");
  ++fIndent;
  const std::string l = CellOf(acc, "wl"), r = CellOf(b, "wr");
  if (acc.local.empty() && b.local.empty())
    Emit("if (qz_vop(f, " + std::to_string(op) + ", " + l + ", " + r + ", &" + cell + ")) " + OnRaise());
  else
    Emit("if (qz_vopn(f, " + std::to_string(op) + ", " + l + ", " + r + ", &" + cell + ", " + LocalNameLiteral(acc.local) +
         ", " + LocalNameLiteral(b.local) + ")) " + OnRaise());
  if (logical) Emit(answer + " = qz_bool(&" + cell + ");");
  --fIndent;
  Emit("}");
  acc = logical ? GenValue{GenType::kBoolean, answer} : GenValue{GenType::kValue, "&" + cell, true};
  return true;
}

// Strictly left to right, as the interpreter reads it: a leading minus negates the operand that
// follows, a leading `*` is ignored.
bool MethodGenerator::Expression(size_t& i, GenValue& out) {
  GenValue acc;
  bool first = true, negate = false, expectOperand = true;
  uint8_t pending = kGenMultiply;
  for (;;) {
    uint8_t kind = KindAt(i);
    if (kind == kGenEndOfLine || kind == kGenSeparator || kind == kGenClose || kind == kGenCloseBrace ||
        kind == kGenCloseIndex)
      break;
    if (kind == kGenOperator) {
      uint8_t op = At(i)->bytes[2];
      ++i;
      if (expectOperand) {
        if (op == kGenMinus) negate = !negate;
        else if (op != kGenMultiply) return Fail("an operator where a value is expected");
      } else {
        pending = op;
        expectOperand = true;
      }
      continue;
    }
    if (!expectOperand) return Fail("a value where an operator is expected");
    GenValue operand;
    if (!Operand(i, operand)) return false;
    uint8_t next = KindAt(i);
    if (next == kGenPointer && operand.type == GenType::kPointer) {
      if (!Dereference(i, operand)) return false;
      next = KindAt(i);
    }
    if (next == kGenOpenIndex && operand.type == GenType::kText) {
      if (!CharacterOf(i, operand)) return false;
      next = KindAt(i);
    }
    if (next == 24 || next == 28 || next == 33) return Fail("an index or a dereference");
    if (negate) {
      if (operand.type == GenType::kValue) {
        // Negated in a copy of its own: a number changes sign, anything else stays as it is.
        if (!Typing()) {
          std::string cell = operand.c;
          if (!operand.owned) {
            cell = "&" + ValueTemp();
            Emit("qz_vcopy(f, " + operand.c + ", " + cell + ");");
          }
          Emit("qz_vneg(" + cell + ");");
          operand.c = cell;
          operand.owned = true;
        }
      } else {
        if (operand.type != GenType::kNumber) return Fail("a negated value that is not a number");
        if (operand.wide) return Fail("a negated integer field");
        // A longint negated stays a 32-bit integer: the smallest one is its own negation.
        operand.c = operand.integral ? "qz_lneg(" + operand.c + ")" : "(-" + operand.c + ")";
      }
    }
    if (first && pending == kGenMultiply) {
      acc = operand;
    } else if (!Combine(acc, pending, operand)) {
      return false;
    }
    first = false;
    negate = false;
    expectOperand = false;
    pending = kGenMultiply;
  }
  if (first) return Fail("an empty expression");
  out = acc;
  return true;
}

// aP{i}:=value, of an array of no fixed kind: the index, then the value, then the element written
// where the variable is kept.
bool MethodGenerator::NamedElementAssignment(const StandinToken& t) {
  if (fGlobals && fGlobals->count(StandinGlobalKey(t.kind == kGenInterprocessVariable, LocalName(t))))
    return Fail("an element of a process or interprocess variable");
  size_t i = 1;
  GenValue index, value;
  if (!IndexThenHeldValue(i, index, value)) return false;
  if (Typing()) return true;
  OpenServiceBlock();
  EmitNamedElement(t, index, CellOf(value), 2094);
  --fIndent;
  Emit("}");
  return true;
}

bool MethodGenerator::GlobalOperand(size_t& i, GenValue& out) {
  const StandinToken& t = *At(i);
  ++i;
  const bool interprocess = t.kind == kGenInterprocessVariable;
  const bool named = !fGlobals || !fGlobals->count(StandinGlobalKey(interprocess, LocalName(t)));
  if (KindAt(i) == kGenOpenBrace) {
    // An element of an array of no fixed kind, read where the variable is kept.
    if (!named) return Fail("an element of a process or interprocess variable");
    GenValue index;
    if (!BracedIndex(i, index)) return false;
    if (KindAt(i) == kGenOpenBrace) return Fail("an element of a two-dimensional array");
    const std::string element = Typing() ? "c" : ValueTemp();
    out = {GenType::kValue, "&" + element, true};
    if (Typing()) return true;
    NoteCall();
    Emit("{");
    ++fIndent;
    EmitNamedElement(t, index, "&" + element, 2090);
    --fIndent;
    Emit("}");
    return true;
  }
  if (named) {
    // Of no kind known here: a copy of its value, read by its name where it stands.
    const std::string copy = Typing() ? "c" : ValueTemp();
    out = {GenType::kValue, "&" + copy, true};
    if (Typing()) return true;
    Emit("{ " + NamedVariableOperands(t, "&" + copy) + " qz_misc(f, 2086, ops); }");
    return true;
  }
  std::string cell;
  const StandinGlobal* global = Global(t, &cell);
  if (!global) return false;
  switch (global->kind) {
    case StandinGlobalKind::kReal: out = {GenType::kNumber, "qz_greal(" + cell + ")"}; break;
    case StandinGlobalKind::kLongint:
      out = {GenType::kNumber, "qz_glong(" + cell + ")"};
      out.integral = true;
      break;
    case StandinGlobalKind::kText: out = {GenType::kText, "qz_gtext(" + cell + ")"}; break;
  }
  // A method called later in the line may change the variable (or let another process change
  // it): it is read where it stands, as the interpreter reads from left to right.
  const bool callFollows =
      std::any_of(fLine->begin() + long(i), fLine->end(), [](const StandinToken& k) { return k.kind == kGenMethod; });
  if (Typing() || !callFollows) return true;
  if (out.type == GenType::kText) {
    const std::string copy = TextTemp();
    fStatementTexts.push_back(copy);
    Emit("qz_tassign(f, &" + copy + ", " + out.c + ");");
    out = {GenType::kText, "&" + copy, true};
  } else {
    const std::string copy = Temp("double");
    Emit(copy + " = " + out.c + ";");
    out.c = copy;
  }
  return true;
}

// <>v:=value: the variable's kind is fixed, a longint keeps the value rounded as the interpreter
// stores it in a variable declared longint; the stamp advances. The value is worked out first.
bool MethodGenerator::GlobalAssignment() {
  const StandinToken& t = (*fLine)[0];
  if (KindAt(1) == kGenOpenBrace) return NamedElementAssignment(t);
  if (KindAt(1) != kGenAssignment) return Fail("a statement that is no assignment");
  if (!fGlobals || !fGlobals->count(StandinGlobalKey(t.kind == kGenInterprocessVariable, LocalName(t)))) {
    // Of no kind known here: given the value by its name, as the interpreter assigns it.
    size_t i = 2;
    GenValue value;
    if (!Expression(i, value) || !ExpectEnd(i)) return false;
    if (!GenCellKind(value.type)) return Fail("a value it cannot give a variable of no fixed kind");
    if (Typing()) return true;
    NoteCall();
    Emit("{");
    ++fIndent;
    const std::string from = CellOf(value);
    Emit(NamedVariableOperands(t, from));
    Emit("if (qz_misc(f, 2087, ops)) " + OnRaise());
    --fIndent;
    Emit("}");
    return true;
  }
  std::string cell;
  const StandinGlobal* global = Global((*fLine)[0], &cell);
  if (!global) return false;
  size_t i = 2;
  GenValue value;
  if (!Expression(i, value) || !ExpectEnd(i)) return false;
  const GenType type = global->kind == StandinGlobalKind::kText ? GenType::kText : GenType::kNumber;
  if (value.type != type) return Fail("a value of another type than its variable");
  // A longint keeps its kind only while every value it is given is one (the typing widens it).
  if (global->kind == StandinGlobalKind::kLongint && !value.integral)
    return Fail("a value that is no longint given to the longint " + LocalName((*fLine)[0]));
  if (type == GenType::kText) {
    Emit("if (" + cell + "->type == 33) { " + (value.owned ? "qz_tmove" : "qz_tassign") + "(f, " + cell + ", " +
         value.c + "); QZ_STAMP(" + cell + ")++; }");
  } else if (global->kind == StandinGlobalKind::kLongint) {
    Emit("qz_setlong(" + cell + ", qz_round(" + value.c + "));");
  } else {
    Emit("qz_setreal(" + cell + ", " + value.c + ");");
  }
  return true;
}

// A text parameter or the text result a command wrote through its held cell takes the text it
// holds after (another kind written leaves it as it was); the held cell is emptied.
void MethodGenerator::EmitTextWriteBack(const GenValue& written) {
  Emit("if ((" + written.c + ")->type == 33) qz_tassign(f, &" + written.writeBack + ", " + written.c + "); qz_cclear(f, " +
       written.c + ");");
  if (written.writeBack == "r0") Emit("qz_given = 1;");
}

// Declare string(length;$a...): in Unicode mode the locals are texts, which take whole texts as
// the interpreter's do (the length, a number constant, cuts nothing).
bool MethodGenerator::DeclareFixedTexts() {
  if (fLine->size() < 5 || KindAt(1) != kGenOpen || KindAt(2) != kGenConstant || At(2)->bytes[2] == 0 ||
      KindAt(3) != kGenSeparator)
    return Fail("a declared length that is no number constant");
  for (size_t k = 4; k < fLine->size(); ++k) {
    if (KindAt(k) == kGenSeparator || KindAt(k) == kGenClose) continue;
    if (KindAt(k) != kGenLocalVariable) return Fail("a declared length for what is no local");
    GenLocal& local = fLocals[LocalName(*At(k))];
    if (local.type != GenType::kNone && local.type != GenType::kText) return Fail("$" + LocalName(*At(k)) + " declared as two kinds");
    local.type = GenType::kText;
    local.declared = true;
  }
  return TextsAllowed();
}

// text[[position]] (i at the opening token): the character through the runtime, which raises the
// interpreter's error 53 outside the text.
bool MethodGenerator::CharacterOf(size_t& i, GenValue& text) {
  ++i;
  GenValue position;
  if (!Expression(i, position)) return false;
  if (position.type != GenType::kNumber) return Fail("a character index that is not a number");
  if (KindAt(i) != kGenCloseIndex) return Fail("a character index not closed");
  ++i;
  if (!TextsAllowed()) return false;
  if (Typing()) {
    text = {GenType::kText, "&c", true};
    return true;
  }
  const std::string cell = TextTemp();
  fStatementTexts.push_back(cell);
  NoteCall();
  Emit("{ double qi = " + position.c + "; void* ops[3] = {(void*)" + text.c + ", &qi, &" + cell +
       "}; if (qz_misc(f, 2117, ops)) " + OnRaise() + " }");
  text = {GenType::kText, "&" + cell, true};
  return true;
}

// A For bound of no fixed kind read as the interpreter's loop reads it: its number, else (no number)
// what the loop takes without it (0 for the start and the end, 1 for the step).
void MethodGenerator::ForBound(GenValue& bound, const char* otherwise) {
  if (bound.type != GenType::kValue) return;
  const std::string number = Typing() ? "0" : Temp("double");
  if (!Typing()) Emit(number + " = qz_vbound(" + bound.c + ", " + otherwise + ");");
  bound = {GenType::kNumber, number};
}

// For (<>v;start;end[;step]) on a process or interprocess variable the code holds as a real: the
// variable read and written where it is kept at each round (the body, or another process through
// it, may change it), the end and step read once.
bool MethodGenerator::GlobalForLoop() {
  std::string cell;
  const StandinGlobal* global = Global((*fLine)[2], &cell);
  if (!global) return false;
  if (global->kind != StandinGlobalKind::kReal) return Fail("a For loop on a variable that is not a real");
  GenValue end, step;
  // The start is given before the end is read, as the interpreter assigns it first.
  if (!ForHead(end, step, [&](const GenValue& start) { Emit("qz_setreal(" + cell + ", " + start.c + ");"); }))
    return false;
  Control c{kGenFor, 0, false, "qz_greal(" + cell + ")", Temp("double"), Temp("double")};
  c.loopCell = cell;
  OpenForLoop(c, end.c, step.c);
  return true;
}

// The bounds of a For head, from its start (the start given by `startGiven` before the end is
// read, as the interpreter assigns it first); bounds of no fixed kind are read as numbers.
bool MethodGenerator::ForHead(GenValue& end, GenValue& step, const std::function<void(const GenValue&)>& startGiven) {
  size_t i = 4;
  GenValue start;
  step = {GenType::kNumber, "1.0"};
  fForHeadLine = fLineNumber;
  fForHeadJumps = false;
  struct HeadRead {
    int32_t& line;
    ~HeadRead() { line = 0; }
  } headRead{fForHeadLine};
  if (!Expression(i, start) || KindAt(i) != kGenSeparator) return Fail("the start of a For loop");
  ForBound(start, "0.0");
  if (start.type != GenType::kNumber) return Fail("For bounds that are not numbers");
  ++i;
  startGiven(start);
  if (!Expression(i, end)) return false;
  ForBound(end, "0.0");
  if (KindAt(i) == kGenSeparator) {
    ++i;
    if (!Expression(i, step)) return false;
    ForBound(step, "1.0");
  }
  if (KindAt(i) != kGenClose || !ExpectEnd(i + 1)) return Fail("the end of a For head");
  if (end.type != GenType::kNumber || step.type != GenType::kNumber) return Fail("For bounds that are not numbers");
  return true;
}

// A For loop opened: its end and step kept, the first test before the body.
void MethodGenerator::OpenForLoop(const Control& c, const std::string& end, const std::string& step) {
  Emit(c.loopEnd + " = " + end + ";");
  Emit(c.loopStep + " = " + step + ";");
  Emit("for (;;) {");
  ++fIndent;
  Emit("if (" + c.loopStep + " < 0 ? " + c.loopVariable + " < " + c.loopEnd + " - 0.000001 : !(" + c.loopVariable +
       " <= " + c.loopEnd + " + 0.000001)) break;");
  fControls.push_back(c);
  if (fForHeadJumps) {
    Control& opened = fControls.back();
    opened.headLine = fLineNumber;
    opened.headTexts = fStatementTexts;
    opened.headValues = fStatementValues;
  }
}

// An error a For head raised, once handled, skips the loop, as the interpreter's: the variable
// the start did not give is no number to count with.
std::string MethodGenerator::ForHeadRaised() {
  fForHeadJumps = fForHeadJumps || !Typing();
  return "{ if (QZ_ABORT(f)) goto qz_exit; goto qz_f" + std::to_string(fForHeadLine) + "; }";
}

// Where a For head that raised goes: past the loop, its temporaries let go of.
void MethodGenerator::CloseForHeadJump(const Control& c) {
  if (c.headLine == 0) return;
  Emit("if (0) {");
  Emit("  qz_f" + std::to_string(c.headLine) + ":;");
  for (const std::string& name : c.headTexts) Emit("  qz_trelease(f, &" + name + ");");
  for (const std::string& name : c.headValues) Emit("  qz_cclear(f, &" + name + ");");
  Emit("}");
}

// The declared kinds of fields: reals, integers (of any width), texts and booleans are read;
// any value of those kinds may be written (the field converts it as it does for the interpreter).
enum : int32_t { kGenFieldReal = 3, kGenFieldLongint = 4, kGenFieldInteger = 5, kGenFieldBoolean = 10,
                 kGenFieldText = 11, kGenFieldAlpha = 12 };

bool MethodGenerator::Table(const StandinToken& t, int32_t* table) {
  if (t.size < 8 || int16_t(GenWord(t.bytes + 2)) != 0 || int16_t(GenWord(t.bytes + 6)) != 0)
    return Fail("a field where a table is expected");
  *table = int16_t(GenWord(t.bytes + 4));
  // The default table ([table] left out) is the process's: not known here.
  if (!fFields || *table <= 0) return Fail("a table the declarations do not name");
  const auto first = fFields->lower_bound({int16_t(*table), int16_t(0), int16_t(0)});
  if (first == fFields->end() || std::get<0>(first->first) != *table)
    return Fail("a table the declarations do not name");
  return true;
}

bool MethodGenerator::Field(const StandinToken& t, GenField* out, int32_t* kind) {
  // Its value kind in another method's typing would be the field's: left to the interpreter.
  if (fKindsOnly) return Fail("a field's value");
  if (t.size < 8) return Fail("a field token cut short");
  // A field of a subtable: the subtable field, then the field below it (the declarations name
  // one level).
  const int16_t levels = int16_t(GenWord(t.bytes + 6));
  if (levels < 0 || levels > 1 || t.size < 8 + 2 * levels) return Fail("a field of a subtable within a subtable");
  out->field = int16_t(GenWord(t.bytes + 2));
  out->table = int16_t(GenWord(t.bytes + 4));
  out->sub = levels == 1 ? int16_t(GenWord(t.bytes + 8)) : 0;
  if (levels == 1 && out->sub <= 0) return Fail("a field of a subtable not named");
  auto found = fFields ? fFields->find({int16_t(out->table), int16_t(out->field), int16_t(out->sub)})
                       : StandinFields::const_iterator();
  if (!fFields || found == fFields->end()) return Fail("a field the declarations do not name");
  *kind = found->second;
  switch (*kind) {
    case kGenFieldReal: case kGenFieldLongint: case kGenFieldInteger: case kGenFieldBoolean: return true;
    case kGenFieldText: case kGenFieldAlpha: return TextsAllowed();
    default: return Fail("a field of kind " + std::to_string(*kind));
  }
}

// [Table]field: read from the current record through the field service, each time it is named
// (a method called in between may change the record).
bool MethodGenerator::FieldOperand(size_t& i, GenValue& out) {
  const StandinToken& t = *At(i);
  ++i;
  GenField where;
  int32_t kind = 0;
  if (!Field(t, &where, &kind)) return false;
  const bool text = kind == kGenFieldText || kind == kGenFieldAlpha;
  const GenType type = text ? GenType::kText : kind == kGenFieldBoolean ? GenType::kBoolean : GenType::kNumber;
  if (Typing()) {
    out = {type, text ? "&c" : "0", text};
    out.wide = kind == kGenFieldLongint || kind == kGenFieldInteger;
    return true;
  }
  std::string cell;
  if (text) {
    cell = TextTemp();
    fStatementTexts.push_back(cell);
    out = {type, "&" + cell, true};
  } else {
    cell = CellTemp();
    out = {type, Temp(type == GenType::kBoolean ? "int" : "double")};
    out.wide = kind == kGenFieldLongint || kind == kGenFieldInteger;
  }
  Emit("{");
  ++fIndent;
  EmitFieldAccess(where, false, "&" + cell);
  if (text)
    Emit("if (" + cell + ".type != 33) { qz_cclear(f, &" + cell + "); qz_tinit(&" + cell + "); }");
  else if (type == GenType::kBoolean)
    Emit(out.c + " = " + cell + ".type == 6 ? " + cell + ".u.boolean != 0 : (qz_cclear(f, &" + cell + "), 0);");
  else
    Emit(out.c + " = qz_fnum(f, &" + cell + ");");
  --fIndent;
  Emit("}");
  return true;
}

// [Table]field:=value: the value worked out first, then handed to the field service in a cell.
bool MethodGenerator::FieldAssignment() {
  if (KindAt(1) != kGenAssignment) return Fail("a field in a statement that is no assignment");
  size_t i = 0;
  return FieldStatementAt(i) && ExpectEnd(i);
}

bool MethodGenerator::Assign(const std::string& target, GenType targetType, const GenValue& value,
                             const std::string& named) {
  for (const auto& [name, local] : fLocals)
    if (local.bigInteger && local.c == target) {
      // Converted to a 64-bit integer as the declared variable converts it, else the interpreter's
      // error (the variable keeps its value).
      if (!GenCellKind(value.type)) return Fail("a value a big integer cannot take");
      if (Typing()) return true;
      OpenServiceBlock();
      const std::string from = CellOf(value);
      Emit("cell qv; qz_vinit(&qv); i32 qk = 25; void* ops[3] = {&qk, (void*)" + from + ", &qv};");
      Emit("if (qz_misc(f, 2088, ops)) " + OnRaise());
      Emit("qz_cclear(f, &" + target + "); " + target + ".type = 25; " + target + ".u.real = 0; *(i64*)" + target +
           ".u.bytes = *(i64*)qv.u.bytes;");
      --fIndent;
      Emit("}");
      return true;
    }
  for (const auto& [name, local] : fLocals)
    if (local.object && local.c == target) {
      // Only an object: anything else is the interpreter's error of a wrong kind, the variable
      // keeping its object.
      if (value.type != GenType::kValue) return Fail("a value that is no object given to the object $" + name);
      if (Typing()) return true;
      NoteCall();
      Emit("{ const cell* qo = " + value.c + "; if (qo->type != 38) { i32 code = 54; void* ops[1] = {&code}; " +
           "qz_misc(f, 2082, ops); " + OnRaise() + " } else if (qz_vcopy(f, qo, &" + target + ")) " + OnRaise() + " }");
      if (target == "r0") Emit("qz_given = 1;");
      return true;
    }
  if (targetType == GenType::kValue) {
    if (value.type != GenType::kValue && value.type != GenType::kNumber && value.type != GenType::kText &&
        value.type != GenType::kBoolean && value.type != GenType::kPointer)
      return Fail("a value it cannot hold given to a variable of no known kind");
    Emit("{");
    ++fIndent;
    // A longint stays one in the cell, as the interpreter's variable takes its kind from the value.
    const std::string from = LongintCellOf(value);
    // One that may hold an array takes the value as the interpreter's variable takes it.
    bool arrays = false;
    for (const auto& [name, local] : fLocals) arrays = arrays || (local.holdsArrays && local.c == target);
    if (arrays)
      Emit("{ void* ops[2] = {(void*)" + from + ", &" + target + "}; if (qz_misc(f, 2092, ops)) " + OnRaise() + " }");
    else
      Emit("if (qz_vcopy(f, " + from + ", &" + target + ")) " + OnRaise());
    --fIndent;
    Emit("}");
    if (target == "r0") Emit("qz_given = 1;");
    return true;
  }
  if (value.type == GenType::kValue &&
      (targetType == GenType::kNumber || targetType == GenType::kText || targetType == GenType::kBoolean)) {
    // Converted to the variable's kind as a declared variable converts it, else the
    // interpreter's error (the variable keeps its value).
    NoteCall();
    Emit("{");
    ++fIndent;
    const char* kind = targetType == GenType::kNumber ? "1" : targetType == GenType::kText ? "33" : "6";
    Emit(std::string("cell qv; qz_vinit(&qv); i32 qk = ") + kind + "; void* ops[3] = {&qk, (void*)" + value.c +
         ", &qv};");
    Emit("if (qz_misc(f, 2088, ops)) " + OnRaise());
    if (targetType == GenType::kText) {
      Emit("qz_tmove(f, &" + target + ", &qv);");
    } else {
      const bool integral = Integral(target);
      const std::string read = targetType == GenType::kNumber ? "qv.u.real" : "(qv.u.boolean != 0)";
      Emit(target + " = " + (integral ? "(double)qz_round(" + read + ")" : read) + ";");
    }
    --fIndent;
    Emit("}");
    if (target == "r0") Emit("qz_given = 1;");
    return true;
  }
  if (value.type != targetType && !named.empty() && GenCellKind(value.type) && value.type != GenType::kValue)
    return Fail(named + " holds " + GenTypeName(targetType) + " and is given " + GenTypeName(value.type));
  if (value.type != targetType) return Fail("a value of another type than its variable");
  if (targetType == GenType::kPointer) {
    Emit("qz_pcopy(f, " + value.c + ", &" + target + ");");
    return true;
  }
  if (targetType == GenType::kText) {
    Emit(std::string(value.owned ? "qz_tmove" : "qz_tassign") + "(f, &" + target + ", " + value.c + ");");
    if (target == "r0") Emit("qz_given = 1;");
    return true;
  }
  // A variable declared longint keeps whole numbers, rounded as the interpreter stores them.
  const bool integral = Integral(target);
  Emit(target + " = " + (integral ? "(double)qz_round(" + value.c + ")" : value.c) + ";");
  // The result given, unless the value is none (the method then gives none either).
  const std::string missing = Missing(value.c, std::string());
  if (target == "r0") Emit("qz_given = " + (missing.empty() ? std::string("1") : "!(" + missing + ")") + ";");
  return true;
}

// $p->: the value the pointer points to, read through the path service into a cell of its kind.
bool MethodGenerator::PointerIndexes(size_t& i, std::vector<std::string>& indexes) {
  while (KindAt(i) == kGenOpenBrace) {
    if (indexes.size() == 2) return Fail("more than two indexes after a dereference");
    ++i;
    GenValue index;
    if (!Expression(i, index)) return false;
    // One of no known kind is read as the path reads an index: a number, else 0.
    if (index.type == GenType::kValue) index = {GenType::kNumber, "qz_num(" + index.c + ")"};
    if (index.type != GenType::kNumber) return Fail("an index that is not a number");
    if (KindAt(i) != kGenCloseBrace) return Fail("an index not closed");
    ++i;
    indexes.push_back(index.c);
  }
  return true;
}

bool MethodGenerator::Dereference(size_t& i, GenValue& value) {
  ++i;
  const GenType kind = value.pointee;
  // A pointer the method never gives one points to nothing known here: read as one of any kind
  // (nil, the path service raises the interpreter's error).
  if (kind == GenType::kValue || kind == GenType::kNone || (GenIsArray(kind) && KindAt(i) == kGenOpenBrace)) {
    // What it points to, or an element of it, of any kind, copied into a value cell.
    const std::string pointer = value.c;
    std::vector<std::string> indexes;
    if (!PointerIndexes(i, indexes)) return false;
    if (Typing()) {
      value = {GenType::kValue, "&c", true};
      return true;
    }
    const std::string cell = ValueTemp();
    // Untyped, the path service's read gives it a copy of whatever is there.
    Emit("qz_cclear(f, &" + cell + "); " + cell + ".type = 12;");
    if (indexes.empty())
      EmitRaising("qz_paccess(f, 0, " + pointer + ", &" + cell + ")");
    else
      EmitRaising(PointerReach(0, pointer, "&" + cell, indexes));
    value = {GenType::kValue, "&" + cell, true};
    return true;
  }
  if (kind != GenType::kNumber && kind != GenType::kBoolean && kind != GenType::kText)
    return Fail("a pointer to a value of no known kind");
  if (kind == GenType::kText && !TextsAllowed()) return false;
  const std::string pointer = value.c;
  if (Typing()) {
    value = {kind, kind == GenType::kText ? "&c" : "0", kind == GenType::kText};
    return true;
  }
  std::string cell;
  if (kind == GenType::kText) {
    cell = TextTemp();
    fStatementTexts.push_back(cell);
  } else {
    cell = CellTemp();
    Emit(cell + ".type = " + (kind == GenType::kNumber ? "1" : "6") + "; " + cell + ".u.real = 0;");
  }
  EmitRaising("qz_paccess(f, 0, " + pointer + ", &" + cell + ")");
  value = {kind, kind == GenType::kText ? "&" + cell : kind == GenType::kNumber ? cell + ".u.real" : cell + ".u.boolean",
           kind == GenType::kText};
  return true;
}

// $p->:=value, a value of the kind the pointer points to, written through the path service.
bool MethodGenerator::PointerAssignment(const GenLocal& pointer) {
  size_t i = 2;
  std::vector<std::string> indexes;
  if (KindAt(i) == kGenOpenBrace && (pointer.pointee == GenType::kValue || pointer.pointee == GenType::kNone ||
                                     GenIsArray(pointer.pointee))) {
    // An element of what it points to: a value of any kind, which the element's array takes or refuses.
    if (!PointerIndexes(i, indexes)) return false;
    if (KindAt(i) != kGenAssignment) return Fail("an element through a pointer that is not assigned");
    ++i;
    GenValue value;
    if (!Expression(i, value) || !ExpectEnd(i)) return false;
    if (value.type != GenType::kNumber && value.type != GenType::kText && value.type != GenType::kBoolean &&
        value.type != GenType::kValue)
      return Fail("an element through a pointer given what no array holds");
    Emit("{");
    ++fIndent;
    // A longint stays one, as an array of longints takes it.
    const std::string cell = LongintCellOf(value);
    EmitRaising(PointerReach(1, "&" + pointer.c, cell, indexes));
    --fIndent;
    Emit("}");
    return true;
  }
  if (KindAt(i) != kGenAssignment) return Fail("a dereference that is no assignment");
  ++i;
  GenValue value;
  if (!Expression(i, value) || !ExpectEnd(i)) return false;
  // Through a pointer to what may be of any kind, a value of any kind the path service moves.
  const bool any = pointer.pointee == GenType::kValue &&
                   (value.type == GenType::kNumber || value.type == GenType::kText || value.type == GenType::kBoolean ||
                    value.type == GenType::kValue);
  if (!any && (pointer.pointee == GenType::kNone || value.type != pointer.pointee))
    return Fail("a value of another kind than what the pointer points to");
  Emit("{");
  ++fIndent;
  const std::string cell = CellOf(value);
  EmitRaising("qz_paccess(f, 1, &" + pointer.c + ", " + cell + ")");
  --fIndent;
  Emit("}");
  return true;
}

// $a{index}: an element of a local array of numbers or texts.
bool MethodGenerator::ElementOperand(size_t& i, const GenLocal& array, GenValue& out) {
  GenValue index;
  if (!BracedIndex(i, index)) return false;
  if (array.holdsArrays) {
    // Whatever the cell holds: an element of the kind of its array, else the interpreter's error.
    if (KindAt(i) == kGenOpenBrace) return Fail("an element of a two-dimensional array");
    const std::string element = Typing() ? "c" : ValueTemp();
    out = {GenType::kValue, "&" + element, true};
    if (Typing()) return true;
    NoteCall();
    Emit("{ double qx = " + index.c + "; i32 qc = " + Checking() + "; void* ops[4] = {&" + array.c + ", &qx, &" +
         element + ", &qc}; if (qz_misc(f, 2070, ops)) " + OnRaise() + " }");
    return true;
  }
  if ((array.type == GenType::kNumber || array.type == GenType::kBoolean) && KindAt(i) != kGenOpenBrace) {
    // An element of a number or a boolean: the interpreter's error for what is no array.
    const std::string element = Typing() ? "c" : ValueTemp();
    out = {GenType::kValue, "&" + element, true};
    if (Typing()) return true;
    NoteCall();
    Emit("{ i32 code = 52; void* ops[1] = {&code}; qz_misc(f, 2082, ops); " + OnRaise() + " }");
    return true;
  }
  if (!GenIsArray(array.type)) return Fail("an index on a variable that is no array");
  if (array.rows) return RowElementOperand(i, array, index, out);
  if (KindAt(i) == kGenOpenBrace) return Fail("an element of a two-dimensional array");
  if (array.type == GenType::kTextArray) {
    if (!TextsAllowed()) return false;
    std::string cell = Typing() ? "c" : TextTemp();
    out = {GenType::kText, "&" + cell, true};
    if (Typing()) return true;
    fStatementTexts.push_back(cell);
    EmitRaising("qz_aget_text(f, &" + array.c + ", " + index.c + ", " + Checking() + ", &" + cell + ")");
    return true;
  }
  const bool boolean = array.type == GenType::kBoolArray;
  if (Typing()) {
    out = {boolean ? GenType::kBoolean : GenType::kNumber, "0"};
    out.integral = array.type == GenType::kLongArray || array.type == GenType::kIntArray;
    return true;
  }
  // Read into a temporary where it stands in the expression: an index outside the array raises
  // its error (with range checking) before anything after it runs.
  std::string t = Temp(boolean ? "int" : "double");
  Emit(t + " = " + (boolean ? "qz_aget_bool" : "qz_aget") + "(f, &" + array.c + ", " + index.c + ", " + Checking() +
       ", &qz_raised);");
  if (fRangeChecking) Emit("if (qz_raised) { qz_raised = 0; " + OnRaise() + " }");
  out = {boolean ? GenType::kBoolean : GenType::kNumber, t};
  out.integral = array.type == GenType::kLongArray || array.type == GenType::kIntArray;
  return true;
}

// $a{row}{column} of an array with rows: read into a cell of the method where it stands.
bool MethodGenerator::RowElementOperand(size_t& i, const GenLocal& array, const GenValue& row, GenValue& out) {
  if (KindAt(i) != kGenOpenBrace) return Fail("a row of a two-dimensional array");
  ++i;
  GenValue column;
  if (!Expression(i, column)) return false;
  if (KindAt(i) != kGenCloseBrace) return Fail("an index not closed");
  ++i;
  if (column.type != GenType::kNumber) return Fail("an index that is not a number");
  const GenType type = GenElementOf(array.type);
  if (type == GenType::kText && !TextsAllowed()) return false;
  if (Typing()) {
    out = {type, type == GenType::kText ? "&c" : "0", type == GenType::kText};
    out.integral = array.type == GenType::kLongArray || array.type == GenType::kIntArray;
    return true;
  }
  std::string cell;
  if (type == GenType::kText) {
    cell = TextTemp();
    fStatementTexts.push_back(cell);
  } else {
    cell = CellTemp();
  }
  EmitRaising("qz_aget2(f, &" + array.c + ", " + row.c + ", " + column.c + ", " + Checking() + ", &" + cell + ")");
  if (type == GenType::kText) {
    Emit("if (" + cell + ".type != 33) qz_tinit(&" + cell + ");");
    out = {type, "&" + cell, true};
    return true;
  }
  out = {type, Temp(type == GenType::kBoolean ? "int" : "double")};
  out.integral = array.type == GenType::kLongArray || array.type == GenType::kIntArray;
  Emit(out.c + " = " + (type == GenType::kBoolean ? cell + ".type == 6 && " + cell + ".u.boolean != 0"
                                                   : cell + ".type == 1 ? " + cell + ".u.real : 0.0") + ";");
  return true;
}

// The typing's fault of an element of the line's array given a value its elements are not, named.
bool MethodGenerator::ElementKindRefused(const GenLocal& array, const GenValue& value) {
  const GenType element = GenElementOf(array.type);
  const char* elements = element == GenType::kText ? "texts" : element == GenType::kBoolean ? "booleans" : "numbers";
  return Fail("an element of $" + LocalName((*fLine)[0]) + " given a value of another kind (" + GenTypeName(value.type) +
              ", the array's elements are " + elements + ")");
}

// $a{index}:=value, or $a{row}{column}:=value for an array with rows.
bool MethodGenerator::ElementAssignment(const GenLocal& array) {
  size_t i = 1;
  GenValue index, value;
  if (array.rows) {
    GenValue column;
    if (!GenIsArray(array.type)) return Fail("an index on a variable that is no array");
    ++i;
    if (!Expression(i, index) || KindAt(i) != kGenCloseBrace) return Fail("an index not closed");
    ++i;
    if (KindAt(i) != kGenOpenBrace) return Fail("a row of a two-dimensional array given a value");
    ++i;
    if (!Expression(i, column) || KindAt(i) != kGenCloseBrace) return Fail("an index not closed");
    ++i;
    if (index.type != GenType::kNumber || column.type != GenType::kNumber) return Fail("an index that is not a number");
    if (KindAt(i) != kGenAssignment) return Fail("an element of a two-dimensional array in no assignment");
    ++i;
    if (!Expression(i, value) || !ExpectEnd(i)) return false;
    if (value.type != GenElementOf(array.type)) return ElementKindRefused(array, value);
    Emit("{");
    ++fIndent;
    const std::string cell = CellOf(value);
    EmitRaising("qz_aset2(f, &" + array.c + ", " + index.c + ", " + column.c + ", (cell*)" + cell + ", " + Checking() + ")");
    --fIndent;
    Emit("}");
    return true;
  }
  if (array.holdsArrays) {
    if (!IndexThenHeldValue(i, index, value)) return false;
    if (Typing()) return true;
    NoteCall();
    Emit("{");
    ++fIndent;
    const std::string cell = CellOf(value);
    Emit("double qx = " + index.c + "; i32 qc = " + Checking() + "; void* ops[4] = {&" + array.c + ", &qx, (void*)" +
         cell + ", &qc};");
    Emit("if (qz_misc(f, 2071, ops)) " + OnRaise());
    --fIndent;
    Emit("}");
    return true;
  }
  if (!ElementIndexThenValue(i, array, index, value)) return false;
  if (value.type == GenType::kValue) {
    // A value of no known kind: the array takes it as the interpreter's element assignment does, or refuses it.
    EmitRaising("qz_aset_cell(f, &" + array.c + ", " + index.c + ", (cell*)" + value.c + ", " + Checking() + ")");
    return true;
  }
  if (value.type != GenElementOf(array.type)) return ElementKindRefused(array, value);
  if (value.type == GenType::kText) {
    EmitRaising("qz_aset_cell(f, &" + array.c + ", " + index.c + ", (cell*)" + value.c + ", " + Checking() + ")");
  } else if (value.type == GenType::kBoolean) {
    Emit("if (qz_aset_bool(f, &" + array.c + ", " + index.c + ", " + value.c + ", " + Checking() + ")) " + OnRaise());
  } else {
    Emit("if (qz_aset(f, &" + array.c + ", " + index.c + ", " + value.c + ", " + Checking() + ")) " + OnRaise());
  }
  return true;
}

// Real, Longint, Text and Boolean array, Insert and Delete elements, Append to array, on a local array:
// run on its cell as the array commands run them.
bool MethodGenerator::ArrayStatement(int command) {
  if (KindAt(1) == kGenOpen && (KindAt(2) != kGenLocalVariable || KindAt(3) == kGenPointer) && GenFindCommand(command)) {
    // On an array by its name or through a pointer: the command runs on its designation.
    size_t i = 0;
    return CommandCall(i, nullptr) && ExpectEnd(i);
  }
  if (KindAt(1) != kGenOpen || KindAt(2) != kGenLocalVariable) return Fail("an array command not on a local array");
  const GenLocal& array = fLocals[LocalName((*fLine)[2])];
  size_t i = 3;
  if (command == kGenCopyArray) {
    // Copy array($a;$b): $b takes a copy of $a, both local arrays of one kind.
    if (KindAt(i) != kGenSeparator || KindAt(i + 1) != kGenLocalVariable || KindAt(i + 2) != kGenClose ||
        !ExpectEnd(i + 3))
      return Fail("Copy array of what is no local array");
    const GenLocal& target = fLocals[LocalName((*fLine)[i + 1])];
    if (!GenIsArray(array.type) || target.type != array.type || target.rows != array.rows)
      return Fail("Copy array into an array of another kind");
    NoteCall();
    Emit("if (qz_acmd(f, 226, &" + target.c + ", &" + array.c + ", 0)) " + OnRaise());
    return true;
  }
  if (command == kGenSortArray) {
    // Sort array($a), Sort array($a;>) up or Sort array($a;<) down. One array: the elements of
    // others moved with it are the command's to pair.
    bool ascending = true;
    if (KindAt(i) == kGenSeparator && KindAt(i + 1) == kGenOperator) {
      const uint8_t op = At(i + 1)->bytes[2];
      if (op != kGenGreater && op != kGenLess) return Fail("Sort array given an operator it does not take");
      ascending = op == kGenGreater;
      i += 2;
    }
    if (KindAt(i) != kGenClose) {
      // Several arrays sorted together: the command's, on their designations.
      i = 0;
      return CommandCall(i, nullptr) && ExpectEnd(i);
    }
    if (!ExpectEnd(i + 1)) return false;
    if (!GenIsArray(array.type) || array.rows) return Fail("Sort array of what is no array of one dimension");
    NoteCall();
    Emit("{ double up = " + std::string(ascending ? "1.0" : "0.0") + "; if (qz_acmd(f, 229, &" + array.c +
         ", &up, 0)) " + OnRaise() + " }");
    return true;
  }
  std::vector<GenValue> args;
  while (KindAt(i) == kGenSeparator) {
    ++i;
    GenValue value;
    if (!Expression(i, value)) return false;
    args.push_back(value);
  }
  if (KindAt(i) != kGenClose) return Fail("the parameters of an array command");
  if (!ExpectEnd(i + 1)) return false;
  const std::string target = "&" + array.c, number = std::to_string(command);
  if (array.holdsArrays) {
    // The cell made an array, or changed as the array it holds (else the interpreter's error).
    if (command == kGenAppendToArray) {
      if (args.size() != 1 || (args[0].type != GenType::kNumber && args[0].type != GenType::kText &&
                               args[0].type != GenType::kBoolean && args[0].type != GenType::kValue))
        return Fail("an element appended that no array holds");
    } else {
      const bool declares = GenArrayOfCommand(command) != GenType::kNone;
      if (args.empty() || args.size() > (declares ? 1u : 2u)) return Fail("the parameters of an array command");
      for (const GenValue& arg : args)
        if (arg.type != GenType::kNumber) return Fail("an array command given what is not a number");
    }
    if (Typing()) return true;
    NoteCall();
    Emit("{");
    ++fIndent;
    if (command == kGenAppendToArray) {
      const std::string cell = CellOf(args[0]);
      Emit("if (qz_acmd(f, " + number + ", " + target + ", (void*)" + cell + ", 0)) " + OnRaise());
    } else {
      Emit("double n = " + args[0].c + "; if (qz_acmd(f, " + number + ", " + target + ", &n, " +
           (args.size() > 1 ? args[1].c : std::string("1.0")) + ")) " + OnRaise());
    }
    --fIndent;
    Emit("}");
    return true;
  }
  if (!GenIsArray(array.type)) return Fail("an array command on a variable that is no array");
  NoteCall();
  if (array.rows) {
    // Its rows are made by its declarations alone.
    if (GenArrayOfCommand(command) != array.type || args.size() != 2) return Fail("rows of an array changed");
    for (const GenValue& arg : args)
      if (arg.type != GenType::kNumber) return Fail("an array command given what is not a number");
    Emit("if (qz_adeclare2(f, " + number + ", " + target + ", " + args[0].c + ", " + args[1].c + ")) " + OnRaise());
    return true;
  }
  if (command == kGenAppendToArray) {
    if (args.size() != 1 || args[0].type != GenElementOf(array.type)) return Fail("an element of another kind appended");
    if (args[0].type == GenType::kText) {
      Emit("if (qz_acmd(f, " + number + ", " + target + ", (void*)" + args[0].c + ", 0)) " + OnRaise());
    } else if (args[0].type == GenType::kBoolean) {
      Emit("{ cell v = {6, 3}; v.u.boolean = (" + args[0].c + ") != 0; if (qz_acmd(f, " + number + ", " + target +
           ", &v, 0)) " + OnRaise() + " }");
    } else {
      Emit("{ cell v; v.type = 1; v.marker = 3; v.u.real = " + args[0].c + "; if (qz_acmd(f, " + number + ", " + target +
           ", &v, 0)) " + OnRaise() + " }");
    }
    return true;
  }
  for (const GenValue& arg : args)
    if (arg.type != GenType::kNumber) return Fail("an array command given what is not a number");
  if (GenArrayOfCommand(command) != GenType::kNone) {
    if (args.size() != 1) return Fail("a two-dimensional array");
    if (GenArrayOfCommand(command) != array.type) return Fail("an array made again of another kind");
  } else if (args.empty() || args.size() > 2) {
    return Fail("the parameters of an array command");
  }
  Emit("{ double n = " + args[0].c + "; if (qz_acmd(f, " + number + ", " + target + ", &n, " +
       (args.size() > 1 ? args[1].c : std::string("1.0")) + ")) " + OnRaise() + " }");
  return true;
}

// Declare longint, real, text, boolean: the types were taken before the code was generated;
// a declared parameter must be a number.
// Declare big integer: each local a 64-bit integer 0, as the interpreter's declaration makes it.
bool MethodGenerator::BigIntegerDeclaration() {
  if (Typing()) return true;
  for (size_t k = 1; k < fLine->size(); ++k)
    if ((*fLine)[k].kind == kGenLocalVariable) {
      const std::string& cell = fLocals[LocalName((*fLine)[k])].c;
      Emit("qz_cclear(f, &" + cell + "); " + cell + ".type = 25; " + cell + ".u.real = 0;");
    }
  return true;
}

// An object declared again keeps its object, as the declared variable does; any other value
// gives way to no object.
bool MethodGenerator::ObjectDeclaration() {
  if (Typing()) return true;
  for (size_t k = 1; k < fLine->size(); ++k)
    if ((*fLine)[k].kind == kGenLocalVariable) {
      const std::string& cell = fLocals[LocalName((*fLine)[k])].c;
      Emit("if (" + cell + ".type != 38) { qz_cclear(f, &" + cell + "); " + cell + ".type = 38; " + cell +
           ".u.pointer = 0; }");
    }
  return true;
}

bool MethodGenerator::Declaration(int command) {
  const GenType declared = GenTypeOfDeclaration(command);
  for (size_t k = 1; k < fLine->size(); ++k) {
    const StandinToken& t = (*fLine)[k];
    if (t.kind == kGenOpen || t.kind == kGenClose || t.kind == kGenSeparator || t.kind == kGenLocalVariable) continue;
    if (t.kind == kGenProcessVariable || t.kind == kGenInterprocessVariable) {
      // A variable the code holds of the kind declared: its cell is of that kind from the start.
      auto found = fGlobals ? fGlobals->find(StandinGlobalKey(t.kind == kGenInterprocessVariable, LocalName(t)))
                            : StandinGlobals::const_iterator();
      const bool same = fGlobals && found != fGlobals->end() &&
                        found->second.kind == (command == kGenDeclareText      ? StandinGlobalKind::kText
                                               : command == kGenDeclareLongint ? StandinGlobalKind::kLongint
                                               : command == kGenDeclareReal    ? StandinGlobalKind::kReal
                                                                               : StandinGlobalKind(-1));
      if (same) continue;
      if (fGlobals && found == fGlobals->end()) {
        // Of no fixed kind for the code: declared by its name where the runtime keeps it.
        if (command == kGenDeclareText && !TextsAllowed()) return false;
        if (Typing()) continue;
        const int kind = command == kGenDeclareLongint ? 9 : command == kGenDeclareReal ? 1
                         : command == kGenDeclareText  ? 33 : command == kGenDeclareBoolean ? 6 : 23;
        NoteCall();
        Emit("{ i32 qk = " + std::to_string(kind) + "; " + NamedVariableOperands(t, "&qk") + " qz_misc(f, 2089, ops); }");
        continue;
      }
      return Fail("a declaration of a process or interprocess variable of another kind");
    }
    if (t.kind == kGenParameter && declared == GenType::kNumber) {
      // A parameter declared longint is rounded to one there, as the interpreter converts it; it
      // stays a longint unless the method assigns it (any number, kept as given).
      const int n = int16_t(GenWord(t.bytes + 2));
      if (n == 0 && fResultType == GenType::kNumber) {
        // The result declared is a number from here on, 0 until it is given one (a longint
        // rounded there, but given any number after, as the interpreter keeps it).
        fAssignsResult = true;
        if (command == kGenDeclareLongint) Emit("r0 = (double)qz_round(r0);");
        Emit("qz_given = 1;");
        continue;
      }
      if (command == kGenDeclareLongint && n >= 1 && n <= fParameterCount) {
        if (!AssignsParameter(n)) fIntegralParameters.insert(n);
        Emit("p" + std::to_string(n) + " = (double)qz_round(p" + std::to_string(n) + ");");
      }
      continue;
    }
    if (t.kind == kGenParameter && declared == GenType::kText) {
      const int n = int16_t(GenWord(t.bytes + 2));
      // The result declared a text is the empty text from here on, a result given.
      if (n == 0 && fResultType == GenType::kText) Emit("qz_given = 1;");
      if (n == 0 ? fResultType == GenType::kText : TextParameter(n)) continue;
    }
    return Fail("a declaration of what is no local variable or number parameter");
  }
  return true;
}

// Text constants of ASCII characters (the same bytes in every token format).
bool MethodGenerator::TextConstant(const StandinToken& t, GenValue& out) {
  if (!TextsAllowed()) return false;
  std::u16string text;
  if (!TokenText(t, text)) return false;
  out = {GenType::kText, Typing() ? "0" : "QZ_TEXT(f, " + std::to_string(fTexts.Add(text)) + ")"};
  return true;
}

// The text of a text constant's token or of an SQL line's, appended.
bool MethodGenerator::TokenText(const StandinToken& t, std::u16string& text) {
  if (t.size < 5 || t.size < 5 + int32_t(t.bytes[4])) return Fail("a text constant");
  for (int k = 0; k < t.bytes[4]; ++k) {
    uint32_t c = t.bytes[5 + k];
    if (c >= 0x80 && !t.utf8) {
      if (!fTexts.legacyKnown) return Fail("a text constant that is not ASCII");
      text.push_back(fTexts.legacy[c - 0x80]);
      continue;
    }
    if (c >= 0x80) {
      // UTF-8, as the line says: one character of up to four bytes.
      const int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
      if (extra < 0 || k + extra >= t.bytes[4]) return Fail("a text constant that is not ASCII");
      c &= 0x3Fu >> extra;
      for (int e = 1; e <= extra; ++e) {
        const uint8_t next = t.bytes[5 + k + e];
        if ((next & 0xC0) != 0x80) return Fail("a text constant that is not ASCII");
        c = c << 6 | (next & 0x3F);
      }
      k += extra;
      const uint32_t least = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
      if (c < least || c >= 0x110000 || (c >= 0xD800 && c < 0xE000)) return Fail("a text constant that is not ASCII");
      if (c >= 0x10000) {
        text.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
        text.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        continue;
      }
    }
    text.push_back(char16_t(c));
  }
  return true;
}

// A parameter or the result given to a command that writes it: compiled, it is a machine number or
// a cell of the body that the runtime does not hold, so the command writes a held cell of the method
// given the variable's value first, read back into the variable after the call.
bool MethodGenerator::WrittenParameter(const StandinToken& t, int command, GenType written, GenValue& value) {
  const int n = int16_t(GenWord(t.bytes + 2));
  GenType kind = GenType::kNone;
  if (n == 0) kind = fResultType;
  else if (n >= 1 && n <= fParameterCount && !TextParameter(n) && !BooleanParameter(n) && !PointerParameter(n))
    kind = ValueParameter(n) ? GenType::kValue : GenType::kNumber;
  // A text parameter or result: the command writes the held cell, whose text the variable takes after.
  else if (n >= 1 && n <= fParameterCount && TextParameter(n))
    kind = GenType::kText;
  if (kind != written)
    return Fail("a parameter of another kind than the command " + std::to_string(command) + " writes");
  value = {written, "&c"};
  value.written = true;
  value.writeBack = n == 0 ? "r0" : "p" + std::to_string(n);
  if (n == 0) fAssignsResult = true;
  if (Typing()) return true;
  const std::string cell = "qz_cells[" + std::to_string(fAddressedCells++) + "]";
  fWrittenCells.emplace_back(cell, written);
  value.c = "&" + cell;
  return true;
}

// A sort criterion: a field written alone is handed over as its field entry, of which the command
// makes a field line as the interpreter does (reports break on such lines); any other a formula.
bool MethodGenerator::SortCriterionArgument(size_t& i, GenValue& value) {
  const bool alone = KindAt(i + 1) == kGenSeparator || KindAt(i + 1) == kGenClose;
  if (KindAt(i) == kGenField && alone && At(i)->size >= 8 && GenWord(At(i)->bytes + 2) != 0) {
    GenField where;
    int32_t kind = 0;
    if (!Field(*At(i), &where, &kind)) return false;
    if (where.sub == 0) {
      value.letter = 'F';
      value.c = std::to_string(where.field) + "; w[1] = " + std::to_string(where.table);
      ++i;
      return true;
    }
  }
  return FormulaArgument(i, value, 'K');
}

// Length of a text is a service of its own; the commands of the table run through the command
// service with their values (the runtime hands them to the command as values computed already).
// A formula a command calls back for each record (a query's): a function of its own, given a block
// that holds a copy of each number of the method it reads, as the values are at the call (the
// interpreter's formula takes their values at the call too), and gives back a boolean cell.
// `value.c`: the lines that make the block, the formula and its cell, named after "@@".
bool MethodGenerator::FormulaArgument(size_t& i, GenValue& value, char letter) {
  const size_t first = i;
  const bool statement = letter == 'Y', number = letter == 'K';
  // A query's formula is given the values it reads; a statement and a sort criterion run as they
  // are written, without the method's parameters.
  const bool asWritten = statement || number;
  // The method's numbers it reads, by their C names, and its cells (texts, values of no fixed
  // kind), which it reads through a copy of the cell that owns nothing (the method's own stays).
  std::vector<std::string> read, cells;
  int depth = 0;
  for (size_t k = i; k < fLine->size(); ++k) {
    const uint8_t kind = KindAt(k);
    if (kind == kGenOpen) ++depth;
    if ((kind == kGenClose && depth-- == 0) || (kind == kGenSeparator && depth == 0)) break;
    std::string name;
    if (kind == kGenParameter && asWritten) return Fail("a formula called back that reads a parameter it does not see");
    if (kind == kGenParameter) {
      const int n = int16_t(GenWord(At(k)->bytes + 2));
      if (n <= 0 || n > fParameterCount || BooleanParameter(n) || PointerParameter(n))
        return Fail("a formula called back that reads a parameter that is no number, text or value");
      name = "p" + std::to_string(n);
      if (TextParameter(n) || ValueParameter(n)) {
        if (std::find(cells.begin(), cells.end(), name) == cells.end()) cells.push_back(name);
        continue;
      }
    } else if (kind == kGenLocalVariable) {
      auto found = fLocals.find(LocalName(*At(k)));
      const GenType type = found == fLocals.end() ? GenType::kNone : found->second.type;
      if ((type != GenType::kNumber && type != GenType::kText && type != GenType::kValue) ||
          found->second.addressed || KindAt(k + 1) == kGenOpenBrace)
        return Fail("a formula called back that reads a local that is no number, text or value");
      name = found->second.c;
      if (type != GenType::kNumber) {
        if (std::find(cells.begin(), cells.end(), name) == cells.end()) cells.push_back(name);
        continue;
      }
    } else if (kind == kGenMethod || kind == kGenPluginCommand || kind == kGenProcessVariable ||
               kind == kGenInterprocessVariable || kind == kGenPointer) {
      return Fail("a formula called back that reads what is no field, constant, number or command");
    } else {
      continue;
    }
    if (std::find(read.begin(), read.end(), name) == read.end()) read.push_back(name);
  }
  // Its own body: temporaries, texts and statement ends of its own.
  const std::string body = fBody, declarations = fDeclarations, condition = fConditionFailed;
  const std::vector<std::string> texts = fTextCells, statementTexts = fStatementTexts, values = fValueCells,
                                 statementValues = fStatementValues;
  const bool stops = fStatementStops, labelUsed = fStatementLabelUsed;
  const int indent = fIndent;
  fBody.clear();
  fDeclarations.clear();
  fConditionFailed.clear();
  fStatementTexts.clear();
  fStatementValues.clear();
  fStatementStops = true;
  fStatementLabelUsed = false;
  fIndent = 1;
  GenValue result;
  bool ok = statement ? FieldStatementAt(i) : Expression(i, result);
  if (ok && !statement && !number && result.type != GenType::kBoolean)
    ok = Fail("a formula called back that is no boolean");
  if (ok && number && result.type != GenType::kNumber && result.type != GenType::kText)
    ok = Fail("a sort criterion called back that is no number or text");
  // A text criterion gives a text of its own, which its caller takes.
  const bool text = ok && number && result.type == GenType::kText;
  const std::string formulaBody = fBody, formulaDeclarations = fDeclarations;
  const std::vector<std::string> ownTexts(fTextCells.begin() + std::ptrdiff_t(texts.size()), fTextCells.end());
  const std::vector<std::string> ownValues(fValueCells.begin() + std::ptrdiff_t(values.size()), fValueCells.end());
  fBody = body;
  fDeclarations = declarations;
  fConditionFailed = condition;
  fTextCells = texts;
  fValueCells = values;
  fStatementTexts = statementTexts;
  fStatementValues = statementValues;
  fStatementStops = stops;
  fStatementLabelUsed = labelUsed;
  fIndent = indent;
  if (!ok) return false;
  value.letter = 'Z';
  if (Typing()) return true;
  const std::string n = std::to_string(++fFormulaCount);
  const std::string block = "qz_fd" + n;
  std::string& s = fFormulas;
  const std::vector<uint8_t> line = FormulaTokenLine(first, i, !asWritten);
  s += "static const unsigned char qz_ft" + n + "[" + std::to_string(line.size()) + "] = {";
  for (size_t k = 0; k < line.size(); ++k) s += (k ? "," : "") + std::to_string(line[k]);
  s += "};\n";
  s += "struct " + block + " { cell r; double level; double v[" + std::to_string(std::max<size_t>(read.size(), 1)) +
       "]; const cell* c[" + std::to_string(std::max<size_t>(cells.size(), 1)) + "]; };\n";
  s += "static cell* qz_formula" + n + "(void* h, void* f, void* data) {\n";
  s += "  struct " + block + "* d = (struct " + block + "*)data; (void)h;\n";
  s += "  double qz_level = d->level; double qz_unused = 0; int qz_raised = 0; (void)qz_level; (void)qz_unused; "
       "(void)qz_raised;\n";
  for (size_t k = 0; k < read.size(); ++k) s += "  double " + read[k] + " = d->v[" + std::to_string(k) + "];\n";
  for (size_t k = 0; k < cells.size(); ++k) s += "  cell " + cells[k] + " = *d->c[" + std::to_string(k) + "];\n";
  s += "  int qz_true = 0, qz_given = 0; double qz_number = 0; (void)qz_number;\n";
  s += formulaDeclarations + formulaBody;
  s += statement ? "  qz_given = 1;\n"
       : text    ? "  qz_tinit(&d->r); qz_tassign(f, &d->r, " + result.c + "); qz_given = 1;\n"
       : number  ? "  qz_number = " + result.c + "; qz_given = 1;\n"
                 : "  qz_true = " + result.c + "; qz_given = 1;\n";
  // A line that raised an error gives no result: the query stops on the error.
  s += "qz_s" + std::to_string(fLineNumber) + ":;\nqz_exit:\n";
  for (const std::string& name : ownTexts) s += "  qz_trelease(f, &" + name + ");\n";
  for (const std::string& name : ownValues) s += "  qz_cclear(f, &" + name + ");\n";
  s += "  if (!qz_given) return (cell*)0;\n";
  s += statement ? "  d->r.type = 5; d->r.marker = 3; d->r.u.real = 0;\n  return &d->r;\n}\n"
       : text    ? "  return &d->r;\n}\n"
       : number  ? "  d->r.type = 1; d->r.marker = 3; d->r.u.real = qz_number;\n  return &d->r;\n}\n"
                 : "  d->r.type = 6; d->r.marker = 3; d->r.u.real = 0; d->r.u.boolean = (u8)(qz_true != 0);\n  return &d->r;\n}\n";
  std::string& setup = value.c;
  setup = "struct " + block + " @@d; @@d.level = qz_level;";
  for (size_t k = 0; k < read.size(); ++k) setup += " @@d.v[" + std::to_string(k) + "] = " + read[k] + ";";
  for (size_t k = 0; k < cells.size(); ++k) setup += " @@d.c[" + std::to_string(k) + "] = &" + cells[k] + ";";
  setup += " struct { short reserved, marker; i32 spare; void* code; void* data; const void* line; } @@f = {0, -1, " +
           std::to_string(line.size()) + ", (void*)qz_formula" + n + ", &@@d, qz_ft" + n + "};";
  setup += " cell @@; @@.type = 5; @@.marker = 6; @@.u.real = 0; *(void**)@@.u.bytes = &@@f;";
  return true;
}

// The formula as the interpreter's query runs it, a token line of its own: each variable and
// parameter it reads becomes a parameter numbered in the order read, the value it is given. An
// error inside it shows this line, as the interpreted query shows its formula.
std::vector<uint8_t> MethodGenerator::FormulaTokenLine(size_t first, size_t end, bool renumbered) {
  std::vector<uint8_t> line(16, 0);
  const auto word = [&line](size_t at, uint16_t w) {
    line[at] = uint8_t(w & 0xFF);
    line[at + 1] = uint8_t(w >> 8);
  };
  uint16_t read = 0;
  bool utf8 = false;
  for (size_t k = first; k < end && k < fLine->size(); ++k) {
    const StandinToken& t = *At(k);
    utf8 = t.utf8;
    if (renumbered && (t.kind == kGenLocalVariable || t.kind == kGenParameter)) {
      ++read;
      const uint8_t parameter[4] = {kGenParameter, 0, uint8_t(read & 0xFF), uint8_t(read >> 8)};
      line.insert(line.end(), parameter, parameter + 4);
    } else {
      line.insert(line.end(), t.bytes, t.bytes + t.size);
    }
  }
  word(2, uint16_t(line.size() - 16));
  word(8, 0x5645);
  word(10, 0x5253);
  word(12, 0x494F);
  word(14, utf8 ? 13 : 12);
  line.push_back(kGenEndOfLine);
  line.push_back(0);
  if (line.size() < 24) line.resize(24, 0);
  return line;
}

// A field given a value, at token i (a line of its own, or a statement called back for each
// record, Apply to selection's).
bool MethodGenerator::FieldStatementAt(size_t& i) {
  if (KindAt(i) != kGenField || KindAt(i + 1) != kGenAssignment)
    return Fail("a statement called back that is no assignment to a field");
  GenField where;
  int32_t kind = 0;
  if (!Field(*At(i), &where, &kind)) return false;
  i += 2;
  GenValue value;
  if (!Expression(i, value)) return false;
  // A value of no kind known here goes as it is: the field converts it as it converts the
  // interpreter's values, or refuses it with the same error.
  if (value.type != GenType::kNumber && value.type != GenType::kBoolean && value.type != GenType::kText &&
      value.type != GenType::kValue)
    return Fail("a value given to a field that is no number, text, boolean or value");
  if (Typing()) return true;
  Emit("{");
  ++fIndent;
  EmitFieldAccess(where, true, "(void*)" + CellOf(value));
  --fIndent;
  Emit("}");
  return true;
}

// The `*` that Execute method is given for a result it does not want.
bool MethodGenerator::NoResultMarker(int command, size_t position, size_t i, bool alone) {
  constexpr uint8_t kStarCode = 3;
  return command == kGenExecuteMethod && position == 1 && alone && KindAt(i) == kGenOperator &&
         At(i)->bytes[2] == kStarCode;
}

// An operator written alone as a command's parameter, handed over as the interpreter hands it.
void MethodGenerator::OperatorAlone(size_t& i, GenValue& value) {
  value.letter = 'o';
  value.c = std::to_string(At(i)->bytes[2]);
  ++i;
}

// A text run as code from compiled code has locals of its own and no parameters: one that names
// a local or a parameter of the method would not see it, so such a method stays interpreted. A
// text not made of constants alone may be made of any of the method's texts, or be given by its
// caller.
bool MethodGenerator::TextsSeeNoOwnVariable(size_t i) {
  if (KindAt(i) != kGenOpen) return true;
  const auto textConstant = [](const StandinToken& t) { return t.kind == kGenConstant && t.bytes[2] == 0; };
  // The whole argument, past the calls nested in it.
  int depth = 0;
  bool constants = true;
  for (size_t k = i + 1; k < fLine->size(); ++k) {
    if (KindAt(k) == kGenOpen) ++depth;
    if (KindAt(k) == kGenClose && depth-- == 0) break;
    const StandinToken& t = *At(k);
    if (t.kind != kGenConstant && t.kind != kGenOperator && t.kind != kGenSeparator) constants = false;
    if (textConstant(t) && !NamesNoOwnVariable(GenTokenText(t))) return false;
  }
  if (constants) return true;
  if (fParameterCount > 0 || fIndirect) return Fail("a text run as code may be given as a parameter");
  for (const StandinLine& line : fLines)
    for (const StandinToken& t : line)
      if ((textConstant(t) || t.kind == kGenSQLTextLine) && !NamesNoOwnVariable(GenTokenText(t))) return false;
  return true;
}

bool MethodGenerator::NamesNoOwnVariable(const std::string& text) {
  for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + 1)) {
    if (at + 1 < text.size() && text[at + 1] >= '0' && text[at + 1] <= '9')
      return Fail("a text run as code names a parameter");
    for (const auto& entry : fLocals)
      if (text.compare(at + 1, entry.first.size(), StandinUpper(entry.first)) == 0)
        return Fail("a text run as code names the local " + entry.first);
  }
  return true;
}

// The lines of an SQL block, run as the interpreter runs them: the block's start command at its
// Begin SQL line; at its End SQL line, whose line an error then names, the block's text (its lines
// joined by carriage returns) run, then the block's end command.
bool MethodGenerator::SQLBlockLine(uint8_t kind) {
  const auto call = [&](int command, const std::string& text) {
    Emit("{ cell r; r.type = 5; r.marker = 3; cell* p[] = {&r, " + text + "QZ_END_MARK}; ((command_fn)QZ_SLOTS(f)[" +
         std::to_string(kGenSlotCommand) + "])(f, " + std::to_string(command) + ", " + (text.empty() ? "0" : "1") +
         ", p); }");
    Emit("if (QZ_ABORT(f)) goto qz_exit;");
  };
  if (kind == kGenBeginSQL) {
    if (fInSQLBlock || fLine->size() != 1) return Fail("an SQL block");
    fInSQLBlock = true;
    fSQLBlockStarted = false;
    fSQLBlockText.clear();
    if (Typing()) return true;
    NoteCall();
    call(kGenBeginSQLBlock, "");
    return true;
  }
  if (!fInSQLBlock) return Fail("an SQL line outside a block");
  if (kind == kGenSQLTextLine) {
    if (fSQLBlockStarted) fSQLBlockText += u'\r';
    fSQLBlockStarted = true;
    for (const StandinToken& t : *fLine) {
      if (t.kind != kGenSQLTextLine) return Fail("an SQL line");
      std::u16string part;
      if (!TokenText(t, part)) return false;
      if (!NamesNoOwnVariable(StandinUpper(std::string(part.begin(), part.end())))) return false;
      fSQLBlockText += part;
    }
    return true;
  }
  fInSQLBlock = false;
  if (fLine->size() != 1) return Fail("an SQL block");
  if (!TextsAllowed()) return false;
  fRunsTexts = true;
  if (Typing()) return true;
  NoteCall();
  call(kGenRunSQLBlock, "(cell*)QZ_TEXT(f, " + std::to_string(fTexts.Add(fSQLBlockText)) + "), ");
  call(kGenEndSQLBlock, "");
  return true;
}

bool MethodGenerator::CommandCall(size_t& i, GenValue* out) {
  const int command = GenWord(At(i)->bytes + 2);
  ++i;
  if (command == kGenCommandLength) {
    if (!out) return Fail("Length as a statement");
    if (KindAt(i) != kGenOpen) return Fail("Length without its text");
    ++i;
    GenValue text;
    const size_t first = i;
    if (!Expression(i, text)) return false;
    if (KindAt(i) != kGenClose) return Fail("Length of more than a text");
    NoteKindRefused(command, 1, 't', text, first, i);
    ++i;
    if (text.type == GenType::kText) {
      *out = {GenType::kNumber, Typing() ? "0" : "qz_tlength(f, " + text.c + ")"};
      out->integral = true;
      return true;
    }
    // Of a parameter of no fixed kind the method stays interpreted: its callers may give its other
    // parameters what a compiled method of numbers refuses where the interpreted one goes on.
    if ((text.type != GenType::kValue && text.type != GenType::kNumber && text.type != GenType::kBoolean) ||
        (text.type == GenType::kValue && At(i - 2)->kind == kGenParameter && KindAt(i - 3) == kGenOpen &&
         TakesNumbers()))
      return Fail("Length of a value that is not a text");
    // Of a value that may be no text: the command's, its parameter checked first; refused, it
    // gives no value, as the interpreter's line assigns none.
    if (Typing()) {
      *out = {GenType::kValue, "&c", true};
      return true;
    }
    const std::string result = ValueTemp();
    *out = {GenType::kValue, "&" + result, true};
    Emit("{");
    ++fIndent;
    const std::string cell = CellOf(text);
    Emit("cell* p[] = {&" + result + ", (cell*)" + cell + ", QZ_END_MARK};");
    NoteCall();
    Emit(ParameterCheck(kGenCommandLength, 1));
    Emit("((command_fn)QZ_SLOTS(f)[" + std::to_string(kGenSlotCommand) + "])(f, " + std::to_string(kGenCommandLength) +
         ", 1, p);");
    Emit("if (QZ_ABORT(f)) goto qz_exit;");
    --fIndent;
    Emit("}");
    return true;
  }
  if (command == kGenCommandCountParameters) {
    // The parameters the caller gave, as the body was told.
    if (!out) return Fail("Count parameters as a statement");
    *out = {GenType::kNumber, "((double)qz_count)"};
    out->integral = true;
    return true;
  }
  if (command == kGenCommandTrue || command == kGenCommandFalse) {
    if (!out) return Fail("a boolean constant as a statement");
    *out = {GenType::kBoolean, command == kGenCommandTrue ? "1" : "0"};
    return true;
  }
  if (command == kGenCommandNot) {
    // Of a boolean only: the command's error for another value is the interpreter's to raise.
    if (!out) return Fail("Not as a statement");
    if (KindAt(i) != kGenOpen) return Fail("Not without its value");
    GenValue value;
    ++i;
    if (!Expression(i, value)) return false;
    if (KindAt(i) != kGenClose) return Fail("Not of more than a value");
    ++i;
    if (value.type != GenType::kBoolean) return Fail("Not of a value that is not a boolean");
    *out = {GenType::kBoolean, Typing() ? "0" : "(!(" + value.c + "))"};
    return true;
  }
  if (command == kGenFindInArray) {
    // Find in array($a;value[;start]) of a local array of numbers or texts, the value of its kind.
    if (!out) return Fail("Find in array as a statement");
    if (KindAt(i) != kGenOpen || KindAt(i + 1) != kGenLocalVariable || KindAt(i + 2) != kGenSeparator)
      return Fail("Find in array of what is no local array");
    auto found = fLocals.find(LocalName((*fLine)[i + 1]));
    i += 3;
    if (found == fLocals.end() || found->second.rows ||
        (found->second.type != GenType::kRealArray && found->second.type != GenType::kLongArray &&
         found->second.type != GenType::kTextArray))
      return Fail("Find in array of an array it does not search");
    const GenLocal& array = found->second;
    GenValue value, start{GenType::kNumber, "1.0"};
    if (!Expression(i, value)) return false;
    if (KindAt(i) == kGenSeparator) {
      ++i;
      if (!Expression(i, start)) return false;
    }
    if (KindAt(i) != kGenClose) return Fail("Find in array with more parameters");
    ++i;
    if (value.type != GenElementOf(array.type) || start.type != GenType::kNumber)
      return Fail("Find in array of a value of another kind");
    *out = {GenType::kNumber, Typing() ? "0" : Temp("double")};
    out->integral = true;
    if (Typing()) return true;
    NoteCall();
    Emit("{");
    ++fIndent;
    const std::string cell = CellOf(value);
    Emit(out->c + " = qz_afind(f, &" + array.c + ", " + cell + ", " + start.c + ", &qz_raised);");
    --fIndent;
    Emit("}");
    Emit("if (qz_raised) { qz_raised = 0; " + OnRaise() + " }");
    return true;
  }
  if (command == kGenSizeOfArray && KindAt(i + 1) == kGenLocalVariable && KindAt(i + 2) != kGenPointer) {
    if (!out) return Fail("Size of array as a statement");
    if (KindAt(i) == kGenOpen && KindAt(i + 2) == kGenOpenBrace) {
      // Of a row of an array with rows: its columns; a row outside the array is the error of an
      // element outside it.
      auto array = fLocals.find(LocalName((*fLine)[i + 1]));
      if (array == fLocals.end() || !array->second.rows || !GenIsArray(array->second.type))
        return Fail("Size of array of an element");
      i += 3;
      GenValue row;
      if (!Expression(i, row)) return false;
      if (KindAt(i) != kGenCloseBrace || KindAt(i + 1) != kGenClose) return Fail("Size of array of an element");
      i += 2;
      if (row.type != GenType::kNumber) return Fail("an index that is not a number");
      *out = {GenType::kNumber, Typing() ? "0" : Temp("double")};
      if (Typing()) return true;
      NoteCall();
      Emit("{ double qr = " + row.c + "; i32 qc = " + Checking() + "; void* ops[4] = {&" + array->second.c + ", &qr, &" +
           out->c + ", &qc}; if (qz_misc(f, 2124, ops)) " + OnRaise() + " }");
      return true;
    }
    if (KindAt(i) != kGenOpen || KindAt(i + 1) != kGenLocalVariable || KindAt(i + 2) != kGenClose)
      return Fail("Size of array of what is no local array");
    auto found = fLocals.find(LocalName((*fLine)[i + 1]));
    i += 3;
    if (found == fLocals.end() || !GenIsArray(found->second.type)) return Fail("Size of array of what is no array");
    if (Typing()) {
      *out = {GenType::kNumber, "0"};
      return true;
    }
    std::string t = Temp("double");
    NoteCall();
    Emit(t + " = qz_asize(f, &" + found->second.c + ", " +
         std::to_string(found->second.rows ? 13 : GenArrayCellType(found->second.type)) +
         ", &qz_raised);");
    Emit("if (qz_raised) { qz_raised = 0; " + OnRaise() + " }");
    *out = {GenType::kNumber, t};
    return true;
  }
  if (command == kGenCommandTypeOf && out && KindAt(i) == kGenOpen && KindAt(i + 2) == kGenClose &&
      (KindAt(i + 1) == kGenLocalVariable || KindAt(i + 1) == kGenParameter)) {
    // Of a variable whose declaration fixes its kind: that kind, as the interpreter's variable has it.
    const StandinToken& t = *At(i + 1);
    int kind = 0;
    if (t.kind == kGenLocalVariable) {
      auto found = fLocals.find(LocalName(t));
      if (found != fLocals.end() && found->second.declared && !found->second.holdsArrays)
        kind = found->second.type == GenType::kNumber ? (found->second.integral ? 9 : 1)
               : found->second.type == GenType::kText ? 2 : found->second.type == GenType::kBoolean ? 6 : 0;
    } else {
      const int n = int16_t(GenWord(t.bytes + 2));
      if (n >= 1 && n <= fParameterCount)
        kind = fIntegralParameters.count(n) ? 9 : TextParameter(n) && !fJoinedTextParameters.count(n) ? 2 : 0;
    }
    if (kind != 0) {
      i += 3;
      *out = {GenType::kNumber, "((double)" + std::to_string(kind) + ")"};
      out->integral = true;
      return true;
    }
  }
  const GenCommand* spec = GenFindCommand(command);
  if (!spec) return Fail("the command " + GenCatalogName(command));
  if (command == kGenExecuteFormula || command == kGenExecuteSQL) {
    if (!TextsSeeNoOwnVariable(i)) return false;
    fRunsTexts = true;
  }
  const std::string given = GenGivenKinds(*spec);
  const size_t required = GenRequiredKinds(*spec);
  if (out ? spec->result == GenType::kNone : spec->result != GenType::kNone)
    return Fail("the command " + GenCatalogName(command) + (out ? " as a value" : " as a statement"));
  std::vector<GenValue> args;
  std::vector<int32_t> tables;  // by parameter: the table it names, 0 for a value
  bool refusedIntoValue = false;  // a number the command refuses, given as a value of no kind
  // An element or row reached through a pointer: only the check tells a row (which the command
  // takes) from an element (which it refuses), as the interpreter's parse does.
  bool pointerElement = false;
  if (KindAt(i) == kGenOpen) {
    ++i;
    for (;;) {
      GenValue value;
      int32_t table = 0;
      // A table alone: a field token of field 0.
      const char letter = args.size() < given.size() ? given[args.size()] : 0;
      const GenType written = GenWrittenKind(letter);
      const bool alone = KindAt(i + 1) == kGenSeparator || KindAt(i + 1) == kGenClose;
      // A new object is made from a text constant.
      if (letter == 'O' && !TextsAllowed()) return false;
      if (NoResultMarker(command, args.size(), i, alone)) {
        OperatorAlone(i, value);
      } else if ((written != GenType::kNone || letter == 'D' || letter == 'A') && alone &&
          (KindAt(i) == kGenProcessVariable || KindAt(i) == kGenInterprocessVariable)) {
        // One of no fixed kind is designated by its name; one the code holds keeps its kind.
        if (fGlobals && fGlobals->count(StandinGlobalKey(KindAt(i) == kGenInterprocessVariable, LocalName(*At(i)))))
          return Fail("a variable of a fixed kind given to the command " + std::to_string(command) + " to write");
        value.letter = 'N';
        value.c = NamedVariableOperands(*At(i), "&a" + std::to_string(args.size()));
        ++i;
      } else if (letter == 'K' && KindAt(i) == kGenOperator && alone) {
        // A direction after a sort criterion.
        OperatorAlone(i, value);
      } else if (letter == 'K') {
        if (!SortCriterionArgument(i, value)) return false;
      } else if (letter == 'Z' || letter == 'Y') {
        if (!FormulaArgument(i, value, letter)) return false;
      } else if (letter == 'D') {
        return Fail("a parameter the command " + std::to_string(command) + " writes that is no process variable");
      } else if (letter == 'A' && KindAt(i) == kGenOperator && alone) {
        // The order Sort array is given last.
        OperatorAlone(i, value);
      } else if (letter == 'A' && KindAt(i) == kGenLocalVariable && alone) {
        // A local the method holds, designated as it is (the command refuses what is no array).
        const GenLocal& local = fLocals[LocalName(*At(i))];
        if (!local.addressed) return Fail("a local not held in a cell given to the command " + std::to_string(command));
        value.letter = 'H';
        value.c = "&" + local.cell;
        ++i;
      } else if (letter == 'A' && !((KindAt(i) == kGenParameter || KindAt(i) == kGenLocalVariable) &&
                                    KindAt(i + 1) == kGenPointer)) {
        // What is no variable: the check before the call refuses it as the interpreter's parse does.
        if (!Expression(i, value)) return false;
        if (value.type != GenType::kNumber && value.type != GenType::kText && value.type != GenType::kBoolean &&
            value.type != GenType::kValue)
          return Fail("an array given to the command " + std::to_string(command) + " that is no variable");
        value.letter = 'c';
      } else if (letter == 'A') {
        // What a pointer points to, or a row of it: designated through the path service.
        GenValue pointer;
        if (!Operand(i, pointer)) return false;
        if ((pointer.type != GenType::kPointer && pointer.type != GenType::kValue) || KindAt(i) != kGenPointer)
          return Fail("an array given to the command " + std::to_string(command) + " that is no variable");
        ++i;
        std::vector<std::string> indexes;
        if (!PointerIndexes(i, indexes)) return false;
        if (indexes.size() > 1) return Fail("an element given to the command " + std::to_string(command));
        if (KindAt(i) != kGenSeparator && KindAt(i) != kGenClose) return Fail("a parameter list");
        value.letter = 'P';
        value.c = PointerReach(2, pointer.c, "&a" + std::to_string(args.size()), indexes);
        pointerElement = pointerElement || !indexes.empty();
      } else if (written != GenType::kNone && KindAt(i) == kGenParameter && alone) {
        if (!WrittenParameter(*At(i), command, written, value)) return false;
        ++i;
      } else if (written != GenType::kNone) {
        // A local the command writes: its cell, which the command is given the designation of.
        if (KindAt(i) != kGenLocalVariable || !alone)
          return Fail("a parameter the command " + std::to_string(command) + " writes that is no local variable");
        const GenLocal& local = fLocals[LocalName(*At(i))];
        ++i;
        if (local.type != written) return Fail("a variable of another kind than the command " + std::to_string(command) + " writes");
        value = {written, "&" + local.cell};
        value.written = true;
        if (written == GenType::kTextArray && !TextsAllowed()) return false;
      } else if (command == kGenCommandSum && !SumsAValue(i, alone)) {
        return Fail("Sum of what a pointer points to, of a field in an expression or of a local that is no array");
      } else if (command == kGenCommandSum) {
        if (alone && KindAt(i) == kGenLocalVariable) {
          // The array itself, designated as the interpreter hands the variable over.
          value.letter = 'H';
          value.c = "&" + fLocals[LocalName(*At(i))].cell;
          ++i;
        } else if (alone && KindAt(i) == kGenField) {
          // A field, summed over the selection: handed over as the interpreter hands the token.
          GenField where;
          int32_t kind = 0;
          if (!Field(*At(i), &where, &kind)) return false;
          if (where.sub != 0) return Fail("a field of a subtable given to the command " + std::to_string(command));
          value.letter = 'F';
          value.c = std::to_string(where.field) + "; w[1] = " + std::to_string(where.table);
          ++i;
        } else {
          // A parameter is given as its value, which the command refuses; anything else the parse
          // refuses, as the check before the call does. The refused line assigns nothing: a local
          // or result not declared of a kind gets a value cell, which stays undefined until given one.
          refusedIntoValue = !TargetDeclared() && RefusedIntoValue();
          if (!TargetDeclared() && !refusedIntoValue) return Fail("Sum of a value, which it refuses, into a target not declared");
          const bool parameter = alone && KindAt(i) == kGenParameter;
          if (!Expression(i, value)) return false;
          if (!parameter) value.letter = 'c';
        }
      } else if (letter == 'R' && KindAt(i) == kGenLocalVariable && alone &&
                 GenIsArray(fLocals[LocalName(*At(i))].type)) {
        // A whole array the command reads: its cell, which the command is given a copy of.
        value = {GenType::kValue, "&" + fLocals[LocalName(*At(i))].c};
        ++i;
      } else if (letter == 'o' || letter == 'F') {
        // An operator or a field alone, handed over as the interpreter hands the token.
        if (KindAt(i) != (letter == 'o' ? kGenOperator : kGenField) || !alone)
          return Fail(std::string("a parameter of the command ") + std::to_string(command) + " that is no " +
                      (letter == 'o' ? "operator" : "field") + " alone");
        value.letter = letter;
        if (letter == 'o') {
          value.c = std::to_string(At(i)->bytes[2]);
        } else {
          GenField where;
          int32_t kind = 0;
          if (!Field(*At(i), &where, &kind)) return false;
          if (where.sub != 0) return Fail("a field of a subtable given to the command " + std::to_string(command));
          value.c = std::to_string(where.field) + "; w[1] = " + std::to_string(where.table);
        }
        ++i;
      } else if (KindAt(i) == kGenField && At(i)->size >= 8 && GenWord(At(i)->bytes + 2) == 0 &&
          (KindAt(i + 1) == kGenSeparator || KindAt(i + 1) == kGenClose)) {
        if (!Table(*At(i), &table)) return false;
        ++i;
      } else {
        // A local alone is handed over as its cell, as the interpreter hands a command its variable.
        fWholeCells = KindAt(i) == kGenLocalVariable && (KindAt(i + 1) == kGenSeparator || KindAt(i + 1) == kGenClose);
        const size_t first = i;
        const bool read = Expression(i, value);
        fWholeCells = false;
        if (!read) return false;
        if (args.size() < given.size()) NoteKindRefused(command, args.size() + 1, given[args.size()], value, first, i);
      }
      args.push_back(value);
      tables.push_back(table);
      uint8_t k = KindAt(i);
      ++i;
      if (k == kGenClose) break;
      if (k != kGenSeparator) return Fail("a parameter list");
    }
  }
  if (args.size() < required || args.size() > given.size())
    return Fail("the command " + GenCatalogName(command) + " with " + std::to_string(args.size()) + " parameters");
  // A value of another kind than the command takes, or of a kind not known here, has the command's
  // parameters checked before the call as the interpreter's parse checks them (its error, the
  // kinds expected, instead of the command's own).
  bool check = pointerElement;
  // Parameters of no fixed kind where the command takes several: checked when they hold no object.
  std::string unsetParameters;
  for (size_t k = 0; k < args.size(); ++k) {
    if (args[k].letter == 'c') check = true;
    if (k < given.size() && given[k] == 'd' && !args[k].letter) {
      check = true;
      args[k].letter = 'c';
      continue;
    }
    // A local of no fixed kind where the command takes several: its syntax may still want one of
    // them (an object), which the interpreter's parse checks. A parameter's cell may be the
    // caller's object as a reference, which the check does not see as an object: it is checked
    // only when it holds nothing (a parameter not given) or a plain value (a number, a text, a
    // date...), which no syntax wanting an object takes.
    const bool parameter = args[k].c.size() > 2 && args[k].c.compare(0, 2, "&p") == 0 &&
                           std::isdigit(static_cast<unsigned char>(args[k].c[2]));
    if (k < given.size() && (given[k] == 'a' || given[k] == 'j') && args[k].type == GenType::kValue &&
        !args[k].written && !args[k].letter) {
      if (parameter)
        unsetParameters += std::string(unsetParameters.empty() ? "" : " || ") + HoldsPlainValue(args[k].c);
      else
        check = true;
      continue;
    }
    if (k < given.size() && given[k] == 'j' && !args[k].written && !args[k].letter &&
        (args[k].type == GenType::kNumber || args[k].type == GenType::kText || args[k].type == GenType::kBoolean)) {
      check = true;
      args[k].letter = 'c';
      continue;
    }
    if (k >= given.size() || (given[k] != 'n' && given[k] != 't' && given[k] != 'p') || args[k].written || args[k].letter)
      continue;
    const GenType t = args[k].type;
    if (t == GenType::kValue ||
        ((t == GenType::kNumber || t == GenType::kText || t == GenType::kBoolean || t == GenType::kPointer) &&
         t != (given[k] == 'n' ? GenType::kNumber : given[k] == 'p' ? GenType::kPointer : GenType::kText))) {
      check = true;
      args[k].letter = 'c';
    }
  }
  if (Typing() && (check || !unsetParameters.empty())) fMayRefuse = true;
  for (size_t k = 0; k < args.size(); ++k)
    if ((given[k] == 'T') != (tables[k] != 0) ||
        ((given[k] == 'a' || given[k] == 'j' || given[k] == 'R') && args[k].letter != 'H' && args[k].letter != 'F' && args[k].type != GenType::kNumber && args[k].type != GenType::kText &&
         args[k].type != GenType::kBoolean && args[k].type != GenType::kValue) ||
        (given[k] == 'V' && args[k].type != GenType::kValue) ||
        (given[k] != 'T' && given[k] != 'a' && given[k] != 'j' && given[k] != 'R' && !args[k].written && !args[k].letter && args[k].type != GenType::kValue &&
         args[k].type != (given[k] == 'n' ? GenType::kNumber : given[k] == 'p' ? GenType::kPointer : GenType::kText)))
      return Fail("a parameter of the command " + std::to_string(command) + " of another kind");
  if (command == kGenCommandString && args.size() == 1 && out && args[0].type == GenType::kNumber) {
    // String of a number alone: the runtime's own number text, without a call of the command.
    if (!TextsAllowed()) return false;
    std::string cell = Typing() ? "c" : TextTemp();
    *out = {GenType::kText, "&" + cell, true};
    if (Typing()) return true;
    fStatementTexts.push_back(cell);
    Emit("qz_numtext(f, " + args[0].c + ", &" + cell + ");");
    return true;
  }
  std::string resultCell;
  if (out) {
    if (spec->result == GenType::kValue || refusedIntoValue) {
      resultCell = Typing() ? "c" : ValueTemp();
      *out = {GenType::kValue, "&" + resultCell, true};
    } else if (spec->result == GenType::kText) {
      if (!TextsAllowed()) return false;
      resultCell = Typing() ? "c" : TextTemp();
      if (!Typing()) fStatementTexts.push_back(resultCell);
      *out = {GenType::kText, "&" + resultCell, true};
    } else if (spec->result == GenType::kPointer) {
      resultCell = Typing() ? "c" : PointerTemp();
      *out = {GenType::kPointer, "&" + resultCell, true};
      out->pointee = GenType::kValue;
    } else if (spec->result == GenType::kBoolean) {
      *out = {GenType::kBoolean, Typing() ? "0" : Temp("int")};
    } else {
      *out = {GenType::kNumber, Typing() ? "0" : Temp("double")};
      out->integral = spec->longint;
    }
  }
  if (Typing()) return true;
  const bool objectService = ObjectPropertyService(command, args, resultCell, out);
  Emit("{");
  ++fIndent;
  std::string list = resultCell.empty() ? "&r, " : "&" + resultCell + ", ";
  size_t formulaCells = 0;
  if (resultCell.empty()) Emit("cell r; r.type = 5; r.marker = 3;");
  // A pointer the command makes: the block of one an earlier round made goes first.
  if (out && spec->result == GenType::kPointer) Emit("qz_pcopy(f, (const cell*)0, &" + resultCell + ");");
  for (size_t k = 0; k < args.size(); ++k) {
    std::string a = "a" + std::to_string(k);
    if (args[k].written && GenIsArray(args[k].type)) {
      // An array the command fills: one of its kind, empty, where no line made it yet.
      Emit("if ((" + args[k].c + ")->type == 5) { double n = 0; qz_acmd(f, " +
           std::to_string(args[k].type == GenType::kLongArray ? kGenLongintArray : kGenTextArray) + ", " + args[k].c +
           ", &n, 1.0); }");
    }
    if (!args[k].writeBack.empty()) {
      // The variable's value in the held cell first: the command may read it, or write only part.
      if (args[k].type == GenType::kValue || args[k].type == GenType::kText)
        Emit("qz_vcopy(f, &" + args[k].writeBack + ", " + args[k].c + ");");
      else if (fIntegralParameters.count(WrittenNumber(args[k].writeBack)))
        Emit("(" + args[k].c + ")->type = 9; (" + args[k].c + ")->u.longint = qz_round(" + args[k].writeBack + ");");
      else
        Emit("(" + args[k].c + ")->type = 1; (" + args[k].c + ")->u.real = " + args[k].writeBack + ";");
    }
    if (args[k].written) {
      // A parameter not given is no variable there: the command is given its value and refuses it.
      const int n = args[k].writeBack.empty() ? 0 : WrittenNumber(args[k].writeBack);
      const std::string givenHere = n > 0 ? "qz_count >= " + std::to_string(n) : std::string();
      if (given[k] == 'O')
        // A variable holding nothing is given a new object, as the interpreter's command makes one in it.
        Emit("if ((" + args[k].c + ")->type == 5" + (n > 0 ? " && " + givenHere : std::string()) +
             ") { cell qr; qz_vinit(&qr); cell* qp[] = {&qr, (cell*)QZ_TEXT(f, " + std::to_string(fTexts.Add(u"{}")) +
             "), QZ_END_MARK}; ((command_fn)QZ_SLOTS(f)[" + std::to_string(kGenSlotCommand) +
             "])(f, 1218, 1, qp); qz_vcopy(f, &qr, " + args[k].c + "); qz_cclear(f, &qr); }");
      Emit("cell " + a + "; { void* ops[2] = {" + args[k].c + ", &" + a + "}; qz_misc(f, 2084, ops); }");
      list += n > 0 ? givenHere + " ? &" + a + " : " + args[k].c + ", " : "&" + a + ", ";
      continue;
    }
    if (args[k].letter == 'Z') {
      // The formula's block, then the two cells after it: the command takes a formula in three
      // parameters, as the interpreter hands it one (its line, a position, none).
      std::string setup = args[k].c;
      for (size_t at = setup.find("@@"); at != std::string::npos; at = setup.find("@@", at)) setup.replace(at, 2, a);
      Emit(setup);
      Emit("cell " + a + "p, " + a + "q; " + a + "p.type = 5; " + a + "p.marker = 3; " + a + "q.type = 5; " + a +
           "q.marker = 3;");
      list += "&" + a + ", &" + a + "p, &" + a + "q, ";
      ++formulaCells;
      continue;
    }
    if (args[k].letter == 'N') {
      Emit("cell " + a + "; { " + args[k].c + " qz_misc(f, 2091, ops); }");
      list += "&" + a + ", ";
      continue;
    }
    if (args[k].letter == 'H') {
      Emit("cell " + a + "; { void* ops[2] = {" + args[k].c + ", &" + a + "}; qz_misc(f, 2084, ops); }");
      list += "&" + a + ", ";
      continue;
    }
    if (args[k].letter == 'P') {
      Emit("cell " + a + "; " + a + ".type = 5; " + a + ".marker = 3;");
      Emit("if (" + args[k].c + ") " + OnRaise());
      list += "&" + a + ", ";
      continue;
    }
    if (args[k].letter == 'o') {
      // An operator cell: the operator token's kind and code.
      Emit("cell " + a + "; " + a + ".type = 0; " + a + ".marker = 2; " + a + ".u.real = 0; " + a + ".u.bytes[0] = " +
           args[k].c + ";");
      list += "&" + a + ", ";
      continue;
    }
    if (args[k].letter == 'F') {
      // A field reference cell (its words: field, table, depth).
      Emit("cell " + a + "; " + a + ".type = 3; " + a + ".marker = 1;");
      Emit("{ short* w = (short*)" + a + ".u.bytes; w[0] = " + args[k].c +
           "; w[2] = 0; w[3] = 0; w[4] = 0; w[5] = 0; w[6] = 0; w[7] = 0; }");
      list += "&" + a + ", ";
      continue;
    }
    if (args[k].type == GenType::kBoolean) {
      Emit("cell " + a + "; " + a + ".type = 6; " + a + ".marker = 3; " + a + ".u.real = 0; " + a + ".u.boolean = (u8)((" +
           args[k].c + ") != 0);");
      list += "&" + a + ", ";
      continue;
    }
    if (args[k].type == GenType::kText || args[k].type == GenType::kPointer || args[k].type == GenType::kValue) {
      list += "(cell*)" + args[k].c + ", ";
      continue;
    }
    if (tables[k] != 0) {
      // A table reference: a field reference cell of field 0 (its words: field, table, depth).
      Emit("cell " + a + "; " + a + ".type = 3; " + a + ".marker = 1;");
      Emit("{ short* w = (short*)" + a + ".u.bytes; w[0] = 0; w[1] = " + std::to_string(tables[k]) +
           "; w[2] = 0; w[3] = 0; w[4] = 0; w[5] = 0; w[6] = 0; w[7] = 0; }");
      list += "&" + a + ", ";
      continue;
    }
    Emit("cell " + a + "; " + a + ".type = 1; " + a + ".marker = 3; " + a + ".u.real = " + args[k].c + ";");
    list += "&" + a + ", ";
  }
  Emit("cell* p[] = {" + list + "QZ_END_MARK};");
  NoteCall();
  if (check)
    Emit(ParameterCheck(command, args.size() + 2 * formulaCells));
  else if (!unsetParameters.empty())
    Emit("if (" + unsetParameters + ") " + ParameterCheck(command, args.size() + 2 * formulaCells));
  // Through the service that answers whether the command raised: a handled error stops the line.
  Emit("i32 qz_raised = qz_command(f, " + std::to_string(command) + ", " + std::to_string(args.size() + 2 * formulaCells) +
       ", p);");
  Emit("if (QZ_ABORT(f)) goto qz_exit;");
  for (const GenValue& arg : args) {
    if (arg.writeBack.empty()) continue;
    if (arg.type == GenType::kValue) {
      Emit("qz_vcopy(f, " + arg.c + ", &" + arg.writeBack + "); qz_cclear(f, " + arg.c + ");");
      continue;
    }
    if (arg.type == GenType::kText) {
      EmitTextWriteBack(arg);
      continue;
    }
    const bool integral = fIntegralParameters.count(WrittenNumber(arg.writeBack)) != 0;
    Emit(arg.writeBack + " = " + (integral ? "(double)qz_round(qz_num(" + arg.c + "))" : "qz_num(" + arg.c + ")") + ";");
    if (arg.writeBack == "r0") Emit("qz_given = 1;");
  }
  if (out && spec->result == GenType::kNumber && !refusedIntoValue) Emit(out->c + " = qz_num(&r);");
  if (out && spec->result == GenType::kBoolean) Emit(out->c + " = r.type == 6 && r.u.boolean != 0;");
  if (!resultCell.empty() && spec->result == GenType::kText)
    Emit("if (" + resultCell + ".type != 33) qz_tinit(&" + resultCell + ");");
  Emit("if (qz_raised) " + OnRaise());
  --fIndent;
  Emit("}");
  if (objectService) {
    --fIndent;
    Emit("}");
    --fIndent;
    Emit("}");
  }
  return true;
}

// Object property, Set object property, Remove object property and Is object defined of one
// property, by a text, of an object a local or a value holds: the runtime's service reads and
// writes a text, a number or a boolean in place, and the command is called only for what it
// leaves (no object yet, other kinds, a property of none of these), with its checks and errors.
// Opens the block of that call, which the command's call closes.
bool MethodGenerator::ObjectPropertyService(int command, std::vector<GenValue>& args, const std::string& resultCell,
                                            const GenValue* out) {
  auto plain = [](const GenValue& v) { return !v.letter || v.letter == 'c'; };
  auto name = [&plain](const GenValue& v) {
    return plain(v) && (v.type == GenType::kText || v.type == GenType::kValue);
  };
  int selector = 0;
  if (command == kGenObjectProperty && args.size() == 2 && !resultCell.empty() && args[0].type == GenType::kValue &&
      plain(args[0]) && name(args[1]))
    selector = 2120;
  else if (command == kGenSetObjectProperty && args.size() == 3 && args[0].written && args[0].writeBack.empty() &&
           plain(args[0]) && name(args[1]) && plain(args[2]) && !args[2].written &&
           (args[2].type == GenType::kNumber || args[2].type == GenType::kText || args[2].type == GenType::kBoolean ||
            args[2].type == GenType::kValue))
    selector = 2121;
  else if (command == kGenRemoveObjectProperty && args.size() == 2 && args[0].type == GenType::kValue &&
           plain(args[0]) && name(args[1]))
    selector = 2122;
  else if (command == kGenIsObjectDefined && args.size() == 2 && out && out->type == GenType::kBoolean &&
           args[0].type == GenType::kValue && plain(args[0]) && name(args[1]))
    selector = 2123;
  if (selector == 0) return false;
  Emit("{");
  ++fIndent;
  std::string third = selector == 2120 ? ", &" + resultCell : selector == 2123 ? ", &qd" : "";
  if (selector == 2123) Emit("i32 qd = 0;");
  if (selector == 2121 && (args[2].type == GenType::kNumber || args[2].type == GenType::kBoolean)) {
    // The value's cell, which the command is given too when it is called.
    const bool boolean = args[2].type == GenType::kBoolean;
    Emit(std::string("cell qv; qv.type = ") + (boolean ? "6" : "1") + "; qv.marker = 3; qv.u.real = " +
         (boolean ? "0; qv.u.boolean = (u8)((" + args[2].c + ") != 0)" : args[2].c) + ";");
    args[2] = {GenType::kValue, "&qv"};
  }
  if (selector == 2121) third = ", (void*)" + args[2].c;
  NoteCall();
  Emit("void* qo[3] = {(void*)" + args[0].c + ", (void*)" + args[1].c + third + "};");
  if (selector == 2123)
    Emit("if (qz_misc(f, 2123, qo)) " + out->c + " = qd; else {");
  else
    Emit("if (!qz_misc(f, " + std::to_string(selector) + ", qo)) {");
  ++fIndent;
  return true;
}

bool MethodGenerator::Statement(size_t lineIndex) {
  fLine = &fLines[lineIndex];
  if (fLine->empty() || (*fLine)[0].kind == kGenComment) return true;
  fLineNumber = int32_t(lineIndex + 1);
  const StandinToken& first = (*fLine)[0];
  const uint8_t kind = first.kind;
  fStatementStops = kind == kGenLocalVariable || kind == kGenParameter || kind == kGenMethod || kind == kGenCommand ||
                    kind == kGenProcessVariable || kind == kGenInterprocessVariable || kind == kGenField;
  fStatementLabelUsed = false;
  // A While's condition is read again at each round and a branch's after the branch before it
  // closes: their line is kept where the condition is read.
  if (fRangeChecking && kind != kGenWhile && kind != kGenCaseBranch) EmitLine();
  size_t i = 1;
  if (lineIndex == 0) fInSQLBlock = false;
  if (fInSQLBlock || kind == kGenBeginSQL || kind == kGenEndSQL || kind == kGenSQLTextLine) return SQLBlockLine(kind);
  switch (first.kind) {
    case kGenLocalVariable: case kGenParameter: {
      if (first.kind == kGenLocalVariable && KindAt(1) == kGenOpenBrace) return ElementAssignment(fLocals[LocalName(first)]);
      if (first.kind == kGenLocalVariable && KindAt(1) == kGenPointer && fLocals[LocalName(first)].type == GenType::kPointer)
        return PointerAssignment(fLocals[LocalName(first)]);
      if (first.kind == kGenParameter && KindAt(1) == kGenPointer && PointerParameter(int16_t(GenWord(first.bytes + 2)))) {
        GenLocal parameter;
        parameter.type = GenType::kPointer;
        parameter.c = "p" + std::to_string(int16_t(GenWord(first.bytes + 2)));
        parameter.pointee = GenType::kValue;
        return PointerAssignment(parameter);
      }
      if (KindAt(1) != kGenAssignment) return Fail("a statement that is no assignment");
      std::string target;
      GenType type = GenType::kNumber;
      if (first.kind == kGenLocalVariable) {
        const GenLocal& local = fLocals[LocalName(first)];
        target = local.c;
        type = local.type;
      } else {
        int n = int16_t(GenWord(first.bytes + 2));
        if (n < 0 || n > fParameterCount) return Fail("an indirect parameter");
        target = n == 0 ? "r0" : "p" + std::to_string(n);
        if (n == 0) {
          fAssignsResult = true;
          type = fResultType;
        } else if (TextParameter(n)) {
          type = GenType::kText;
        } else if (BooleanParameter(n)) {
          type = GenType::kBoolean;
        } else if (ValueParameter(n)) {
          type = GenType::kValue;
        }
      }
      if (type == GenType::kText && AppendsToItself(first)) {
        // $t:=$t+a+b...: the parts read first (one may read the variable as it was), then each
        // added at the end of the variable's text, where it grows.
        std::vector<GenValue> parts;
        for (size_t j = 4; j < fLine->size(); ++j) {
          GenValue part;
          if (!Operand(j, part)) return false;
          parts.push_back(part);
        }
        // A part that cannot be added leaves the text as it was before the first, as the
        // interpreter assigns the whole value or nothing.
        const std::string before = parts.size() > 1 ? Temp("i32") : std::string();
        if (!before.empty()) Emit(before + " = " + target + ".u.t.length;");
        for (const GenValue& part : parts) {
          NoteCall();
          Emit("if (qz_tappend(f, &" + target + ", " + part.c + ")) {" +
               (before.empty() ? std::string() : " " + target + ".u.t.length = " + before + ";") + " " + OnRaise() + " }");
        }
        return true;
      }
      if (type == GenType::kText && JoinsTwoOthers(first)) {
        // $t:=a+b, neither of them $t: joined into the variable's own buffer.
        GenValue a, b;
        size_t at = 2;
        if (!Operand(at, a)) return false;
        at = 4;
        if (!Operand(at, b)) return false;
        EmitRaising("qz_tcat(f, " + a.c + ", " + b.c + ", &" + target + ")");
        return true;
      }
      i = 2;
      GenValue value;
      if (!Expression(i, value) || !ExpectEnd(i)) return false;
      if (type == GenType::kPointer && value.type == GenType::kPointer &&
          value.pointee != fLocals[LocalName(first)].pointee)
        return Fail("a pointer to a value of another kind than its variable's");
      return Assign(target, type, value,
                    "$" + (first.kind == kGenLocalVariable ? LocalName(first) : std::to_string(int16_t(GenWord(first.bytes + 2)))));
    }
    case kGenProcessVariable: case kGenInterprocessVariable:
      return GlobalAssignment();
    case kGenField:
      return FieldAssignment();
    case kGenMethod:
      i = 0;
      return MethodCall(i, nullptr) && ExpectEnd(i);
    case kGenCommand: {
      const int command = GenWord(first.bytes + 2);
      if (GenArrayOfCommand(command) != GenType::kNone || command == kGenInsertElements ||
          command == kGenDeleteElements || command == kGenAppendToArray || command == kGenSortArray ||
          command == kGenCopyArray)
        return ArrayStatement(command);
      if (GenTypeOfDeclaration(command) != GenType::kNone) return Declaration(command);
      if (command == kGenDeclareString) return true;  // its locals are texts from the start
      if (command == kGenDeclareBigInteger) return BigIntegerDeclaration();
      if (command == kGenDeclareObject) return ObjectDeclaration();
      i = 0;
      return CommandCall(i, nullptr) && ExpectEnd(i);
    }
    case kGenIf: case kGenWhile: case kGenCaseBranch: case kGenUntil: {
      if (first.kind == kGenWhile) {
        fControls.push_back({kGenWhile, 0, false, {}, {}, {}});
        Emit("for (;;) {");
        ++fIndent;
        if (fRangeChecking) EmitLine();
      }
      if (first.kind == kGenCaseBranch) {
        if (fControls.empty() || fControls.back().kind != kGenCaseOf) return Fail("a case outside Case of");
        Control& c = fControls.back();
        if (c.branchOpen) {
          Emit("goto qz_case" + std::to_string(c.label) + ";");
          --fIndent;
          Emit("}");
        }
        c.branchOpen = true;
        // The interpreter reads a branch's condition within its Case of line: an error there names it.
        fLineNumber = c.line;
        if (fRangeChecking) EmitLine();
      }
      GenValue condition;
      fConditionFailed = Typing() ? "qz_unused" : Temp("int");
      fConditionLabel = fLabels++;
      fConditionJumped = false;
      Emit(fConditionFailed + " = 0;");
      bool read = Expression(i, condition) && ExpectEnd(i);
      if (read && condition.type == GenType::kValue) {
        // A value of no known kind: a boolean, else the interpreter's error for a condition.
        const std::string b = Typing() ? "0" : Temp("int");
        NoteCall();
        Emit("{ const cell* qb = " + condition.c + "; if (qb->type == 6) " + b + " = qb->u.boolean != 0; else { " +
             "i32 code = 55; void* ops[1] = {&code}; qz_misc(f, 2082, ops); " + OnRaise() + " } }");
        condition = {GenType::kBoolean, b};
      }
      const std::string failed = fConditionFailed;
      fConditionFailed.clear();
      if (!read) return false;
      if (condition.type != GenType::kBoolean) return Fail("a condition that is not a boolean");
      if (fConditionJumped) {
        Emit("qz_c" + std::to_string(fConditionLabel) + ":;");
        if (first.kind == kGenCaseBranch) {
          Control& c = fControls.back();
          c.elseJumped = true;
          Emit("if (" + failed + ") goto qz_ce" + std::to_string(c.label) + ";");
        } else {
          condition.c = first.kind == kGenIf || first.kind == kGenWhile ? "(!" + failed + " && (" + condition.c + "))"
                                                                        : "(" + failed + " || (" + condition.c + "))";
        }
      }
      condition.c = SettleCondition(condition.c);
      if (first.kind == kGenIf) {
        fControls.push_back({kGenIf, 0, false, {}, {}, {}});
        Emit("if (" + condition.c + ") {");
        ++fIndent;
      } else if (first.kind == kGenWhile) {
        Emit("if (!(" + condition.c + ")) break;");
      } else if (first.kind == kGenCaseBranch) {
        Emit("if (" + condition.c + ") {");
        ++fIndent;
      } else {
        if (fControls.empty() || fControls.back().kind != kGenRepeat) return Fail("Until without Repeat");
        fControls.pop_back();
        Emit("if (" + condition.c + ") break;");
        LoopTick();
        --fIndent;
        Emit("}");
      }
      return true;
    }
    case kGenElse: {
      if (fControls.empty()) return Fail("Else outside a control statement");
      Control& c = fControls.back();
      if (c.kind == kGenIf) {
        --fIndent;
        Emit("} else {");
        ++fIndent;
        c.kind = kGenElse;
        return ExpectEnd(1);
      }
      if (c.kind != kGenCaseOf) return Fail("Else outside If and Case of");
      if (c.branchOpen) {
        Emit("goto qz_case" + std::to_string(c.label) + ";");
        --fIndent;
        Emit("}");
      }
      Emit("{");
      ++fIndent;
      if (c.elseJumped) Emit("qz_ce" + std::to_string(c.label) + ":;");
      c.branchOpen = true;
      c.elseSeen = true;
      return ExpectEnd(1);
    }
    case kGenEndIf:
      if (fControls.empty() || (fControls.back().kind != kGenIf && fControls.back().kind != kGenElse))
        return Fail("End if without If");
      fControls.pop_back();
      --fIndent;
      Emit("}");
      return ExpectEnd(1);
    case kGenEndWhile:
      if (fControls.empty() || fControls.back().kind != kGenWhile) return Fail("End while without While");
      fControls.pop_back();
      LoopTick();
      --fIndent;
      Emit("}");
      return ExpectEnd(1);
    case kGenRepeat:
      fControls.push_back({kGenRepeat, 0, false, {}, {}, {}});
      Emit("for (;;) {");
      ++fIndent;
      return ExpectEnd(1);
    case kGenCaseOf:
      fControls.push_back({kGenCaseOf, fLabels++, false, {}, {}, {}, fLineNumber});
      return ExpectEnd(1);
    case kGenEndCase: {
      if (fControls.empty() || fControls.back().kind != kGenCaseOf) return Fail("End case without Case of");
      Control c = fControls.back();
      fControls.pop_back();
      if (c.branchOpen) {
        --fIndent;
        Emit("}");
      }
      if (c.elseJumped && !c.elseSeen) Emit("qz_ce" + std::to_string(c.label) + ":;");
      Emit("qz_case" + std::to_string(c.label) + ":;");
      return ExpectEnd(1);
    }
    case kGenFor: {
      // For ($v;start;end[;step]): the first test before the body, the end and step read once.
      if (KindAt(1) == kGenOpen && (KindAt(2) == kGenProcessVariable || KindAt(2) == kGenInterprocessVariable) &&
          KindAt(3) == kGenSeparator)
        return GlobalForLoop();
      if (KindAt(1) != kGenOpen || KindAt(2) != kGenLocalVariable || KindAt(3) != kGenSeparator)
        return Fail("a For loop not on a local variable");
      const GenLocal& variable = fLocals[LocalName((*fLine)[2])];
      if (variable.type != GenType::kNumber) return Fail("a For loop on a variable that is not a number");
      GenValue end, step;
      if (!ForHead(end, step, [&](const GenValue& start) {
            Emit(variable.c + " = " + (variable.integral ? "(double)qz_round(" + start.c + ")" : start.c) + ";");
          }))
        return false;
      Control c{kGenFor, 0, false, variable.c, Temp("double"), Temp("double")};
      c.longint = variable.integral;
      OpenForLoop(c, end.c, variable.integral ? "(double)qz_round(" + step.c + ")" : step.c);
      return true;
    }
    case kGenEndFor: {
      if (fControls.empty() || fControls.back().kind != kGenFor) return Fail("End for without For");
      Control c = fControls.back();
      fControls.pop_back();
      LoopTick();
      if (c.longint)
        Emit("if (" + c.loopVariable + " + " + c.loopStep + " > 2147483647.0 || " + c.loopVariable + " + " +
             c.loopStep + " < -2147483648.0) break;");
      if (!c.loopCell.empty())
        Emit("qz_setreal(" + c.loopCell + ", " + c.loopVariable + " + " + c.loopStep + ");");
      else
        Emit(c.loopVariable + " += " + c.loopStep + ";");
      --fIndent;
      Emit("}");
      CloseForHeadJump(c);
      return ExpectEnd(1);
    }
    default:
      return Fail("a statement of kind " + std::to_string(first.kind));
  }
}

GeneratedMethod MethodGenerator::Run() {
  GeneratedMethod result;
  if (!FindParameterEvidence() || !InferLocals()) {
    result.why = fWhy;
    return result;
  }
  for (size_t n = 0; n < fLines.size(); ++n) {
    const bool generated = Statement(n);
    result.refusedValues = fRefusedValues;
    if (!generated) {
      result.why = "line " + std::to_string(n + 1) + ": " + fWhy;
      return result;
    }
    // Where a statement stopped by an error goes on: its temporaries let go, the next line.
    if (fStatementLabelUsed) Emit("qz_s" + std::to_string(n + 1) + ":;");
    ReleaseStatementTexts();
  }
  if (!fControls.empty()) {
    result.why = "a control statement left open";
    return result;
  }
  std::string parameters, arguments;
  std::string textParameters, converted, convertedGone;
  for (int32_t k = 1; k <= fParameterCount; ++k) {
    const std::string given = "n >= " + std::to_string(k) + " ? p[" + std::to_string(k - 1) + "] : (cell*)0";
    if (TextParameter(k)) {
      // A copy of the caller's text, empty when none was given (or the cell holds no text).
      const std::string a = "qz_a" + std::to_string(k);
      parameters += ", const cell* qz_p" + std::to_string(k);
      arguments += ", qz_textarg(f, " + given + ", &" + a + ")";
      converted += "  cell " + a + "; qz_tinit(&" + a + ");\n";
      convertedGone += "  qz_trelease(f, &" + a + ");\n";
      textParameters += "  cell p" + std::to_string(k) + "; qz_tinit(&p" + std::to_string(k) + "); if (qz_p" +
                        std::to_string(k) + ") qz_tassign(f, &p" + std::to_string(k) + ", qz_p" + std::to_string(k) +
                        ");\n";
    } else if (BooleanParameter(k)) {
      parameters += ", int p" + std::to_string(k);
      arguments += ", qz_bool(" + given + ")";
    } else if (PointerParameter(k)) {
      // A copy of the caller's pointer; nil when none was given, or no pointer.
      parameters += ", const cell* qz_p" + std::to_string(k);
      arguments += ", n >= " + std::to_string(k) + " && p[" + std::to_string(k - 1) + "] != QZ_END_MARK ? p[" +
                   std::to_string(k - 1) + "] : (cell*)0";
      textParameters += "  cell p" + std::to_string(k) + "; qz_pinit(&p" + std::to_string(k) + "); if (qz_p" +
                        std::to_string(k) + " && qz_p" + std::to_string(k) + "->type == 23) qz_pcopy(f, qz_p" +
                        std::to_string(k) + ", &p" + std::to_string(k) + ");\n";
    } else if (ValueParameter(k)) {
      // A copy of the caller's value, undefined when none was given.
      parameters += ", const cell* qz_p" + std::to_string(k);
      arguments += ", n >= " + std::to_string(k) + " && p[" + std::to_string(k - 1) + "] != QZ_END_MARK ? p[" +
                   std::to_string(k - 1) + "] : (cell*)0";
      textParameters += "  cell p" + std::to_string(k) + "; qz_vinit(&p" + std::to_string(k) + "); if (qz_p" +
                        std::to_string(k) + ") qz_vcopy(f, qz_p" + std::to_string(k) + ", &p" + std::to_string(k) +
                        ");\n";
    } else {
      parameters += ", double p" + std::to_string(k);
      arguments += ", qz_num(" + given + ")";
    }
  }
  std::string& s = result.source;
  s = "#define QZ_TEXTS_AT " + std::to_string(fTexts.at) + "\n";
  s += kGenPrelude;
  const bool text = fResultType == GenType::kText;
  const bool valueResult = fResultType == GenType::kValue;
  const std::string resultType = text || valueResult ? "cell" : "double";
  // The body answers -1 when it could not start (the stack short), else whether it gave a result.
  s += fFormulas;
  s += "static int qz_body(void* f, double qz_level, unsigned* qz_calls, " + resultType + "* qz_result" + parameters + ", i32 qz_count, cell** qz_params) {\n";
  s += "  (void)qz_level; (void)qz_calls; (void)qz_count; (void)qz_params;\n";
  s += "  int qz_given = 0;\n";
  s += "  if (qz_enter(f)) return -1;\n";
  {
    // The current method record (number, name length, name) and line, the caller's kept: with
    // range checking or not, an error names the method.
    const std::string& name = fMethods[fSelf].name;
    std::string bytes;
    for (unsigned char c : name.substr(0, 255)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      bytes += hex;
    }
    s += "  static const struct { i32 number; short length; char name[" + std::to_string(name.size() + 1) +
         "]; } qz_record = {" + std::to_string(fSelf + 1) + ", " + std::to_string(std::min<size_t>(name.size(), 255)) +
         ", \"" + bytes + "\"};\n";
    s += "  const void* qz_caller_method = QZ_METHOD(f); i32 qz_caller_line = QZ_LINE(f);\n";
    s += "  QZ_METHOD(f) = &qz_record;\n";
  }
  s += text ? "  cell r0; qz_tinit(&r0);\n" : valueResult ? "  cell r0; qz_vinit(&r0);\n" : "  double r0 = 0;\n";
  s += textParameters;
  s += "  double qz_unused = 0; unsigned qz_rounds = 0; int qz_raised = 0; (void)qz_unused; (void)qz_rounds; (void)qz_raised;\n";
  std::vector<std::string> texts = fTextCells;
  for (int n : fTextParameters) texts.push_back("p" + std::to_string(n));
  std::vector<std::string> values = fValueCells;
  for (int n : fValueParameters) values.push_back("p" + std::to_string(n));
  std::vector<std::string> arrays;
  std::vector<std::string> pointers = fPointerCells;
  for (int n : fPointerParameters) pointers.push_back("p" + std::to_string(n));
  if (fAddressedCells > 0) s += "  cell qz_cells[" + std::to_string(fAddressedCells) + "];\n";
  for (const auto& [name, local] : fLocals) {
    if (local.type == GenType::kPointer) {
      s += "  cell " + local.cell + "; qz_pinit(&" + local.cell + ");\n";
      pointers.push_back(local.cell);
    } else if (local.addressed) {
      // A number, a boolean, a text or an array a pointer is taken to: a cell of its kind.
      if (GenIsArray(local.type)) {
        s += "  " + local.cell + ".type = 5; " + local.cell + ".marker = 3;\n";
        arrays.push_back(local.cell);
      } else if (local.type == GenType::kText) {
        s += "  qz_tinit(&" + local.cell + ");\n";
        texts.push_back(local.cell);
      } else if (local.type == GenType::kValue) {
        s += "  qz_vinit(&" + local.cell + ");\n";
        values.push_back(local.cell);
      } else {
        s += "  " + local.cell + ".type = " + (local.type == GenType::kNumber ? "1" : "6") + "; " + local.cell +
             ".marker = 3; " + local.cell + ".u.real = 0;\n";
      }
    } else if (local.type == GenType::kText) {
      s += "  cell " + local.c + "; qz_tinit(&" + local.c + ");\n";
      texts.push_back(local.c);
    } else if (local.type == GenType::kValue) {
      s += "  cell " + local.c + "; qz_vinit(&" + local.c + ");\n";
      values.push_back(local.c);
    } else if (GenIsArray(local.type)) {
      s += "  cell " + local.c + " = {5, 3};\n";
      arrays.push_back(local.c);
    } else {
      s += std::string("  ") + (local.type == GenType::kNumber ? "double " : "int ") + local.c + " = 0;\n";
    }
  }
  for (const auto& [cell, kind] : fWrittenCells) {
    s += "  qz_vinit(&" + cell + ");\n";
    if (kind == GenType::kValue || kind == GenType::kText) values.push_back(cell);
  }
  if (fAddressedCells > 0)
    s += "  { i32 k = " + std::to_string(fAddressedCells) + "; void* ops[2] = {qz_cells, &k}; qz_misc(f, 2083, ops); }\n";
  if (fRunsTexts) s += "  { i32 k = 1; void* ops[1] = {&k}; qz_misc(f, 2100, ops); }\n";
  s += fDeclarations + fBody;
  // The result goes to the caller (a text moved); every text the method still holds goes.
  s += "qz_exit:\n  *qz_result = r0;\n";
  if (fRunsTexts) s += "  { i32 k = 0; void* ops[1] = {&k}; qz_misc(f, 2100, ops); }\n";
  for (const std::string& name : texts) s += "  qz_trelease(f, &" + name + ");\n";
  for (const std::string& name : arrays) s += "  qz_cclear(f, &" + name + ");\n";
  for (const std::string& name : values) s += "  qz_cclear(f, &" + name + ");\n";
  for (const std::string& name : pointers) s += "  qz_pcopy(f, (const cell*)0, &" + name + ");\n";
  if (fAddressedCells > 0) s += "  { i32 k = 0; void* ops[2] = {qz_cells, &k}; qz_misc(f, 2083, ops); }\n";
  s += "  QZ_METHOD(f) = qz_caller_method; QZ_LINE(f) = qz_caller_line;\n";
  s += "  return qz_given;\n";
  s += "}\n";
  s += "__attribute__((visibility(\"default\"))) void " + std::string(kGeneratedEntryName) +
       "(i32 slot, void* f, i32 n, cell* result, cell** p) {\n";
  s += "  (void)slot; (void)p;\n  double qz_level = 0;\n";
  s += text ? "  cell out; qz_tinit(&out);\n" : valueResult ? "  cell out; qz_vinit(&out);\n" : "  double out = 0;\n";
  if (fUsesLevel) {
    s += "  { void* ops[1] = {&qz_level}; ((misc_fn)QZ_SLOTS(f)[" + std::to_string(kGenSlotMisc) + "])(f, " +
         std::to_string(kGenMiscComparisonLevel) + ", ops); }\n";
  }
  s += converted;
  s += "  unsigned qz_calls = 0;\n  int given = qz_body(f, qz_level, &qz_calls, &out" + arguments + ", n, p);\n  (void)given;\n";
  s += convertedGone;
  if (text) {
    // The caller's result cell holds a text (the runtime made it one): its text goes first.
    // One that gave none (no line gave it one, or its line stopped on an error) gives none.
    s += "  if (result && given > 0) { if (result->type == 33) qz_trelease(f, result); result->type = 33; result->u.t = out.u.t; }\n";
    s += "  else { qz_trelease(f, &out); if (result) { if (result->type == 33) qz_trelease(f, result); result->type = 5; } }\n";
  } else if (valueResult) {
    // The value moved into the caller's cell, its old contents let go of.
    s += "  if (result) { qz_cclear(f, result); u8 marker = result->marker; *result = out; result->marker = marker; }\n";
    s += "  else qz_cclear(f, &out);\n";
  } else if (fAssignsResult) {
    // A method that gave no result (its line stopped by an error) gives none to its caller.
    s += "  if (result) { if (given > 0) { result->type = 1; result->u.real = out; } else result->type = 5; }\n";
  }
  s += "}\n";
  result.ok = true;
  result.globalsUsed = fGlobalsUsed;
  result.parameterCount = fParameterCount;
  result.parameterKinds = fParameterKinds;
  result.returnsNumber = fAssignsResult && !text && !valueResult;
  // Its callers take a text only from a method that gives one whatever way it runs (a line of its
  // own outside control statements gives it); from another, a value that may be none.
  result.returnsText = fAssignsResult && text && GivesResultOnEveryWay();
  result.mayGiveNone = result.returnsNumber && !GivesResultOnEveryWay();
  return result;
}

// The commands that run a text as code or reach variables by the names in a text (a formula, SQL
// and its host variables, web tags, a pointer by name, a list box's formula column): what they
// write is not in the method's tokens.
constexpr int kGenTextNamingCommands[] = {kGenExecuteFormula, 304, 816, kGenExecuteSQL, 942, kGenRunSQLBlock, 970, 1203};


// A variable given to a command is written by it unless the command only reads its values.
bool GenReadOnlyCommand(int command) {
  if (command == kGenCommandLength || command == kGenSizeOfArray || command == kGenCommandNot ||
      command == kGenFindInArray)
    return true;
  const GenCommand* spec = GenFindCommand(command);
  return spec && std::none_of(spec->parameters, spec->parameters + std::strlen(spec->parameters),
                              [](char letter) { return letter == 'D' || GenWrittenKind(letter) != GenType::kNone; });
}

std::map<std::string, StandinWriteKind> MethodGenerator::Writes() {
  fKindsOnly = true;
  FindParameterEvidence();  // the parameters without evidence read as of no known kind
  InferLocals();
  fWhy.clear();
  fTyping = true;
  std::map<std::string, StandinWriteKind> writes;
  // A variable a text may name is of no kind known here: every one whose name the text holds
  // (any spelling that contains it: the text is not parsed), or all when the text is not a constant.
  const auto namedIn = [&](const std::string* upperText) {
    if (!fGlobals) return;
    for (const auto& entry : *fGlobals) {
      const std::string& key = entry.first;
      const std::string name = key.rfind("<>", 0) == 0 ? key.substr(2) : key;
      if (!upperText || upperText->find(name) != std::string::npos) writes[key] = StandinWriteKind::kOther;
    }
  };
  for (const StandinLine& line : fLines) {
    fLine = &line;
    if (!line.empty() && line[0].kind == kGenSQLTextLine) {
      const std::string text = GenTokenText(line[0]);
      namedIn(&text);
      continue;
    }
    for (size_t j = 0; j < line.size(); ++j) {
      const StandinToken& t = line[j];
      if (t.kind == kGenCommand && std::count(std::begin(kGenTextNamingCommands), std::end(kGenTextNamingCommands),
                                              int(GenWord(t.bytes + 2)))) {
        // Its parameters: constants only, whose texts name what it may write.
        bool constants = KindAt(j + 1) == kGenOpen;
        size_t k = j + 2;
        std::string texts;
        for (; constants && k < line.size() && line[k].kind != kGenClose; ++k) {
          if (line[k].kind == kGenConstant && line[k].bytes[2] == 0) texts += GenTokenText(line[k]) + "\n";
          else if (line[k].kind != kGenConstant && line[k].kind != kGenSeparator) constants = false;
        }
        namedIn(constants && k < line.size() ? &texts : nullptr);
        continue;
      }
      if (t.kind != kGenProcessVariable && t.kind != kGenInterprocessVariable) continue;
      StandinWriteKind kind = StandinWriteKind::kOther;
      if (j == 0 && KindAt(1) == kGenAssignment) {
        size_t i = 2;
        GenValue value;
        if (Expression(i, value) && KindAt(i) == kGenEndOfLine) {
          kind = value.type == GenType::kText     ? StandinWriteKind::kText
                 : value.type != GenType::kNumber ? StandinWriteKind::kOther
                 : value.integral                 ? StandinWriteKind::kLongint
                                                  : StandinWriteKind::kReal;
        }
        fWhy.clear();
      } else if (j == 2 && line[0].kind == kGenFor) {
        kind = StandinWriteKind::kReal;
      } else if (j > 0 && line[j - 1].kind == kGenPointer) {
        // Its address taken: anything may be written through it.
      } else if (j > 0 && (line[j - 1].kind == kGenOpen || line[j - 1].kind == kGenSeparator) &&
                 (KindAt(j + 1) == kGenSeparator || KindAt(j + 1) == kGenClose)) {
        // A whole parameter: of what?
        int depth = 0;
        size_t k = j;
        while (k-- > 0) {
          if (line[k].kind == kGenClose) ++depth;
          if (line[k].kind == kGenOpen && depth-- == 0) break;
        }
        if (k == 0 || k > j) continue;  // within parentheses of an expression
        const StandinToken& owner = line[k - 1];
        if (owner.kind == kGenMethod) continue;  // a project method takes its parameters' values
        if (owner.kind != kGenCommand && owner.kind != kGenPluginCommand) continue;
        if (owner.kind == kGenCommand && GenReadOnlyCommand(GenWord(owner.bytes + 2))) continue;
        // Declared a text or a real, it holds that kind (a longint declared rounds what it is
        // given, which a real cell would not: of no kind known here).
        if (owner.kind == kGenCommand && GenWord(owner.bytes + 2) == kGenDeclareText) kind = StandinWriteKind::kText;
        if (owner.kind == kGenCommand && GenWord(owner.bytes + 2) == kGenDeclareReal) kind = StandinWriteKind::kReal;
      } else if (j != 0) {
        continue;  // read in an expression
      }
      const std::string key = StandinGlobalKey(t.kind == kGenInterprocessVariable, LocalName(t));
      auto [at, added] = writes.emplace(key, kind);
      if (!added) at->second = StandinWidest(at->second, kind);
    }
  }
  fTyping = false;
  return writes;
}

}  // namespace

StandinWriteKind StandinWidest(StandinWriteKind a, StandinWriteKind b) {
  if (a == b) return a;
  const auto number = [](StandinWriteKind k) { return k == StandinWriteKind::kLongint || k == StandinWriteKind::kReal; };
  return number(a) && number(b) ? StandinWriteKind::kReal : StandinWriteKind::kOther;
}

std::map<std::string, StandinWriteKind> StandinGlobalWrites(const std::vector<StandinLine>& lines, size_t self,
                                                            const std::vector<GeneratedMethodInfo>& methods,
                                                            StandinTextPool& texts, const StandinGlobals& globals) {
  return MethodGenerator(lines, self, methods, false, texts, &globals).Writes();
}

std::string StandinParameterKinds(const std::vector<StandinLine>& lines, bool unicode, size_t self,
                                  const std::vector<GeneratedMethodInfo>& methods, std::string* why) {
  StandinTextPool texts;
  texts.unicode = unicode;
  return MethodGenerator(lines, self, methods, false, texts, nullptr).ParameterKinds(why);
}

// Walks the arguments of the call named by token k: fn(position, first, end) for each, numbered
// from 1, its tokens from first to before end. The count of arguments: 0 without parentheses or
// with nothing inside them.
template <typename Fn>
static int ForEachCallArgument(const StandinLine& line, size_t k, Fn fn) {
  if (k + 1 >= line.size() || line[k + 1].kind != kGenOpen) return 0;
  int depth = 0, position = 1;
  size_t first = k + 2;
  for (size_t j = k + 2; j < line.size(); ++j) {
    const uint8_t kind = line[j].kind;
    const bool closing = kind == kGenClose || kind == kGenCloseBrace;
    if (depth == 0 && (closing || kind == kGenSeparator)) {
      if (closing && j == k + 2) return 0;
      fn(position, first, j);
      if (closing) return position;
      ++position;
      first = j + 1;
    } else if (kind == kGenOpen || kind == kGenOpenBrace) {
      ++depth;
    } else if (closing) {
      --depth;
    }
  }
  return line.size() > k + 2 ? position : 0;
}

// The method a method token calls, or the end of `methods`.
template <typename Methods>
static auto CalleeOf(const StandinToken& t, Methods& methods) {
  const std::string name = StandinUpper(std::string(reinterpret_cast<const char*>(t.bytes + 3), t.bytes[2]));
  return std::find_if(methods.begin(), methods.end(), [&](const GeneratedMethodInfo& m) { return m.upperName == name; });
}

void StandinCountGiven(const std::vector<StandinLine>& lines, std::vector<GeneratedMethodInfo>& methods) {
  for (const StandinLine& line : lines) {
    for (size_t k = 0; k < line.size(); ++k) {
      if (line[k].kind != kGenMethod) continue;
      auto callee = CalleeOf(line[k], methods);
      if (callee == methods.end()) continue;
      const int32_t given = ForEachCallArgument(line, k, [](int, size_t, size_t) {});
      if (callee->fewestGiven < 0 || given < callee->fewestGiven) callee->fewestGiven = given;
    }
  }
}

std::vector<std::pair<int32_t, std::string>> StandinRefusedConstants(const std::vector<StandinLine>& lines,
                                                                     const std::vector<GeneratedMethodInfo>& methods) {
  std::vector<std::pair<int32_t, std::string>> refused;
  for (const StandinLine& line : lines) {
    const int32_t at = int32_t(&line - lines.data()) + 1;
    for (size_t k = 0; k < line.size(); ++k) {
      if (line[k].kind != kGenMethod) continue;
      auto callee = CalleeOf(line[k], methods);
      if (callee == methods.end() || !callee->generated) continue;
      ForEachCallArgument(line, k, [&](int position, size_t first, size_t end) {
        if (end != first + 1 || line[first].kind != kGenConstant || size_t(position) > callee->parameterKinds.size())
          return;
        const uint8_t constant = line[first].bytes[2];
        const bool text = constant == 0;
        const bool number = constant == kGenRealConstant || constant == kGenLongintConstant;
        // The kinds the compiled method's signature holds to (a declared text takes anything).
        const char kind = callee->parameterKinds[size_t(position - 1)];
        if ((text && (kind == 'n' || kind == 'b')) || (number && (kind == 'T' || kind == 'b')))
          refused.emplace_back(at, "parameter " + std::to_string(position) + " of " + callee->name + " takes " +
                                       GenKindName(kind) + " and is given " + (text ? "a text" : "a number"));
      });
    }
  }
  return refused;
}

bool StandinTypingConflict(const std::string& reason) {
  for (const char* conflict : {" declared as two kinds", " declared with rows and without",
                               "a value of another type than its variable", " given a value of another kind",
                               " and is given a ", " and is given an ", " and as a number", " and as another kind",
                               " declared a text used as a number", " and used as another kind"})
    if (reason.find(conflict) != std::string::npos) return true;
  return false;
}

std::string StandinUpper(const std::string& name) {
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return upper;
}

int32_t StandinTokenSize(const uint8_t* t, int32_t available) {
  if (available < 2) return 0;
  uint8_t kind = t[0];
  int32_t size = 2;
  switch (kind) {
    case kGenProcessVariable: case kGenMethod: case 22: case kGenLocalVariable: case kGenInterprocessVariable:
    case 36: case kGenMemberName:
      size = available >= 3 ? GenPadded(t[2]) + 2 : 0;
      break;
    case kGenComment: case 27: case 39:
      size = available >= 5 ? GenPadded(t[4]) + 4 : 0;
      break;
    case kGenOperator: case kGenCommand: case kGenParameter: size = 4; break;
    case kGenConstant:
      if (available < 5) return 0;
      switch (t[2]) {
        case 0: size = GenPadded(t[4]) + 4; break;
        case 1: size = 14; break;
        case 4: size = 10; break;
        case 9: case 11: size = 8; break;
        case 25: size = 12; break;
        default: return 0;
      }
      break;
    case 3: size = available >= 8 ? 8 + 2 * int32_t(GenWord(t + 6)) : 0; break;
    case 10: case 40: return 0;
    default: size = kind > kGenMemberName ? 0 : 2;
  }
  return size <= available ? size : 0;
}

std::vector<StandinLine> StandinReadLines(const std::vector<uint8_t>& code) {
  std::vector<StandinLine> lines;
  if (code.size() < 10) return lines;
  int16_t count = int16_t(GenWord(code.data() + 8));
  if (count > 0) return lines;  // an older form: not read here
  size_t at = 10;
  for (int i = 0; i < -count && at + 2 <= code.size(); ++i) {
    size_t size = GenWord(code.data() + at);  // header and tokens, plus the end token
    at += 2;
    if (size < 18 || at + size > code.size()) break;
    const uint8_t* line = code.data() + at;
    int32_t length = int16_t(GenWord(line + 2));
    StandinLine tokens;
    // The line's header: its marks, then the version of its format (13 on, texts in UTF-8).
    const bool utf8 = GenWord(line + 8) == 0x5645 && GenWord(line + 10) == 0x5253 && GenWord(line + 12) == 0x494F &&
                      GenWord(line + 14) >= 13;
    int32_t position = 16;
    int32_t end = std::min<int32_t>(16 + std::max(length, 0), int32_t(size));
    while (position < end) {
      int32_t s = StandinTokenSize(line + position, end - position);
      if (s == 0 || line[position] == kGenEndOfLine) break;
      tokens.push_back({line[position], line + position, s, utf8});
      position += s;
    }
    // A comment after the code of a line is no part of it.
    if (tokens.size() > 1 && tokens.back().kind == kGenComment) tokens.pop_back();
    lines.push_back(std::move(tokens));
    at += size;
  }
  return lines;
}

GeneratedMethod GenerateMethodC(const std::vector<StandinLine>& lines, size_t self,
                                const std::vector<GeneratedMethodInfo>& methods, bool rangeChecking,
                                StandinTextPool& texts, const StandinGlobals* globals, const StandinFields* fields) {
  return MethodGenerator(lines, self, methods, rangeChecking, texts, globals, fields).Run();
}

std::string StandinGlobalKey(bool interprocess, const std::string& name) {
  return (interprocess ? "<>" : "") + StandinUpper(name);
}

int32_t StandinTextPool::Add(const std::u16string& text) {
  auto found = std::find(texts.begin(), texts.end(), text);
  if (found != texts.end()) return int32_t(found - texts.begin());
  texts.push_back(text);
  return int32_t(texts.size() - 1);
}

}  // namespace qzstandin
