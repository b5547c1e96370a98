#include "language/interpreter/VListSyntaxAnalyser.h"

#include <algorithm>
#include <cstring>

using namespace nexa;

namespace {

constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;
constexpr int32_t kNone = -1;
constexpr int32_t kUnsetAlternative = 0xAAAA;
constexpr uint8_t kNoNode = 255;
// Node numbers of the grammar are single bytes; 255 means none.
constexpr size_t kMaxGrammarNodes = 254;

enum Symbol : uint8_t {
  kSymGreaterEqual = 0xB3,
  kSymLessEqual = 0xB2,
  kSymPlusMinus = 0xB1,
  kSymEither = 0xC7,  // ">" or "<"
  kSymPercent = 0xA4,
  kSymNoSeparator = 0xA1,
};

// Parameter kind of the automaton; -1 for a symbol that takes the compile call's default.
int KindOf(uint8_t s) {
  switch (s) {
    case 'X':
      return 0;
    case 'L':
    case 'l':
      return 1;
    case 'R':
      return 2;
    case 'a':
      return 3;
    case 'A':
      return 4;
    case 'D':
      return 5;
    case 'B':
      return 6;
    case 'T':
      return 7;
    case 'o':
      return 8;
    case 'U':
      return 9;
    case 'e':
      return 10;
    case 'E':
      return 11;
    case 'V':
      return 12;
    case 'C':
      return 13;
    case 'Y':
      return 14;
    case 'F':
      return 15;
    case 'f':
      return 16;
    case '$':
      return 17;
    case 'W':
      return 18;
    case 'y':
      return 19;
    case 'v':
      return 20;
    case '*':
      return 21;
    case '>':
      return 22;
    case '<':
      return 23;
    case kSymGreaterEqual:
      return 24;
    case kSymLessEqual:
      return 25;
    case '#':
      return 26;
    case '&':
      return 27;
    case '!':
      return 28;
    case '=':
      return 29;
    case kSymPlusMinus:
      return 30;
    case kSymEither:
      return 31;
    case 'Z':
      return 32;
    case kSymPercent:
      return 33;
    default:
      return -1;
  }
}

// Grammar code of the command grammar.
uint16_t CodeOf(uint8_t s) {
  switch (s) {
    case 'B':
      return 10;
    case 'X':
      return 34;
    case 'A':
      return 11;
    case 'S':
    case 'a':
      return 14;
    case 'R':
      return 3;
    case 'l':
      return 4;
    case 'L':
      return 6;
    case 'D':
      return 15;
    case 'T':
      return 8;
    case 'o':
      return 56;
    case 'U':
      return 17;
    case 'u':
      return 33;
    case 'E':
    case 'e':
      return 36;
    case '$':
    case 'V':
    case 'v':
      return 37;
    case 'C':
      return 21;
    case 'Y':
    case 'y':
      return 38;
    case 'W':
      return 32;
    case 'F':
    case 'f':
      return 23;
    case '*':
      return 39;
    case '#':
      return 44;
    case '&':
      return 45;
    case '!':
      return 46;
    case '=':
      return 47;
    case 'Z':
      return 50;
    case '>':
      return 40;
    case kSymGreaterEqual:
      return 42;
    case kSymEither:
      return 49;
    case '<':
      return 41;
    case kSymLessEqual:
      return 43;
    case kSymPlusMinus:
      return 48;
    case kSymPercent:
      return 54;
    default:
      return 0;
  }
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

uint8_t NodeByte(int32_t n) { return (n < 0 || n > 254) ? kNoNode : uint8_t(n); }

}  // namespace

VListSyntaxAnalyser::VListSyntaxAnalyser(const uint8_t* data, size_t size)
    : fData(data), fSize(data ? size : 0) {}

VListSyntaxAnalyser::~VListSyntaxAnalyser() = default;

void VListSyntaxAnalyser::ReadLine() {
  uint8_t length = 0;
  for (;;) {
    if (fReadPos >= fSize) {
      fEndOfData = true;
      break;
    }
    const uint8_t b = fData[fReadPos++];
    if (b == kCR || b == kLF) {
      // CR LF and LF CR each end one line: the second byte of a pair is passed over.
      const bool pairEnd = (b == kCR) ? fLastWasLF : fLastWasCR;
      fLastWasCR = false;
      fLastWasLF = false;
      if (pairEnd && length == 0) continue;
      (b == kCR ? fLastWasCR : fLastWasLF) = true;
      break;
    }
    fLastWasCR = false;
    fLastWasLF = false;
    if (length < kMaxLineLength) fLine[1 + length++] = b;
  }
  fLine[0] = length;
  fPos = 1;
}

uint8_t VListSyntaxAnalyser::PeekChar() const {
  for (sLONG p = fPos; p <= fLine[0]; ++p)
    if (fLine[p] > 32) return fLine[p];
  return 0;
}

uint8_t VListSyntaxAnalyser::NextChar() {
  while (fPos <= fLine[0]) {
    const uint8_t c = fLine[fPos++];
    if (c > 32) return c;
  }
  return 0;
}

sLONG VListSyntaxAnalyser::FindChar(uint8_t c) const {
  for (sLONG p = fPos; p <= fLine[0]; ++p)
    if (fLine[p] == c) return p;
  return 0;
}

bool VListSyntaxAnalyser::ReadNumber(sLONG& outValue) {
  while (fPos <= fLine[0] && fLine[fPos] <= 32) ++fPos;
  if (fPos > fLine[0] || fLine[fPos] < '0' || fLine[fPos] > '9') return false;
  sLONG value = 0;
  while (fPos <= fLine[0] && fLine[fPos] >= '0' && fLine[fPos] <= '9') {
    if (value < 100000000) value = value * 10 + (fLine[fPos] - '0');
    ++fPos;
  }
  outValue = value;
  return true;
}

bool VListSyntaxAnalyser::IsBlankLine() const {
  for (sLONG p = 1; p <= fLine[0]; ++p)
    if (fLine[p] > 32) return false;
  return true;
}

void VListSyntaxAnalyser::CutAt(sLONG position) {
  if (position >= 1 && position <= fLine[0] + 1) fLine[0] = uint8_t(position - 1);
}

void VListSyntaxAnalyser::CutComment() {
  for (sLONG p = 1; p < fLine[0]; ++p) {
    if (fLine[p] == '/' && fLine[p + 1] == '/') {
      CutAt(p);
      return;
    }
  }
}

bool FindCommandNamePart(const uint8_t* line, sLONG& outStart, sLONG& outLength) {
  outStart = 1;
  outLength = 0;
  sLONG end = line[0];
  for (sLONG p = 1; p < end; ++p) {
    if (line[p] == '/' && line[p + 1] == '/') {
      end = p - 1;
      break;
    }
  }
  for (sLONG p = 1; p <= end; ++p) {
    if (line[p] == ':') {
      end = p - 1;
      break;
    }
  }
  while (end >= 1 && line[end] < '!') --end;
  if (end < 1) return false;
  // An optional result declaration ends with "<", "=" and "=", spaces allowed between.
  for (sLONG p = 1; p <= end; ++p) {
    if (line[p] != '<') continue;
    sLONG q = p + 1;
    int equals = 0;
    while (q <= end && equals < 2) {
      if (line[q] == '=') {
        ++equals;
      } else if (line[q] > 32) {
        break;
      }
      ++q;
    }
    if (equals == 2) {
      while (q <= end && line[q] <= 32) ++q;
      outStart = q;
      break;
    }
  }
  outLength = end - outStart + 1;
  return outLength > 0;
}

void VListSyntaxAnalyser::ResetCompiler() {
  fStates.clear();
  fDepth = 0;
  fSavedFlag[0] = true;
  fGroupFirst[0] = 0;
  fContinuation[0] = kNone;
  fGroupEntry[0] = kNone;
}

void VListSyntaxAnalyser::ReadSymbol(uint8_t first, State& state, uint8_t defaultKind) {
  uint8_t symbol = first;
  // Two-character symbols, spaces allowed between their characters.
  const uint8_t second = PeekChar();
  if (first == '>' && second == '=')
    symbol = kSymGreaterEqual;
  else if (first == '<' && second == '=')
    symbol = kSymLessEqual;
  else if (first == '>' && second == '<')
    symbol = kSymEither;
  else if (first == '+' && second == '-')
    symbol = kSymPlusMinus;
  if (symbol != first) NextChar();
  // The contains operator, written as itself in the catalog.
  if (first == '%') symbol = kSymPercent;

  const int kind = KindOf(symbol);
  state.kind = kind < 0 ? defaultKind : uint8_t(kind);
  state.code = CodeOf(symbol);
  for (;;) {
    const uint8_t c = PeekChar();
    if (c == '\'') {
      state.optional = true;
    } else if (c == '"' || c == kSymNoSeparator) {
      state.separator = false;
    } else {
      break;
    }
    NextChar();
  }
}

// Compiles from the read position to the end of the line. The result is the state that follows
// once the element at the head of this part has been passed; -1 ends the walk.
void VListSyntaxAnalyser::Compile(int32_t& ioResult, bool flag, uint8_t defaultKind) {
  const int32_t n = int32_t(fStates.size());
  const int32_t d = n + 1;
  const uint8_t c = NextChar();
  if (c == 0) return;

  if (c == '(' || c == '{') {
    if (fDepth >= kMaxLineLength) return;  // cannot happen within one line; keeps the stacks safe
    fSavedFlag[fDepth] = flag;
    ++fDepth;
    fSavedFlag[fDepth] = true;
    fContinuation[fDepth] = kNone;
    fGroupEntry[fDepth] = kNone;
    if (c == '{') fGroupFirst[fDepth] = d;
    Compile(ioResult, true, c == '{' ? 1 : 0);
    --fDepth;
    return;
  }
  if (c == ')' || c == '}') {
    CompileGroupEnd(ioResult, flag, c == '}');
    return;
  }

  State state;
  ReadSymbol(c, state, defaultKind);
  state.mode = defaultKind != 0 ? 1 : 0;
  fStates.push_back(state);
  const int32_t e = n + 1;
  auto failureHere = [&](bool f) { return (fDepth != 0 && f) ? fContinuation[fDepth] : kNone; };

  const uint8_t following = PeekChar();
  if (following == 0) {
    fStates[e - 1].next = kNone;
    fStates[e - 1].failure = kNone;
    ioResult = kNone;
  } else if (following == ')' || following == '}') {
    int32_t result = ioResult;
    Compile(result, flag, 0);
    fStates[e - 1].next = result;
    fStates[e - 1].failure = failureHere(flag);
    ioResult = result;
  } else if (following == ';') {
    NextChar();
    int32_t rest = ioResult;
    Compile(rest, false, 0);
    fStates[e - 1].next = e + 1;
    fStates[e - 1].failure = failureHere(flag);
    ioResult = e + 1;
  } else if (following == '|') {
    NextChar();
    int32_t rest = ioResult;
    Compile(rest, flag, 0);
    fStates[e - 1].next = rest;
    fStates[e - 1].failure = e + 1;
    ioResult = rest;
  }
  // Any other symbol ends the compilation without linking the state.
}

void VListSyntaxAnalyser::CompileGroupEnd(int32_t& ioResult, bool flag, bool repeated) {
  const int32_t n = int32_t(fStates.size());
  const int32_t d = n + 1;
  // A closing symbol without its opening one stays at depth 0 rather than leave the stacks.
  const sLONG group = std::max<sLONG>(fDepth, 1);
  const sLONG above = group - 1;
  State* last = n >= 1 ? &fStates[n - 1] : nullptr;
  if (repeated && last) last->alternative = fGroupFirst[group];

  int32_t result = ioResult;
  const uint8_t following = PeekChar();
  const sLONG saved = fDepth;
  fDepth = above;
  if (following == 0) {
    fContinuation[group] = kNone;
    result = kNone;
  } else if (following == ')' || following == '}') {
    Compile(result, flag, 0);
    fContinuation[group] = fContinuation[above];
  } else if (following == ';') {
    NextChar();
    int32_t rest = result;
    Compile(rest, false, 0);
    result = d;
    fContinuation[group] = kNone;
  } else if (following == '|') {
    NextChar();
    Compile(result, fSavedFlag[above], 0);
    fContinuation[group] = d;
  }
  fDepth = saved;
  // Compiling the rest may have added states; refresh the pointer before writing through it.
  last = n >= 1 ? &fStates[n - 1] : nullptr;
  fGroupEntry[group] = result;
  if (last) last->next = result;
  if (repeated && last) {
    const int32_t first = fGroupFirst[group];
    if (first >= 1 && first <= int32_t(fStates.size())) fStates[first - 1].firstOfGroup = true;
    if (last->mode == 1) {
      last->mode = 3;
    } else {
      last->mode = 2;
      if (first >= 1 && first <= int32_t(fStates.size())) fStates[first - 1].alternative = result;
    }
  }
  ioResult = result;
}

void VListSyntaxAnalyser::AppendStates(std::vector<uint8_t>& out) const {
  Put16(out, uint16_t(fStates.size()));
  Put16(out, 0);
  for (const State& s : fStates) {
    out.push_back(s.kind);
    out.push_back(0);
    Put16(out, uint16_t(int16_t(s.failure)));
    out.push_back(s.optional ? 1 : 0);
    out.push_back(s.mode);
    out.push_back(s.separator ? 1 : 0);
    out.push_back(0);
    Put16(out, uint16_t(int16_t(s.next)));
    Put16(out, uint16_t(s.alternative));
  }
}

bool VListSyntaxAnalyser::MakeSyntaxTable(std::vector<NameAndTheme>& outNames,
                                          std::vector<uint8_t>& outBlock) {
  outNames.clear();
  outBlock.clear();
  std::vector<std::vector<uint8_t>> outputs;
  do {
    ReadLine();
    // Blank lines carry no command in either pass.
    if (IsBlankLine()) continue;

    VString name;
    sLONG start = 0;
    sLONG length = 0;
    if (FindCommandNamePart(fLine, start, length) && fLine[start] != '@')
      name.FromUTF8(std::string_view(reinterpret_cast<const char*>(fLine + start), size_t(length)));
    CutComment();

    sLONG theme = 0;
    fPos = 1;
    const sLONG colon = FindChar(':');
    fPos = colon ? colon + 1 : fLine[0] + 1;
    if (colon && ReadNumber(theme)) {
      const sLONG next = FindChar(':');
      fPos = next ? next + 1 : fLine[0] + 1;
    }
    if (const sLONG another = FindChar(':')) CutAt(another);

    ResetCompiler();
    int32_t result = kNone;
    Compile(result, true, 0);
    std::vector<uint8_t> output;
    AppendStates(output);
    outputs.push_back(std::move(output));
    outNames.emplace_back(name, theme);
  } while (!fEndOfData);

  const size_t count = outputs.size();
  Put32(outBlock, uint32_t(count));
  outBlock.resize(4 + 4 * count);
  for (size_t i = 0; i < count; ++i) {
    Set32(outBlock, 4 + 4 * i, uint32_t(outBlock.size()));
    outBlock.insert(outBlock.end(), outputs[i].begin(), outputs[i].end());
  }
  return true;
}

bool VListSyntaxAnalyser::EndReachable(int32_t x, std::vector<bool>& visited) const {
  if (x < 1 || x > int32_t(fStates.size())) return true;
  if (visited[x]) return false;  // a loop of a repeated group adds nothing new
  visited[x] = true;
  const State& s = fStates[x - 1];
  if (s.code == 34) return true;
  if (s.optional && EndReachable(s.next, visited)) return true;
  if (s.failure != kNone && EndReachable(s.failure, visited)) return true;
  if (s.mode == 1 && EndReachable(s.alternative, visited)) return true;
  if (s.mode == 3 && EndReachable(s.next, visited)) return true;
  return false;
}

void VListSyntaxAnalyser::AppendGrammarRecord(std::vector<uint8_t>& out, uint16_t resultType,
                                              uint16_t stringLength) const {
  const size_t count = fStates.size() > kMaxGrammarNodes ? 0 : fStates.size();
  Put16(out, uint16_t(count));
  Put16(out, resultType);
  Put16(out, stringLength);
  for (size_t i = 1; i <= count; ++i) {
    const State& s = fStates[i - 1];
    bool required = false;
    if (i < count) {
      // A further parameter is required when the end cannot be reached from the next node.
      const int32_t next = s.next;
      auto reachable = [&](int32_t from) {
        std::vector<bool> visited(count + 1, false);
        return EndReachable(from, visited);
      };
      bool canEnd = reachable(next);
      if (!canEnd && next >= 1 && next <= int32_t(count)) {
        const State& n = fStates[next - 1];
        if (n.failure != kNone) canEnd = reachable(n.failure);
        if (!canEnd && n.firstOfGroup) canEnd = reachable(n.alternative);
      }
      required = !canEnd;
    }
    uint8_t flags = uint8_t(s.mode & 3);
    if (s.optional) flags |= 0x80;
    if (s.separator) flags |= 0x40;
    if (s.firstOfGroup) flags |= 0x10;
    if (required) flags |= 0x20;
    Put16(out, s.code);
    out.push_back(NodeByte(s.failure));
    out.push_back(NodeByte(s.next));
    Put16(out, uint16_t(s.alternative));
    out.push_back(flags);
    out.push_back(0);
  }
}

bool VListSyntaxAnalyser::MakeGrammar(std::vector<uint8_t>& outGrammar) {
  outGrammar.clear();
  Put16(outGrammar, 0);
  Put16(outGrammar, 0);
  uint16_t records = 0;
  do {
    ReadLine();
    if (IsBlankLine()) continue;
    CutComment();

    uint16_t resultType = 2;
    uint16_t stringLength = 0;
    fPos = 1;
    const uint8_t first = NextChar();
    const sLONG afterFirst = fPos;
    const uint8_t second = NextChar();
    if (second == '<') {
      resultType = first == 'L' ? 4 : CodeOf(first);
    } else if (first == 'a') {
      // "a" and a string length of one or two digits, then "<".
      fPos = afterFirst;
      sLONG digits = 0;
      sLONG length = 0;
      while (fPos <= fLine[0] && fLine[fPos] >= '0' && fLine[fPos] <= '9') {
        length = length * 10 + (fLine[fPos++] - '0');
        if (++digits > 2) break;
      }
      if (digits >= 1 && digits <= 2 && NextChar() == '<') {
        resultType = 13;
        stringLength = uint16_t(length);
      }
    }

    sLONG lastColon = 0;
    for (sLONG p = 1; p <= fLine[0]; ++p)
      if (fLine[p] == ':') lastColon = p;
    fPos = lastColon ? lastColon + 1 : fLine[0] + 1;
    ResetCompiler();
    const uint8_t c = PeekChar();
    if (!(c >= '0' && c <= '9')) {
      int32_t result = kNone;
      Compile(result, true, 0);
    }
    AppendGrammarRecord(outGrammar, resultType, stringLength);
    ++records;
  } while (!fEndOfData);
  outGrammar[2] = uint8_t(records & 0xFF);
  outGrammar[3] = uint8_t(records >> 8);
  return true;
}
