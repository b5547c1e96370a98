// The fields a drag onto a form editor names (bytes another part of the program, or another
// program, put on the drag's scrap): a list is taken only whole, every field with a number, and
// nothing is read past the bytes.
#include <cstdlib>
#include <vector>

#include "design/FieldDrag.h"
#include "fuzz/FuzzTarget.h"

QZ_FUZZ_TARGET(field_scrap) {
  if (size > 1 << 16) return 0;
  std::vector<DraggedField> fields;
  const bool taken = DecodeDraggedFields(data, size, fields);
  if (!taken && !fields.empty()) std::abort();
  if (taken && (fields.empty() || size != 2 + 4 * fields.size())) std::abort();
  for (const DraggedField& f : fields)
    if (f.second == 0) std::abort();
  return 0;
}
