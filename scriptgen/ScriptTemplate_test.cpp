/*
 * Tests the generated PHP script first as text, for its line layout and the escaping of the
 * address, and then by running it under php-cgi. In the second part Generate writes the script,
 * Post runs it on a form body and answers the page, and Mails hands over what the substitute
 * sendmail collected. They work through files in the test's own folder, so Generate must come
 * before Post, and Post before Mails.
 */
#include "scriptgen/ScriptTemplate.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testsupport/testsupport.h"

namespace {

// Keeps empty pieces, so n separators give n + 1 pieces: "a\r\n" split at the line end gives "a"
// and "". The separator must not be empty, or the loop would never move on.
std::vector<std::string> Split(const std::string& text, const std::string& sep) {
  std::vector<std::string> out;
  size_t start = 0, at;
  while ((at = text.find(sep, start)) != std::string::npos) {
    out.push_back(text.substr(start, at - start));
    start = at + sep.size();
  }
  out.push_back(text.substr(start));
  return out;
}

TEST(ScriptTemplate, HasItsLinesTabsAndLineEnds) {
  const std::string text = ScriptTemplate;
  std::vector<std::string> lines = Split(text, "\r\n");
  ASSERT_EQ(lines.size(), 39u);
  // Leading tabs of each line, in order; empty lines stand as 0.
  const int tabs[39] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 4, 3, 4, 3, 3, 2, 1, 1,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0};
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    // Split has taken out the CR LF pairs, so a CR or LF found here stands alone.
    EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos) << "line " << i + 1;
    EXPECT_EQ(int(l.find_first_not_of('\t') == std::string::npos ? l.size() : l.find_first_not_of('\t')),
              l.empty() ? 0 : tabs[i])
        << "line " << i + 1;
    EXPECT_TRUE(l.empty() || (l.back() != ' ' && l.back() != '\t')) << "line " << i + 1;
  }
  EXPECT_EQ(lines[2], "$aremail = \"%s\";");
  EXPECT_EQ(lines[38], "?>");
  // The first percent sign is the placeholder and the next check finds no other, so the template
  // has one place to fill.
  EXPECT_EQ(text.find('%'), text.find("%s"));
  EXPECT_EQ(text.find('%', text.find("%s") + 1), std::string::npos);
}

TEST(ScriptTemplate, AddressIsEscapedForThePhpString) {
  struct Case {
    const char* typed;
    const char* line3;
  };
  // The last address ends in a backslash and the letter n, not in a line feed. Its braces stay
  // bare, because PHP reads "{" as plain text once the dollar sign after it is escaped.
  const Case cases[] = {
      {"", "$aremail = \"\";"},
      {"list@example.com", "$aremail = \"list@example.com\";"},
      {"a\"b\\c$d{$e}\\n", "$aremail = \"a\\\"b\\\\c\\$d{\\$e}\\\\n\";"},
  };
  for (const Case& c : cases) {
    std::string script = FillScriptTemplate(c.typed);
    EXPECT_EQ(Split(script, "\r\n")[2], c.line3) << c.typed;
    // The template, less "%s", plus the escaped address between the quotes of line 3.
    EXPECT_EQ(script.size(), std::strlen(ScriptTemplate) - 2 + (std::strlen(c.line3) - 14)) << c.typed;
    EXPECT_TRUE(script.ends_with("}\r\n?>"));
  }
}

// The script on a web server: php-cgi as the server runs it, with a POST body, and a
// sendmail that keeps every mail.
class ScriptOnServer : public testing::Test {
 protected:
  void SetUp() override {
    // Starts as a failure, so the tests run only if the command reports 0.
    int status = -1;
    testsupport::Run("command -v php-cgi >/dev/null", "", &status);
    // A skip in SetUp also keeps the test's body from running, so no test goes on without dir_
    // being set.
    if (status != 0) GTEST_SKIP() << "php-cgi missing (.ci/install-deps installs it)";
    dir_ = testsupport::TestDir();
    // Appends each mail to one file and closes it with a marker line, by which Mails tells them
    // apart.
    testsupport::WriteFile(dir_ + "/sendmail", "#!/bin/sh\n{ cat; printf '\\n--END--\\n'; } >> \"" + dir_ +
                                                   "/mails\"\n");
    chmod((dir_ + "/sendmail").c_str(), 0755);
  }

  void Generate(const std::string& address) {
    testsupport::WriteFile(dir_ + "/notify.php", FillScriptTemplate(address));
  }

  // Writes every byte except letters and digits as %XX: a space becomes %20, the byte E9 becomes
  // %E9. The unsigned char matters, since a negative value is not allowed in isalnum and would
  // print as more than two hex digits.
  static std::string Encode(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
      if (std::isalnum(c)) {
        out += char(c);
      } else {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", c);
        out += buf;
      }
    }
    return out;
  }

  // Posts the fields (name, value; a null value leaves the field out) and answers the body.
  std::string Post(const std::vector<std::pair<std::string, const char*>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
      // A field left out differs from one posted empty: the script then finds no such entry in
      // $_POST at all.
      if (!value) continue;
      if (!body.empty()) body += '&';
      body += name + "=" + Encode(value);
    }
    testsupport::WriteFile(dir_ + "/request", body);
    // CONTENT_LENGTH tells php-cgi how much of the body to read, and REDIRECT_STATUS satisfies its
    // check that a web server started it. With display_errors off, warnings about fields left out
    // stay out of the page. The folder's path stands in single quotes, so it must not contain one.
    std::string response = testsupport::Run(
        "cd '" + dir_ + "' && REQUEST_METHOD=POST CONTENT_TYPE=application/x-www-form-urlencoded "
        "CONTENT_LENGTH=" + std::to_string(body.size()) +
        " SCRIPT_FILENAME='" + dir_ + "/notify.php' REDIRECT_STATUS=200 GATEWAY_INTERFACE=CGI/1.1 "
        "php-cgi -d sendmail_path='" + dir_ + "/sendmail' -d display_errors=0 < request");
    size_t end = response.find("\r\n\r\n");
    EXPECT_NE(end, std::string::npos) << response;
    EXPECT_EQ(response.rfind("Status: 200 OK\r\n", 0), 0u) << response;
    // Without the blank line that ends the headers, the whole response comes back, so a failing
    // comparison shows it.
    return end == std::string::npos ? response : response.substr(end + 4);
  }

  struct Mail {
    std::vector<std::string> headers;
    std::string body;
  };
  // Answers the mails since the last call and empties the file, so that each check sees only its
  // own.
  std::vector<Mail> Mails() {
    std::vector<Mail> out;
    std::vector<std::string> parts = Split(testsupport::ReadFile(dir_ + "/mails"), "\n--END--\n");
    // The text after the last marker is no mail. With an empty file it is the only piece, and
    // dropping it leaves none.
    parts.pop_back();
    for (const std::string& p : parts) {
      size_t end = p.find("\r\n\r\n");
      Mail m;
      m.headers = Split(p.substr(0, end), "\r\n");
      m.body = end == std::string::npos ? "" : p.substr(end + 4);
      out.push_back(m);
    }
    testsupport::WriteFile(dir_ + "/mails", "");
    return out;
  }

  std::string dir_;
};

constexpr const char* kMissing = "Buyer name or email is missing - no email sent";

TEST_F(ScriptOnServer, SendsOneBlankMailFromTheBuyer) {
  Generate("list@responder.example");
  EXPECT_EQ(Post({{"first_name", "First"}, {"last_name", "Last"}, {"payer_email", "buyer@shop.example"}}),
            "Blank email for <b>First Last - buyer@shop.example</b> sent to list@responder.example");
  std::vector<Mail> mails = Mails();
  ASSERT_EQ(mails.size(), 1u);
  // PHP's mail() puts To and Subject before the extra headers, so the script's From line comes
  // third; later tests rely on that index.
  EXPECT_EQ(mails[0].headers,
            (std::vector<std::string>{"To: list@responder.example", "Subject: ",
                                      "From: First Last <buyer@shop.example>"}));
  EXPECT_EQ(mails[0].body.find_first_not_of("\r\n"), std::string::npos);
}

TEST_F(ScriptOnServer, CleansTheNamesAndNeedsANameAndAnAddress) {
  Generate("list@responder.example");
  struct Case {
    const char* first;
    const char* last;
    const char* email;
    const char* from;  // null: no mail, the "missing" answer
  };
  // A name made only of quotes and backslashes is empty once cleaned and counts as missing. An
  // empty first name leaves its joining space, hence the two spaces before Last. In Jo\"hn two
  // unwanted characters stand together, which works only because the script steps back after each
  // removal.
  const Case cases[] = {
      {"First", "Last", "", nullptr},
      {"First", "Last", nullptr, nullptr},
      {"", "", "b@x.example", nullptr},
      {nullptr, nullptr, "b@x.example", nullptr},
      {"\"'\\", "''", "b@x.example", nullptr},
      {"", "Last", "b@x.example", "From:  Last <b@x.example>"},
      {"x'y", "a''b", "b@x.example", "From: xy ab <b@x.example>"},
      {"Jo\\\"hn", "O'Neil", "b@x.example", "From: John ONeil <b@x.example>"},
  };
  for (const Case& c : cases) {
    std::string answer = Post({{"first_name", c.first}, {"last_name", c.last}, {"payer_email", c.email}});
    std::vector<Mail> mails = Mails();
    if (!c.from) {
      EXPECT_EQ(answer, kMissing) << c.first << "|" << c.last;
      EXPECT_TRUE(mails.empty()) << c.first << "|" << c.last;
    } else {
      ASSERT_EQ(mails.size(), 1u) << c.first << "|" << c.last;
      EXPECT_EQ(mails[0].headers.at(2), c.from);
    }
  }
}

// The script drops line breaks without putting anything in their place, so the posted "Bcc:" and
// "Cc:" run into the text before them and stay inside the one From line.
TEST_F(ScriptOnServer, LineBreaksNeverMakeASecondHeaderLine) {
  Generate("list@responder.example");
  Post({{"first_name", "A\r\nBcc: first@evil.example"},
        {"last_name", "B\nCc: last@evil.example"},
        {"payer_email", "b@x.example\r\nBcc: mail@evil.example"}});
  std::vector<Mail> mails = Mails();
  ASSERT_EQ(mails.size(), 1u);
  ASSERT_EQ(mails[0].headers.size(), 3u);
  EXPECT_EQ(mails[0].headers[2],
            "From: ABcc: first@evil.example BCc: last@evil.example <b@x.exampleBcc: mail@evil.example>");
}

// The cleaning of names leaves < > and & alone, so it is the escaping at the echo that turns them
// into entities.
TEST_F(ScriptOnServer, BuyerMarkupComesBackEscaped) {
  Generate("list@responder.example");
  std::string answer = Post({{"first_name", "<script>alert(1)</script>"},
                             {"last_name", "&"},
                             {"payer_email", "<img src=x onerror=alert(2)>@x"}});
  EXPECT_EQ(answer,
            "Blank email for <b>&lt;script&gt;alert(1)&lt;/script&gt; &amp; - "
            "&lt;img src=x onerror=alert(2)&gt;@x</b> sent to list@responder.example");
}

// Payment services post in the character set of the shop, often Latin-1: the answer keeps
// every byte as posted and changes only what markup needs.
TEST_F(ScriptOnServer, BuyerBytesComeBackAsPostedWhateverTheCharacterSet) {
  Generate("list@responder.example");
  struct Case {
    const char* first;
    const char* email;
    const char* shownName;
    const char* shownEmail;
  };
  // A lone E9 or a cut sequence is not valid UTF-8, for which htmlspecialchars would answer an
  // empty string if told the text was UTF-8. The last case has quotes in the address, since only
  // line breaks are removed there, and they come back as &quot; and &#039;.
  const Case cases[] = {
      {"Jos\xe9", "j\xf6rg@x.example", "Jos\xe9 M", "j\xf6rg@x.example"},                      // Latin-1
      {"Jos\xc3\xa9", "j\xc3\xb6rg@x.example", "Jos\xc3\xa9 M", "j\xc3\xb6rg@x.example"},  // UTF-8
      {"Jos\xc3", "\xe2\x82@x.example", "Jos\xc3 M", "\xe2\x82@x.example"},              // cut UTF-8
      {"<\xe9>&", "\"o'k\" <a&b>@x", "&lt;\xe9&gt;&amp; M", "&quot;o&#039;k&quot; &lt;a&amp;b&gt;@x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Post({{"first_name", c.first}, {"last_name", "M"}, {"payer_email", c.email}}),
              std::string("Blank email for <b>") + c.shownName + " - " + c.shownEmail +
                  "</b> sent to list@responder.example")
        << c.first;
    // Called only to empty the file; the answer is not needed.
    Mails();
  }
}

TEST_F(ScriptOnServer, TheScriptHoldsTheAddressExactlyAsTyped) {
  // Holds what a double-quoted PHP string would act on: a quote that ends it, variables, and a
  // backslash with n that would become a line feed. The To header shows the value PHP really ended
  // up with.
  const std::string address = "a\"b\\c$d{$e}\\n@responder.example";
  Generate(address);
  Post({{"first_name", "F"}, {"last_name", "L"}, {"payer_email", "b@x.example"}});
  std::vector<Mail> mails = Mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].headers.at(0), "To: " + address);
}

}  // namespace
