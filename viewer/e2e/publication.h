// A small test publication for the end-to-end tests: three pages, each with a background
// colour of its own, a toolbar of previous, next, home and close, and every integer and
// colour setting that start-up needs. Tests change single settings.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/lumivexpack.h"

namespace e2e {

constexpr char kTitle[] = "Test Book";
constexpr char kCaption[] = "Test Book 1.0";
constexpr char kPublicationId[] = "test-book";
constexpr int kButtonSize = 60;            // TOOLBARSIZE 60x60
constexpr unsigned kToolbarRgb = 0x00FF00;  // TOOLBARCOLORBACK $00FF00 (BBGGRR: green)

// The pages in page-list order, their keys and their background colours (0xRRGGBB).
struct TestPage {
  const char* key;
  unsigned rgb;
};
inline const std::vector<TestPage>& Pages() {
  static const std::vector<TestPage> pages = {
      {"index.htm", 0x1E64C8}, {"pages/one.htm", 0xC8641E}, {"pages/two.htm", 0x8C3CA0}};
  return pages;
}

// Toolbar buttons by number: their place on the toolbar.
enum ToolbarButton { kPrevious = 1, kNext = 2, kHome = 3, kClose = 4 };

inline std::string PageHtml(const std::string& heading, unsigned rgb, const std::string& body = "") {
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%06X", rgb);
  return "<html><head><title>" + heading + "</title></head><body style=\"margin:0;background:" + colour +
         "\"><h1 style=\"color:#fff;margin:0 0 0 400px\">" + heading + "</h1>" + body + "</body></html>";
}

struct Publication {
  std::map<std::string, std::string> settings = {
      {"TITLE", kTitle},
      {"VERSION", "1.0"},
      {"DIR", "C:\\Books\\Test\\"},
      {"STARTPAGE", "index.htm"},
      {"INTERFACESIZE", "800x600"},
      {"INTERFACEBORDER", "2"},
      {"INTERFACEBUTTONS", "true|true|true"},
      {"TOOLBARVISIBLE", "true|true|true"},
      {"TOOLBARCOLORBACK", "$00FF00"},
      {"TOOLBARPLACEMENT", "0"},
      {"TOOLBARSIZE", "60x60"},
      {"TOOLBARCOLORTEXT", "clBlack"},
      {"BUTTON1", "true|0|0|Previous"},
      {"BUTTON2", "true|1|1|Next"},
      {"BUTTON3", "true|2|2|Home"},
      {"BUTTON4", "true|11|11|Close"},
      {"BANNERSVISIBLE", "false"},
      {"BANNERSCOLOR", "clBlack"},
  };
  std::map<std::string, std::string> files = {
      {"index.htm", PageHtml("Contents", Pages()[0].rgb)},
      {"pages/one.htm", PageHtml("Page one", Pages()[1].rgb)},
      {"pages/two.htm", PageHtml("Page two", Pages()[2].rgb)},
  };
  std::vector<std::string> pageList = {"C:\\Books\\Test\\index.htm|0|0", "C:\\Books\\Test\\pages\\one.htm|1|0",
                                       "C:\\Books\\Test\\pages\\two.htm|2|0"};

  Publication() {
    for (int i = 5; i <= 12; ++i) settings["BUTTON" + std::to_string(i)] = "false|0|8|";
  }

  std::string ConfigText() const {
    std::string text;
    for (const auto& [key, value] : settings) text += key + "=" + value + "\r\n";
    text += "##### PAGES #####\r\n";
    for (const std::string& line : pageList) text += line + "\r\n";
    return text + "##### END #####\r\n";
  }

  // A copy of program with this publication appended, written as out.
  void Pack(const std::string& program, const std::string& out) const {
    std::vector<lumivexpack::Entry> entries;
    for (const auto& [path, bytes] : files) entries.push_back({path, bytes});
    entries.push_back({kPublicationId, ConfigText()});
    lumivexpack::Options options;
    options.sourceFolder = "C:\\Books\\Test\\";
    options.product = "Test Book 1.0";
    options.publicationId = kPublicationId;
    lumivexpack::WritePackage(program, entries, options, out);
  }
};

}  // namespace e2e
