#pragma once
// A name that reads like one of the language's constants but is none: the parser takes any
// word it cannot resolve as a process variable, spaces included, so `On printing headr` builds
// as a variable that is undefined when the line runs. The build refuses such a name when each of
// its words is, or nearly is, a word of a known constant, in order, and the method never gives a
// variable of that name a value.
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

class CParser;

class ConstantNameCheck {
 public:
  struct Problem {
    size_t line;  // the source line of the statement, from 0
    nexa::VString message;
  };

  // Reads the statement of the parser's last parse, which starts on `line`.
  void TakeStatement(const CParser& parser, size_t line);
  // The names refused over the whole method, in line order.
  std::vector<Problem> Problems() const;

  // The known constant that the name most likely stands for; empty when none is near.
  static nexa::VString NearestConstant(const nexa::VString& name);

 private:
  struct Candidate {
    size_t line;
    std::u16string key;
    nexa::VString name;
    nexa::VString nearest;
  };
  std::vector<Candidate> fCandidates;
  std::vector<std::u16string> fAssigned;
};
