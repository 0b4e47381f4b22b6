// skyloom-batch's options as the parser's table holds them, against the places that offer them to
// users: the usage text, the manual page and the bash completion each offer every option, with
// the same value name, and no option the parser does not take.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/options.h"

namespace skyloom {
namespace {

std::string ReadSource(const std::string& file) {
  std::ifstream in(std::string(SKYLOOM_SOURCE_DIR) + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every word of `text` that reads as an option: one or two dashes and a letter, at the start of
// a word (so "comma-separated" holds none).
std::set<std::string> OptionWords(const std::string& text) {
  static const std::regex option(R"((?:^|[\s\[(|"',=])(--?[a-z][a-z-]*))");
  std::set<std::string> words;
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
    words.insert((*it)[1]);
  return words;
}

// Name -> value name ("" for a flag).
using ValueNames = std::map<std::string, std::string>;

ValueNames Offered() {
  ValueNames offered;
  for (const OfferedOption& option : OfferedOptions()) offered[option.name] = option.valueName;
  return offered;
}

std::set<std::string> Names(const ValueNames& options) {
  std::set<std::string> names;
  for (const auto& [name, value] : options) names.insert(name);
  return names;
}

// The usage's option lines: "  -p TARGET          vertices...", "  -h, --help         show...".
ValueNames UsageEntries(const std::string& usage) {
  static const std::regex entry(R"(^  (-[^ ,]+)(?:, (-[^ ,]+))?(?: ([^ -][^ ]*))?(?:  .*)?$)");
  ValueNames entries;
  for (const std::string& line : Lines(usage)) {
    std::smatch match;
    if (!std::regex_match(line, match, entry)) continue;
    entries[match[1]] = match[3];
    if (match[2].matched) entries[match[2]] = match[3];
  }
  return entries;
}

// The manual page with its escaped dashes read as dashes.
std::string ManualPage() {
  return std::regex_replace(ReadSource("packaging/skyloom-batch.1.in"), std::regex(R"(\\-)"), "-");
}

// The heads of the entries of the OPTIONS section: ".BI -p \" TARGET\"", ".BR -h \", \" --help".
ValueNames ManualEntries(const std::string& page) {
  ValueNames entries;
  bool inOptions = false, head = false;
  for (const std::string& line : Lines(page)) {
    if (line.starts_with(".SH")) inOptions = line == ".SH OPTIONS";
    if (!inOptions) continue;
    if (line == ".TP") {
      head = true;
      continue;
    }
    if (!head) continue;
    head = false;
    static const std::regex word(R"re("([^"]*)"|(\S+))re");
    std::vector<std::string> words;
    for (std::sregex_iterator it(line.begin(), line.end(), word), end; it != end; ++it) {
      std::string text = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
      text = std::regex_replace(text, std::regex(R"(^[\s,]+|[\s,]+$)"), "");
      if (!text.empty()) words.push_back(text);
    }
    for (std::size_t i = 1; i < words.size(); ++i) {  // words[0] is the macro
      if (!words[i].starts_with("-")) continue;
      const bool valued = i + 1 < words.size() && !words[i + 1].starts_with("-");
      entries[words[i]] = valued ? words[i + 1] : "";
    }
  }
  return entries;
}

TEST(OptionNames, TheUsageOffersEachOptionOfTheTableWithItsValueAndNoOther) {
  const ValueNames offered = Offered();
  ASSERT_GT(offered.size(), 10u);
  EXPECT_EQ(offered.count("--worker"), 0u);  // the batch's own, for its workers
  EXPECT_EQ(UsageEntries(kUsage), offered);
  EXPECT_EQ(OptionWords(kUsage), Names(offered));
}

TEST(OptionNames, TheManualPageOffersEachOptionOfTheTableWithItsValueAndNoOther) {
  const std::string page = ManualPage();
  EXPECT_EQ(ManualEntries(page), Offered());
  EXPECT_EQ(OptionWords(page), Names(Offered()));
}

TEST(OptionNames, TheCompletionOffersEachOptionOfTheTableAndNoOther) {
  const std::string completion = ReadSource("packaging/skyloom-batch.bash");
  // The words offered where an option is begun: compgen -W '...' -- "$cur" after "-*".
  const std::size_t begun = completion.find("$cur == -*");
  ASSERT_NE(begun, std::string::npos);
  const std::size_t list = completion.find("compgen -W '", begun);
  ASSERT_NE(list, std::string::npos);
  const std::size_t listEnd = completion.find('\'', list + 12);
  const std::string words = completion.substr(list + 12, listEnd - list - 12);
  std::istringstream in(words);
  std::multiset<std::string> listed;
  for (std::string word; in >> word;) listed.insert(word);
  const std::set<std::string> names = Names(Offered());
  EXPECT_EQ(listed, std::multiset<std::string>(names.begin(), names.end()));

  // The case arms that complete an option's value name options that take one.
  static const std::regex arm(R"(^\s+(-[^ )|]+(?: \| -[^ )|]+)*)\)$)");
  const ValueNames offered = Offered();
  int arms = 0;
  for (const std::string& line : Lines(completion)) {
    std::smatch match;
    if (!std::regex_match(line, match, arm)) continue;
    ++arms;
    std::istringstream patterns(std::regex_replace(match[1].str(), std::regex(R"(\|)"), " "));
    for (std::string name; patterns >> name;) {
      ASSERT_EQ(offered.count(name), 1u) << name;
      EXPECT_NE(offered.at(name), "") << name << " takes no value";
    }
  }
  EXPECT_GE(arms, 3);
}

}  // namespace
}  // namespace skyloom
