#pragma once
// A command's parameters checked before compiled code calls it, as the interpreter's parse checks
// them against the command's syntax: a parameter of the wrong kind is the line's error 59 naming
// the kinds that were expected, not the command's own error.
#include "platform/fundus/Kernel.h"

struct CompiledProcessFrame;
struct ValueCell;

// Walks the syntax of the command over the cells as the command service takes them (values,
// variable designations, field references, operator cells). Where one does not fit, raises 59
// with the kinds the walk tried there, or 58 when the syntax takes fewer parameters, as an
// interpreted line raises it, and answers true. A value whose kind is not known here (a field's,
// a variable that cannot be resolved) fits, and the command checks it itself.
bool CompiledCommandParametersRefused(CompiledProcessFrame* frame, nexa::sLONG command, nexa::sLONG count,
                                      ValueCell* const* parameters);
