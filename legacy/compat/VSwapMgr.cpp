#include "legacy/compat/VSwapMgr.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "app/base/VQzLocalizationManager.h"
#include "platform/fundus/VFile.h"

using nexa::sLONG;

namespace {

constexpr uint16_t kMarker1 = 0x5645;
constexpr uint16_t kLineHeaderSize = 16;

class Swapper {
 public:
  Swapper(uint8_t* data, sLONG size, bool reading) : fData(data), fSize(size), fReading(reading) {}

  bool Has(sLONG offset, sLONG count) const { return offset >= 0 && count >= 0 && offset <= fSize - count; }

  // Swaps the 16-bit word at offset and answers its value in this machine's order.
  bool Word(sLONG offset, uint16_t* value = nullptr) {
    if (!Has(offset, 2)) return false;
    uint16_t before;
    std::memcpy(&before, fData + offset, 2);
    uint16_t after = uint16_t((before >> 8) | (before << 8));
    std::memcpy(fData + offset, &after, 2);
    if (value) *value = fReading ? after : before;
    return true;
  }

  bool Long(sLONG offset) {
    if (!Has(offset, 4)) return false;
    std::swap(fData[offset], fData[offset + 3]);
    std::swap(fData[offset + 1], fData[offset + 2]);
    return true;
  }

  uint8_t Byte(sLONG offset) const { return fData[offset]; }

  // Swaps one line's tokens in [start, end); false when a token runs past the end.
  bool Tokens(sLONG start, sLONG end) {
    sLONG t = start;
    while (t + 2 <= end) {
      uint8_t kind = Byte(t);
      sLONG size = 2;
      switch (kind) {
        case 0:
          size = 4;
          break;
        case 1:
        case 13:
          size = 4;
          if (!Word(t + 2)) return false;
          break;
        case 2: {
          if (t + 4 > end) return false;
          uint8_t type = Byte(t + 2);
          switch (type) {
            case 0:
              if (t + 5 > end) return false;
              size = (Byte(t + 4) + 2) / 2 * 2 + 4;
              break;
            case 1:
              size = 14;  // big-endian in every order
              break;
            case 4:
              size = 10;
              if (t + size > end || !Word(t + 4) || !Word(t + 6) || !Word(t + 8)) return false;
              break;
            case 9:
            case 11:
              size = 8;
              if (t + size > end || !Long(t + 4)) return false;
              break;
            case 25:
              size = 12;
              if (t + size > end || !Long(t + 4) || !Long(t + 8)) return false;
              break;
            default:
              return true;  // no size rule: the rest of the line is not walked
          }
          break;
        }
        case 3: {
          uint16_t levels = 0;
          if (t + 8 > end || !Word(t + 2) || !Word(t + 4) || !Word(t + 6, &levels)) return false;
          size = 8 + 2 * sLONG(levels);
          if (t + size > end) return false;
          for (sLONG i = 0; i < levels; ++i) Word(t + 8 + 2 * i);
          break;
        }
        case 9:
        case 11:
        case 22:
        case 26:
        case 35:
        case 36:
        case 41:
          if (t + 3 > end) return false;
          size = (Byte(t + 2) + 2) / 2 * 2 + 2;
          break;
        case 23:
        case 27:
        case 39:
          if (t + 5 > end) return false;
          size = (Byte(t + 4) + 2) / 2 * 2 + 4;
          break;
        case 10:
        case 40:
          return true;
        default:
          if (kind > 41) return true;
          break;
      }
      if (t + size > end) return false;
      t += size;
    }
    return true;
  }

  bool Blob(sLONG* endOffset) {
    uint16_t count = 0;
    bool ok = Word(0) && Word(2) && Word(4) && Word(6) && Word(8, &count);
    sLONG pos = 10;
    sLONG lines = std::abs(sLONG(int16_t(count)));
    for (sLONG i = 0; ok && i < lines; ++i) {
      uint16_t lineSize = 0;
      // Size word, then the header's words (bytes 6 and 7 are single bytes).
      if (!Word(pos, &lineSize) || lineSize < kLineHeaderSize + 2 || !Has(pos + 2, lineSize)) {
        ok = false;
        break;
      }
      sLONG header = pos + 2;
      uint16_t length = 0;
      Word(header);
      Word(header + 2, &length);
      Word(header + 4);
      for (sLONG w = 8; w < kLineHeaderSize; w += 2) Word(header + w);
      sLONG tokens = header + kLineHeaderSize;
      sLONG tokensEnd = tokens + int16_t(length);
      if (int16_t(length) < 0 || tokensEnd > header + lineSize) {
        ok = false;
        break;
      }
      ok = Tokens(tokens, tokensEnd);
      pos = header + lineSize;
    }
    if (endOffset) *endOffset = pos;
    return ok;
  }

 private:
  uint8_t* fData;
  sLONG fSize;
  bool fReading;
};

}  // namespace

bool VSwapMgr::SwapTokenBlob(void* data, sLONG size, bool readingOtherOrder, sLONG* endOffset) {
  if (!data || size < 10) return false;
  Swapper swapper(static_cast<uint8_t*>(data), size, readingOtherOrder);
  return swapper.Blob(endOffset);
}

bool SwapByTemplate(sLONG templateId, sLONG size, void* data) {
  if (templateId != kSwapTemplateTokens || !data || size < 2) return false;
  uint16_t first;
  std::memcpy(&first, data, 2);
  bool reading = first != kMarker1;  // our own marker reads as it is
  return VSwapMgr::SwapTokenBlob(data, size, reading);
}

// --- the template engine ----------------------------------------------------------------------

namespace {

std::unique_ptr<VSwapMgr> gManager;
bool gOverrun = false;

const char* const kKeywords[] = {"Rien",  "CHAR",  "WORD",        "LONG", "STRVAR", "STRFIX",
                                 "TABVAR", "TABFIX", ".",         "Title", "End of File", "REAL",
                                 "SWITCH", "CASE",  "ENDSWITCH", "ENDCASE", "PADWORD", "PADLONG"};

sLONG KeywordIndex(const std::string& token) {
  for (sLONG i = 0; i < sLONG(std::size(kKeywords)); ++i) {
    std::string keyword = kKeywords[i];
    if (!token.empty() && token.size() <= keyword.size() && keyword.compare(0, token.size(), token) == 0) return i;
  }
  return 0;
}

// Digits accumulate, each '-' turns the sign, anything else is ignored.
sLONG TokenNumber(const std::string& token) {
  nexa::sLONG8 value = 0;
  bool negative = false;
  for (char c : token) {
    if (c == '-') negative = !negative;
    else if (c >= '0' && c <= '9' && value < 0x7FFFFFFF) value = value * 10 + (c - '0');
  }
  if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  return sLONG(negative ? -value : value);
}

struct Token {
  std::string text;
  bool bracketed = false;
};

class TemplateReader {
 public:
  explicit TemplateReader(const std::string& text) : fText(text) {}

  // The next non-empty line's tokens; false at the end of the text.
  bool NextLine(std::vector<Token>& tokens) {
    while (fPos < fText.size()) {
      size_t end = fPos;
      while (end < fText.size() && fText[end] != '\r' && fText[end] != '\n') ++end;
      std::string line = fText.substr(fPos, end - fPos);
      fPos = end;
      if (fPos < fText.size()) {
        char first = fText[fPos++];
        if (fPos < fText.size() && (fText[fPos] == '\r' || fText[fPos] == '\n') && fText[fPos] != first) ++fPos;
      }
      tokens.clear();
      bool bracket = false;
      std::string current;
      for (char c : line) {
        if (c == ' ' || c == '\t' || c == '[' || c == ']') {
          if (!current.empty()) tokens.push_back({current, bracket}), current.clear(), bracket = false;
          if (c == '[') bracket = true;
        } else {
          current += c;
        }
      }
      if (!current.empty()) tokens.push_back({current, bracket});
      if (!tokens.empty()) return true;
    }
    return false;
  }

 private:
  const std::string& fText;
  size_t fPos = 0;
};

sLONG MemberIndex(const VSwapTemplateNode* context, const std::string& name) {
  if (!context) return -1;
  for (size_t i = 0; i < context->children.size(); ++i)
    if (context->children[i]->name == name) return sLONG(i);
  return -1;
}

// Reads one statement (and its members); false at the end of the text.
bool ReadStatement(TemplateReader& reader, const VSwapMgr& manager, VSwapTemplateNode* context, bool topLevel,
                   VSwapTemplateNode& node, int depth) {
  std::vector<Token> tokens;
  if (depth > 32 || !reader.NextLine(tokens)) {
    node.kind = VSwapMgr::kEndOfFile;
    return false;
  }
  auto operand = [&](size_t n) -> const Token* { return n < tokens.size() ? &tokens[n] : nullptr; };
  sLONG index = KeywordIndex(tokens[0].text);
  node.kind = index;
  auto readMembers = [&](VSwapTemplateNode* memberContext, sLONG endKind) {
    for (;;) {
      auto member = std::make_shared<VSwapTemplateNode>();
      if (!ReadStatement(reader, manager, memberContext, false, *member, depth + 1)) return false;
      if (member->kind == endKind || member->kind == VSwapMgr::kEndOfFile) return member->kind == endKind;
      if (node.children.size() < VSwapMgr::kMaxChildren) node.children.push_back(member);
    }
  };
  switch (index) {
    case VSwapMgr::kStructureHeader:
      node.kind = VSwapMgr::kTitle;
      node.name = tokens[0].text;
      node.number = operand(1) ? TokenNumber(operand(1)->text) : 0;
      return readMembers(topLevel ? &node : nullptr, VSwapMgr::kEnd);
    case VSwapMgr::kChar:
    case VSwapMgr::kWord:
    case VSwapMgr::kLong:
    case VSwapMgr::kReal:
      node.number = 1;
      if (const Token* t = operand(1)) {
        if (t->bracketed) {
          node.number = TokenNumber(t->text);
          if (const Token* name = operand(2)) node.name = name->text;  // "WORD [3] count"
        } else {
          node.name = t->text;
        }
      }
      return true;
    case VSwapMgr::kStrFix:
      node.number = operand(1) ? TokenNumber(operand(1)->text) : 0;
      return true;
    case VSwapMgr::kTabVar:
      node.number = operand(1) ? MemberIndex(context, operand(1)->text) : -1;
      if (operand(2)) node.element = manager.FindTemplateByName(operand(2)->text);
      return true;
    case VSwapMgr::kTabFix:
      node.number = operand(1) ? TokenNumber(operand(1)->text) : 0;
      if (operand(2)) node.element = manager.FindTemplateByName(operand(2)->text);
      return true;
    case VSwapMgr::kSwitch:
      node.number = operand(1) ? MemberIndex(context, operand(1)->text) : -1;
      return readMembers(nullptr, VSwapMgr::kEndSwitch);
    case VSwapMgr::kCase:
      node.number = operand(1) ? TokenNumber(operand(1)->text) : 0;
      return readMembers(nullptr, VSwapMgr::kEndCase);
    default:
      return true;
  }
}

uint16_t Swap16(uint8_t* p) {
  std::swap(p[0], p[1]);
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

uint32_t Swap32(uint8_t* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

nexa::sWORD SwapByLoadedTemplate(sLONG templateId, void* data, sLONG flag, sLONG* outSize, sLONG limit,
                                 bool reading) {
  gOverrun = false;
  if (outSize) *outSize = 0;
  VSwapMgr* manager = VSwapMgr::Get();
  const VSwapTemplateNode* node = manager ? manager->GetTemplate(templateId) : nullptr;
  if (templateId == 0 || flag == -1 || !node) return 0;
  if (!data || limit < 0) {
    gOverrun = true;
    return kSwapTemplateOverrun;
  }
  sLONG end = manager->Walk(*node, static_cast<uint8_t*>(data), 0, nullptr, limit, reading);
  if (outSize) *outSize = end;
  if (end > limit) {
    gOverrun = true;
    return kSwapTemplateOverrun;
  }
  return 0;
}

}  // namespace

VSwapMgr* VSwapMgr::Get() { return gManager.get(); }
void VSwapMgr::Set(std::unique_ptr<VSwapMgr> manager) { gManager = std::move(manager); }

std::shared_ptr<VSwapTemplateNode> VSwapMgr::FindTemplateByName(const std::string& name) const {
  for (const auto& node : fTable)
    if (node && node->kind == kTitle && node->name == name) return node;
  return nullptr;
}

void VSwapMgr::RegisterTemplate(std::shared_ptr<VSwapTemplateNode> node) {
  // Ids come from the authored file; a table of a million slots is a typing error, not a layout.
  if (!node || node->number <= 0 || node->number > 0xFFFF) return;
  if (size_t(node->number) >= fTable.size()) fTable.resize(size_t(node->number) + 1);
  fTable[size_t(node->number)] = std::move(node);
}

const VSwapTemplateNode* VSwapMgr::GetTemplate(sLONG id) const {
  return id > 0 && size_t(id) < fTable.size() ? fTable[size_t(id)].get() : nullptr;
}

nexa::sWORD VSwapMgr::ParseTemplates(const std::string& text) {
  TemplateReader reader(text);
  for (;;) {
    auto node = std::make_shared<VSwapTemplateNode>();
    bool complete = ReadStatement(reader, *this, nullptr, true, *node, 0);
    if (node->kind == kEndOfFile) return 0;
    if (!complete) return 0;  // the text ended inside a statement: what came before stays
    RegisterTemplate(node);
  }
}

sLONG VSwapMgr::Walk(const VSwapTemplateNode& node, uint8_t* data, sLONG pos, VSwapTemplateNode* context, sLONG limit,
                     bool reading, int depth) const {
  // Templates only name earlier ones, so nesting is finite; the bound guards authored files.
  if (depth > 64) return pos;
  auto remembered = [&](sLONG index) -> sLONG {
    return context && index >= 0 && size_t(index) < context->children.size() ? context->children[size_t(index)]->remembered
                                                                              : 0;
  };
  auto elements = [&](const VSwapTemplateNode* element, sLONG count) {
    if (!element) return;
    for (sLONG i = 0; i < count && pos < limit; ++i) {
      sLONG next = Walk(*element, data, pos, nullptr, limit, reading, depth + 1);
      if (next == pos) break;  // an element of no width would only repeat itself
      pos = next;
    }
  };
  auto& mutableNode = const_cast<VSwapTemplateNode&>(node);
  switch (node.kind) {
    case kChar:
    case kStrFix:
      return pos + std::max<sLONG>(node.number, 0);
    case kReal:
      return pos + 10 * std::max<sLONG>(node.number, 0);
    case kStrVar:
      if (pos >= limit) return pos + 1;
      return pos + 1 + data[pos];
    case kWord:
    case kLong: {
      const sLONG width = node.kind == kWord ? 2 : 4;
      for (sLONG i = 0; i < node.number; ++i) {
        if (pos + width > limit) return pos < limit ? pos + width : pos;  // never written
        uint8_t* p = data + pos;
        sLONG before = 0;
        if (width == 4) {
          uint32_t v;
          std::memcpy(&v, p, 4);
          before = sLONG(v);
        } else {
          uint16_t v;
          std::memcpy(&v, p, 2);
          before = sLONG(int16_t(v));
        }
        sLONG after = width == 2 ? sLONG(int16_t(Swap16(p))) : sLONG(Swap32(p));
        mutableNode.remembered = reading ? after : before;
        pos += width;
      }
      return pos;
    }
    case kTabFix:
      elements(node.element.get(), node.number);
      return pos;
    case kTabVar:
      elements(node.element.get(), remembered(node.number));
      return pos;
    case kTitle:
    case kCase:
      for (const auto& child : node.children) {
        if (pos >= limit) break;
        pos = Walk(*child, data, pos, &mutableNode, limit, reading, depth + 1);
      }
      return pos;
    case kSwitch: {
      sLONG selector = remembered(node.number);
      for (const auto& c : node.children)
        if (c->kind == kCase && c->number == selector) return Walk(*c, data, pos, &mutableNode, limit, reading, depth + 1);
      return pos;
    }
    case kPadWord:
      return (reinterpret_cast<uintptr_t>(data + pos) & 1) ? pos + 1 : pos;
    case kPadLong: {
      uintptr_t m = reinterpret_cast<uintptr_t>(data + pos) % 4;
      return pos + sLONG(m == 1 ? 1 : m == 3 ? 3 : m == 2 ? 2 : 0);
    }
    default:
      return pos;
  }
}

nexa::sWORD LoadByteSwapTemplates(const std::string& path) {
  std::string file = path.empty() ? GetApplicationResourcesFolder() + "/ByteSwap.txt" : path;
  std::vector<nexa::uBYTE> bytes;
  if (nexa::VFile(nexa::VFilePath(nexa::VString(std::string_view(file)))).GetContent(bytes) != nexa::VE_OK) return -43;
  auto manager = std::make_unique<VSwapMgr>();
  nexa::sWORD err = manager->ParseTemplates(std::string(bytes.begin(), bytes.end()));
  VSwapMgr::Set(std::move(manager));
  return err;
}

nexa::sWORD SwapLegacyStructure(sLONG templateId, void* data, sLONG flag, sLONG* outSize, sLONG limit) {
  if (templateId == kSwapTemplateTokens && !(VSwapMgr::Get() && VSwapMgr::Get()->GetTemplate(templateId))) {
    // Tokenised code has no template: its own walk, within the limit.
    if (outSize) *outSize = 0;
    if (flag == -1 || !data) return 0;
    if (limit < 0) return kSwapTemplateOverrun;
    return VSwapMgr::SwapTokenBlob(data, limit, flag == 1, outSize) ? 0 : kSwapTemplateOverrun;
  }
  return SwapByLoadedTemplate(templateId, data, flag, outSize, limit, true);
}

nexa::sWORD SwapLegacyStructureToBigEndian(sLONG templateId, void* data, sLONG flag, sLONG* outSize, sLONG limit) {
  return SwapByLoadedTemplate(templateId, data, flag, outSize, limit, false);
}

bool GetSwapOverrunFlag() { return gOverrun; }
void SetSwapOverrunFlag(bool value) { gOverrun = value; }
