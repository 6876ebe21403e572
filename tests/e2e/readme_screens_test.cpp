// The README's "What the caller sees": the title, the main menu and a play,
// as the real door draws them on an 80-column ANSI screen. Each block under a
// "<!-- screen: NAME -->" line must be the door's rows 1 to 23 as they are
// (trailing blanks dropped; the two status rows are the sysop's).
// GB53_SCREENS_OUT=<file> writes the screens the door drew there.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"

namespace {

using e2e::kConsole;

// The block of text fenced after the marker line, "" when none.
std::string ReadmeBlock(const std::string& readme, const std::string& name) {
    std::string marker = "<!-- screen: " + name + " -->\n```text\n";
    size_t start = readme.find(marker);
    if (start == std::string::npos) return "";
    start += marker.size();
    size_t end = readme.find("```\n", start);
    return end == std::string::npos ? "" : readme.substr(start, end - start);
}

// Rows 0 to 22 of the console as UTF-8, trailing blanks and blank last rows
// dropped; the minutes left, which run down, read as a caller's 60.
std::string Screen(e2e::Door& door) {
    std::string text;
    std::string blank;
    for (int row = 0; row < 23; row++) {
        std::string line = e2e::Cp437ToUtf8(door.RowText(kConsole, row));
        line.erase(line.find_last_not_of(' ') + 1);
        line = std::regex_replace(line, std::regex("\\([0-9]+ Min Left\\)"), "(60 Min Left)");
        if (line.empty()) {
            blank += "\n";
            continue;
        }
        text += blank + line + "\n";
        blank.clear();
    }
    return text;
}

TEST(ReadmeScreens, TheReadmeShowsWhatTheDoorDraws) {
    e2e::Door door;
    door.CreateConfig({"puzzleCount=25"});
    fixtures::SlotLines slot;
    slot.puzzle = "HANG IN THERE";
    slot.champion = "JANE DOE";
    slot.topic = "Sayings";
    door.WriteFile("champ1", slot.Bytes());
    door.Start({"gb53.cfg", "/LOCAL", "/S"});
    std::map<std::string, std::string> drawn;
    ASSERT_TRUE(door.WaitForText(kConsole, "Press RETURN:"));
    door.WaitQuiet(kConsole, 300);
    drawn["title"] = Screen(door);
    door.SendKeys(kConsole, "\r");
    ASSERT_TRUE(door.WaitForText(kConsole, "User Name:"));
    door.WaitQuiet(kConsole, 300);
    door.SendKeys(kConsole, "\r");
    ASSERT_TRUE(door.WaitForText(kConsole, "Enter Choice:"));
    door.WaitQuiet(kConsole, 300);
    drawn["menu"] = Screen(door);
    door.SendKeys(kConsole, "6");
    ASSERT_TRUE(door.WaitForText(kConsole, "ENTER=Puzzle #1"));
    door.SendKeys(kConsole, "\r");
    ASSERT_TRUE(door.WaitForText(kConsole, "Press RETURN - Q To Quit"));
    door.SendKeys(kConsole, "\r");
    ASSERT_TRUE(door.WaitForText(kConsole, "Guess Letter"));
    for (const char* letter : {"E", "Z", "H"}) {
        door.WaitQuiet(kConsole, 200);
        door.SendKeys(kConsole, letter);
    }
    door.WaitQuiet(kConsole, 500);
    drawn["play"] = Screen(door);

    if (const char* out = std::getenv("GB53_SCREENS_OUT")) {
        std::ofstream file(out);
        for (const auto& [name, text] : drawn)
            file << "<!-- screen: " << name << " -->\n```text\n" << text << "```\n\n";
    }
    std::ifstream in(GB53_SOURCE_DIR "/README.md");
    std::stringstream readme;
    readme << in.rdbuf();
    for (const auto& [name, text] : drawn) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadmeBlock(readme.str(), name), text) << "the door drew:\n" << text;
    }
}

// The contents list names every top-level section, in order, with the
// anchor its heading gets.
TEST(ReadmeScreens, TheContentsListEveryTopLevelSection) {
    std::ifstream in(GB53_SOURCE_DIR "/README.md");
    std::string contents;
    std::string sections;
    bool inContents = false;
    bool fenced = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        if (fenced) continue;
        if (line.rfind("## ", 0) == 0) {
            inContents = line == "## Contents";
            if (inContents) continue;
            std::string title = line.substr(3);
            std::string anchor;
            for (char c : title) {
                if (c == ' ')
                    anchor += '-';
                else if (std::isalnum(static_cast<unsigned char>(c)))
                    anchor += static_cast<char>(std::tolower(c));
            }
            sections += "- [" + title + "](#" + anchor + ")\n";
        } else if (inContents && line.rfind("- [", 0) == 0) {
            contents += line + "\n";
        }
    }
    EXPECT_EQ(contents, sections);
}

}  // namespace
