#pragma once
// The label document file (".qlb"): an IFF-85 FORM 'ETIQ' in the writer's byte order (on this
// machine little-endian, so 'FORM' is the bytes "MROF"), read in either order. Chunks: 'Desc'
// (version, element count), 'Bloc' (the layout), 'PRNT' (the print record), then per element its
// 'PICT', 'FFTS' and 'TEXT' data and its 'Elem'. Version 67 is written; 65 and 6 are read too.
// Every length read from a file is bounded by its chunk and by its field's width, and an element
// is stored only within the count 'Desc' announced (at most 500).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

class CIFF_File;
class LabelDocument;

constexpr nexa::sLONG kLabelFormType = nexa::sLONG(0x45544951);  // 'ETIQ'
constexpr nexa::sWORD kLabelFileVersion = 67;
constexpr nexa::sLONG kLabelBlocSize = 490;
constexpr nexa::sLONG kLabelElemSize = 151;
// Moved into the file's bounds (taken back on reading).
constexpr nexa::sWORD kLabelBoundsShiftH = 70, kLabelBoundsShiftV = 18;
// The shift of version 6 files' bounds.
constexpr nexa::sWORD kLabelVersion6ShiftH = 45;

// The whole document into an open write context (the writer's FORM is begun here): 0 or the
// first IFF error. The document is not changed.
nexa::sLONG WriteLabelDocument(const LabelDocument& document, CIFF_File& file);
// The file's bytes.
nexa::sLONG WriteLabelDocumentBytes(const LabelDocument& document, std::vector<nexa::uBYTE>& out);
// Reads a file into the document in place: 0, or the IFF error. Print settings the file brings
// replace the document's; otherwise the document's are kept. A version or count not accepted
// ends the read without error and leaves the document's elements as they were.
nexa::sLONG ReadLabelDocumentBytes(LabelDocument& document, const std::vector<nexa::uBYTE>& bytes);

// The document saved as a file: written beside it under a unique temporary name, synced, then
// renamed over it, so that a failure leaves the file as it was. 0, or the system's error number.
int SaveLabelDocumentFile(const LabelDocument& document, const std::string& path);

// Undo: the document written into the slot before a change; an undo swaps the slot and the
// document, so that a second undo redoes.
nexa::sLONG SnapshotLabelDocument(const LabelDocument& document, std::vector<nexa::uBYTE>& slot);
nexa::sLONG UndoLabelEdit(LabelDocument& document, std::vector<nexa::uBYTE>& slot);
