#pragma once
// Byte-order swapping of legacy binary structures by template. The layouts are not compiled in:
// they are read from the authored template file "ByteSwap.txt" (Resources) into the swap
// manager, and a walk follows a template over the bytes, reversing every 16- and 32-bit field,
// following Pascal strings, counted arrays and variants. Template 1 without a loaded template is
// serialised tokenised code, which no template can describe: marker and version words, the 16-bit
// line count, then per line a 16-bit size, the 16-byte line header, the tokens and an end token.
// Every walk stays within the limit it is given.
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

constexpr nexa::sLONG kSwapTemplateTokens = 1;
constexpr nexa::sWORD kSwapTemplateOverrun = -193;

// One statement of the template file; structures (kind 9) hold their members as children.
struct VSwapTemplateNode {
  nexa::sLONG kind = 0;
  std::string name;  // structures and named scalar members
  nexa::sLONG number = 0;
  nexa::sLONG remembered = 0;  // the last value a WORD or LONG member swapped
  std::shared_ptr<VSwapTemplateNode> element;  // TABVAR, TABFIX
  std::vector<std::shared_ptr<VSwapTemplateNode>> children;
};

class VSwapMgr {
 public:
  enum Kind : nexa::sLONG {
    kStructureHeader = 0, kChar = 1, kWord = 2, kLong = 3, kStrVar = 4, kStrFix = 5, kTabVar = 6,
    kTabFix = 7, kEnd = 8, kTitle = 9, kEndOfFile = 10, kReal = 11, kSwitch = 12, kCase = 13,
    kEndSwitch = 14, kEndCase = 15, kPadWord = 16, kPadLong = 17
  };
  static constexpr size_t kMaxChildren = 60;

  // The run's manager; null until the templates were loaded.
  static VSwapMgr* Get();
  static void Set(std::unique_ptr<VSwapMgr> manager);

  // Reads a whole template text; 0 when it reached its end (the statements read so far stay).
  nexa::sWORD ParseTemplates(const std::string& text);
  std::shared_ptr<VSwapTemplateNode> FindTemplateByName(const std::string& name) const;
  void RegisterTemplate(std::shared_ptr<VSwapTemplateNode> node);
  const VSwapTemplateNode* GetTemplate(nexa::sLONG id) const;
  nexa::sLONG CountSlots() const { return nexa::sLONG(fTable.size()); }

  // Walks one template; answers where the walk ended (beyond the limit when it overran).
  nexa::sLONG Walk(const VSwapTemplateNode& node, uint8_t* data, nexa::sLONG position, VSwapTemplateNode* context,
                   nexa::sLONG limit, bool reading, int depth = 0) const;

  // readingOtherOrder: the data is in the other byte order and is about to be read (its
  // counts are taken after swapping); otherwise it is about to be written in the other order.
  // False when the data ends inside a structure (what was walked so far is swapped).
  static bool SwapTokenBlob(void* data, nexa::sLONG size, bool readingOtherOrder, nexa::sLONG* endOffset = nullptr);

 private:
  std::vector<std::shared_ptr<VSwapTemplateNode>> fTable;  // slot = template id; slot 0 unused
};

// Loads "ByteSwap.txt" from the program's resources folder (or the given file): 0, -43 when it
// is missing or unreadable.
nexa::sWORD LoadByteSwapTemplates(const std::string& path = std::string());

// Nothing for template 0, an unknown template or a flag of -1; flag 1 reads data stored
// big-endian (counts are taken after swapping). The walk never touches a field that does not
// fit below the limit; a negative limit is refused (-193), the data being untrusted. -193 when
// the structure runs past the limit (what fitted is swapped); outSize gets the bytes walked.
nexa::sWORD SwapLegacyStructure(nexa::sLONG templateId, void* data, nexa::sLONG flag, nexa::sLONG* outSize,
                                nexa::sLONG limit);
// The same before writing: counts are taken before swapping.
nexa::sWORD SwapLegacyStructureToBigEndian(nexa::sLONG templateId, void* data, nexa::sLONG flag, nexa::sLONG* outSize,
                                           nexa::sLONG limit);
// Set by the last top-level swap that went past its limit.
bool GetSwapOverrunFlag();
void SetSwapOverrunFlag(bool value);

// Swaps tokenised code in place; the direction follows from the blob's marker (data whose
// marker reads swapped is in the other order). False for an unknown template or bad data.
bool SwapByTemplate(nexa::sLONG templateId, nexa::sLONG size, void* data);
