#pragma once
// The program's own pictures that generated forms show (button and band pictures under its
// Resources folder) are copied into the host database's picture library, so that the form finds
// them wherever the application goes.
#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"

// The library's number of the program's picture at the path (under its Resources folder), put
// there under the path as its name the first time; 0 when the program or the library has none,
// or when its number would be above `highest` (then nothing is added).
nexa::sLONG ImportProgramPicture(const nexa::VString& path, nexa::sLONG highest = 0x7FFFFFFF);
// A button's format with each reference "#PATH" to a program picture replaced by the library's
// "?N"; a picture that cannot be copied keeps its reference.
nexa::VString ImportFormatPictures(const nexa::VString& format);
