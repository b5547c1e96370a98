#pragma once
// The BLOB of a command parameter, read and changed in place: each change takes the value's
// block, edits it and stores it back with the same block, so that writing a few bytes into a
// large BLOB copies nothing. Results are data-source codes (0; -2 not a BLOB; -3 no memory;
// -5 a range past the end; -6 the parameter cannot be written).
#include "language/interpreter/CommandCall.h"
#include "runtime/LegacyHandles.h"

class VDataSource;

class VDataSource_blob_link {
 public:
  // Literals are read but never written.
  VDataSource_blob_link(const CommandCall& call, nexa::sLONG n);
  ~VDataSource_blob_link();
  VDataSource_blob_link(const VDataSource_blob_link&) = delete;
  VDataSource_blob_link& operator=(const VDataSource_blob_link&) = delete;

  bool IsBound() const { return fSource != nullptr; }
  // True when the value is a BLOB. Otherwise, for writing, it becomes an empty BLOB (the answer
  // says whether it did); for reading the type error of a BLOB is raised and false answered.
  bool EnsureBlob(bool forWrite);

  nexa::sWORD GetSize(nexa::sLONG* out);
  nexa::sWORD SetSize(nexa::sLONG size, bool fill, uint8_t fillByte);
  // Grows the BLOB as needed; a gap between its end and the offset becomes zero bytes.
  nexa::sWORD WriteAt(nexa::sLONG offset, const void* bytes, nexa::sLONG length);
  // The BLOB becomes exactly these bytes.
  nexa::sWORD Assign(const void* bytes, nexa::sLONG length);
  nexa::sWORD Append(const void* bytes, nexa::sLONG length);
  // -5 when offset + length passes the size.
  nexa::sWORD ReadAt(nexa::sLONG offset, void* buffer, nexa::sLONG length);
  // Opens count bytes at the offset (left as they were: fill them); past the end the size
  // becomes offset + count with zero bytes in between.
  nexa::sWORD InsertAt(nexa::sLONG offset, nexa::sLONG count);
  nexa::sWORD FillAt(nexa::sLONG offset, uint8_t fillByte, nexa::sLONG count);
  // Nothing at or past the end; a range past the end cuts the BLOB at the offset.
  nexa::sWORD DeleteAt(nexa::sLONG offset, nexa::sLONG count);
  nexa::sWORD MakeEmpty();
  // The BLOB's own block (null when empty or not a BLOB), valid until the next change.
  Handle GetBlobHandle();
  // A copy of the bytes in a new handle (null for an empty BLOB); the caller disposes it.
  nexa::sWORD GetHandleCopy(Handle* out);
  // The BLOB's contents become the handle's bytes; with takeOver the BLOB keeps the handle,
  // else a copy. Failures raise the command error of a BLOB; answers success.
  bool SetBlobHandle(Handle handle, bool takeOver);

  // The command's block, for the errors callers raise.
  const CommandCall& GetCall() const { return fCall; }

 private:
  template <class Edit>
  nexa::sWORD Change(Edit edit);

  const CommandCall& fCall;
  VDataSource* fSource;
  bool fWritable;  // a reference, not a literal
};
