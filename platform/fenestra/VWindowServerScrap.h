#pragma once
// The public scrap on the window server's clipboard (the X CLIPBOARD selection under X11):
// what the program puts there other programs can paste, and the reverse. Kinds travel as MIME
// types: text as "text/plain;charset=utf-8", design objects ("com.qz.private-...") as
// "application/x-" and their identifier, other kinds under their identifier.
#include "platform/fenestra/VScrap.h"
#include "platform/winsys/WindowServer.h"

namespace nexa {

class VWindowServerScrap : public VScrap {
 public:
  VWindowServerScrap();

  bool Clear() override;
  bool PutData(ScrapKind kind, const void* bytes, VSize size) override;
  bool GetData(ScrapKind kind, std::vector<uint8_t>& out) const override;
  sLONG8 GetDataSize(ScrapKind kind) const override;
  void GetAllAvailableKinds(std::vector<ScrapKind>& out) const override;

  static std::string MimeTypeOfKind(ScrapKind kind);
  static ScrapKind KindOfMimeType(const std::string& mimeType);

 protected:
  ~VWindowServerScrap() override;

 private:
  // What the program put, all sent again when one kind is added.
  std::vector<WSClipboardItem> fItems;
};

}  // namespace nexa
