#include "language/interpreter/NumberProgram.h"

#include <algorithm>

#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/OperandTree.h"
#include "language/interpreter/TokenLine.h"

using nexa::sLONG;

namespace {

// What a call line may do and still run as numbers: read numbers and parameters, combine them,
// call.
bool IsNumberCallStep(const LeanStep& step) {
  switch (step.op) {
    case LeanOp::kNumber:
    case LeanOp::kParameter:
    case LeanOp::kCombineNumber:
    case LeanOp::kCombineParameter:
    case LeanOp::kCall:
      return true;
    case LeanOp::kCombine:
      return !step.first;
    default:
      return false;
  }
}

// The highest parameter a line's steps read.
sLONG ParametersRead(const LeanCode& code) {
  sLONG highest = 0;
  for (const LeanStep& step : code.steps) {
    if (step.op == LeanOp::kParameter || step.op == LeanOp::kCombineParameter) highest = std::max(highest, step.index);
  }
  return highest;
}

// Whether a line's steps read and combine reals alone, as a run of the program on plain reals
// takes them: constants that are reals, + - * / and %, and a comparison only as the last step of an
// If's condition (or its shape).
bool RunsOnReals(const NumberLine& line) {
  auto arithmetic = [](uint8_t oper) {
    return oper == kOpPlus || oper == kOpMinus || oper == kOpMultiply || oper == kOpDivide || oper == kOpModulo;
  };
  auto comparison = [](uint8_t oper) {
    return oper == kOpLess || oper == kOpGreater || oper == kOpEqual || oper == kOpNotEqual;
  };
  if (line.op == NumberLineOp::kSkip || line.op == NumberLineOp::kElse) return true;
  if (line.shape == NumberShape::kParameter) return line.op != NumberLineOp::kIf;
  if (line.shape == NumberShape::kParameterWithNumber) {
    return line.op == NumberLineOp::kIf ? comparison(line.oper) : arithmetic(line.oper);
  }
  const std::vector<LeanStep>& steps = line.lean->steps;
  for (size_t i = 0; i < steps.size(); ++i) {
    const LeanStep& step = steps[i];
    const bool last = i + 1 == steps.size();
    switch (step.op) {
      case LeanOp::kNumber:
        if (step.number->type != VT_REAL) return false;
        continue;
      case LeanOp::kParameter:
        if (!step.fused) continue;
        break;
      case LeanOp::kCombineNumber:
      case LeanOp::kCombineParameter:
      case LeanOp::kCombine:
        if (step.first) return false;
        break;
      case LeanOp::kCall:
        if (line.op == NumberLineOp::kIf) return false;
        continue;
      default:
        return false;
    }
    if ((step.op == LeanOp::kParameter || step.op == LeanOp::kCombineNumber) && !step.realNumber) return false;
    if (arithmetic(step.oper)) continue;
    if (!(comparison(step.oper) && last && step.at == 0 && line.op == NumberLineOp::kIf)) return false;
  }
  // An If's condition ends in a comparison; any other line's value is a real.
  return line.op != NumberLineOp::kIf ||
         (!steps.empty() && steps.back().op != LeanOp::kCall && steps.back().op != LeanOp::kNumber &&
          comparison(steps.back().oper) && (steps.back().op != LeanOp::kParameter || steps.back().fused));
}

// The steps on reals of a program whose lines all run on reals, and where its lines lead past
// those that do nothing.
void CompileRealSteps(NumberProgram& program) {
  auto past = [&program](sLONG n) {
    // A line that does nothing leads on; a chain of them ends (no line leads back).
    for (sLONG hops = 0; n >= 1 && n <= program.count && hops <= program.count; ++hops) {
      const NumberLine& line = program.lines[size_t(n - 1)];
      if (line.op != NumberLineOp::kSkip) break;
      n = line.next;
    }
    return n;
  };
  program.realsStart = past(1);
  // Runs on reals take fewer parameters than a line has cells.
  if (program.parameters < 31) program.realsGiven = ((uint32_t(1) << (program.parameters + 1)) - 1) & ~uint32_t(1);
  for (NumberLine& line : program.lines) {
    line.realsNext = past(line.next);
    line.realsJump = past(line.jump);
    if (!line.lean || (line.op != NumberLineOp::kCalls && line.shape != NumberShape::kSteps)) continue;
    line.realsFirst = uint32_t(program.realSteps.size());
    for (const LeanStep& step : line.lean->steps) program.realSteps.push_back(CompileRealStep(step));
    line.realsCount = uint8_t(line.lean->steps.size());
  }
  // A line that leads to an Else (the end of an If's first branch) goes where the Else leads.
  for (NumberLine& line : program.lines) {
    if (line.op == NumberLineOp::kIf || line.op == NumberLineOp::kElse || line.op == NumberLineOp::kSkip) continue;
    const sLONG n = line.realsNext;
    if (n < 1 || n > program.count || program.lines[size_t(n - 1)].op != NumberLineOp::kElse) continue;
    line.realsPastElse = true;
    line.realsNext = program.lines[size_t(n - 1)].realsJump;
  }
}

// Where the main loop goes from an If (`ifs` true) or an Else of line `from` (from 1): the line
// after the Else or End if that ends it, 0 when none does.
sLONG ScanTarget(const std::vector<DecodedLine>& lines, sLONG from, bool ifs) {
  int depth = 0;
  for (sLONG n = from + 1; n <= sLONG(lines.size()); ++n) {
    const uint8_t kind = lines[size_t(n - 1)].kind;
    if (kind == kTokenIf || kind == kTokenCaseOf) ++depth;
    if (ifs && kind == kTokenElse && depth == 0) return n + 1;
    if (kind == kTokenEndIf || (!ifs && kind == kTokenEndCase)) {
      if (depth == 0) return n + 1;
      --depth;
    } else if (ifs && kind == kTokenEndCase && depth > 0) {
      --depth;
    }
  }
  return 0;
}

// The shape of a line's value when its steps are one read of a parameter, alone or combined with
// a real.
void FindShape(NumberLine& line) {
  if (line.lean->steps.size() != 1) return;
  const LeanStep& step = line.lean->steps[0];
  if (step.op != LeanOp::kParameter) return;
  line.index = step.index;
  if (!step.fused) {
    line.shape = NumberShape::kParameter;
  } else if (step.realNumber) {
    line.shape = NumberShape::kParameterWithNumber;
    line.oper = step.oper;
    line.number = step.real;
  }
}

}  // namespace

std::unique_ptr<NumberProgram> BuildNumberProgram(const std::vector<DecodedLine>& lines) {
  auto program = std::make_unique<NumberProgram>();
  program->lines.resize(lines.size());
  program->count = sLONG(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const DecodedLine& decoded = lines[i];
    NumberLine& line = program->lines[i];
    line.line = &decoded;
    line.next = decoded.following;
    const OperandLine* operands = decoded.operands;
    switch (decoded.kind) {
      case kTokenComment:
      case kTokenEndOfLine:
      case kTokenEndIf:
        line.op = NumberLineOp::kSkip;
        continue;
      case kTokenElse:
        line.op = NumberLineOp::kElse;
        line.jump = ScanTarget(lines, sLONG(i + 1), false);
        continue;
      case kTokenIf:
        if (!operands || !operands->lean || !operands->lean->quick || operands->shape != OperandLineShape::kCondition)
          return nullptr;
        line.op = NumberLineOp::kIf;
        line.lean = operands->lean.get();
        line.jump = ScanTarget(lines, sLONG(i + 1), true);
        FindShape(line);
        continue;
      default:
        break;
    }
    // The main loop runs a line with a lean form as a statement, whatever its first token.
    if (!decoded.lean || !operands || operands->joinsTexts) return nullptr;
    line.lean = decoded.lean;
    if (operands->shape == OperandLineShape::kAssignParameter && decoded.lean->quick) {
      line.op = NumberLineOp::kQuick;
      line.parameter = operands->parameter;
      line.assigns = true;
      FindShape(line);
      continue;
    }
    if (operands->shape != OperandLineShape::kAssignParameter && operands->shape != OperandLineShape::kCall)
      return nullptr;
    for (const LeanStep& step : decoded.lean->steps) {
      if (!IsNumberCallStep(step)) return nullptr;
    }
    line.op = NumberLineOp::kCalls;
    if (operands->shape == OperandLineShape::kAssignParameter) {
      line.parameter = operands->parameter;
      line.assigns = true;
    }
  }
  program->reals = true;
  for (const NumberLine& line : program->lines) {
    if (line.lean) program->parameters = std::max({program->parameters, line.parameter, ParametersRead(*line.lean)});
    if (!RunsOnReals(line)) program->reals = false;
    if (line.op == NumberLineOp::kCalls) program->calls = true;
  }
  for (const NumberLine& line : program->lines) {
    if (line.lean && line.lean->steps.size() > 255) program->reals = false;
  }
  if (program->reals) CompileRealSteps(*program);
  return program;
}
