// The graph commands: a graph of arrays drawn into a picture variable, and its settings changed
// and drawn again, through the stylesheets of the XSL folder.
#include <filesystem>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/VGraphSVG.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VTask.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/StandardFolder.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;

namespace {

constexpr nexa::sWORD kGraphSyntaxErrorUnsupported = 21;
constexpr sLONG kXSLFolderKind = 12;
constexpr nexa::VError kErrNoXSLFolder = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 208);

// The SVG renderer stands in for the outside SVG component: without it, or without a picture
// variable to draw into, the commands are not available.
bool CanDrawGraph(const CommandCall& call) {
  auto factory = nexa::VRefPtr<nexa::VPictureCodecFactory>::Adopt(nexa::VPictureCodecFactory::RetainFactory());
  auto svg = nexa::VRefPtr<nexa::VPictureCodec>::Adopt(
      factory ? factory->RetainDecoderByIdentifier(nexa::VString(nexa::sCodec_svg)) : nullptr);
  if (svg && GetParameterType(call, 1) == VT_PICTURE) return true;
  ReportSyntaxError(call.block, kGraphSyntaxErrorUnsupported, call.block ? call.block->GetTableNumber() : 0);
  return false;
}

void DrawGraph(CommandCall& call, bool settingsCommand) {
  if (!CanDrawGraph(call)) return;
  VGraphSVG* graph = VGraphSVG::GetProcessGraphSVG(call);
  bool ok = graph && (settingsCommand ? graph->SetGraphSettingsFromCommand(call) : graph->SetGraphFromCommand(call));
  if (ok) {
    const std::filesystem::path folder = GetStandardFolder(kXSLFolderKind, false, GetCallDatabase(call));
    nexa::VPicture picture;
    bool missingFolder = false;
    ok = graph->RenderGraphPicture(settingsCommand, folder, picture, nullptr, &missingFolder);
    if (missingFolder) {
      nexa::VTask::GetCurrent()->PushRetainedError(new nexa::VErrorBase(kErrNoXSLFolder));
      if (call.block) SetPendingLanguageErrorCode(call.block->CheckPushedError());
    }
    if (ok) ok = SetPictureParameter(call, 1, picture);
  }
  SetOKVariable(call, ok);
}

}  // namespace

// 169
void Command_169(CommandCall& call, sLONG) { DrawGraph(call, false); }

// 298
void Command_298(CommandCall& call, sLONG) { DrawGraph(call, true); }
