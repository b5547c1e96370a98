#pragma once
// The program's clipboard as plug-ins reach it (host selector QZ_HOST_CLIPBOARD): their text,
// style runs and pictures on the toolkit's public scrap, so that other programs see them (a
// picture's PNG image as image/png) and what other programs put there comes back.
#include "plugins/sdk/QzPluginInterface.h"

// Answers the call block of selector QZ_HOST_CLIPBOARD.
void AnswerPluginClipboard(QzHostCallBlock& b);
