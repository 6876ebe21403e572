// The set-up files shipped for each BBS (doc/examples): Synchronet's
// install-xtrn.ini holds only the installer's keys, every file names the
// programs where the package puts them, and the sample drop files start a
// call of the real door.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using e2e::kConsole;

const std::string kExamples = GB53_SOURCE_DIR "/doc/examples/";
// Where the Debian package puts the programs (its test checks they are there).
const std::set<std::string> kInstalled = {"/usr/games/gb53", "/usr/bin/gb53setup"};

std::string Read(const std::string& name) {
    std::ifstream in(kExamples + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Trim(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r");
    size_t end = text.find_last_not_of(" \t\r");
    return start == std::string::npos ? "" : text.substr(start, end - start + 1);
}

struct IniSection {
    std::string name;
    std::map<std::string, std::string> keys;
};

// Sections in order (the top one named ""); a line that is neither a
// comment, a section nor key = value fails the test.
std::vector<IniSection> ParseIni(const std::string& text) {
    std::vector<IniSection> sections(1);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            EXPECT_EQ(line.back(), ']') << line;
            sections.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        size_t equals = line.find('=');
        EXPECT_NE(equals, std::string::npos) << line;
        if (equals == std::string::npos) continue;
        std::string key = Trim(line.substr(0, equals));
        EXPECT_EQ(sections.back().keys.count(key), 0u) << "repeated: " << key;
        sections.back().keys[key] = Trim(line.substr(equals + 1));
    }
    return sections;
}

TEST(Examples, InstallXtrnHoldsOnlyTheInstallersKeys) {
    const std::set<std::string> common = {"note", "prompt", "required"};
    const std::map<std::string, std::set<std::string>> allowed = {
        {"", {"Name", "Desc", "By", "Cats", "Subs", "Inst"}},
        {"prog",
         {"name", "cmd", "clean_cmd", "settings", "type", "ars", "execution_ars", "event", "cost",
          "startup_dir", "textra", "max_time"}},
        {"event",
         {"cmd", "days", "time", "node_num", "settings", "startup_dir", "freq", "mdays", "months"}},
    };
    std::vector<IniSection> sections = ParseIni(Read("install-xtrn.ini"));
    int programs = 0;
    int events = 0;
    for (const IniSection& section : sections) {
        SCOPED_TRACE(section.name);
        std::string kind = section.name.substr(0, section.name.find(':'));
        ASSERT_EQ(allowed.count(kind), 1u);
        if (!kind.empty()) {
            std::string code = section.name.substr(kind.size() + 1);
            EXPECT_TRUE(std::regex_match(code, std::regex("[A-Z0-9_]{1,8}"))) << code;
        }
        for (const auto& [key, value] : section.keys)
            EXPECT_TRUE(allowed.at(kind).count(key) || (!kind.empty() && common.count(key))) << key;
        if (kind == "prog") {
            programs++;
            EXPECT_LE(section.keys.at("name").size(), 40u);
            EXPECT_EQ(section.keys.at("type"), "XTRN_DOOR_SYS");
            EXPECT_EQ(section.keys.at("settings"), "XTRN_NATIVE | XTRN_STDIO | XTRN_MULTIUSER");
        }
        if (kind == "event") events++;
        if (kind.empty()) {
            EXPECT_EQ(section.keys.count("Name"), 1u);
            continue;
        }
        const std::string& cmd = section.keys.at("cmd");
        EXPECT_LE(cmd.size(), 63u);
        EXPECT_EQ(kInstalled.count(cmd.substr(0, cmd.find(' '))), 1u) << cmd;
    }
    EXPECT_EQ(programs, 1);
    EXPECT_EQ(events, 2);  // the league's export and import
}

// Every path to one of the programs, in every example, is where the package
// puts it; each BBS's file runs the door, and the league's files both jobs.
TEST(Examples, EveryFileNamesTheProgramsWhereThePackagePutsThem) {
    const std::map<std::string, std::vector<std::string>> names = {
        {"install-xtrn.ini", {"/usr/games/gb53 node%#.cfg", "league export", "league import"}},
        {"enigma-menu.hjson", {"cmd: /usr/games/gb53", "\"node{node}.cfg\""}},
        {"enigma-events.hjson", {"/usr/bin/gb53setup league export", "league import"}},
        {"mystic-menu.txt", {"/usr/games/gb53 node%3.cfg"}},
        {"wwiv-chain.txt", {"/usr/games/gb53 node%N.cfg"}},
        {"league.crontab", {"/usr/bin/gb53setup league export", "league import"}},
    };
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kExamples))
        files.insert(entry.path().filename().string());
    files.erase("DOOR.SYS");  // the drop files: started below
    files.erase("DOOR32.SYS");
    EXPECT_EQ(files.size(), names.size()) << "every example is checked";
    const std::regex program("/[a-z/]*/gb53[a-z]*");
    for (const auto& [file, texts] : names) {
        SCOPED_TRACE(file);
        std::string text = Read(file);
        ASSERT_FALSE(text.empty());
        for (const std::string& wanted : texts)
            EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
        for (std::sregex_iterator it(text.begin(), text.end(), program), end; it != end; ++it)
            EXPECT_EQ(kInstalled.count(it->str()), 1u) << it->str();
    }
}

// The hjson files nest properly: braces and brackets outside strings and
// comments pair up.
TEST(Examples, TheHjsonFilesNest) {
    for (const char* file : {"enigma-menu.hjson", "enigma-events.hjson"}) {
        SCOPED_TRACE(file);
        std::string open;
        std::istringstream lines(Read(file));
        for (std::string line; std::getline(lines, line);) {
            bool quoted = false;
            for (size_t i = 0; i < line.size(); i++) {
                char c = line[i];
                if (c == '"') quoted = !quoted;
                if (quoted) continue;
                if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
                if (c == '{' || c == '[') open.push_back(c);
                if (c == '}' || c == ']') {
                    ASSERT_FALSE(open.empty()) << line;
                    EXPECT_EQ(open.back(), c == '}' ? '{' : '[') << line;
                    open.pop_back();
                }
            }
            EXPECT_FALSE(quoted) << line;
        }
        EXPECT_EQ(open, "");
    }
}

// The sample DOOR.SYS is a local call (COM0:), the sample DOOR32.SYS a caller
// on standard input and output (comm type 0, as Synchronet's standard I/O
// writes it): the real door takes each, logs its caller and returns.
TEST(Examples, TheSampleDropFilesStartACall) {
    struct Sample {
        const char* file;
        int type;
        const char* logged;
    };
    for (auto [file, type, logged] : {Sample{"DOOR.SYS", 4, "\t\t\tJane Caller (Com0:Local)"},
                                      Sample{"DOOR32.SYS", 8, "\t\t\tJaybird (Com1:38400)"}}) {
        SCOPED_TRACE(file);
        e2e::Door door;
        door.WriteFile(file, Read(file));
        door.CreateConfig({"bbsType=" + std::to_string(type), std::string("dropFilePath=") + file,
                           "logPath=gb53.log"});
        door.Start({"gb53.cfg", "/S"});
        ASSERT_TRUE(door.PassStartScreens(kConsole)) << door.ScreenText(kConsole);
        door.SendKeys(kConsole, "7");
        ASSERT_TRUE(door.WaitForText(kConsole, "Return To BBS [Y],N?"));
        door.SendKeys(kConsole, "Y");
        EXPECT_EQ(door.WaitExit(), 8);
        std::string log = door.ReadFile("gb53.log");
        EXPECT_NE(log.find(logged), std::string::npos) << log;
    }
}

}  // namespace
