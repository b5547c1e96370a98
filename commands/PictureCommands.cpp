// Picture values read, encoded and transformed: their data size, size and end position, the bytes
// of a codec's encoding in a BLOB, picture files, thumbnails, combinations, transforms and
// source file names.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <memory>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DocumentParameters.h"
#include "commands/VDataSource_blob_link.h"
#include "language/values/ValueCell.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/fundus/VFile.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureData_Meta.h"
#include "platform/pictor/VPictureDrawSettings.h"
#include "platform/vuzorere/MacSystem.h"
#include "platform/winsys/WindowServer.h"
#include "runtime/QzFileDialog.h"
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

// --- reading, thumbnails, combining and transforming -----------------------------------------

namespace {

constexpr sLONG kThumbnailDefaultSize = 48;
enum : sLONG {
  kTransformReset = 0, kTransformScale = 1, kTransformTranslate = 2, kTransformFlipH = 3, kTransformFlipV = 4,
  kTransformRotate = 5, kTransformShear = 9, kTransformCrop = 100, kTransformGray = 101, kTransformMatrix = 1969,
  kTransformAlpha = 1972
};

double OptionalRealParameter(const CommandCall& call, sLONG n, double otherwise) {
  return n <= call.parameterCount ? GetRealParameter(call, n) : otherwise;
}

// The picture with the transform applied after its matrix.
void AppendToMatrix(VPicture& picture, const nexa::VAffineTransform& transform) {
  picture.GetSettings().GetPictureMatrix().Multiply(transform, nexa::kAffineAppend);
}

// The transformed picture; empty for an operator it does not know.
VPicture TransformedPicture(const CommandCall& call, const VPicture& source, sLONG op) {
  VPicture result;
  switch (op) {
    case kTransformReset:
    case kTransformScale:
    case kTransformTranslate:
    case kTransformFlipH:
    case kTransformFlipV:
    case kTransformRotate:
    case kTransformShear:
    case kTransformMatrix:
    case kTransformAlpha: result.FromVPicture_Retain(source); break;
    default: break;
  }
  nexa::VAffineTransform t;
  switch (op) {
    case kTransformReset: result.ResetMatrix(); break;
    case kTransformScale: {
      const double x = OptionalRealParameter(call, 3, 1), y = OptionalRealParameter(call, 4, 1);
      if (x >= 0 && y >= 0) result.GetSettings().GetPictureMatrix().Scale(x, y, nexa::kAffineAppend);
      break;
    }
    case kTransformTranslate:
      result.GetSettings().GetPictureMatrix().Translate(OptionalRealParameter(call, 3, 1), OptionalRealParameter(call, 4, 1),
                                                       nexa::kAffineAppend);
      break;
    case kTransformFlipH:
    case kTransformFlipV:
      t.Scale(op == kTransformFlipH ? -1 : 1, op == kTransformFlipH ? 1 : -1);
      result.MultiplyMatrix(t, nexa::kAffinePrepend);
      break;
    case kTransformRotate:
      OptionalRealParameter(call, 4, 0);
      OptionalRealParameter(call, 5, 0);
      t.Rotate(OptionalRealParameter(call, 3, 1));
      AppendToMatrix(result, t);
      break;
    case kTransformShear: {
      t.Shear(OptionalRealParameter(call, 3, 0), OptionalRealParameter(call, 4, 0));
      AppendToMatrix(result, t);
      nexa::VRefPtr<nexa::VPictureData> display = nexa::VRefPtr<nexa::VPictureData>::Adopt(result.RetainPictDataForDisplay());
      if (display) {
        const nexa::VRect bounds = result.GetSettings().GetPictureMatrix().TransformRect(
            nexa::VRect(0, 0, display->GetWidth(), display->GetHeight()));
        result.Translate(-bounds.GetLeft(), -bounds.GetTop());
      }
      break;
    }
    case kTransformCrop: {
      if (call.parameterCount != 6) break;
      const sLONG left = GetLongParameter(call, 3), top = GetLongParameter(call, 4);
      sLONG width = GetLongParameter(call, 5), height = GetLongParameter(call, 6);
      nexa::VRefPtr<nexa::VPictureData> display = nexa::VRefPtr<nexa::VPictureData>::Adopt(source.RetainPictDataForDisplay());
      if (left < 0 || top < 0 || !display) break;
      width = std::min(width, display->GetWidth() - left);
      height = std::min(height, display->GetHeight() - top);
      if (width <= 0 || height <= 0) break;
      nexa::VRefPtr<nexa::VPictureData> part = nexa::VRefPtr<nexa::VPictureData>::Adopt(
          display->CreateSubPicture(nexa::VRect(left, top, width, height), &source.GetSettings()));
      if (part) result.FromVPictureData(part.Get());
      break;
    }
    case kTransformGray: {
      nexa::VRefPtr<nexa::VPictureData> display = nexa::VRefPtr<nexa::VPictureData>::Adopt(source.RetainPictDataForDisplay());
      nexa::VRefPtr<nexa::VPictureData> gray =
          display ? nexa::VRefPtr<nexa::VPictureData>::Adopt(display->ConvertToGray()) : nullptr;
      if (gray) {
        result.FromVPictureData(gray.Get());
        result.GetSettings() = source.GetSettings();
      }
      break;
    }
    case kTransformMatrix: {
      double v[6];
      for (sLONG i = 0; i < 6; ++i) v[i] = OptionalRealParameter(call, 3 + i, 0);
      const sLONG order = call.parameterCount >= 9 ? GetLongParameter(call, 9) : 0;
      result.MultiplyMatrix(nexa::VAffineTransform(v[0], v[1], v[2], v[3], v[4], v[5]), order);
      break;
    }
    case kTransformAlpha:
      result.GetSettings().SetAlphaBlend(nexa::uBYTE(sLONG(OptionalRealParameter(call, 3, 255)) & 0xFF));
      break;
    default: break;
  }
  return result;
}

}  // namespace

// Read picture file(path; picture{; *}).
void Command_678(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::VFilePath path;
  const bool named = text.IsEmpty() ? ChoosePictureFile(call, false, path) : ResolvePath(call, text, path);
  bool ok = false;
  if (named) {
    nexa::VRefPtr<nexa::VFile> file = nexa::VRefPtr<nexa::VFile>::Adopt(new nexa::VFile(path));
    VPicture picture;
    if (file->Exists()) {
      picture.FromVFile(*file, IsStarParameter(call, 3));
      path.GetPath(text);
      ok = !picture.IsEmpty();
    } else {
      text.Clear();
    }
    SetPictureParameter(call, 2, picture);
  }
  SetDocumentVariable(call, text);
  SetOKVariable(call, ok);
}

// Create thumbnail(picture; thumbnail{; width{; height{; mode{; depth}}}}).
void Command_679(CommandCall& call, sLONG) {
  if (call.parameterCount < 2) return;
  const VPicture source = PictureParameter(call, 1);
  sLONG width = call.parameterCount >= 3 ? GetLongParameter(call, 3) : kThumbnailDefaultSize;
  sLONG height = call.parameterCount >= 4 ? GetLongParameter(call, 4) : kThumbnailDefaultSize;
  const sLONG mode = call.parameterCount >= 5 ? GetLongParameter(call, 5) : 6;
  if (call.parameterCount >= 6) GetLongParameter(call, 6);  // the depth is not used
  if (GetPendingLanguageErrorCode() != 0) return;
  if (width < 1) width = kThumbnailDefaultSize;
  if (height < 1) height = kThumbnailDefaultSize;
  const nexa::sWORD mosaic = mode == 5 ? 7 : mode == 6 ? 8 : 5;
  std::unique_ptr<VPicture> thumbnail(
      source.BuildThumbnail(width, height, mosaic, false, nexa::VColor(255, 255, 255, 255)));
  SetPictureParameter(call, 2, thumbnail ? *thumbnail : VPicture());
}

// Combine pictures(result; first; operator; second{; dx{; dy}}).
void Command_987(CommandCall& call, sLONG) {
  VPicture result;
  if (call.parameterCount >= 4) {
    const VPicture first = PictureParameter(call, 2);
    const sLONG op = GetLongParameter(call, 3);
    const VPicture second = PictureParameter(call, 4);
    const sLONG dx = call.parameterCount >= 5 ? GetLongParameter(call, 5) : 0;
    const sLONG dy = call.parameterCount >= 6 ? GetLongParameter(call, 6) : 0;
    if (GetPendingLanguageErrorCode() != 0) return;
    // The second picture of a superimposition is moved by the offsets.
    nexa::VRefPtr<nexa::VPictureData> combined;
    if (op >= 1 && op <= 3)
      combined = nexa::VRefPtr<nexa::VPictureData>::Adopt(
          op == 3 ? nexa::VPictureData_Meta::Create(first, second, nexa::VPictureData_Meta::kSuperimposed, dx, dy)
                  : nexa::VPictureData_Meta::Create(first, second, op == 1 ? nexa::VPictureData_Meta::kSideBySide
                                                                           : nexa::VPictureData_Meta::kStacked));
    if (combined) result.FromVPictureData(combined.Get());
  }
  SetPictureParameter(call, 1, result);
}

// Transform picture(picture; operator{; operands}).
void Command_988(CommandCall& call, sLONG) {
  if (call.parameterCount < 2) {
    SetPictureParameter(call, 1, VPicture());
    return;
  }
  const VPicture source = PictureParameter(call, 1);
  const sLONG op = GetLongParameter(call, 2);
  if (GetPendingLanguageErrorCode() != 0) return;
  const VPicture result = TransformedPicture(call, source, op);
  if (GetPendingLanguageErrorCode() != 0) return;
  SetPictureParameter(call, 1, result);
}

// Picture file name(picture) -> its source file's name.
void Command_1171(CommandCall& call, sLONG) {
  const VPicture picture = PictureParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  SetTextResult(call, picture.GetSourceFileName());
}

// Set picture file name(picture; name).
void Command_1172(CommandCall& call, sLONG) {
  VPicture picture = PictureParameter(call, 1);
  VString name;
  GetTextParameter(call, 2, name);
  if (GetPendingLanguageErrorCode() != 0) return;
  picture.SetSourceFileName(name);
  SetPictureParameter(call, 1, picture);
}

bool ChoosePictureFile(const CommandCall& call, bool save, nexa::VFilePath& outPath) {
  std::vector<VString> extensions;
  nexa::VPictureCodecFactoryRef factory;
  if (save) factory->BuildPutFileFilter(extensions);
  else factory->BuildGetFileFilter(extensions);
  VString types;
  for (const VString& extension : extensions) {
    if (!types.IsEmpty()) types.AppendUniChar(u';');
    types.AppendString(extension);
  }
  std::vector<nexa::VFilePath> chosen;
  if (!ShowFileDialog(GetDatabaseFolderPath(call), VString(), types, VString(), save ? kFileDialogSave : 0, chosen, 0) ||
      chosen.empty())
    return false;
  outPath = chosen.front();
  return true;
}

// --- sounds ----------------------------------------------------------------------------------

namespace {

// The player left playing by the last Play sound that did not wait; stopped by the next one.
pid_t gSoundPlayer = 0;

void StopSoundPlayer() {
  if (gSoundPlayer <= 0) return;
  ::kill(gSoundPlayer, SIGTERM);
  ::waitpid(gSoundPlayer, nullptr, 0);
  gSoundPlayer = 0;
}

// The first of the players found in PATH.
std::string FindSoundPlayer() {
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "/usr/bin:/bin";
  for (const char* player : {"paplay", "aplay"}) {
    size_t start = 0;
    while (start <= folders.size()) {
      const size_t end = std::min(folders.find(':', start), folders.size());
      const std::string candidate = folders.substr(start, end - start) + "/" + player;
      if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
  }
  return std::string();
}

}  // namespace

// Beep{(value)}: nothing for 0 or less.
void Command_151(CommandCall& call, sLONG) {
  if (call.parameterCount >= 1 && GetLongParameter(call, 1) <= 0) return;
  vuzorere::SysBeep(1);
  if (nexa::IWindowServer* server = nexa::GetWindowServer()) server->Bell();
}

// Play sound(file{; async}): through paplay or aplay, waiting for its end unless asked not to.
void Command_290(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  if (GetPendingLanguageErrorCode() != 0) return;
  StopSoundPlayer();
  nexa::VFilePath path;
  const bool found = ResolvePath(call, text, path) && nexa::VFile(path).Exists();
  SetOKVariable(call, found);
  if (!found) return;
  nexa::IWindowServer* server = nexa::GetWindowServer();
  const std::string player = FindSoundPlayer();
  if (!server || server->GetKind() == nexa::EWindowServerKind::Headless || player.empty()) {
    std::cerr << "qzdeskrun: Play sound: " << (player.empty() ? "no sound player (paplay, aplay)" : "no display")
              << "; not played: " << path.GetPosixPathUTF8() << "\n";
    return;
  }
  const std::string file = path.GetPosixPathUTF8();
  std::vector<char*> argv{const_cast<char*>(player.c_str()), const_cast<char*>(file.c_str()), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, player.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    SetOKVariable(call, false);
    return;
  }
  if (call.parameterCount >= 2) {
    gSoundPlayer = pid;
    return;
  }
  ::waitpid(pid, nullptr, 0);
}
