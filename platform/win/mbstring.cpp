#include "mbstring.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace {

// The character at s and its length; an invalid or cut byte counts as one character of its own.
std::size_t Decode(const unsigned char* s, wchar_t* wc) {
  if (*s == 0) {
    *wc = 0;
    return 1;
  }
  std::mbstate_t state{};
  std::size_t avail = ::strnlen(reinterpret_cast<const char*>(s), MB_LEN_MAX);
  std::size_t n = std::mbrtowc(wc, reinterpret_cast<const char*>(s), avail, &state);
  if (n == 0 || n == std::size_t(-1) || n == std::size_t(-2)) {
    *wc = WEOF;
    return 1;
  }
  return n;
}

// A character as one number: its bytes, lead byte first.
unsigned int CodeOf(const unsigned char* s, std::size_t n) {
  unsigned int c = 0;
  for (std::size_t i = 0; i < n; ++i) c = (c << 8) | s[i];
  return c;
}

// The small form of a character, or WEOF for a byte that is no character.
wint_t Lower(wchar_t wc) { return wc == wchar_t(WEOF) ? WEOF : std::towlower(wint_t(wc)); }

}  // namespace

std::size_t _mbclen(const unsigned char* s) {
  wchar_t wc;
  return Decode(s, &wc);
}

unsigned char* _mbschr(const unsigned char* s, unsigned int c) {
  for (std::size_t n;; s += n) {
    n = _mbclen(s);
    if (*s == 0) return c == 0 ? const_cast<unsigned char*>(s) : nullptr;
    if (CodeOf(s, n) == c) return const_cast<unsigned char*>(s);
  }
}

unsigned char* _mbsrchr(const unsigned char* s, unsigned int c) {
  const unsigned char* found = nullptr;
  for (std::size_t n;; s += n) {
    n = _mbclen(s);
    if (*s == 0) return const_cast<unsigned char*>(c == 0 ? s : found);
    if (CodeOf(s, n) == c) found = s;
  }
}

unsigned char* _mbsstr(const unsigned char* s, const unsigned char* sub) {
  std::size_t len = std::strlen(reinterpret_cast<const char*>(sub));
  if (len == 0) return const_cast<unsigned char*>(s);
  for (; *s; s += _mbclen(s))
    if (std::strncmp(reinterpret_cast<const char*>(s), reinterpret_cast<const char*>(sub), len) == 0)
      return const_cast<unsigned char*>(s);
  return nullptr;
}

unsigned char* _mbslwr(unsigned char* s) {
  for (unsigned char* p = s; *p;) {
    wchar_t wc;
    std::size_t n = Decode(p, &wc);
    wint_t low = Lower(wc);
    if (low != WEOF && low != wint_t(wc)) {
      char buf[MB_LEN_MAX];
      std::mbstate_t state{};
      if (std::wcrtomb(buf, wchar_t(low), &state) == n) std::memcpy(p, buf, n);
    }
    p += n;
  }
  return s;
}

int _mbsicmp(const unsigned char* a, const unsigned char* b) {
  for (;;) {
    wchar_t wa, wb;
    std::size_t na = Decode(a, &wa), nb = Decode(b, &wb);
    // A byte that is no character sorts by its value, above every character.
    long long ka = wa != wchar_t(WEOF) ? (long long)Lower(wa) : 0x100000000LL + a[0];
    long long kb = wb != wchar_t(WEOF) ? (long long)Lower(wb) : 0x100000000LL + b[0];
    if (ka != kb) return ka < kb ? -1 : 1;
    if (*a == 0) return 0;
    a += na;
    b += nb;
  }
}
