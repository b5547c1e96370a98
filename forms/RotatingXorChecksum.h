#pragma once
// The 32-bit checksum of stored chunks: each complete group of four bytes, read big-endian, is
// XORed in and the value rotated left by one bit; then each remaining byte the same way.
#include "platform/fundus/Kernel.h"

nexa::uLONG ComputeRotatingXorChecksum(const void* bytes, nexa::sLONG8 length);
