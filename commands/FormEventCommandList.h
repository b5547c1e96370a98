#pragma once
// Commands that tell a method about the form event it runs for.
#define QZ_FORM_EVENT_COMMANDS QZ_BUILT_COMMAND(GetFormEventCommand)
