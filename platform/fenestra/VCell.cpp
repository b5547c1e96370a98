#include "platform/fenestra/VCell.h"

namespace nexa {

VCell::VCell() = default;
VCell::~VCell() = default;

}  // namespace nexa
