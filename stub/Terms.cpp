#include "stub/Terms.h"

// Four paragraphs joined by blank lines.
const char EbookTermsText[] =
    "This ebook is sold to you by its reseller, who holds the rights to pass it on. By opening it "
    "you agree to these terms of use. You may read this ebook on your own computers and print its "
    "pages for your own personal use. You may keep a copy of it for safekeeping. You may not "
    "sell, lend or give away copies of this ebook unless your reseller has granted you the right "
    "to do so, and then only as far as that right goes. \n\n"
    "You may not change the text, the pictures, the links or the adverts of this ebook, nor put "
    "parts of it into other works, nor remove the names of its authors, its publisher or its "
    "resellers. Quoting short passages in a review is allowed, provided this ebook is named as "
    "their source.\n\n"
    "Any right to resell this ebook or to give it away is granted by your reseller alone, and it "
    "is the right stated in the licence that came with your copy. Where that licence says "
    "nothing, no such right is given to you. The authors keep the copyright in all parts of this "
    "ebook, and these terms pass none of it to you.\n\n"
    "This ebook is provided \"as is\", without warranty of any kind, express or implied, "
    "including the warranties of merchantability and of fitness for a particular purpose. The "
    "information in it may be incomplete or out of date, and you use it at your own risk. In no "
    "case shall the authors, the publisher or the reseller be liable for any loss or damage of "
    "any kind arising from the use of this ebook or of the information in it, even where they "
    "were told that such loss or damage could occur.";

// The first, fourth and third paragraphs of the e-book's terms, for a package with a program.
const char SoftwareTermsText[] =
    "This software is sold to you by its reseller, who holds the rights to pass it on. By opening "
    "it you agree to these terms of use. You may read this software on your own computers and "
    "print its pages for your own personal use. You may keep a copy of it for safekeeping. You "
    "may not sell, lend or give away copies of this software unless your reseller has granted you "
    "the right to do so, and then only as far as that right goes. \n\n"
    "This software is provided \"as is\", without warranty of any kind, express or implied, "
    "including the warranties of merchantability and of fitness for a particular purpose. The "
    "information in it may be incomplete or out of date, and you use it at your own risk. In no "
    "case shall the authors, the publisher or the reseller be liable for any loss or damage of "
    "any kind arising from the use of this software or of the information in it, even where they "
    "were told that such loss or damage could occur.\n\n"
    "Any right to resell this software or to give it away is granted by your reseller alone, and "
    "it is the right stated in the licence that came with your copy. Where that licence says "
    "nothing, no such right is given to you. The authors keep the copyright in all parts of this "
    "software, and these terms pass none of it to you.";
