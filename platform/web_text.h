// Text for the web score pages: code page 437 shown as Unicode, what came
// from outside (callers' names, topics, boards' names) escaped for HTML and
// JSON, and the frame every page shares with the sysop's own header, footer
// and stylesheet.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The files of the sysop's in the web folder; the door only reads them.
constexpr char kWebHeaderFile[] = "header.html";
constexpr char kWebFooterFile[] = "footer.html";
constexpr char kWebStyleFile[] = "style.css";
// The version of scores.json and league.json (doc/web-pages.md).
constexpr int kWebJsonVersion = 1;

// Whether a webFolder setting names a folder ("NONE" and "" do not).
bool WebFolderWanted(const char* folder);
// CP437 text as UTF-8; a control byte becomes a blank, as the door shows
// stored text.
std::string Cp437Text(const std::string& cp437);
// Cp437Text with & < > " ' as character references: text in an element or a
// quoted attribute, never markup.
std::string HtmlText(const std::string& cp437);
// Cp437Text as a JSON string, its quotes included; '<' and '>' as \u
// escapes too, so that the text stays inert inside an HTML page as well.
std::string JsonText(const std::string& cp437);
// A table cell of these CSS classes holding `html` (already escaped).
std::string HtmlCell(const char* classes, const std::string& html);
// A table under its heading (cyan): the table's class, its head's cells and
// each row's cells (all already HTML).
std::string HtmlTable(const std::string& heading, const char* tableClass,
                      const std::string& headCells, const std::vector<std::string>& rows);
// A rank as the pages show it: "#3".
std::string RankText(int64_t rank);
// Seconds since 1970 in UTC, "2027-01-03T04:15:00Z".
std::string UtcTimeText(int64_t seconds);

// A whole page: the head (its title, the door's look, the sysop's
// style.css when the folder holds one, a policy that lets the page fetch
// nothing but files of its own folder and run no script), the sysop's
// header.html, `body`, the sysop's footer.html. `title` is CP437 text.
std::string WebPage(const std::string& folder, const std::string& title, const std::string& body);
// folder/name replaced whole and durably; false when it was not, with the
// path and why added to *failure ("; " between two).
bool WriteWebFile(const std::string& folder, const char* name, const std::string& text,
                  std::string* failure);
