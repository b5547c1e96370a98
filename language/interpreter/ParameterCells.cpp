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
  fCells[0].type = VT_UNDEFINED;
  fReady = 1;
}

ParameterCells::~ParameterCells() {
  auto& free = FreeCells();
  if (free.size() < kKept && fCells.size() == kFirst) free.push_back(std::move(fCells));
}

void ParameterCells::Ready(nexa::sLONG n) {
  while (nexa::sLONG(fCells.size()) <= n) fCells.resize(fCells.size() + 20);
  for (; fReady <= n; ++fReady) fCells[size_t(fReady)].type = VT_UNDEFINED;
}
