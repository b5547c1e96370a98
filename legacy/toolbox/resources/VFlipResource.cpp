// The per-type resource flipper: every field is converted only when it lies wholly inside the
// data, and every record loop stops at its count or the data's end.
#include <cstring>

#include "legacy/toolbox/resources/VByteOrder.h"

namespace oldbox {

namespace {

class FlipWalk {
 public:
  FlipWalk(sLONG direction, sLONG size, void* data)
      : fData(static_cast<uBYTE*>(data)), fSize(size < 0 ? 0 : size), fReading(direction == 1) {}

  bool Fits(sLONG at, sLONG width) const { return at >= 0 && at <= fSize - width; }
  // Converts the 16-bit field and answers it in host order (0 when it is not inside).
  sLONG W(sLONG at) {
    if (!Fits(at, 2)) return 0;
    sWORD before;
    std::memcpy(&before, fData + at, 2);
    SwapBytes16InPlace(fData + at);
    sWORD after;
    std::memcpy(&after, fData + at, 2);
    return fReading ? after : before;
  }
  // Counts are unsigned 16-bit.
  sLONG Count(sLONG at) { return W(at) & 0xFFFF; }
  void L(sLONG at) {
    if (Fits(at, 4)) SwapBytes32InPlace(fData + at);
  }
  void Words(sLONG from, sLONG count) {
    for (sLONG i = 0; i < count && Fits(from + 2 * i, 2); ++i) W(from + 2 * i);
  }
  void Longs(sLONG from, sLONG count) {
    for (sLONG i = 0; i < count && Fits(from + 4 * i, 4); ++i) L(from + 4 * i);
  }
  uBYTE Byte(sLONG at) const { return Fits(at, 1) ? fData[at] : 0; }
  sLONG Size() const { return fSize; }
  // The five 32-bit fields every control type starts with.
  void ControlHeader() { Longs(0, 5); }
  // count × fixed records from `from`: each record's fields by the callback.
  template <class F>
  void Records(sLONG count, sLONG from, sLONG length, F fields) {
    for (sLONG i = 0, at = from; i < count && at < fSize; ++i, at += length) fields(at);
  }

 private:
  uBYTE* fData;
  sLONG fSize;
  bool fReading;
};

constexpr uLONG Code(const char (&c)[5]) { return MakeFourCharCode(c[0], c[1], c[2], c[3]); }

void FlipUnicodeTableHeader(FlipWalk& w, bool padTo255) {
  w.L(0);
  w.W(6);
  sLONG width = w.W(8);
  w.W(10);
  if (width == 2)
    w.Words(12, 65535);
  else if (padTo255)
    w.Words(12, 255);
}

void FlipRangeTable(FlipWalk& w, bool ranges) {
  sLONG width = w.W(0);
  // A negative width would walk back over converted fields and convert them again.
  if (width < 0) return;
  sLONG entry = (width + 1) & ~1;
  if (!ranges && width == 1) {
    w.Words(2, 256);
    return;
  }
  sLONG count = w.Count(2);
  sLONG at = 4;
  for (sLONG i = 0; i < count && at < w.Size(); ++i) {
    if (!ranges) {
      w.W(at);
      at += 2 + entry;
      continue;
    }
    sLONG first = w.W(at), last = w.W(at + 2);
    sLONG entries = last - first + 1;
    // Measured in 64 bits: 65536 entries of 32768 bytes overflow a long.
    if (entries < 0 || entries > 65536 || sLONG8(entries) * entry > sLONG8(w.Size()) - at) return;
    at += 4 + entries * entry;
  }
}

}  // namespace

void ConvertStoredResource(uLONG type, sLONG size, void* data) {
  if (type == Code("STR#")) {
    if (size >= 2) SwapBytes16InPlace(data);
    return;
  }
  FlipResource(1, type, size, data);
}

bool FlipResource(sLONG direction, uLONG type, sLONG size, void* data) {
  FlipWalk w(direction, size, data);
  switch (type) {
    case Code("QSAM"):
      w.W(0), w.W(2);
      return true;
    case Code("DOCK"):
      return true;
    case Code("BLFI"):
      w.Records(w.Count(0), 2, 6, [&](sLONG at) { w.L(at + 2); });
      return true;
    case Code("FGET"): {
      w.W(2), w.W(4), w.W(38);
      sLONG count = w.Count(40);
      sLONG at = 42;
      for (sLONG i = 0; i < count && at < w.Size(); ++i) {
        w.L(at + 32);
        sLONG inner = w.Count(at + 36);
        w.Longs(at + 38, inner);
        at += 38 + 4 * inner;
      }
      return true;
    }
    case Code("FMAP"):
      w.Records(w.Count(0), 2, 14, [&](sLONG at) { w.L(at), w.L(at + 4), w.L(at + 8); });
      return true;
    case Code("FPUT"):
      w.W(2), w.W(4), w.W(38);
      w.Records(w.Count(40), 42, 44, [&](sLONG at) { w.L(at + 32), w.L(at + 36), w.L(at + 40); });
      return true;
    case Code("MACU"):
    case Code("WINU"):
      FlipUnicodeTableHeader(w, true);
      return true;
    case Code("UMAC"):
    case Code("UWIN"):
      FlipUnicodeTableHeader(w, false);
      return true;
    case Code("macu"):
    case Code("winu"):
      FlipRangeTable(w, false);
      return true;
    case Code("umac"):
    case Code("uwin"):
      FlipRangeTable(w, true);
      return true;
    case Code("TIPS"):
      w.Records(w.Count(0), 2, 4, [&](sLONG at) { w.W(at), w.W(at + 2); });
      return true;
    case Code("XBAR"):
      w.L(2), w.L(6);
      w.Records(w.Count(42), 44, 6, [&](sLONG at) { w.L(at), w.W(at + 4); });
      return true;
    case Code("XBUT"):
      w.ControlHeader();
      w.W(52), w.W(54);
      return true;
    case Code("XCAT"): {
      sLONG count = w.Count(0);
      sLONG at = 2;
      for (sLONG i = 0; i < count && at < w.Size(); ++i) {
        sLONG inner = w.Count(at + 32);
        w.Records(inner, at + 34, 6, [&](sLONG e) { w.L(e), w.W(e + 4); });
        at += 34 + 6 * inner;
      }
      return true;
    }
    case Code("XCCH"):
      w.ControlHeader();
      w.W(20), w.W(22), w.W(24);
      return true;
    case Code("XCHK"):
    case Code("XRAD"):
      w.ControlHeader();
      w.W(52);
      return true;
    case Code("XCOM"):
      w.Records(w.Count(0), 2, 36, [&](sLONG at) { w.L(at); });
      return true;
    case Code("XDLC"):
      w.Records(w.Count(0), 2, 22, [&](sLONG at) {
        w.L(at);
        w.Words(at + 4, 5);
        w.Longs(at + 14, 2);
      });
      return true;
    case Code("XDLN"): {
      sLONG count = w.Count(0);
      sLONG at = 2;
      for (sLONG i = 0; i < count && at < w.Size(); ++i) {
        w.L(at);
        at += 5 + w.Byte(at + 4);
      }
      return true;
    }
    case Code("XDOK"):
      w.Words(0, w.Size() / 2);
      return true;
    case Code("XDRE"):
      w.L(0), w.L(4), w.W(8);
      return true;
    case Code("XDRP"):
      w.ControlHeader();
      w.W(52), w.W(54), w.W(56), w.L(58);
      w.Records(w.Count(64), 66, 66, [&](sLONG at) { w.W(at); });
      return true;
    case Code("XDVE"):
      if (w.Size() >= 4) w.L(0);
      return true;
    case Code("XEBT"):
    case Code("XEST"):
      w.L(0), w.L(4);
      return true;
    case Code("XEDT"):
      w.ControlHeader();
      w.W(52), w.W(54), w.W(56);
      return true;
    case Code("XIC#"):
    case Code("XTH#"):
    case Code("char"):
    case Code("diac"):
    case Code("lowr"):
    case Code("lwra"):
    case Code("lwrn"):
    case Code("sort"):
    case Code("uppr"):
    case Code("upra"):
    case Code("uprn"):
    case Code("uset"):
      w.Words(0, w.Size() / 2);
      return true;
    case Code("XICO"):
      w.ControlHeader();
      w.W(52);
      w.Words(54, (w.Size() - 54) / 2);
      return true;
    case Code("XKEY"):
      w.Records(w.Count(0), 2, 6, [&](sLONG at) { w.L(at); });
      return true;
    case Code("XKLI"):
      w.ControlHeader();
      w.W(20);
      return true;
    case Code("XMBA"):
      w.L(2), w.L(6);
      w.Records(w.Count(106), 108, 6, [&](sLONG at) { w.L(at), w.W(at + 4); });
      return true;
    case Code("XMBR"):
      w.Words(64, (w.Size() - 64) / 2);
      return true;
    case Code("XMBU"):
      w.ControlHeader();
      w.W(52), w.W(54), w.L(56), w.W(60);
      return true;
    case Code("XMNU"):
      w.L(32);
      w.Records(w.Count(36), 38, 48, [&](sLONG at) { w.W(at + 32), w.W(at + 34), w.L(at + 36), w.L(at + 40), w.W(at + 46); });
      return true;
    case Code("XPRF"):
      w.L(0);
      w.Records(w.Count(4), 6, 8, [&](sLONG at) { w.L(at), w.W(at + 4), w.W(at + 6); });
      return true;
    case Code("XPRO"):
      w.Longs(34, w.Count(32));
      return true;
    case Code("XTHM"):
      w.W(32), w.W(34);
      w.Records(w.Count(36), 38, 10, [&](sLONG at) { w.L(at), w.L(at + 4), w.W(at + 8); });
      return true;
    case Code("XTXT"):
      w.ControlHeader();
      w.W(20), w.W(22);
      return true;
    case Code("xVER"):
      w.L(0);
      return true;
    default:
      return false;
  }
}

}  // namespace oldbox
