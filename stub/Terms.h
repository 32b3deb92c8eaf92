// The terms of use that a reader accepts once per title: one text for an e-book, another for
// a package that holds a program.
#pragma once

extern const char EbookTermsText[];
extern const char SoftwareTermsText[];
