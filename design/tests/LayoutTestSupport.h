#pragma once
// Layout data built by hand, field by field, in the writer's (little-endian) order.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"

using Bytes = std::vector<nexa::uBYTE>;

struct Builder {
  Bytes bytes;
  Builder& B(nexa::uBYTE v) {
    bytes.push_back(v);
    return *this;
  }
  Builder& W(nexa::uWORD v) { return B(nexa::uBYTE(v)).B(nexa::uBYTE(v >> 8)); }
  Builder& L(nexa::uLONG v) { return W(nexa::uWORD(v)).W(nexa::uWORD(v >> 16)); }
  Builder& Rect(nexa::sWORD t, nexa::sWORD l, nexa::sWORD b, nexa::sWORD r) {
    return W(nexa::uWORD(t)).W(nexa::uWORD(l)).W(nexa::uWORD(b)).W(nexa::uWORD(r));
  }
  Builder& Raw(const char* text) {
    bytes.insert(bytes.end(), text, text + std::strlen(text));
    return *this;
  }
  Builder& Tag(const char* t) {
    for (int i = 3; i >= 0; --i) B(nexa::uBYTE(t[i]));
    return *this;
  }
  // Length byte and the text (ASCII here).
  Builder& P(const char* text) { return B(nexa::uBYTE(std::strlen(text))).Raw(text); }
  // 32-bit count, UTF-16 units and a zero unit when not empty.
  Builder& U(const char* text) {
    L(nexa::uLONG(std::strlen(text)));
    if (*text) {
      for (const char* c = text; *c; ++c) W(nexa::uWORD(*c));
      W(0);
    }
    return *this;
  }
  Builder& Chunk(const char* tag, const std::function<void(Builder&)>& fill) {
    Builder body;
    fill(body);
    Tag(tag).L(nexa::uLONG(body.bytes.size()));
    bytes.insert(bytes.end(), body.bytes.begin(), body.bytes.end());
    if (body.bytes.size() & 1) B(0);
    return *this;
  }
  Builder& Group(const char* id, const char* type, const std::function<void(Builder&)>& fill) {
    return Chunk(id, [&](Builder& g) {
      g.Tag(type);
      fill(g);
    });
  }
  // A 32-bit length and the bag in the toolbox's stream form.
  Builder& BagChunk(const char* tag, const nexa::VValueBag& bag) {
    nexa::VPtrStream stream;
    stream.OpenWriting();
    bag.WriteToStream(&stream);
    stream.CloseWriting();
    auto* p = static_cast<const nexa::uBYTE*>(stream.GetDataPtr());
    Bytes data(p, p + stream.GetDataSize());
    return Chunk(tag, [&](Builder& c) {
      c.L(nexa::uLONG(data.size()));
      c.bytes.insert(c.bytes.end(), data.begin(), data.end());
    });
  }
};

// Empty when equal; else where the two first differ, with the bytes around.
inline std::string HexDiff(const Bytes& actual, const Bytes& expected) {
  if (actual == expected) return {};
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  auto dump = [&](const Bytes& b) {
    std::string out;
    char hex[4];
    for (size_t i = at >= 8 ? at - 8 : 0; i < b.size() && i < at + 16; ++i) {
      std::snprintf(hex, sizeof hex, "%02X ", b[i]);
      out += (i == at ? "[" : "") + std::string(hex);
    }
    return out;
  };
  return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) + ", first difference at " +
         std::to_string(at) + "\n  actual:   " + dump(actual) + "\n  expected: " + dump(expected);
}
