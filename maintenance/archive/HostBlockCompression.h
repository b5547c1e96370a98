#pragma once
// The host's block service, as the legacy toolbox asks it: method 1 LZ3A, any other AR.
// Compressing answers the compressed size (0 when the block does not shrink; the destination
// holds 65,536 bytes); expanding answers the bytes produced (0 on failure).
#include "platform/fundus/Kernel.h"

nexa::sLONG HostBlockCompression(bool compress, nexa::sLONG method, const void* source, nexa::sLONG size,
                                 void* destination, nexa::sLONG destinationSize);
