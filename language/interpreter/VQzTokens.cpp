#include "language/interpreter/VQzTokens.h"

#include <algorithm>
#include <cstring>

#include "language/interpreter/TokenLine.h"

using namespace nexa;

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t(v >> 8));
}

uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The bytes of the line's header and data as they stand in the line (never past its end).
size_t StoredLength(const VQzTokens::Line& line) {
  const sLONG length = std::max<sLONG>(0, GetTokenDataLength(line.data(), line.size()));
  return std::min(line.size(), size_t(kTokenLineHeaderSize + length));
}

}  // namespace

VQzTokens::VQzTokens(std::vector<Line> lines, sWORD version)
    : fLines(std::move(lines)), fVersion(version) {}

VQzTokens::~VQzTokens() = default;

const VQzTokens::Line* VQzTokens::GetLine(sLONG n) const {
  return (n >= 1 && n <= CountLines()) ? &fLines[size_t(n - 1)] : nullptr;
}

bool VQzTokens::AppendLine(Line line) {
  fLines.push_back(std::move(line));
  return true;
}

bool VQzTokens::ReplaceLine(sLONG n, Line line) {
  if (n < 1 || n > CountLines() || line.empty()) return false;
  fLines[size_t(n - 1)] = std::move(line);
  return true;
}

bool VQzTokens::Serialize(std::vector<uint8_t>& out) const {
  out.clear();
  if (fLines.size() > 0x7FFF) return false;  // the count is a signed 16-bit word
  size_t total = 10;
  for (const Line& line : fLines) total += 2 + StoredLength(line) + 2;
  out.reserve(total);
  Put16(out, kTokenMarker1);
  Put16(out, kTokenMarker2);
  Put16(out, kTokenMarker3);
  Put16(out, uint16_t(kTokenFormatVersion));
  Put16(out, uint16_t(-sWORD(fLines.size())));
  for (const Line& line : fLines) {
    const size_t stored = StoredLength(line);
    // A short line still gets a whole header so that the size word describes it.
    const size_t withHeader = std::max(stored, size_t(kTokenLineHeaderSize));
    Put16(out, uint16_t(withHeader + 2));
    out.insert(out.end(), line.begin(), line.begin() + ptrdiff_t(stored));
    out.resize(out.size() + (withHeader - stored), 0);
    out.push_back(kTokenEndOfLine);
    out.push_back(0);
  }
  return true;
}

VQzTokens* NewEmptyTokens() { return new VQzTokens({}, kTokenFormatVersion); }

VQzTokens::Line NewEmptyTokenLine() {
  VQzTokens::Line line(size_t(kMinTokenLineSize), 0);
  WriteTokenLineHeader(line.data(), 0);
  return line;
}

VQzTokens* NewTokensFromBlob(const void* data, size_t size, sWORD* outResult) {
  sWORD result = 0;
  if (!data) {
    if (outResult) *outResult = -1;
    return nullptr;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::vector<VQzTokens::Line> lines;
  sWORD version = 0;
  if (size <= 9) {
    result = -1;
  } else {
    const bool marked = Read16(bytes) == kTokenMarker1 && Read16(bytes + 2) == kTokenMarker2 &&
                        Read16(bytes + 4) == kTokenMarker3;
    version = marked ? sWORD(Read16(bytes + 6)) : 0;
    const sLONG count = std::abs(sLONG(sWORD(Read16(bytes + 8))));
    size_t at = 10;
    lines.reserve(size_t(count));
    for (sLONG i = 0; i < count; ++i) {
      if (at + 2 > size) {
        result = -1;
        break;
      }
      const sLONG lineSize = sWORD(Read16(bytes + at));
      at += 2;
      if (lineSize <= 0 || at + size_t(lineSize) > size) {
        result = -1;
        break;
      }
      lines.emplace_back(bytes + at, bytes + at + lineSize);
      at += size_t(lineSize);
    }
    if (result != 0) lines.clear();
  }
  if (outResult) *outResult = result;
  return new VQzTokens(std::move(lines), version);
}
