#pragma once
// The host's language services for plug-ins: formula texts and token blocks run in the calling
// method, formulas tokenised into blocks a plug-in keeps, project methods and language commands
// by name and number, and text comparison with the language's collation.
//
// A token block (a QzBlock) starts with a 32-byte header: 'TOKN' (32 bits, the writer's byte
// order), the host version (32 bits), 'XTRN', 20 zero bytes; the serialised code follows.
#include <cstdint>
#include <vector>

#include "plugins/sdk/QzPluginInterface.h"

class calcblock;
class VQzTokens;

// True when the selector is one of these services (the block then holds the answer).
bool DispatchFormulaSelector(int16_t selector, QzHostCallBlock* block, QzHostCallBlockUni* unicode, calcblock* calc);

constexpr uint32_t kPluginTokenTag = 0x544F4B4E;   // 'TOKN'
constexpr uint32_t kPluginTokenCode = 0x5854524E;  // 'XTRN'
constexpr size_t kPluginTokenHeaderSize = 32;
// Blocks written by hosts before this version are refused.
constexpr uint32_t kOldestPluginTokenVersion = 1616;

// The token block of tokens (false when they cannot be serialised).
bool WriteTokenBlock(VQzTokens* tokens, std::vector<uint8_t>& out, bool otherByteOrder = false);
// The tokens of a block: 0, or -109 no block, -50 a version too old or no header, -108 no
// memory, -1 code that does not read.
int16_t ReadTokenBlock(const void* handle, VQzTokens** outTokens);
