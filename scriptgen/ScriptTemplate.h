// The PHP script that Tallowin writes: it takes the buyer's name and address from a posted
// payment notification and sends a blank e-mail from the buyer to the autoresponder.
#pragma once

#include <string>
#include <string_view>

// 39 lines joined by CR LF, no line end after the last; its one "%s" takes the address.
extern const char ScriptTemplate[];

// The template with the address in place of "%s", a backslash put before each backslash,
// double quote and dollar sign of it so that the script's string holds the address as typed.
std::string FillScriptTemplate(std::string_view address);
