#include "legacy/compat/ResourceSwapping.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "legacy/compat/VSwapMgr.h"
#include "platform/pictor/VPicture.h"

using nexa::sLONG;
using nexa::uLONG;

namespace {

// A walk over one resource: every access checked against the size.
class Walk {
 public:
  Walk(void* data, sLONG size, bool reading) : fData(static_cast<uint8_t*>(data)), fSize(size), fReading(reading) {}

  bool Fits(sLONG at, sLONG width) const { return at >= 0 && width >= 0 && at <= fSize - width; }
  // Swaps the 16-bit field at `at`; answers its value in native order (0 and the overrun flag
  // when it does not fit).
  sLONG Word(sLONG at) {
    if (!Fits(at, 2)) return Overrun();
    uint8_t* p = fData + at;
    const sLONG before = int16_t(uint16_t(p[0] | p[1] << 8));
    std::swap(p[0], p[1]);
    const sLONG after = int16_t(uint16_t(p[0] | p[1] << 8));
    return fReading ? after : before;
  }
  sLONG Long(sLONG at) {
    if (!Fits(at, 4)) return Overrun();
    uint8_t* p = fData + at;
    uint32_t before;
    std::memcpy(&before, p, 4);
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
    uint32_t after;
    std::memcpy(&after, p, 4);
    return sLONG(fReading ? after : before);
  }
  void Words(sLONG from, sLONG to) {
    for (sLONG at = from; at + 2 <= std::min(to, fSize); at += 2) Word(at);
  }
  void Longs(sLONG from, sLONG to) {
    for (sLONG at = from; at + 4 <= std::min(to, fSize); at += 4) Long(at);
  }
  uint8_t Byte(sLONG at) const { return Fits(at, 1) ? fData[at] : 0; }
  sLONG Size() const { return fSize; }
  uint8_t* Data() const { return fData; }
  bool Reading() const { return fReading; }
  sLONG Overrun() {
    SetSwapOverrunFlag(true);
    fFailed = true;
    return 0;
  }
  bool Failed() const { return fFailed; }

 private:
  uint8_t* fData;
  sLONG fSize;
  bool fReading;
  bool fFailed = false;
};

bool IsOneOf(uLONG type, std::initializer_list<const char*> codes) {
  for (const char* c : codes) {
    const uLONG code = uLONG(uint8_t(c[0])) << 24 | uLONG(uint8_t(c[1])) << 16 | uLONG(uint8_t(c[2])) << 8 | uint8_t(c[3]);
    if (code == type) return true;
  }
  return false;
}

char Char(uLONG type, int n) { return char((type >> (24 - 8 * n)) & 0xFF); }

void ApplyTemplate(sLONG direction, sLONG id, void* data, sLONG limit) {
  if (direction == 1) SwapLegacyStructure(id, data, 1, nullptr, limit);
  else SwapLegacyStructureToBigEndian(id, data, 0, nullptr, limit);
}

// A Pascal string padded to an even size, from `at`; answers the position after it.
sLONG PaddedPString(const Walk& w, sLONG at) {
  const sLONG length = 1 + w.Byte(at);
  return at + length + (length & 1);
}

// One list of form object records from `at`, each a kind byte, one more byte and its body,
// ended by a record of a kind that is none of the objects'; answers the position after that
// record. The object templates have no counts: the reading walk serves both directions. A record
// that does not fit ends the walk with the overrun flag.
sLONG SwapFormObjectList(Walk& w, sLONG at, sLONG depth) {
  // Groups hold lists of their own; beyond this depth the data is taken as damaged.
  constexpr sLONG kMaxGroupDepth = 32;
  auto fixed = [&](sLONG id, sLONG body, sLONG size) {
    if (!w.Fits(body, size)) return w.Overrun(), false;
    SwapLegacyStructure(id, w.Data() + body, 1, nullptr, size);
    return true;
  };
  while (!w.Failed()) {
    if (!w.Fits(at, 2)) return w.Overrun(), w.Size();
    const uint8_t kind = w.Byte(at);
    const sLONG body = at + 2;
    switch (kind) {
      case 2: case 3: case 4: case 6:
        if (!fixed(32, body, 34)) return w.Size();
        at = body + 34;
        break;
      case 19:
        if (!fixed(24, body, 38)) return w.Size();
        at = body + 38;
        break;
      case 11:
        if (!fixed(30, body, 48)) return w.Size();
        at = body + 48;
        break;
      case 5: case 20: {
        if (!w.Fits(body, 30) || !fixed(28, body, 28)) return w.Overrun(), w.Size();
        const sLONG length = w.Word(body + 28);
        const sLONG padded = length + (length & 1);
        if (length < 0 || !w.Fits(body + 30, padded)) return w.Overrun(), w.Size();
        at = body + 30 + padded;
        break;
      }
      case 18:
        if (!w.Fits(body, 8) || depth >= kMaxGroupDepth) return w.Overrun(), w.Size();
        w.Words(body, body + 8);
        at = SwapFormObjectList(w, body + 8, depth + 1);
        break;
      case 10: {
        if (!w.Fits(body, 12)) return w.Overrun(), w.Size();
        w.Words(body, body + 8);
        const sLONG length = w.Long(body + 8);
        const sLONG padded = length + (length & 1);
        if (length < 0 || !w.Fits(body + 12, padded)) return w.Overrun(), w.Size();
        w.Words(body + 12, body + 12 + std::min<sLONG>(length, 10));
        at = body + 12 + padded;
        break;
      }
      case 1: case 9: {
        const sLONG head = kind == 1 ? 28 : 42;
        if (!w.Fits(body, head + 1)) return w.Overrun(), w.Size();
        if (kind == 9 && w.Byte(body + 8) == 5 && (w.Byte(body + 9) == 1 || w.Byte(body + 9) == 7)) w.Long(body + 10);
        fixed(kind == 1 ? 29 : 25, body, head);
        sLONG p = PaddedPString(w, body + head);
        sLONG last = w.Word(p);
        if (last == -2) {
          w.Word(p + 2);
          p += 4;
          last = w.Word(p);
        }
        p += 2;
        if (w.Failed()) return w.Size();
        if (last != 0) {
          if (!w.Fits(p, 69) || !fixed(27, p, 68)) return w.Overrun(), w.Size();
          p = PaddedPString(w, p + 68);
        }
        if (p > w.Size()) return w.Overrun(), w.Size();
        at = p;
        break;
      }
      default:
        return at + 2;
    }
  }
  return w.Size();
}

void SwapFontList(Walk& w) {  // 'FON#'
  const sLONG count = w.Word(0);
  sLONG at = 2;
  for (sLONG i = 0; i < count && !w.Failed(); ++i) {
    w.Word(at);
    if (!w.Fits(at + 2, 1)) {
      w.Overrun();
      break;
    }
    at = PaddedPString(w, at + 2);
  }
}

void SwapNameList(Walk& w) {  // 'NAM#'
  const sLONG groups = w.Long(0);
  sLONG at = 4;
  for (sLONG g = 0; g < groups && w.Fits(at, 8); ++g) {
    w.Long(at);
    const sLONG items = w.Long(at + 4);
    at += 8;
    for (sLONG i = 0; i < items && w.Fits(at, 34); ++i, at += 34) w.Word(at);
  }
}

void SwapPictureList(Walk& w) {  // 'PIC#'
  const sLONG count = w.Word(0);
  if (count < 0 || w.Size() - 2 != count * 34) return;
  for (sLONG i = 0; i < count; ++i) w.Word(2 + i * 34 + 32);
}

void SwapColorTable(Walk& w) {  // 'clut'
  w.Long(0);
  w.Word(4);
  const sLONG last = w.Word(6);
  for (sLONG i = 0; i <= last && !w.Failed(); ++i) w.Words(8 + i * 8, 8 + i * 8 + 8);
  if (last >= 0 && !w.Fits(8, (last + 1) * 8)) w.Overrun();
}

void SwapSyntax(Walk& w) {  // 'SYNT'
  const sLONG groups = w.Long(0);
  if (groups < 0 || !w.Fits(4, groups * 4)) {
    w.Overrun();
    return;
  }
  w.Longs(4, 4 + groups * 4);
  sLONG at = 4 + groups * 4;
  for (sLONG g = 0; g < groups && !w.Failed(); ++g) {
    const sLONG entries = w.Word(at);
    w.Word(at + 2);
    at += 4;
    for (sLONG e = 0; e < entries && !w.Failed(); ++e, at += 12) {
      if (!w.Fits(at, 12)) {
        w.Overrun();
        break;
      }
      w.Word(at + 2);
      w.Word(at + 8);
      w.Word(at + 10);
    }
  }
}

// 'QT..': five longs, a word, four unaligned longs.
void SwapQTRecord(Walk& w) {
  if (!w.Fits(0, 38)) {
    w.Overrun();
    return;
  }
  w.Longs(0, 20);
  w.Word(20);
  w.Longs(22, 38);
}

}  // namespace

void SwapTemplateResource(sLONG direction, uLONG type, sLONG size, void* data) {
  struct Rule {
    const char* code;
    sLONG id;
  };
  static const Rule kRules[] = {{"QBNX", 53},  {"CLAC", 112}, {"ENQZ", 21},  {"FGS#", 125}, {"FGa#", 137}, {"FGb#", 134},
                                {"FGdl", 129}, {"FGlp", 128}, {"FGls", 126}, {"FGpp", 127}, {"FGps", 123}, {"FOCU", 111},
                                {"Item", 110}, {"MENQ", 35},  {"SCD#", 118}, {"StyS", 116}, {"TAB#", 120}};
  if (!data || size <= 0) return;
  for (const Rule& r : kRules)
    if (IsOneOf(type, {r.code})) {
      // The walk is bounded by the resource even where the layout was trusted before.
      ApplyTemplate(direction, r.id, data, size);
      return;
    }
  if (IsOneOf(type, {"CUST"})) {
    SwapLegacyStructure(51, data, 1, nullptr, size);
  } else if (IsOneOf(type, {"SYNT"})) {
    Walk w(data, size, direction == 1);
    SwapSyntax(w);
  }
}

bool SwapResourceByType(sLONG direction, uLONG type, sLONG size, void* data) {
  SetSwapOverrunFlag(false);
  if (!data || size < 0) return false;
  Walk w(data, size, direction == 1);
  if (IsOneOf(type, {"****", "ALDN", "BKBK", "BKBP", "BKDP", "BKSP", "BLDA", "BXPP", "CERT", "CMN#", "DFOM", "DOCH",
                     "FOQU", "HEQZ", "HTad", "IOth", "IPPC", "IX86", "KOpt", "LBKP", "LCKM", "LPME", "LPOM", "List",
                     "Look", "M68K", "MAPQ", "MEGA", "MEPL", "MNFG", "MODQ", "MPPC", "MUTt", "MX86", "MovR", "OLGV",
                     "OMPL", "PBNM", "PKEY", "PRPG", "PrTo", "QATZ", "SENM", "SGAN", "SGGA", "SHCW", "SOna", "SOpr",
                     "SOse", "STR ", "StlN", "UUID", "VART", "VLFG", "WEDD", "WFSH", "WNQZ", "Webf", "XTDE", "XXQZ",
                     "atbl", "brkl", "brkp", "comp", "dbpr", "dbws", "fnam", "form", "hmpg", "moQZ", "path", "sqac",
                     "sqcs", "sqon", "sqss", "tmpf", "umod", "vhos", "webl", "wlbk", "wlto"}))
    return true;
  if (IsOneOf(type, {"QZCo", "AUre", "CPEL", "CrSh", "FEc3", "FEsu", "HTpo", "HTpr", "MUTs", "NwPR", "PUBL", "RTOL",
                     "RWDB", "RtoL", "SEpo", "SOOK", "TMSW", "TRHE", "afgn", "cmps", "cook", "creg", "cset", "dusr",
                     "eSSL", "fDLV", "fDSM", "fnum", "fsiz", "rmax", "shpr", "sqip", "tmpm", "wBMd", "wasw", "wcgi",
                     "wcon", "wcpt", "wgen", "wjsc", "wlog", "wpas", "wpgc", "wpgo", "wprs", "wvar", "xchr", "keAl",
                     "keMR", "keTI", "pver", "sslP", "wePR", "wsla"})) {
    if (size >= 4) w.Long(0);
    return true;
  }
  if (IsOneOf(type, {"#GMO", "#GRP", "#MOD", "QZTR", "CRCM", "DBPR", "DICS", "DTPT", "DTSW", "FGdf", "FOR#", "INQZ",
                     "KEYS", "LAYc", "LIBA", "OMWP", "POSW", "PRO#", "SHDT", "TRI2", "VEQZ", "ZRNT", "enu ", "expl",
                     "exru", "fbo_", "pass", "proc", "rex1", "schd", "sqpt", "stru", "x001", "xfon"})) {
    w.Words(0, size);
    return true;
  }
  if (IsOneOf(type, {"QZQZ", "DPrt", "RegI", "RegR", "RegS", "TBa2", "TBar", "XCXC", "grac", "mem!", "offs", "tim!"})) {
    w.Longs(0, size);
    return true;
  }
  struct Rule {
    const char* code;
    sLONG id;
  };
  static const Rule kTemplates[] = {{"FIQZ", 13},  {"TFQZ", 15},  {"LEQZ", 19},  {"ENQZ", 21},  {"WLQZ", 23},
                                    {"MENQ", 35},  {"BAQZ", 37},  {"STQZ", 43},  {"StyS", 116}, {"SCD#", 118},
                                    {"TAB#", 120}, {"FGps", 123}, {"FGS#", 125}, {"FGls", 126}, {"FGpp", 127},
                                    {"FGlp", 128}, {"FGdl", 129}, {"FGb#", 134}, {"FGa#", 137}};
  for (const Rule& r : kTemplates)
    if (IsOneOf(type, {r.code})) {
      ApplyTemplate(direction, r.id, data, size);
      return true;
    }
  if (IsOneOf(type, {"PRQZ"})) {
    if (size >= 10) ApplyTemplate(direction, 11, data, size);
    return true;
  }
  if (IsOneOf(type, {"TPQZ"}) || IsOneOf(type, {"LiHe"})) {
    const bool tpqz = IsOneOf(type, {"TPQZ"});
    const sLONG width = tpqz ? 44 : 18;
    for (sLONG i = 0; i < size / width; ++i) ApplyTemplate(direction, tpqz ? 16 : 17, w.Data() + i * width, width);
    return true;
  }
  if (IsOneOf(type, {"PICT", "MEPI"})) {
    // Pictures of the picture library's own format are not legacy pictures: left alone.
    if (!nexa::VPicture::IsVPictureData(data, nexa::VSize(size))) w.Words(0, std::min<sLONG>(size, 10));
    return true;
  }
  if (IsOneOf(type, {"SYNT"})) {
    SwapSyntax(w);
    return true;
  }
  if (IsOneOf(type, {"FOQZ"})) {
    SwapLegacyFormResource(direction, size, data);
    return true;
  }
  if (IsOneOf(type, {"FON#"})) return SwapFontList(w), true;
  if (IsOneOf(type, {"NAM#"})) return SwapNameList(w), true;
  if (IsOneOf(type, {"PIC#"})) return SwapPictureList(w), true;
  if (IsOneOf(type, {"clut"})) return SwapColorTable(w), true;
  if (IsOneOf(type, {"PIWZ"})) {
    if (size >= 16) w.Long(0), w.Long(4), w.Words(8, 16);
    else w.Overrun();
    return true;
  }
  if (IsOneOf(type, {"plpr"})) {
    if (size >= 16) w.Long(0), w.Word(4), w.Word(6), w.Long(8), w.Long(12);
    else w.Overrun();
    return true;
  }
  if (IsOneOf(type, {"cdQZ"})) {
    if (size >= 14) w.Long(0), w.Long(4), w.Word(8), w.Long(10);
    else w.Overrun();
    return true;
  }
  // The default rules.
  if (Char(type, 0) == 'Q' && Char(type, 1) == 'T') {
    SwapQTRecord(w);
    return true;
  }
  const char first = Char(type, 0), second = Char(type, 1);
  if ((first == 'F' && second == 'i') || (first == 'H' && second == 'E')) return true;
  if (first == 'f' && size == 48) {
    ApplyTemplate(direction, 33, data, size);
    return true;
  }
  if ((first == 'l' && size == 14) || (first == 'm' && size == 8) || (first == 'x' && size == 8)) {
    w.Words(0, size);
    return true;
  }
  return false;
}

bool SwapPseudoResourceByType(sLONG direction, uLONG type, sLONG size, void* data) {
  SetSwapOverrunFlag(false);
  if (!data || size < 0) return false;
  Walk w(data, size, direction == 1);
  if (IsOneOf(type, {"QPCT", "qpct", "BAQZ", "CPEL", "CRCM", "LEQZ", "List", "MENQ", "PIC#", "STQZ", "PAQZ"}))
    return true;
  if (IsOneOf(type, {"PCTS", "RFUP", "SEFL", "SEGQ", "SEHI", "SEOM"})) {
    if (size >= 4) w.Long(0);
    return true;
  }
  if (IsOneOf(type, {"DBPR", "FOV5", "LIBA"})) {
    w.Longs(0, size);
    return true;
  }
  if (IsOneOf(type, {"#GRP"})) {
    if (size < 8 || size % 4 != 0) return false;
    w.Word(0);
    w.Word(2);
    w.Longs(4, size);
    return true;
  }
  if (IsOneOf(type, {"QZHE", "BAHE", "CCHE", "FIHE", "FLHE", "FOHE", "GRHE", "IHHE", "MEHE"})) {
    w.Longs(0, std::min<sLONG>(size, 12));
    w.Words(12, size);
    return true;
  }
  if (IsOneOf(type, {"PRQZ"})) {
    if (size >= 10) ApplyTemplate(direction, 146, data, size);
    return true;
  }
  if (IsOneOf(type, {"WLQZ"})) {
    if (size < 4) return true;
    sLONG count = w.Long(0);
    if (count != (size - 4) / 6) count = (size - 4) / 6;
    for (sLONG k = 0; k < count; ++k) w.Long(6 + 6 * k);
    return true;
  }
  const char first = Char(type, 0);
  if ((first == 'l' && size == 8) || (first == 'f' && size == 24)) {
    w.Words(0, 8);
    return true;
  }
  if ((first == 'l' && size == 14) || (first == 'f' && size == 48) || (first == 'm' && size == 8)) return true;
  return SwapResourceByType(direction, type, size, data);
}

void SwapLegacyFormResource(sLONG direction, sLONG size, void* data) {
  if (!data || size < 4) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (std::memcmp(bytes, "FORM", 4) == 0 || std::memcmp(bytes, "MROF", 4) == 0) return;
  Walk w(data, size, direction == 1);
  w.Data()[1] = w.Data()[0];
  const sLONG lists = w.Word(2);
  sLONG at = 4;
  for (sLONG i = 0; i < lists && !w.Failed(); ++i) at = SwapFormObjectList(w, at, 0);
  // The object templates report on their own; what this walk found stands.
  SetSwapOverrunFlag(w.Failed());
}

void SwapFormListRecord(sLONG direction, void* data) {
  constexpr sLONG kPrintRecordSize = 120;
  if (data) ApplyTemplate(direction, 135, data, kPrintRecordSize);
}

void SwapBundleResource(void* data, sLONG size, bool toNative) {
  if (!data) return;
  Walk w(data, size, toNative);
  const sLONG count = w.Word(0);
  for (sLONG i = 0; i < count && w.Fits(2 + i * 8, 8); ++i) {
    w.Long(2 + i * 8);
    w.Word(2 + i * 8 + 4);
    w.Word(2 + i * 8 + 6);
  }
}

void SwapMenuItemResource(void* data, sLONG size, bool toNative) {
  if (!data) return;
  Walk w(data, size, toNative);
  sLONG at = 0;
  for (int s = 0; s < 2; ++s) {
    if (!w.Fits(at, 1)) return;
    at = PaddedPString(w, at);
  }
  at += 8;  // single bytes
  w.Word(at);
  w.Word(at + 2);
  const sLONG count = w.Word(at + 4);
  at += 6;
  for (sLONG i = 0; i < count && w.Fits(at, 2); ++i, at += 2) w.Word(at);
}
