// The C run time's multibyte string functions. They walk the text character by character in
// the multibyte code page, which is the process locale's character set (the run time's
// start-up setting), so the trail byte of a two-byte character is never taken for a
// single-byte character of the same value.
#pragma once

#include <cstddef>

// Length in bytes of the character at s (1 for a byte that starts no valid character).
std::size_t _mbclen(const unsigned char* s);

// First / last occurrence of the character c (a single byte, or a two-byte character given
// as lead * 256 + trail); null when absent. The terminating zero counts for c == 0.
unsigned char* _mbschr(const unsigned char* s, unsigned int c);
unsigned char* _mbsrchr(const unsigned char* s, unsigned int c);

// First occurrence of sub that starts at a character boundary; s itself for an empty sub.
unsigned char* _mbsstr(const unsigned char* s, const unsigned char* sub);

// Lower-cases every character in place with the code page's case mapping; a character whose
// small form has another byte length stays as it is. Answers s.
unsigned char* _mbslwr(unsigned char* s);

// Compares without regard to letter case, character by character: <0, 0 or >0.
int _mbsicmp(const unsigned char* a, const unsigned char* b);
