/*
 * Implements number parsing, text comparison, command-line access and file-name helpers as free
 * functions. They keep no state between calls: the command line, for one, is read again each time
 * it is asked for. StrToInt reports bad input by raising EConvertError, while the parameter
 * functions answer 0 or "" when there is nothing to return.
 */
#include "SysUtils.h"

#include "platform/win/fileapi.h"

#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

[[noreturn]] void NotAnInteger(const AnsiString& text) {
  throw EConvertError("'" + text + "' is not a valid integer value");
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int StrToInt(const AnsiString& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false, sign = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    sign = true;
    ++i;
  }
  bool hex = false;
  // After a sign the hexadecimal prefixes are not looked for, so "-$5" fails on its "$" in the
  // decimal loop.
  if (!sign && i < text.size()) {
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
      hex = true;
      ++i;
    } else if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      hex = true;
      i += 2;
    }
  }
  if (i >= text.size()) NotAnInteger(text);
  if (hex) {
    std::uint64_t v = 0;
    int significant = 0;
    for (; i < text.size(); ++i) {
      int d = HexDigit(text[i]);
      if (d < 0) NotAnInteger(text);
      // Leading zeros do not count towards the 8 digits, so "$00000000FF" has two and gives 255,
      // while "$100000000" has nine and is refused.
      if (v != 0 || d != 0) ++significant;
      if (significant > 8) NotAnInteger(text);
      v = v * 16 + std::uint64_t(d);
    }
    return int(std::int32_t(std::uint32_t(v)));
  }
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') NotAnInteger(text);
    v = v * 10 + (c - '0');
    // Checked at each digit, so v cannot overflow however long the text is. 2147483648 itself must
    // pass here because it may turn out to be negative.
    if (v > 2147483648LL) NotAnInteger(text);
  }
  if (negative) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) NotAnInteger(text);
  return int(v);
}

bool AnsiSameText(const AnsiString& a, const AnsiString& b) {
  std::mbstate_t sa{}, sb{};
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    wchar_t ca = 0, cb = 0;
    size_t na = std::mbrtowc(&ca, a.data() + i, a.size() - i, &sa);
    size_t nb = std::mbrtowc(&cb, b.data() + j, b.size() - j, &sb);
    bool badA = na == size_t(-1) || na == size_t(-2);
    bool badB = nb == size_t(-1) || nb == size_t(-2);
    if (badA || badB) {
      // Two bytes that form no character match only when identical; the conversion states are then
      // reset, since a failed conversion leaves them unusable for the next character.
      if (!(badA && badB) || a[i] != b[j]) return false;
      sa = std::mbstate_t{};
      sb = std::mbstate_t{};
      ++i;
      ++j;
      continue;
    }
    if (std::towlower(wint_t(ca)) != std::towlower(wint_t(cb))) return false;
    // mbrtowc answers 0 for a NUL character, which still takes up one byte; without this the loop
    // would never advance.
    i += na == 0 ? 1 : na;
    j += nb == 0 ? 1 : nb;
  }
  return i == a.size() && j == b.size();
}

namespace {

// The command line as the process was started with it.
std::vector<AnsiString> CommandLine() {
  std::vector<AnsiString> args;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t start = 0;
  while (start < all.size()) {
    // Each argument ends in a NUL, so an empty argument shows up as two NULs in a row and is kept
    // as "".
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace

int ParamCount() {
  const auto args = CommandLine();
  return args.empty() ? 0 : int(args.size()) - 1;
}

AnsiString ParamStr(int Index) {
  const auto args = CommandLine();
  return Index >= 0 && Index < int(args.size()) ? args[Index] : AnsiString();
}

bool DeleteFile(const AnsiString& FileName) { return DeleteFileA(FileName.c_str()); }

AnsiString LowerCase(const AnsiString& S) {
  AnsiString r = S;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
  return r;
}

bool SameText(const AnsiString& S1, const AnsiString& S2) {
  return S1.size() == S2.size() && LowerCase(S1) == LowerCase(S2);
}

AnsiString ExtractFileName(const AnsiString& FileName) {
  size_t at = FileName.find_last_of("\\:/");
  return at == AnsiString::npos ? FileName : FileName.substr(at + 1);
}
