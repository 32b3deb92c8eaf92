// The system's ANSI code page: the process locale's character set. Every conversion between
// the programs' 8-bit text and UTF-16 (Qt, the browser, COM's wide strings) goes through here.
#pragma once

#include <string>
#include <string_view>

class QString;

namespace win {

// Makes the locale of the environment the process locale, as the C run time's start-up
// does; where that locale is plain ASCII ("C", "POSIX"), UTF-8 takes its place.
// Qt's application object sets the locale from the environment once more while it is made,
// which undoes the fallback: the frameworks' start-up calls this again right after it.
void InitAnsiCodePage();
// Its name, as the C run time's locale gives it ("UTF-8", "BIG5", "ISO-8859-1"...).
const char* AnsiCodePageName();

std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);  // unrepresentable characters become '?'
QString AnsiToQString(std::string_view text);
std::string QStringToAnsi(const QString& text);

}  // namespace win
