#include "tools/CommandCallCounts.h"

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "design/CParser.h"
#include "language/interpreter/SyntaxState.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VLegacyLanguage.h"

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

}  // namespace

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
  // Whether the walk ends well from a state once no parameter is left: only the end of the
  // list is then accepted, and every other state passes on as when refused.
  auto endsWell = [&](sLONG state, bool passed) {
    std::set<sLONG> seen;
    while (inRange(state)) {
      if (!seen.insert(state).second) return false;
      const SyntaxState st = ReadSyntaxState(syntax, state);
      if (st.kind == kEndOfListKind && passed) return true;
      state = FollowingOnRefusal(st, state, true);
      if (state == -2) return false;
    }
    return true;
  };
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
      const sLONG accepted = (st.mode == 1 && st.next == -1) ? state
                             : (st.mode == 2 || st.mode == 3) ? sLONG(st.alternative)
                                                              : sLONG(st.next);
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
    if (token.size() < 4 || token[0] != kTokenCommand) continue;
    const sLONG command = sLONG(token[2]) | (sLONG(token[3]) << 8);
    const uint8_t* syntax = VLegacyLanguage::Get().GetCommandSyntax(command);
    if (!syntax) continue;
    // The parameters given: none without parentheses, else one more than the separators at the
    // list's own depth (none for an empty pair).
    sLONG given = 0;
    if (i + 1 < count && parser.GetToken(i + 1)->fRecord[0] == kTokenOpenParenthesis) {
      int depth = 0;
      bool any = false;
      for (sLONG k = i + 1; k < count; ++k) {
        const uint8_t kind = parser.GetToken(k)->fRecord[0];
        if (kind == kTokenOpenParenthesis || kind == kTokenOpenBrace || kind == kTokenOpenIndex) {
          if (depth++ == 0) continue;
        } else if (kind == kTokenCloseParenthesis || kind == kTokenCloseBrace || kind == kTokenCloseIndex) {
          if (--depth == 0) break;
        } else if (kind == kTokenSeparator && depth == 1) {
          ++given;
          continue;
        }
        if (depth >= 1 && kind != kTokenComment) any = true;
      }
      if (any || given > 0) ++given;
    } else {
      // A command written without parentheses takes its parameters only when it takes none.
      continue;
    }
    const Counts counts = CountsOf(syntax);
    if (counts.Takes(given)) continue;
    nexa::VString name;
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
