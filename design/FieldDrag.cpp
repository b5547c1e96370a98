#include "design/FieldDrag.h"

#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VString.h"

using namespace nexa;

const char* const kFieldListScrapKind = "com.qz.private-field-list";

namespace {

// More than a form could ever show: a longer list is no drag of ours.
constexpr size_t kMostFields = 4096;

ScrapKind FieldListKind() { return VScrapKindManager::Get()->GetCode(VString(kFieldListScrapKind)); }

uWORD ReadWord(const uBYTE* p) { return uWORD(p[0] << 8 | p[1]); }

}  // namespace

bool PutFieldsOnScrap(VScrap& scrap, const std::vector<DraggedField>& fields) {
  if (fields.empty() || fields.size() > kMostFields) return false;
  std::vector<uBYTE> bytes;
  auto word = [&bytes](uWORD w) {
    bytes.push_back(uBYTE(w >> 8));
    bytes.push_back(uBYTE(w));
  };
  word(uWORD(fields.size()));
  for (const auto& [table, field] : fields) {
    if (field == 0) return false;
    word(table);
    word(field);
  }
  scrap.PutData(FieldListKind(), bytes.data(), bytes.size());
  return true;
}

bool DecodeDraggedFields(const uBYTE* data, size_t size, std::vector<DraggedField>& out) {
  out.clear();
  if (!data || size < 2) return false;
  const size_t count = ReadWord(data);
  if (count == 0 || count > kMostFields || size != 2 + 4 * count) return false;
  for (size_t i = 0; i < count; ++i) {
    const uBYTE* p = data + 2 + 4 * i;
    const uWORD field = ReadWord(p + 2);
    if (field == 0) {
      out.clear();
      return false;
    }
    out.emplace_back(ReadWord(p), field);
  }
  return true;
}

bool ReadFieldsFromScrap(const VScrap& scrap, std::vector<DraggedField>& out) {
  std::vector<uint8_t> bytes;
  if (!scrap.GetData(FieldListKind(), bytes)) {
    out.clear();
    return false;
  }
  return DecodeDraggedFields(bytes.data(), bytes.size(), out);
}
