// The main window's configuration: lookup of a setting in the configuration text, its
// integer and colour conversions, the page list, page keys and the publication's registry key.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/System.h"

constexpr char ProductGuid[] = "{3F9A6C1E-8B2D-4F70-A5E4-C19D7B2E6A58}";

// The value of the first line whose text before its first "=" equals Key without regard to
// case: everything after that "=", untrimmed; "" when no line answers. Looked up on every use.
AnsiString ConfigValue(const TStringList& Config, const AnsiString& Key);

// Decimal, or hexadecimal after "$", "x", "X", "0x" or "0X"; raises EConvertError
// "'%s' is not a valid integer value".
int TextToInt(const AnsiString& Text);
// A colour name of the class library (any case of A to Z), or an integer as TextToInt reads it.
TColor TextToColor(const AnsiString& Text);

// Appends to PageList the lines between "##### PAGES #####" and "##### END #####". The
// first line is never taken for the PAGES marker; without it the list starts at the first line.
void BuildPageList(const TStringList& Config, TStringList& PageList);

// The page key of a URL or an author's page path: lower case (A to Z), without the first
// occurrence of the author's folder DIR and then of "lumivex:", backslashes made "/".
AnsiString UrlToPageKey(const TStringList& Config, const AnsiString& Text);

// The publication's key below HKEY_LOCAL_MACHINE.
AnsiString RegistryKeyFor(const AnsiString& PublicationId);
