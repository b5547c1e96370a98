// Picture values read and encoded: their data size, their size and end position, and the bytes
// of a codec's encoding in a BLOB.
#include <vector>

#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "commands/VDataSource_blob_link.h"
#include "language/values/ValueCell.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VPicture;
using nexa::VString;

VPicture PictureParameter(const CommandCall& call, sLONG n) {
  VPicture picture;
  ValueCell cell{};
  InitValueCell(VT_UNDEFINED, 0, &cell);
  if (n <= call.parameterCount && CopyParameterValue(call, n, &cell) && cell.type == VT_PICTURE && cell.u.picture)
    picture = *cell.u.picture;
  ClearValueCell(&cell);
  return picture;
}

bool SetPictureParameter(const CommandCall& call, sLONG n, const VPicture& picture) {
  ValueCell cell;
  InitValueCell(VT_PICTURE, 0, &cell);
  cell.u.picture = new VPicture(picture);
  return SetParameterValue(call, n, &cell, VT_PICTURE);
}

namespace {

constexpr sLONG kNoMemoryMessage = 54;

// The codec that encodes the picture for the identifier: without one, the picture's own format
// when it holds a single encoding, else the program's own picture form.
nexa::VPictureCodec* RetainEncoder(const VPicture& picture, const VString& identifier, bool& outNoData) {
  outNoData = false;
  nexa::VPictureCodecFactoryRef factory;
  if (!identifier.IsEmpty()) return factory->RetainEncoderByIdentifier(identifier);
  if (picture.CountPictData() == 1) {
    nexa::VRefPtr<nexa::VPictureData> data = nexa::VRefPtr<nexa::VPictureData>::Adopt(picture.RetainNthPictData(1));
    const nexa::VPictureCodec* decoder = data ? data->GetDecoder() : nullptr;
    if (!decoder) {
      outNoData = true;
      return nullptr;
    }
    decoder->Retain();
    return const_cast<nexa::VPictureCodec*>(decoder);
  }
  return factory->RetainEncoderByIdentifier(VString(nexa::sCodec_qpct));
}

}  // namespace

// Picture size(picture) -> the bytes of its data.
void Command_356(CommandCall& call, sLONG) {
  const VPicture picture = PictureParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  SetLongResult(call, sLONG(picture.GetDataSize()));
}

// Picture properties(picture; width; height{; left; top{; mode}}).
void Command_457(CommandCall& call, sLONG) {
  const VPicture picture = PictureParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  SetLongParameter(call, 2, picture.GetWidth(false));
  SetLongParameter(call, 3, picture.GetHeight(false));
  if (call.parameterCount >= 4) SetLongParameter(call, 4, picture.GetPicEnd_PosX());
  if (call.parameterCount >= 5) SetLongParameter(call, 5, picture.GetPicEnd_PosY());
  if (call.parameterCount >= 6) SetLongParameter(call, 6, picture.GetPicEnd_TransfertMode());
}

void PictureToBlobCommand(CommandCall& call, const VString& codec) {
  const VPicture picture = PictureParameter(call, 1);
  VString identifier = codec;
  if (identifier.IsEmpty() && call.parameterCount >= 3) GetTextParameter(call, 3, identifier);
  if (GetPendingLanguageErrorCode() != 0) return;
  bool noData = false;
  nexa::VRefPtr<nexa::VPictureCodec> encoder =
      nexa::VRefPtr<nexa::VPictureCodec>::Adopt(RetainEncoder(picture, identifier, noData));
  if (!encoder) {
    SetOKVariable(call, false);
    return;
  }
  VDataSource_blob_link blob(call, 2);
  if (!blob.EnsureBlob(true)) {
    SetOKVariable(call, false);
    return;
  }
  std::vector<nexa::uBYTE> bytes;
  const bool emptied = picture.IsEmpty() && encoder->CheckIdentifier(VString(nexa::sCodec_blob));
  if (!emptied && (encoder->Encode(picture, nullptr, bytes) != nexa::VE_OK || bytes.empty())) {
    SetOKVariable(call, false);
    return;
  }
  const nexa::sWORD stored = blob.Assign(bytes.data(), sLONG(bytes.size()));
  if (stored == -3) ReportCommandError(call.block, kNoMemoryMessage, kCmdErrMemory);
  SetOKVariable(call, stored == 0);
}
