#include "language/interpreter/ParameterCells.h"

namespace {

constexpr size_t kFirst = 21;
constexpr size_t kKept = 64;

std::vector<std::vector<ValueCell>>& FreeCells() {
  thread_local std::vector<std::vector<ValueCell>> free;
  return free;
}

}  // namespace

ParameterCells::ParameterCells() {
  auto& free = FreeCells();
  if (free.empty()) {
    fCells.resize(kFirst);
  } else {
    fCells = std::move(free.back());
    free.pop_back();
  }
  for (size_t i = 0; i < kFirst; ++i) fCells[i].type = VT_UNDEFINED;
}

ParameterCells::~ParameterCells() {
  auto& free = FreeCells();
  if (free.size() < kKept && fCells.size() == kFirst) free.push_back(std::move(fCells));
}

void ParameterCells::Grow(nexa::sLONG n) {
  while (nexa::sLONG(fCells.size()) <= n) {
    size_t old = fCells.size();
    fCells.resize(old + 20);
    for (size_t i = old; i < fCells.size(); ++i) fCells[i].type = VT_UNDEFINED;
  }
}
