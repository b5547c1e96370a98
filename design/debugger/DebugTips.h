#pragma once
// The tips of the debug window's code: the watch of a text or of one token of the code, shown as
// "name = value" on the level shown. A tip is worked out by hovering, so it must never run
// anything but a few commands that only read: an expression that calls any other command, a
// project method or a plug-in's command gives no tip.
#include "platform/fundus/VString.h"
#include "runtime/LegacyHandles.h"

struct AStackFrame;
class VDBLanguageContext;

// Whether every command of the token line is one a tip may run.
bool CheckAllowedCommands(Handle code);
// False for an empty text, one that does not parse, or one a tip may not run.
bool DescribeExpression(AStackFrame* level, VDBLanguageContext* context, const nexa::VString& text,
                        nexa::VString& out);
// The tip of the token after `position` (0-based) of the token line; the line stays the caller's.
bool DescribeToken(AStackFrame* level, VDBLanguageContext* context, Handle code, nexa::sLONG position,
                   nexa::VString& out);
