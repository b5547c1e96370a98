#pragma once
// The AR block compressor: LZ77 over an 8 KiB dictionary with static Huffman codes per block,
// in the -lh5- bit stream of the LHA archives. The stream carries no length of its own: the
// expander is told how many bytes to produce.
#include "platform/fundus/Kernel.h"

// The length of the stream written into `destination`, which must hold twice the source's
// length; -108 when working memory fails or the stream would not fit there.
nexa::sLONG ARCompressBlock(const void* source, nexa::sLONG sourceLength, void* destination);
// The bytes produced (the expected length) into `destination`, which holds that many; fewer
// when the stream is damaged beyond reading (a code no table holds); -108 when working memory
// fails. Past the end of the source it reads zero bits, so it never reads beyond it.
nexa::sLONG ARExpandBlock(const void* source, nexa::sLONG sourceLength, void* destination, nexa::sLONG expectedLength);
