/*
 * Converts between the locale's 8-bit text and UTF-16, one character at a time through the C
 * library. The results depend on the process locale, so InitAnsiCodePage has to run before any
 * conversion. Input that cannot be converted is replaced, not reported, and the QString functions
 * only wrap the other two.
 */
#include "codepage.h"

#include <QString>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <langinfo.h>

namespace win {

void InitAnsiCodePage() {
  std::setlocale(LC_ALL, "");
  const char* set = nl_langinfo(CODESET);
  // Both names mean plain ASCII. Only the character type category is replaced; the other
  // categories keep the environment's locale.
  if (!set || std::strcmp(set, "ANSI_X3.4-1968") == 0 || std::strcmp(set, "ASCII") == 0)
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

const char* AnsiCodePageName() {
  const char* set = nl_langinfo(CODESET);
  return set && *set ? set : "UTF-8";
}

std::u16string AnsiToWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::mbstate_t state{};
  size_t i = 0;
  while (i < text.size()) {
    wchar_t wc = 0;
    size_t n = std::mbrtowc(&wc, text.data() + i, text.size() - i, &state);
    if (n == 0) {  // an embedded zero byte
      out.push_back(0);
      i += 1;
      continue;
    }
    if (n == size_t(-1) || n == size_t(-2)) {  // not a character of the code page
      // Skips a single byte and resets the state, so the text after it still decodes: in UTF-8,
      // 'A', 0xFF, 'B' becomes 'A', U+FFFD, 'B'.
      out.push_back(0xFFFD);
      state = std::mbstate_t{};
      i += 1;
      continue;
    }
    char32_t c = char32_t(wc);
    if (c >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
      c -= 0x10000;
      out.push_back(char16_t(0xD800 + (c >> 10)));
      out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
    i += n;
  }
  return out;
}

std::string WideToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  std::mbstate_t state{};
  char buf[MB_LEN_MAX];
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      // Joins a surrogate pair, the reverse of AnsiToWide; the extra step of i skips its second
      // half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    size_t n = std::wcrtomb(buf, wchar_t(c), &state);
    if (n == size_t(-1)) {
      out.push_back('?');
      state = std::mbstate_t{};
    } else {
      out.append(buf, n);
    }
  }
  return out;
}

QString AnsiToQString(std::string_view text) {
  std::u16string w = AnsiToWide(text);
  return QString(reinterpret_cast<const QChar*>(w.data()), qsizetype(w.size()));
}

std::string QStringToAnsi(const QString& text) {
  return WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                        size_t(text.size())));
}

}  // namespace win
