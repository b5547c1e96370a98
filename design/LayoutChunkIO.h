#pragma once
// Typed reading and writing of the fields of one chunk of a form layout resource. Both keep the
// first error of the chunk engine: after it every transfer does nothing, so a record is read or
// written as a plain sequence of fields and the error is asked once at the end. Numbers are in
// the file's byte order (the writer's own unless the file was opened in the other order).
#include <string>

#include "legacy/compat/IFFFile.h"
#include "legacy/compat/LegacyRect.h"

class LayoutChunkReader {
 public:
  explicit LayoutChunkReader(IFFGroupContext* context) : fContext(context) {}
  IFFGroupContext* GetContext() const { return fContext; }
  nexa::sLONG Error() const { return fError; }
  bool IsSwapped() const { return fContext->swap != 0; }
  nexa::sLONG BytesLeft() const { return IFFChunkBytesLeft(fContext); }
  // No error so far and bytes left in the chunk: the test of fields added in later versions.
  bool More() const { return fError == 0 && BytesLeft() > 0; }

  void Bytes(void* buffer, nexa::sLONG count);
  void Skip(nexa::sLONG count);
  void Byte(nexa::uBYTE& out);
  void Word(nexa::sWORD& out);
  void Long(nexa::sLONG& out);
  // Two 32-bit values, low half first.
  void Mask(nexa::uLONG8& out);
  void Rect(LegacyRect& out);
  // Length byte and legacy text, at most maxLength characters kept.
  void PString(nexa::VString& out, nexa::sLONG maxLength);
  // The raw length-prefixed bytes (256-byte buffer), with the pad byte after an even length.
  void PaddedPString(nexa::uBYTE* buffer256);
  void RawPString(nexa::uBYTE* buffer256);
  // 32-bit count n, then n UTF-16 units and a terminating 0 unit when n > 0.
  void UniString(nexa::VString& out);
  void Fail(nexa::sLONG error) {
    if (fError == 0) fError = error;
  }

 private:
  IFFGroupContext* fContext;
  nexa::sLONG fError = 0;
};

class LayoutChunkWriter {
 public:
  explicit LayoutChunkWriter(IFFGroupContext* context) : fContext(context) {}
  nexa::sLONG Error() const { return fError; }
  IFFGroupContext* GetContext() const { return fContext; }
  bool IsSwapped() const { return fContext->swap != 0; }

  // Opens a chunk of unknown size; End patches it.
  void Begin(nexa::sLONG tag);
  nexa::sLONG End();
  void Bytes(const void* data, nexa::sLONG count);
  void Byte(nexa::uBYTE value);
  void Word(nexa::sWORD value);
  void Long(nexa::sLONG value);
  void Mask(nexa::uLONG8 value);
  void Rect(const LegacyRect& r);
  // Length byte and at most 255 bytes of legacy text.
  void PString(const nexa::VString& text);
  void RawPString(const nexa::uBYTE* pstring);
  // The Pascal string and a zero pad byte after an even length.
  void PaddedPString(const nexa::uBYTE* pstring);
  void UniString(const nexa::VString& text);
  void Fail(nexa::sLONG error) {
    if (fError == 0) fError = error;
  }

 private:
  IFFGroupContext* fContext;
  nexa::sLONG fError = 0;
};

constexpr nexa::sLONG LayoutTag(const char (&t)[5]) { return IFFTag(t[0], t[1], t[2], t[3]); }
