#pragma once
// Styled text outside the form objects: a text broken into the lines an area would show.
#define QZ_STYLED_TEXT_COMMANDS QZ_BUILT_COMMAND(TextToLinesCommand)
