#pragma once
// The scrap: data put on the clipboard, or carried by a drag, each under a kind. Kinds are
// identifiers in reverse-DNS form, numbered by the kind manager with 16-bit codes.
//
// Headless, the public scrap is kept in the process. A window layer that reaches a system
// clipboard puts its own scrap in place (SetPublicScrap) and overrides the data operations;
// the text, picture and file operations are built on them.
#include <map>
#include <vector>

#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VObject.h"

namespace nexa {

using ScrapKind = uWORD;

// The kinds every scrap knows: text (UTF-8), pictures (the picture's stored form) and file paths
// (full paths, one a line).
extern const char* const kScrapKindText;
extern const char* const kScrapKindPicture;
extern const char* const kScrapKindFileURL;
enum : ScrapKind { kScrapCodeText = 1, kScrapCodePicture = 2, kScrapCodeFileURL = 15 };

// Kind identifiers and their codes; kinds met for the first time get the next free code from
// 0xC000 up. Each code also has the name the system's clipboard knows it by (the X11 target).
class VScrapKindManager {
 public:
  static VScrapKindManager* Get();
  // 0 for an unknown identifier when it may not be added.
  ScrapKind GetCode(const VString& identifier, bool add = true);
  bool GetIdentifier(ScrapKind code, VString& out) const;
  bool GetClipboardFormatName(ScrapKind code, VString& out) const;

 private:
  VScrapKindManager();
  std::map<ScrapKind, VString> fIdentifiers;
  ScrapKind fNext = 0xC000;
};

class VScrap : public VRefCountable {
 public:
  VScrap();

  // The data operations; a system clipboard's scrap overrides them.
  virtual bool Clear();
  virtual bool PutData(ScrapKind kind, const void* bytes, VSize size);
  // False when there is no data of that kind.
  virtual bool GetData(ScrapKind kind, std::vector<uint8_t>& out) const;
  // -1 when there is no data of that kind.
  virtual sLONG8 GetDataSize(ScrapKind kind) const;
  // The kinds held, in the order they were put.
  virtual void GetAllAvailableKinds(std::vector<ScrapKind>& out) const;

  bool HasData(ScrapKind kind) const { return GetDataSize(kind) >= 0; }
  // Marks the data as put by this process; SamePID answers whether the scrap holds that mark.
  bool PutPID();
  bool SamePID() const;

  bool HasText() const { return HasData(kScrapCodeText); }
  bool GetText(VString& out) const;
  // Mode 2 replaces text already there; other modes add to it.
  bool PutText(const VString& text, sLONG mode = 2);

  bool HasPicture() const { return HasData(kScrapCodePicture); }
  bool GetPicture(std::vector<uint8_t>& out) const { return GetData(kScrapCodePicture, out); }
  bool PutPicture(const std::vector<uint8_t>& data) { return PutData(kScrapCodePicture, data.data(), data.size()); }

  bool HasFilePaths() const { return HasData(kScrapCodeFileURL); }
  sLONG CountFilePaths() const;
  // 1-based; false outside 1..count.
  bool GetFilePath(sLONG index, VFilePath& out) const;
  // The only file path / one more.
  bool PutFilePath(const VFilePath& path);
  bool AppendFilePath(const VFilePath& path);

  // The clipboard of the program: the scrap kept in the process unless another was put in place.
  static VScrap* GetPublicScrap();
  // Retained; null goes back to the scrap of the process.
  static void SetPublicScrap(VScrap* scrap);

 protected:
  ~VScrap() override;

 private:
  void GetFilePaths(std::vector<VString>& out) const;
  bool PutFilePaths(const std::vector<VString>& paths);

  std::vector<std::pair<ScrapKind, std::vector<uint8_t>>> fData;
};

// A scrap of the process alone, never the system's clipboard: the data of a drag, a copy made
// within the program.
class VPrivateScrap : public VScrap {
 public:
  VPrivateScrap();

 protected:
  ~VPrivateScrap() override;
};

// The scrap of the drag in progress, which the clipboard commands read during a drop.
class VDragAndDrop {
 public:
  // Null when no drag is in progress.
  static VScrap* GetScrap();
  // The drag layer sets it for the time of a drag (retained; null when it ends).
  static void SetScrap(VScrap* scrap);
};

}  // namespace nexa
