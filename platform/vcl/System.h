// The class library's string types: 8-bit text of the ANSI code page, and UTF-16.
#pragma once

#include <string>

using AnsiString = std::string;
using WideString = std::u16string;
