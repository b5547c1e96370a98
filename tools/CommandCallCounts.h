#pragma once
// The number of parameters each call of a language command gives, checked against what the
// command's syntax in the catalog can take, as the build reads a method: a call that can never
// run (too few or too many parameters) is refused then rather than when the line first runs.
#include <cstdint>
#include <vector>

#include "platform/fundus/VString.h"

class CParser;

class CommandCallCounts {
 public:
  // The counts of parameters the compiled syntax (a 16-bit state count, a 16-bit 0, then
  // 12-byte states) can take, each up to kMostCounted; `open` when any count from
  // `openFrom` on is taken too.
  struct Counts {
    std::vector<bool> taken;
    bool open = false;
    nexa::sLONG openFrom = 0;
    bool Takes(nexa::sLONG n) const;
  };
  static constexpr nexa::sLONG kMostCounted = 48;
  static Counts CountsOf(const uint8_t* syntax);

  // What the build knows of a parameter: a literal (a number, a text, a date or a time, of the
  // token's value type), a lone operator (of its code), or anything else, which any kind may take.
  struct Parameter {
    enum Form : uint8_t { kOther, kLiteral, kOperator } form = kOther;
    uint8_t type = 0;
  };
  // Whether some walk of the syntax takes these parameters, each of a kind that accepts it.
  static bool Accepts(const uint8_t* syntax, const std::vector<Parameter>& parameters);

  // The first call of the parsed statement whose parameter count its command cannot take, or
  // that gives a literal where the command cannot take one of its type: false with the message
  // naming the command and what it takes.
  static bool Check(const CParser& parser, nexa::VString& message);
};
