/*
 * Checks the two terms texts against each other: the software text is rebuilt from the e-book's
 * paragraphs, so a change to shared wording must be made in both, and the expected sizes updated.
 */
#include "stub/Terms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Always gives at least one piece. Three newlines in a row leave one at the front of the next
// piece, which the front() check below catches.
std::vector<std::string> Paragraphs(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at; (at = text.find("\n\n", start)) != std::string::npos; start = at + 2)
    out.push_back(text.substr(start, at - start));
  out.push_back(text.substr(start));
  return out;
}

// Steps past each replacement, so text just put in is not searched again; from must not be empty.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

TEST(Terms, TheEbookTextIsFourParagraphs) {
  const std::string ebook = EbookTermsText;
  EXPECT_EQ(ebook.size(), 1508u);
  const std::vector<std::string> p = Paragraphs(ebook);
  ASSERT_EQ(p.size(), 4u);
  for (const std::string& paragraph : p) {
    EXPECT_FALSE(paragraph.empty());
    EXPECT_NE(paragraph.front(), '\n');
    EXPECT_NE(paragraph.back(), '\n');
  }
  EXPECT_EQ(p[0].back(), ' ');
  EXPECT_NE(p[3].find("\"as is\""), std::string::npos);
}

TEST(Terms, TheSoftwareTextIsParagraphsOneFourAndThreeOfTheEbookText) {
  const std::vector<std::string> p = Paragraphs(EbookTermsText);
  ASSERT_EQ(p.size(), 4u);
  const std::string software = SoftwareTermsText;
  EXPECT_EQ(software.size(), 1245u);
  EXPECT_EQ(software, Replaced(p[0] + "\n\n" + p[3] + "\n\n" + p[2], "ebook", "software"));
}

}  // namespace
