#pragma once
// The IFF-85 chunk engine over a toolbox stream: the chain of open group contexts is kept here
// (the current context is the innermost), the IFF data may begin at any offset of the stream, and
// a reader subclass overrides the four group hooks instead of giving a client frame. Format, byte
// order, codes and checks are those of IFFFile.h.
#include "legacy/compat/IFFFile.h"

class CIFF_File {
 public:
  explicit CIFF_File(nexa::VStream* stream);  // the stream stays the caller's
  virtual ~CIFF_File() = default;
  CIFF_File(const CIFF_File&) = delete;
  CIFF_File& operator=(const CIFF_File&) = delete;

  // Hooks, given the context of the group just found; the defaults answer 0. A hook that opens a
  // group closes it before it returns.
  virtual nexa::sLONG GetForm(IFFGroupContext* context);
  virtual nexa::sLONG GetCat(IFFGroupContext* context);
  virtual nexa::sLONG GetList(IFFGroupContext* context);
  virtual nexa::sLONG GetProp(IFFGroupContext* context);

  void SetStartPosition(nexa::sLONG offset) { fStart = offset; }
  bool IsOpen() const { return fOpen; }
  IFFGroupContext* GetCurrentContext() const { return fCurrent; }

  // Writing.
  nexa::sLONG OpenWrite(IFFGroupContext* context, nexa::sLONG limit);
  nexa::sLONG OpenWriteGroup(IFFGroupContext* context);
  // -6 while a chunk is still open; the parent becomes current in every case.
  nexa::sLONG CloseWriteGroup();
  nexa::sLONG PutChunkHeader(nexa::sLONG id, nexa::sLONG size);
  nexa::sLONG WriteBytes(const void* data, nexa::sLONG count);
  nexa::sLONG PutByte(nexa::uBYTE value);
  nexa::sLONG PutWord(nexa::sWORD value);
  nexa::sLONG PutLong(nexa::sLONG value);
  nexa::sLONG PutChunkEnd();
  nexa::sLONG PutChunk(nexa::sLONG id, nexa::sLONG size, const void* data);
  nexa::sLONG StartWriteGroup(nexa::sLONG groupID, nexa::sLONG size, nexa::sLONG subtype, IFFGroupContext* context);
  nexa::sLONG EndWriteGroup();
  // Byte count (32-bit), unit size 2 (32-bit), then the UTF-16 code units, native order.
  nexa::sLONG WriteString(const nexa::VString& text);

  // Reading.
  nexa::sLONG OpenRead(IFFGroupContext* context);
  nexa::sLONG OpenReadGroup(IFFGroupContext* context);
  nexa::sLONG CloseReadGroup();
  nexa::sLONG GetChunkHeader();
  nexa::sLONG GetFormChunkHeader();
  nexa::sLONG ReadBytes(void* buffer, nexa::sLONG count);
  nexa::sLONG ReadWords(void* buffer, nexa::sLONG byteCount);
  nexa::sLONG ReadLongs(void* buffer, nexa::sLONG byteCount);
  nexa::sLONG ReadString(nexa::VString& out);
  nexa::sLONG ReadFile();
  nexa::sLONG ReadList();

 private:
  struct HookFrame : IFFClientFrame {
    CIFF_File* owner = nullptr;
  };
  static nexa::sLONG FormHook(IFFGroupContext* context);
  static nexa::sLONG CatHook(IFFGroupContext* context);
  static nexa::sLONG ListHook(IFFGroupContext* context);
  static CIFF_File* Owner(IFFGroupContext* context);
  void CloseToParent();

  nexa::VStream* fStream;
  bool fOpen = false;
  IFFGroupContext* fCurrent = nullptr;
  nexa::sLONG fStart = 0;
  IFFFile fFile;
  HookFrame fHooks;
};
