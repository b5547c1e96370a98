#include "tools/CommandCallCounts.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "design/CParser.h"
#include "language/interpreter/SyntaxState.h"
#include "language/interpreter/TokenLine.h"
#include "database/IQzDatabase.h"
#include "language/interpreter/TokenCodeChecks.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "plugins/host/IPluginCommandTable.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

// Kinds of the syntax states: the end of the list, and the rest of the line.
constexpr uint8_t kEndOfListKind = 0;
constexpr uint8_t kRestOfLineKind = 32;


// Where the walk goes when the parameter at hand is not of the state's kind; -2 when it stops
// on a syntax error. `ended`: no parameter is left.
sLONG FollowingOnRefusal(const SyntaxState& st, sLONG state, bool ended) {
  if (st.failure != -1) return st.failure;
  if (st.optional) {
    const sLONG following = st.mode == 3 ? state + 1 : (st.mode == 2 ? st.alternative : st.next);
    return following == -1 ? (ended ? -1 : -2) : following;
  }
  if (st.mode == 1) return st.alternative;
  if (st.mode == 2) return st.next;
  if (st.mode == 3) return state + 1;
  return -2;
}

// Where the walk goes when the state takes the parameter at hand.
sLONG FollowingOnAcceptance(const SyntaxState& st, sLONG state) {
  if (st.mode == 1 && st.next == -1) return state;
  return (st.mode == 2 || st.mode == 3) ? sLONG(st.alternative) : sLONG(st.next);
}

// Whether the walk ends well from a state once no parameter is left: only the end of the list is
// then accepted, and every other state passes on as when refused.
bool SyntaxEndsWell(const uint8_t* syntax, sWORD stateCount, sLONG state, bool passed) {
  std::set<sLONG> seen;
  while (state >= 1 && state <= stateCount) {
    if (!seen.insert(state).second) return false;
    const SyntaxState st = ReadSyntaxState(syntax, state);
    if (st.kind == kEndOfListKind && passed) return true;
    state = FollowingOnRefusal(st, state, true);
    if (state == -2) return false;
  }
  return true;
}

// Whether a state of this kind may take the parameter: value kinds take a literal they can
// convert (as the interpreter's conversion for the kind does), reference kinds no literal,
// operator kinds only their operator; anything else may be what any kind but an operator takes.
bool KindTakesParameter(uint8_t kind, const CommandCallCounts::Parameter& p) {
  using P = CommandCallCounts::Parameter;
  if (kind >= 21 && kind <= 33) {
    static const uint8_t kCodes[] = {3, 5, 4, 12, 11, 7, 8, 9, 6, 13};
    if (p.form != P::kOperator) return false;
    if (kind <= 30) return p.type == kCodes[kind - 21];
    if (kind == 31) return p.type == 5 || p.type == 4;
    return kind == 33 && p.type == 17;
  }
  if (p.form == P::kOperator) return kind == 10 || kind == 11;
  if (p.form == P::kOther) return true;
  const bool number = p.type == kTokenReal || p.type == kTokenLongint || p.type == kTokenLong8;
  switch (kind) {
    case 1: case 2: return number || p.type == kTokenTime;
    case 3: case 4: return p.type == kTokenString || p.type == kTokenDeclaredString;
    case 5: return p.type == kTokenDate;
    case 7: return p.type == kTokenTime;
    case 10: case 11: return true;
    default: return false;  // booleans, objects, pointers and references are no literals
  }
}

const char* LiteralKindText(uint8_t type) {
  switch (type) {
    case kTokenString: case kTokenDeclaredString: return "a text";
    case kTokenDate: return "a date";
    case kTokenTime: return "a time";
    default: return "a number";
  }
}

// Whether a plug-in parameter of this kind (the parameter areas' kinds) may take the parameter:
// numbers and times take no text or date literal, texts no number, dates only a date literal;
// values (10, 15) take any, references and handles no literal.
bool PluginKindTakesParameter(uint8_t kind, const CommandCallCounts::Parameter& p) {
  using P = CommandCallCounts::Parameter;
  if (p.form == P::kOther) return true;
  if (p.form == P::kOperator) return false;
  const bool text = p.type == kTokenString || p.type == kTokenDeclaredString;
  switch (kind) {
    case 1: case 2: case 3: case 12: case 13: case 14: case 17: return !text && p.type != kTokenDate;
    case 4: case 5: case 21: return text;
    case 6: return p.type == kTokenDate;
    case 10: case 15: return true;
    default: return false;
  }
}

// The parameters of the call whose name is token i: false when no parenthesis follows it.
bool GatherParameters(const CParser& parser, sLONG i, sLONG& given, std::vector<CommandCallCounts::Parameter>& parameters) {
  using Parameter = CommandCallCounts::Parameter;
  const sLONG count = parser.GetTokenCount();
  given = 0;
  parameters.clear();
  if (i + 1 >= count || parser.GetToken(i + 1)->fRecord[0] != kTokenOpenParenthesis) return false;
  int depth = 0;
  bool any = false;
  std::vector<const std::vector<uint8_t>*> part;  // the tokens of the parameter at hand
  auto endPart = [&] {
    Parameter p;
    // A literal, a signed number, or one operator standing alone.
    const bool signedNumber = part.size() == 2 && (*part[0])[0] == kTokenOperator && (*part[0])[2] == 1 &&
                              (*part[1])[0] == kTokenConstant && (*part[1])[2] != kTokenString &&
                              (*part[1])[2] != kTokenDate;
    if ((part.size() == 1 && (*part[0])[0] == kTokenConstant) || signedNumber) {
      p.form = Parameter::kLiteral;
      p.type = (*part.back())[2];
    } else if (part.size() == 1 && (*part[0])[0] == kTokenOperator) {
      p.form = Parameter::kOperator;
      p.type = (*part[0])[2];
    }
    parameters.push_back(p);
    part.clear();
  };
  for (sLONG k = i + 1; k < count; ++k) {
    const std::vector<uint8_t>& record = parser.GetToken(k)->fRecord;
    const uint8_t kind = record[0];
    if (kind == kTokenOpenParenthesis || kind == kTokenOpenBrace || kind == kTokenOpenIndex) {
      if (depth++ == 0) continue;
    } else if (kind == kTokenCloseParenthesis || kind == kTokenCloseBrace || kind == kTokenCloseIndex) {
      if (--depth == 0) break;
    } else if (kind == kTokenSeparator && depth == 1) {
      ++given;
      endPart();
      continue;
    }
    if (depth >= 1 && kind != kTokenComment) {
      any = true;
      part.push_back(&record);
    }
  }
  if (any || given > 0) {
    ++given;
    endPart();
  }
  return true;
}

// A call of a plug-in command: at most the parameters it declares (fewer are given as undefined
// values), each literal of a kind its parameter takes.
bool CheckPluginCall(const CParser& parser, sLONG i, nexa::VString& message) {
  IQzDatabase* database = parser.GetDatabase();
  const IPluginCommandTable* table = database ? database->GetPluginCommandTable() : nullptr;
  if (!table) return true;
  const std::vector<uint8_t>& token = parser.GetToken(i)->fRecord;
  if (token.size() < 3) return true;
  sLONG plugin = 0, command = 0, index = 0;
  if (ReadCodedPluginReference(token.data() + 2, &plugin, &command)) {
    index = table->FindPluginCommand(plugin, command);
  } else {
    // Plug-in command names are plain ASCII words.
    index = table->FindPluginCommandByName(nexa::VString(std::string(reinterpret_cast<const char*>(token.data() + 3),
                                                                     std::min<size_t>(token[2], token.size() - 3)).c_str()));
  }
  std::vector<uint8_t> kinds;
  nexa::VString name;
  if (index <= 0 || !table->GetParameterKinds(index, kinds) || !table->GetCommand(index, name, plugin, command)) return true;
  sLONG given = 0;
  std::vector<CommandCallCounts::Parameter> parameters;
  if (!GatherParameters(parser, i, given, parameters)) return true;
  const sLONG declared = sLONG(kinds.size());
  if (given > declared) {
    const std::string taken = declared == 0   ? std::string("no parameters")
                              : declared == 1 ? std::string("at most 1 parameter")
                                              : "at most " + std::to_string(declared) + " parameters";
    message = nexa::VString(("\"" + name.ToUTF8() + "\" takes " + taken + ", not " + std::to_string(given) + ".").c_str());
    return false;
  }
  for (size_t n = 0; n < parameters.size(); ++n) {
    if (PluginKindTakesParameter(kinds[n], parameters[n])) continue;
    const std::string what = parameters[n].form == CommandCallCounts::Parameter::kOperator
                                 ? std::string("an operator")
                                 : std::string(LiteralKindText(parameters[n].type));
    message = nexa::VString(("\"" + name.ToUTF8() + "\" does not take " + what + " as parameter " + std::to_string(n + 1) +
                             ".").c_str());
    return false;
  }
  return true;
}

}  // namespace

bool CommandCallCounts::Accepts(const uint8_t* syntax, const std::vector<Parameter>& parameters) {
  sWORD stateCount = 0;
  if (syntax) std::memcpy(&stateCount, syntax, 2);
  const sLONG given = sLONG(parameters.size());
  if (stateCount <= 0) return given == 0;
  auto inRange = [stateCount](sLONG s) { return s >= 1 && s <= stateCount; };
  auto endsWell = [&](sLONG state, bool passed) { return SyntaxEndsWell(syntax, stateCount, state, passed); };
  std::set<std::pair<sLONG, sLONG>> seen;
  std::vector<std::pair<sLONG, sLONG>> pending = {{1, 0}};
  while (!pending.empty()) {
    auto [state, taken] = pending.back();
    pending.pop_back();
    if (!seen.insert({state, taken}).second) continue;
    if (!inRange(state)) {
      if (taken == given) return true;
      continue;
    }
    if (taken == given && endsWell(state, taken > 0)) return true;
    const SyntaxState st = ReadSyntaxState(syntax, state);
    if (st.kind == kRestOfLineKind) return true;
    if (st.kind != kEndOfListKind && taken < given && KindTakesParameter(st.kind, parameters[size_t(taken)])) {
      const sLONG accepted = FollowingOnAcceptance(st, state);
      pending.push_back({accepted, taken + 1});
    }
    const sLONG refused = FollowingOnRefusal(st, state, false);
    if (refused != -2 && refused != -1) pending.push_back({refused, taken});
  }
  return false;
}

bool CommandCallCounts::Counts::Takes(sLONG n) const {
  if (open && n >= openFrom) return true;
  return n >= 0 && n < sLONG(taken.size()) && taken[size_t(n)];
}

CommandCallCounts::Counts CommandCallCounts::CountsOf(const uint8_t* syntax) {
  Counts counts;
  counts.taken.assign(size_t(kMostCounted + 1), false);
  sWORD stateCount = 0;
  if (syntax) std::memcpy(&stateCount, syntax, 2);
  if (stateCount <= 0) {
    counts.taken[0] = true;
    return counts;
  }
  auto inRange = [stateCount](sLONG s) { return s >= 1 && s <= stateCount; };
  auto endsWell = [&](sLONG state, bool passed) { return SyntaxEndsWell(syntax, stateCount, state, passed); };
  // Every (state, parameters taken) the walk can reach.
  std::set<std::pair<sLONG, sLONG>> seen;
  std::vector<std::pair<sLONG, sLONG>> pending = {{1, 0}};
  while (!pending.empty()) {
    auto [state, taken] = pending.back();
    pending.pop_back();
    if (taken > kMostCounted || !seen.insert({state, taken}).second) continue;
    if (!inRange(state)) {
      counts.taken[size_t(taken)] = true;
      continue;
    }
    if (endsWell(state, taken > 0)) counts.taken[size_t(taken)] = true;
    const SyntaxState st = ReadSyntaxState(syntax, state);
    if (st.kind == kRestOfLineKind) {
      // The rest of the line, however many parameters it holds.
      if (!counts.open || taken < counts.openFrom) counts.openFrom = taken;
      counts.open = true;
      continue;
    }
    if (st.kind != kEndOfListKind) {
      const sLONG accepted = FollowingOnAcceptance(st, state);
      pending.push_back({accepted, taken + 1});
    }
    const sLONG refused = FollowingOnRefusal(st, state, false);
    if (refused != -2 && refused != -1) pending.push_back({refused, taken});
  }
  // A count reached at the limit stands for any count above it.
  if (counts.taken[size_t(kMostCounted)] && !counts.open) {
    counts.open = true;
    counts.openFrom = kMostCounted;
  }
  return counts;
}

bool CommandCallCounts::Check(const CParser& parser, nexa::VString& message) {
  const sLONG count = parser.GetTokenCount();
  for (sLONG i = 0; i < count; ++i) {
    const std::vector<uint8_t>& token = parser.GetToken(i)->fRecord;
    if (!token.empty() && token[0] == kTokenPluginCommand) {
      if (!CheckPluginCall(parser, i, message)) return false;
      continue;
    }
    if (token.size() < 4 || token[0] != kTokenCommand) continue;
    const sLONG command = sLONG(token[2]) | (sLONG(token[3]) << 8);
    const uint8_t* syntax = VLegacyLanguage::Get().GetCommandSyntax(command);
    if (!syntax) continue;
    // The parameters given: none without parentheses, else one more than the separators at the
    // list's own depth (none for an empty pair).
    sLONG given = 0;
    std::vector<Parameter> parameters;
    // A command written without parentheses takes its parameters only when it takes none.
    if (!GatherParameters(parser, i, given, parameters)) continue;
    const Counts counts = CountsOf(syntax);
    nexa::VString name;
    if (counts.Takes(given)) {
      if (Accepts(syntax, parameters)) continue;
      // The first literal the command cannot take where it stands.
      std::vector<Parameter> known = parameters;
      for (Parameter& p : known)
        if (p.form == Parameter::kLiteral) p = Parameter();
      for (size_t n = 0; n < parameters.size(); ++n) {
        known[n] = parameters[n];
        if (parameters[n].form != Parameter::kLiteral || Accepts(syntax, known)) continue;
        VLegacyLanguage::Get().GetCommandName(command, name);
        message = nexa::VString(("\"" + name.ToUTF8() + "\" does not take " + LiteralKindText(parameters[n].type) +
                                 " as parameter " + std::to_string(n + 1) + ".").c_str());
        return false;
      }
      continue;
    }
    VLegacyLanguage::Get().GetCommandName(command, name);
    std::string taken;
    std::vector<sLONG> list;
    for (sLONG n = 0; n <= kMostCounted; ++n)
      if (counts.Takes(n)) list.push_back(n);
    auto plural = [](sLONG n) { return n == 1 ? std::string(" parameter") : std::string(" parameters"); };
    if (counts.open && list.size() > 0 && list.front() == counts.openFrom) {
      taken = "at least " + std::to_string(counts.openFrom) + plural(counts.openFrom);
    } else if (list.size() == 1) {
      taken = std::to_string(list.front()) + plural(list.front());
    } else if (!list.empty() && list.back() - list.front() + 1 == sLONG(list.size())) {
      taken = std::to_string(list.front()) + " to " + std::to_string(list.back()) + " parameters";
    } else {
      for (size_t k = 0; k < list.size(); ++k) taken += (k == 0 ? "" : k + 1 == list.size() ? " or " : ", ") + std::to_string(list[k]);
      taken += " parameters";
    }
    message = nexa::VString(("\"" + name.ToUTF8() + "\" takes " + taken + ", not " + std::to_string(given) + ".").c_str());
    return false;
  }
  return true;
}
