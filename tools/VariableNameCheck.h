#pragma once
// Variable names that stand for something else. The parser takes any word it cannot resolve as
// a process variable, spaces and periods included, so a misspelt constant (`On printing headr`)
// or an object property written with a period (`$o.name`) builds as a variable of its own that
// is undefined when the line runs. The build refuses
// - a name whose words are, or nearly are, the words of a known constant, in order, when the
//   method never gives a variable of that name a value;
// - a name with a period before a letter when the method reads the variable before the period
//   too, or never gives the whole name a value.
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

class CParser;

class VariableNameCheck {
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
    std::u16string key;     // the variable as the method names it, scope included
    std::u16string before;  // for a period: the variable before it, else empty
    nexa::VString shown;
    nexa::VString nearest;  // for a constant: the one it most likely stands for
    nexa::VString property;
  };
  std::vector<Candidate> fCandidates;
  std::vector<std::u16string> fAssigned;
  std::vector<std::u16string> fUsed;
};
