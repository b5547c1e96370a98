#pragma once
// The EA IFF-85 chunk engine: chunk files written and read one at a time through a chain of
// group contexts that the caller keeps on its own stack, readers driven by a client frame of
// four group callbacks. The engine knows nothing of a document's contents.
//
// A chunk is an 8-byte header (ID, signed 32-bit size that leaves the pad out), the data and one
// zero pad byte after odd data. 'FORM', 'LIST', 'CAT ' and 'PROP' are groups: their data starts
// with a 4-byte subtype and nests chunks. A file is one top-level 'FORM', 'LIST' or 'CAT '.
// Headers, subtypes and the numbers clients write are in the writer's byte order; the reader
// takes the order from the first header and swaps what it reads through the word and long
// readers. Every operation answers a code of the table below and never raises.
#include "platform/fundus/VMemory.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VFileDesc;
class VStream;
}  // namespace nexa

// Codes of the engine (0 is success).
constexpr nexa::sLONG kIFFEndMark = -1;       // no more chunks in this context
constexpr nexa::sLONG kIFFDone = -2;          // a client callback asks to stop
constexpr nexa::sLONG kIFFIOError = -3;       // the file could not be read, written or positioned
constexpr nexa::sLONG kIFFNotIFF = -4;        // shorter than one header, or no FORM/LIST/CAT at the top
constexpr nexa::sLONG kIFFNoFile = -5;        // for clients; the engine never answers it
constexpr nexa::sLONG kIFFClientError = -6;   // out of order, bad arguments, a size or bound passed
constexpr nexa::sLONG kIFFBadForm = -7;       // a client found a FORM's contents malformed
constexpr nexa::sLONG kIFFShortChunk = -8;    // more bytes asked than the chunk has left
constexpr nexa::sLONG kIFFBadIFF = -9;        // malformed structure

// A size (or a writer's bound) not known yet; the writer patches it when the chunk ends.
constexpr nexa::sLONG kIFFSizeUnknown = nexa::sLONG(0x80000001u);

constexpr nexa::sLONG IFFTag(char a, char b, char c, char d) { return nexa::sLONG(nexa::MakeOsType(a, b, c, d)); }
constexpr nexa::sLONG kIFF_FORM = IFFTag('F', 'O', 'R', 'M');
constexpr nexa::sLONG kIFF_LIST = IFFTag('L', 'I', 'S', 'T');
constexpr nexa::sLONG kIFF_CAT = IFFTag('C', 'A', 'T', ' ');
constexpr nexa::sLONG kIFF_PROP = IFFTag('P', 'R', 'O', 'P');

// The file record: a toolbox file descriptor (owned), a memory handle holding the data from a
// start offset, or a stream whose data begins at a start offset (the stream class's record).
struct IFFFile {
  nexa::VFileDesc* fileDesc = nullptr;
  nexa::VHandle memory = nullptr;
  nexa::sLONG start = 0;     // where the IFF data begins in the handle or the stream
  nexa::sLONG position = 0;  // memory: the read/write position after start
  nexa::sLONG dataSize = 0;  // memory: data bytes after start
  nexa::sLONG capacity = 0;  // memory: bytes available in the handle after start
  nexa::sLONG tag = 0;       // 'BPTR' while open
  nexa::VStream* stream = nullptr;  // not owned
};

struct IFFClientFrame;

// One open group. Position and bound are offsets from the start of the IFF data.
struct IFFGroupContext {
  IFFGroupContext* parent = nullptr;
  IFFClientFrame* frame = nullptr;
  IFFFile* file = nullptr;
  nexa::sLONG position = 0;
  nexa::sLONG bound = 0;       // kIFFSizeUnknown while a writer's limit is unknown
  nexa::sLONG chunkID = 0;     // 0: no chunk open; negative: the code of the last failed header read
  nexa::sLONG chunkSize = 0;
  nexa::sLONG subtype = 0;     // of the current group chunk (readers)
  nexa::sLONG bytesSoFar = 0;  // data bytes read or written in the current chunk
  nexa::uBYTE swap = 0;        // the file is in the other byte order
};

using IFFCallback = nexa::sLONG (*)(IFFGroupContext* context);

// The reader's callbacks, each given the context in which the group just found is the current
// chunk (header and subtype read). A client's own reading state follows them: derive from it.
struct IFFClientFrame {
  IFFCallback list = nullptr;
  IFFCallback prop = nullptr;
  IFFCallback form = nullptr;
  IFFCallback cat = nullptr;
};

// --- file records ---
IFFFile* IFFOpenMemoryFile(nexa::VHandle handle, nexa::sLONG startOffset);
IFFFile* IFFOpenFileDesc(nexa::VFileDesc* adopted);
// The IFF data begins at startOffset of the stream (kept by the caller).
IFFFile* IFFOpenStreamFile(nexa::VStream* stream, nexa::sLONG startOffset);
// A memory record trims its handle to start + data size; a descriptor record closes the file.
nexa::sLONG IFFCloseFile(IFFFile* file);
// Bytes read (0 at the end of a memory file) or a negative code of the file layer.
nexa::sLONG IFFFileRead(IFFFile* file, void* buffer, nexa::sLONG count);
nexa::sLONG IFFFileWrite(IFFFile* file, const void* data, nexa::sLONG count);
// mode 1: from the start of the IFF data; 3: from the current position. A memory target past the
// data clamps to its end and answers -39; a negative one clamps to 0 and answers -40.
nexa::sLONG IFFFileSeek(IFFFile* file, nexa::sLONG offset, nexa::sLONG mode);
nexa::sLONG IFFFileSize(IFFFile* file);  // data bytes, or a negative code

// --- writing ---
nexa::sLONG IFFOpenWrite(IFFFile* file, IFFGroupContext* context, nexa::sLONG limit);
// Writes the file in the other byte order: headers, subtypes and what the typed writers below
// put are swapped. Called right after IFFOpenWrite; the groups opened under it inherit it.
void IFFSetOtherByteOrder(IFFGroupContext* context);
nexa::sLONG IFFPutChunkHeader(IFFGroupContext* context, nexa::sLONG id, nexa::sLONG size);
nexa::sLONG IFFWriteBytes(IFFGroupContext* context, const void* data, nexa::sLONG count);
nexa::sLONG IFFPutChunkEnd(IFFGroupContext* context);
nexa::sLONG IFFPutChunk(IFFGroupContext* context, nexa::sLONG id, nexa::sLONG size, const void* data);
nexa::sLONG IFFOpenWriteGroup(IFFGroupContext* parent, IFFGroupContext* context);
nexa::sLONG IFFStartWriteGroup(IFFGroupContext* parent, nexa::sLONG groupID, nexa::sLONG size, nexa::sLONG subtype,
                               IFFGroupContext* context);
nexa::sLONG IFFEndWriteGroup(IFFGroupContext* context);
// A Pascal string in the legacy character set (at most 255 bytes), unpadded.
nexa::sLONG IFFWritePString(IFFGroupContext* context, const nexa::VString& text);
// Numbers in the file's byte order (the writer's own unless IFFSetOtherByteOrder).
nexa::sLONG IFFWriteByte(IFFGroupContext* context, nexa::uBYTE value);
nexa::sLONG IFFWriteWord(IFFGroupContext* context, nexa::sWORD value);
nexa::sLONG IFFWriteLong(IFFGroupContext* context, nexa::sLONG value);

// --- reading ---
nexa::sLONG IFFOpenRead(IFFFile* file, IFFGroupContext* context, IFFClientFrame* frame);
nexa::sLONG IFFOpenReadGroup(IFFGroupContext* parent, IFFGroupContext* context);
nexa::sLONG IFFCloseReadGroup(IFFGroupContext* context);
// The next chunk's ID (positive) or a code, also kept as the context's chunk ID.
nexa::sLONG IFFGetChunkHeader(IFFGroupContext* context);
// As IFFGetChunkHeader, but a nested FORM, LIST or CAT goes at once to the frame's callback,
// whose answer becomes the result; a PROP is -9. Used inside FORMs.
nexa::sLONG IFFGetFormChunkHeader(IFFGroupContext* context);
nexa::sLONG IFFReadBytes(IFFGroupContext* context, void* buffer, nexa::sLONG count);
// IFFReadBytes, then each whole 16- or 32-bit unit reversed when the file is in the other order.
nexa::sLONG IFFReadWords(IFFGroupContext* context, void* buffer, nexa::sLONG byteCount);
nexa::sLONG IFFReadLongs(IFFGroupContext* context, void* buffer, nexa::sLONG byteCount);
// Length byte and text from the legacy character set, cut to maxLength characters. The text is
// set even when the read fails (empty when no length byte was read).
nexa::sLONG IFFReadPString(IFFGroupContext* context, nexa::VString& out, nexa::sLONG maxLength);
// Length byte, text and, after an even length, the pad byte: the buffer holds the Pascal string.
nexa::sLONG IFFReadPaddedPString(IFFGroupContext* context, nexa::uBYTE* buffer256);
nexa::sLONG IFFSkipBytes(IFFGroupContext* context, nexa::sLONG count);
nexa::sLONG IFFReadFile(IFFFile* file, IFFClientFrame* frame);
// Reads the contents of the context's current LIST or CAT through the frame's callbacks.
nexa::sLONG IFFReadList(IFFGroupContext* context, IFFClientFrame* frame);
nexa::sLONG IFFIgnoreGroup(IFFGroupContext* context);
// Data bytes left in the context's current chunk.
inline nexa::sLONG IFFChunkBytesLeft(const IFFGroupContext* context) {
  return context->chunkSize - context->bytesSoFar;
}

// The 8 bytes of a double reversed (values stored in the other byte order).
double SwapDouble(const void* value);
