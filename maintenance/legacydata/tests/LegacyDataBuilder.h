#pragma once
// Writes data files of the legacy format from a description: the header, the segment table, the
// segment files, the table directory, the two-level address tables and the records, in either
// byte order, with a switch per kind of damage. Laid out as the format's tables give it, written
// here independently of the reader.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace legacytest {

using Bytes = std::vector<uint8_t>;

struct Out {
  bool little = true;
  Bytes bytes;
  void u8(uint32_t v) { bytes.push_back(uint8_t(v)); }
  void u16(uint32_t v) {
    if (little) { u8(v); u8(v >> 8); } else { u8(v >> 8); u8(v); }
  }
  void u32(uint32_t v) {
    if (little) { u16(v & 0xFFFF); u16(v >> 16); } else { u16(v >> 16); u16(v & 0xFFFF); }
  }
  void raw(const Bytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
  void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  void put16(size_t at, uint32_t v) {
    Out o{little, {}};
    o.u16(v);
    std::copy(o.bytes.begin(), o.bytes.end(), bytes.begin() + long(at));
  }
  void put32(size_t at, uint32_t v) {
    Out o{little, {}};
    o.u32(v);
    std::copy(o.bytes.begin(), o.bytes.end(), bytes.begin() + long(at));
  }
};

// One field of a record body.
struct Field {
  uint8_t type = 9;
  uint8_t flag = 0;
  int64_t number = 0;             // 4 (day), 6, 8, 9, 11, 25
  int16_t month = 0, year = 0;    // 4
  std::string text;               // 0 (fixed), 2 (variable)
  Bytes data;                     // 1 (10 bytes), 3, 30 (variable)
};

struct Body {
  int16_t marker = 1;
  std::vector<Field> fields;
  std::vector<std::vector<Body>> lists;  // the subrecord lists of the type-7 fields, in order
};

inline Field Long(int32_t v) { Field f; f.type = 9; f.number = v; return f; }
inline Field Integer(int16_t v) { Field f; f.type = 8; f.number = v; return f; }
inline Field Bool(int16_t v) { Field f; f.type = 6; f.number = v; return f; }
inline Field Time(int32_t v) { Field f; f.type = 11; f.number = v; return f; }
inline Field Date(int16_t d, int16_t m, int16_t y) { Field f; f.type = 4; f.number = d; f.month = m; f.year = y; return f; }
inline Field Alpha(const std::string& s) { Field f; f.type = 0; f.text = s; return f; }
inline Field Text(const std::string& s) { Field f; f.type = 2; f.flag = 1; f.text = s; return f; }
inline Field Blob(const Bytes& b) { Field f; f.type = 30; f.flag = 1; f.data = b; return f; }
inline Field Picture(const Bytes& b) { Field f; f.type = 3; f.flag = 1; f.data = b; return f; }
inline Field Real80(const Bytes& ten) { Field f; f.type = 1; f.data = ten; return f; }
inline Field Int64(int64_t v) { Field f; f.type = 25; f.number = v; return f; }
inline Field Subtable() { Field f; f.type = 7; return f; }

inline size_t FixedWidth(const Field& f) {
  switch (f.type) {
    case 0: return (f.text.size() & ~size_t(1)) + 2;
    case 1: return 10;
    case 4: return 6;
    case 6: case 8: return 2;
    case 9: case 11: return 4;
    case 7: case 25: return 8;
    default: return 0;
  }
}

inline void WriteBody(Out& out, const Body& body) {
  size_t fixedLength = 0;
  std::vector<size_t> offsets;
  for (const Field& f : body.fields) {
    offsets.push_back(fixedLength);
    fixedLength += FixedWidth(f);
  }
  bool hasVariable = false, hasSub = false;
  for (const Field& f : body.fields) {
    if ((f.type == 2 || f.type == 3 || f.type == 30) && f.flag) hasVariable = true;
    if (f.type == 7) hasSub = true;
  }
  out.u16(uint16_t(body.marker));
  out.u16(uint16_t(fixedLength));
  out.u16(uint16_t(body.fields.size()));
  out.u8(hasVariable);
  out.u8(hasSub);
  for (size_t i = 0; i < body.fields.size(); ++i) {
    out.u8(body.fields[i].type);
    out.u8(body.fields[i].flag);
    out.u16(uint16_t(offsets[i]));
  }
  for (const Field& f : body.fields) {
    switch (f.type) {
      case 0:
        out.u8(uint8_t(f.text.size()));
        out.raw(Bytes(f.text.begin(), f.text.end()));
        out.zeros(FixedWidth(f) - 1 - f.text.size());
        break;
      case 1: out.raw(f.data); break;
      case 4: out.u16(uint16_t(f.number)); out.u16(uint16_t(f.month)); out.u16(uint16_t(f.year)); break;
      case 6: case 8: out.u16(uint16_t(f.number)); break;
      case 9: case 11: out.u32(uint32_t(f.number)); break;
      case 25:
        for (int b = 0; b < 8; ++b) out.u8(uint8_t(uint64_t(f.number) >> (8 * b)));
        break;
      case 7: out.zeros(8); break;
      default: break;
    }
  }
  if (hasSub) {
    size_t list = 0;
    for (const Field& f : body.fields) {
      if (f.type != 7) continue;
      if (list < body.lists.size())
        for (const Body& sub : body.lists[list]) WriteBody(out, sub);
      ++list;
      out.u16(0);
    }
  }
  if (hasVariable) {
    for (const Field& f : body.fields) {
      if (!((f.type == 2 || f.type == 3 || f.type == 30) && f.flag)) continue;
      const Bytes value = f.type == 2 ? Bytes(f.text.begin(), f.text.end()) : f.data;
      out.u32(uint32_t(value.size()));
      if (f.type == 3 && value.size() >= 10) {
        // A picture's size word and frame are words of the record's order.
        Out head{out.little, {}};
        for (int w = 0; w < 5; ++w) head.u16(uint32_t(value[size_t(w) * 2]) << 8 | value[size_t(w) * 2 + 1]);
        out.raw(head.bytes);
        out.raw(Bytes(value.begin() + 10, value.end()));
      } else {
        out.raw(value);
      }
    }
  }
}

struct Record {
  Body body;
  std::optional<bool> little;      // the record's own order; the file's when not set
  uint16_t tag = 0;                // 0: the tag of its order
  bool badChecksum = false;
  int tableOverride = -1;          // the table number written in its header
  int segment = -1;                // where it lies; -1: by slot
  std::optional<Bytes> rawBody;    // bytes written instead of the body
};

struct Table {
  std::vector<std::optional<Record>> slots;
  int32_t lastSequence = 0;
  int32_t firstLevelOverride = -1;  // the first-level length written
  std::map<size_t, uint32_t> addressOverride;  // slot -> the record address written for it
};

struct File {
  bool little = true;
  std::optional<Bytes> tag;         // the first four bytes written instead of the order's tag
  int segments = 1;
  int segmentCountOverride = -1;    // written in the header instead of the count
  int16_t version = 3;
  std::map<int, int> segmentNumberOverride;  // segment place (2..) -> number written at its start
  std::map<int, std::string> segmentPathOverride;
  std::vector<int> missingSegments;  // places (2..) whose files are not written
  std::vector<Table> tables;
};

inline uint16_t Checksum(const Bytes& body, bool little) {
  uint16_t sum = 0;
  for (size_t i = 0; i + 1 < body.size(); i += 2)
    sum ^= little ? uint16_t(body[i] | body[i + 1] << 8) : uint16_t(body[i] << 8 | body[i + 1]);
  return sum;
}

inline std::string SegmentName(const std::string& main, int place) { return main + "_" + std::to_string(place) + ".seg"; }

// Writes the main file and its segment files into the folder; answers the main file's path.
inline std::filesystem::path Write(const File& spec, const std::filesystem::path& folder, const std::string& name = "Data.dat") {
  const int count = spec.segments;
  std::vector<Out> files(size_t(count), Out{spec.little, {}});
  auto align = [](Out& o) { while (o.bytes.size() % 64) o.u8(0); };
  files[0].zeros(64 + size_t(count) * 326);
  for (int k = 1; k < count; ++k) {
    const auto number = spec.segmentNumberOverride.count(k + 1) ? spec.segmentNumberOverride.at(k + 1) : k + 1;
    files[size_t(k)].u16(uint32_t(number));
  }
  // Records first, so their addresses are known to the address tables.
  std::vector<std::vector<uint32_t>> addresses(spec.tables.size());
  for (size_t t = 0; t < spec.tables.size(); ++t) {
    const Table& table = spec.tables[t];
    for (size_t s = 0; s < table.slots.size(); ++s) {
      if (!table.slots[s]) { addresses[t].push_back(0); continue; }
      const Record& r = *table.slots[s];
      const bool little = r.little.value_or(spec.little);
      Out body{little, {}};
      if (r.rawBody) body.raw(*r.rawBody); else WriteBody(body, r.body);
      const int segment = r.segment >= 0 ? r.segment : int(s % size_t(count));
      Out& o = files[size_t(segment)];
      align(o);
      addresses[t].push_back(uint32_t(o.bytes.size()) | uint32_t(segment));
      Out head{little, {}};
      head.u16(r.tag ? r.tag : little ? 0x5555 : 0x4444);
      head.u16(uint16_t(Checksum(body.bytes, little) ^ (r.badChecksum ? 1 : 0)));
      head.u16(0);
      const uint32_t tableNumber = r.tableOverride >= 0 ? uint32_t(r.tableOverride) : uint32_t(t + 1);
      head.u32(tableNumber | uint32_t(s) << 8);
      head.u32(uint32_t(body.bytes.size()));
      o.raw(head.bytes);
      o.raw(body.bytes);
    }
  }
  // Address tables in the main file: the second levels, then the first level of each table.
  Out& main = files[0];
  std::vector<std::pair<uint32_t, uint32_t>> firstLevels;
  for (size_t t = 0; t < spec.tables.size(); ++t) {
    std::vector<uint32_t> blocks;
    const size_t slots = spec.tables[t].slots.size();
    for (size_t first = 0; first < slots; first += 4096) {
      align(main);
      blocks.push_back(uint32_t(main.bytes.size()));
      for (size_t s = first; s < std::min(slots, first + 4096); ++s) {
        const auto over = spec.tables[t].addressOverride.find(s);
        main.u32(over != spec.tables[t].addressOverride.end() ? over->second : addresses[t][s]);
        main.u32(0);
      }
    }
    align(main);
    firstLevels.push_back({uint32_t(main.bytes.size()), uint32_t(blocks.size())});
    for (uint32_t b : blocks) main.u32(b);
  }
  align(main);
  const uint32_t directory = uint32_t(main.bytes.size());
  main.u16(uint32_t(spec.tables.size()));
  main.zeros(40);
  for (size_t t = 0; t < spec.tables.size(); ++t) {
    const Table& table = spec.tables[t];
    main.u32(uint32_t(table.slots.size()));
    main.u32(firstLevels[t].first);
    main.u32(table.firstLevelOverride >= 0 ? uint32_t(table.firstLevelOverride) : firstLevels[t].second);
    main.u32(0);
    main.u32(uint32_t(table.lastSequence));
    main.zeros(12);
  }
  // The header and the segment table.
  if (spec.tag) {
    std::copy(spec.tag->begin(), spec.tag->end(), main.bytes.begin());
  } else {
    const Bytes tag = spec.little ? Bytes{0xFF, 0xFF, 0xFF, 0xFE} : Bytes{0xFE, 0xFF, 0xFF, 0xFF};
    std::copy(tag.begin(), tag.end(), main.bytes.begin());
  }
  main.put32(8, directory);
  main.put32(12, uint32_t(spec.segmentCountOverride >= 0 ? spec.segmentCountOverride : count));
  main.put32(16, 64);
  main.put16(22, uint32_t(spec.version));
  for (int k = 0; k < count; ++k) {
    const size_t at = 64 + size_t(k) * 326;
    main.put32(at, 0x7FFFFFC0);
    const std::string path = spec.segmentPathOverride.count(k + 1) ? spec.segmentPathOverride.at(k + 1)
                             : k == 0 ? name : SegmentName(name, k + 1);
    main.bytes[at + 40] = uint8_t(path.size());
    std::copy(path.begin(), path.end(), main.bytes.begin() + long(at + 41));
    main.put32(at + 300, 128);
    main.put16(at + 304, 7);
  }
  std::filesystem::create_directories(folder);
  for (int k = 0; k < count; ++k) {
    if (k > 0 && std::find(spec.missingSegments.begin(), spec.missingSegments.end(), k + 1) != spec.missingSegments.end())
      continue;
    std::ofstream(folder / (k == 0 ? name : SegmentName(name, k + 1)), std::ios::binary)
        .write(reinterpret_cast<const char*>(files[size_t(k)].bytes.data()), std::streamsize(files[size_t(k)].bytes.size()));
  }
  return folder / name;
}

}  // namespace legacytest
