#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/testsupport/testsupport.h"

namespace {

const std::string FormRequestUrl = "http://forms.example.com/";

struct Tag {
  std::string name;  // lower case; "/form" for a closing tag
  std::map<std::string, std::string> attributes;  // names lower case
  std::string operator[](const std::string& name) const {
    auto a = attributes.find(name);
    return a == attributes.end() ? std::string() : a->second;
  }
};

// The tags of a page in order, hidden sections included: another advert mode shows them.
std::vector<Tag> Tags(const std::string& page) {
  static const std::regex tag(R"(<(/?[A-Za-z][A-Za-z0-9]*)([^>]*)>)");
  static const std::regex attribute(R"re(([A-Za-z-]+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>"']+)))re");
  std::vector<Tag> tags;
  for (std::sregex_iterator t(page.begin(), page.end(), tag), end; t != end; ++t) {
    Tag out;
    for (char c : (*t)[1].str()) out.name += char(std::tolower(static_cast<unsigned char>(c)));
    const std::string rest = (*t)[2];
    for (std::sregex_iterator a(rest.begin(), rest.end(), attribute); a != end; ++a) {
      std::string name;
      for (char c : (*a)[1].str()) name += char(std::tolower(static_cast<unsigned char>(c)));
      out.attributes[name] = (*a)[2].matched ? (*a)[2] : (*a)[3].matched ? (*a)[3] : (*a)[4];
    }
    tags.push_back(out);
  }
  return tags;
}

// The package file that a reference names, or nullopt for one that leaves the package (a
// scheme, another host) or stays in the page.
std::optional<std::string> LocalFile(const std::string& ref) {
  static const std::regex leaves(R"(^([A-Za-z][A-Za-z0-9+.-]*:|//|#))");
  if (std::regex_search(ref, leaves)) return std::nullopt;
  return ref.substr(0, ref.find_first_of("?#"));
}

bool IsPage(const std::string& name) {
  static const std::regex page(R"(.*\.html?)", std::regex::icase);
  return std::regex_match(name, page);
}

}  // namespace

// The demo e-book, packed by the demo's own packing script into a copy of the probe program
// and extracted by it: each page fully rebranded, every local link, picture and form option
// naming a file of the package exactly as this file system spells it.
TEST(DemoEbook, ExtractsIntoPagesThatOnlyNameItsOwnFiles) {
  const std::string book = testsupport::TestDir() + "/Tea Book";
  const std::string folder = testsupport::TestDir() + "/extracted/";
  std::filesystem::create_directories(folder);
  int status = -1;
  testsupport::Run("'" SOURCE_DIR "/scripts/pack-ebook.sh' '" BUILD_DIR "/tools/sievomar-pack' '" BLOCKS_PROBE "' '" +
                       book + "'",
                   "", &status);
  ASSERT_EQ(status, 0);
  const std::string said = testsupport::Run("'" + book + "' extract '" + folder + "'", "", &status);
  ASSERT_EQ(status, 0) << said;
  EXPECT_NE(said.find("extracted=1\n"), std::string::npos) << said;
  EXPECT_NE(said.find("startPage=" + folder + "index.htm\n"), std::string::npos) << said;

  const auto files = testsupport::FolderContents(folder);
  std::set<std::string> names, source;
  for (const auto& [name, bytes] : files) names.insert(name);
  for (const auto& e : std::filesystem::directory_iterator(SOURCE_DIR "/examples/ebook"))
    source.insert(e.path().filename().string());
  ASSERT_EQ(names, source);
  // The picture that the stub's own advert shows.
  EXPECT_TRUE(names.count("zovxbox2.jpg"));

  std::set<std::string> pages, linkedFromIndex, formOptions, spreadsheets;
  for (const std::string& name : names)
    if (name.ends_with(".xls")) spreadsheets.insert(name);
  int forms = 0, openBoxes = 0;
  for (const auto& [name, text] : files) {
    if (!IsPage(name)) continue;
    pages.insert(name);
    // Also in another letter case, which the stub leaves as it stands.
    std::smatch left;
    EXPECT_FALSE(std::regex_search(text, left, std::regex(R"(ZOV_REPLACE_\w*)", std::regex::icase)))
        << name << ": " << left.str();
    bool inForm = false, inListF = false;
    for (const Tag& tag : Tags(text)) {
      for (const char* attribute : {"href", "src"}) {
        if (!tag.attributes.count(attribute)) continue;
        const std::string value = tag[attribute];
        const auto file = LocalFile(value);
        if (!file) continue;
        EXPECT_TRUE(names.count(*file)) << name << ": <" << tag.name << " " << attribute << "=" << value;
        if (name == "index.htm" && IsPage(*file)) linkedFromIndex.insert(*file);
      }
      if (tag.name == "form") {
        ++forms;
        inForm = true;
        EXPECT_EQ(tag["action"], FormRequestUrl) << name;
        EXPECT_TRUE(std::regex_match(tag["method"], std::regex("get", std::regex::icase))) << name;
      } else if (tag.name == "/form") {
        inForm = false;
      } else if (inForm && tag.name == "select") {
        inListF = tag["name"] == "f";
      } else if (tag.name == "/select") {
        inListF = false;
      } else if (inListF && tag.name == "option") {
        formOptions.insert(tag["value"]);
      } else if (inForm && tag.name == "input" && tag["name"] == "l") {
        ++openBoxes;
        EXPECT_EQ(tag["type"], "checkbox") << name;
        EXPECT_EQ(tag["value"], "1") << name;
      }
    }
  }
  EXPECT_EQ(forms, 1);
  EXPECT_EQ(openBoxes, 1);
  EXPECT_EQ(formOptions, spreadsheets);
  EXPECT_FALSE(spreadsheets.empty());
  pages.erase("index.htm");
  EXPECT_EQ(linkedFromIndex, pages);
}
