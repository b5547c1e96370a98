#pragma once
// Boxes of styled text drawn and measured in a painter's style through one shared, hidden text
// frame (no view, no window): one line or wrapped lines by the box's height, justification,
// vertical placement, and "..." at the end of a text too wide for its box.
#include <string>

#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

class VFrameTextEdit;
class VPainter;

// Made at toolbox start-up, deleted at shutdown; null outside.
void CreateSharedTextFrame();
void DeleteSharedTextFrame();
VFrameTextEdit* GetSharedTextFrame();

// justification: 0 left, 1 centre, 2 right. The size the text takes in the box (x, y, width,
// height); nothing happens, and the outputs stay, without the shared frame.
void MeasureStyledTextBox(VPainter* painter, const std::u16string& text, sLONG justification, sLONG x, sLONG y,
                          sLONG width, sLONG height, bool truncate, sLONG& outWidth, sLONG& outHeight,
                          bool singleLineCentred, bool printing, bool exact, bool fitLines);
// verticalPlacement: 1 centre, 2 bottom, else top.
void DrawStyledTextBox(VPainter* painter, const std::u16string& text, sLONG justification, sLONG verticalPlacement,
                       sLONG x, sLONG y, sLONG width, sLONG height, bool truncate, bool exactOrPicture,
                       bool singleLineCentred, bool printing);
// The text cut so that it and "..." fit the width (the shared frame holds the last text measured).
std::u16string TruncateWithEllipsis(const std::u16string& text, sLONG maxWidth);

}  // namespace oldbox
