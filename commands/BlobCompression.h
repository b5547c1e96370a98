#pragma once
// How a BLOB's bytes are compressed, told from its first bytes: the program's container
// (methods 1 and 2) or gzip (methods -1 best and -2 fastest, from the header's XFL byte).
#include "platform/fundus/Kernel.h"

// At least 3 bytes, beginning 1F 8B 08.
bool IsGzipBlob(const void* bytes, nexa::sLONG8 length);
// Gzip, or the container with a known method.
bool IsCompressedBlob(const void* bytes, nexa::sLONG8 length);
// The method (0 when not compressed) and the expanded size (the length itself when not
// compressed; for gzip the 32-bit size in its last four bytes).
void GetBlobCompression(const void* bytes, nexa::sLONG8 length, nexa::sLONG* method, nexa::sLONG8* expandedSize);
