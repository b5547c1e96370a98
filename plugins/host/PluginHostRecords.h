#pragma once
// The host's record services for plug-ins: creating, saving and moving through the records of a
// table's selection, the current record as one block and back, relations, statistics over the
// selection, named sets and named selections, in the process of the calling method.
#include <cstddef>

#include "platform/fundus/VString.h"
#include "plugins/sdk/QzPluginInterface.h"

class calcblock;
class VDBTableContext;

// True when the selector is one of these services (the block then holds the answer). `unicode`
// is the name as the Unicode block gave it (null on the legacy path).
bool DispatchRecordSelector(int16_t selector, QzHostCallBlock* block, const QzHostCallBlockUni* unicode,
                            calcblock* calc);

// A block of the given bytes that the plug-in owns: the block and its data are malloc'ed, the
// plug-in frees both. Null when memory runs out.
QzBlock* NewPluginBlock(const void* data, size_t size);
// The bytes of a block a plug-in passed; false for a null block, a negative size or a size
// without data.
bool ReadPluginBlock(const void* handle, const uint8_t*& data, size_t& size);
// A text a call passes in one of its two text fields, at most `most` characters of the Mac form:
// the name field holds a counted Mac string (the Unicode name on the Unicode path, `unicode`
// given); the string field a zero-terminated one (the Unicode string when not empty).
enum class PluginTextField { kName, kString };
nexa::VString PluginCallText(const QzHostCallBlock& block, const QzHostCallBlockUni* unicode, PluginTextField field,
                             size_t most = 255);
// The name of a call.
inline nexa::VString PluginNameOf(const QzHostCallBlock& block, const QzHostCallBlockUni* unicode) {
  return PluginCallText(block, unicode, PluginTextField::kName);
}
// The calling process's context of a valid table (within the structure's slots, not deleted);
// null otherwise.
VDBTableContext* PluginTableContext(calcblock* calc, int32_t table);
// A text answered in the name or the string field: counted Mac text there, and zero-terminated
// UTF-16 in the Unicode block's field too on the Unicode path.
void PluginAnswerName(QzHostCallBlock& block, QzHostCallBlockUni* unicode, const nexa::VString& text);
void PluginAnswerString(QzHostCallBlock& block, QzHostCallBlockUni* unicode, const nexa::VString& text);
