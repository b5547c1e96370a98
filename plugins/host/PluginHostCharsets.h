#pragma once
// Host services 673 and 674 for plug-ins: a text to the bytes of a character set and back, on the
// program's text converters (character sets by their number in the converters' list); 424 text
// between the Mac character set, UTF-16 and the Windows code page; 657 a value bag stored in a
// BLOB as XML text. The source comes as a QzBlock in the handle, the result as a new QzBlock in
// the text handle that the plug-in frees; for 673 and 674 longValue gives the most bytes the
// plug-in takes and answers the bytes written.
#include "plugins/sdk/QzPluginInterface.h"

// True when the selector is one of these services (the block then holds the answer).
bool DispatchCharsetSelector(int16_t selector, QzHostCallBlock* block);
