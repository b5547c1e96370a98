#pragma once
// How much more heap a piece of work needed at its peak than before it started, every thread
// counted: how the tests of the readers show that a length or count in the data never decides
// how much is reserved. In the sanitizer build the sanitizer's allocator reports each block; in
// the others this program's malloc stands in front of the C library's.
#include <cstddef>
#include <functional>

size_t QzPeakHeapGrowth(const std::function<void()>& work);
