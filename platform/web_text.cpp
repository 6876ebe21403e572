// The web pages' text: CP437 through the glyph table as UTF-8, the two
// escapings, and the page frame with the door's colours as CSS classes.
#include "platform/web_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "platform/cp437.h"
#include "platform/files.h"

namespace {

// The code point must lie below 0x10000, as there is no four-byte form; the glyphs of code page
// 437 all do. The lead byte tells how many bytes follow and each later byte carries six bits.
// U+00E9 becomes C3 A9, and the double box line U+2550 becomes E2 95 90.
void AppendUtf8(std::string* out, char32_t c) {
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | (c >> 6));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xE0 | (c >> 12));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The replacement goes out as it stands, past the glyph table, so it must already be valid UTF-8;
// the lists below use plain ASCII.
struct Escape {
    char byte;
    const char* as;
};

// Cp437Text with the bytes of `escapes` written as they say.
std::string Escaped(const std::string& cp437, std::initializer_list<Escape> escapes) {
    std::string out;
    // This is a lower bound, since a glyph may take up to three bytes and an escape more; the
    // string grows when it needs to.
    out.reserve(cp437.size());
    for (char c : cp437) {
        // The byte is mapped first and the escapes are matched against the result, so what is
        // compared is what the reader would see. The search does not stop at a match: were a byte
        // listed twice, the later entry would win.
        char byte = Cp437TextByte(c);
        const Escape* escape = nullptr;
        for (const Escape& e : escapes)
            if (e.byte == byte) escape = &e;
        if (escape != nullptr)
            out += escape->as;
        else
            AppendUtf8(&out, Cp437Glyph(static_cast<uint8_t>(byte)));
    }
    return out;
}

// The sysop's own file, as it is; "" when there is none.
std::string SysopFile(const std::string& folder, const char* name) {
    std::string path = folder + "/" + name;
    long length = 0;
    // A missing file and one that cannot be read both end as a null pointer and so as "". The
    // block is ours once read and is released after the copy. The copy goes by length, so a zero
    // byte does not cut the text short.
    char* bytes = FileExists(path.c_str()) ? FileReadAll(path.c_str(), &length) : nullptr;
    if (bytes == nullptr) return "";
    std::string text(bytes, static_cast<size_t>(length));
    delete[] bytes;
    return text;
}

// The 16 PC colours, as the ANSI bulletins show them, by CSS class.
struct CssColour {
    const char* name;
    const char* rgb;
};
// The names are part of the pages' markup: ColourClasses turns each into a class such as "c-cyan",
// which HtmlTable writes into its heading. A renamed colour leaves such text without its colour.
constexpr CssColour kColours[16] = {
    {"black", "#000"},    {"blue", "#00a"},         {"green", "#0a0"},      {"cyan", "#0aa"},
    {"red", "#a00"},      {"magenta", "#a0a"},      {"brown", "#a50"},      {"lightgray", "#aaa"},
    {"darkgray", "#555"}, {"lightblue", "#55f"},    {"lightgreen", "#5f5"}, {"lightcyan", "#5ff"},
    {"lightred", "#f55"}, {"lightmagenta", "#f5f"}, {"yellow", "#ff5"},     {"white", "#fff"},
};

// The door's look: white on black in a terminal's face, the table heads
// white on blue between the double box lines, and on a narrow screen the
// columns marked "wide" left out rather than scrolled to.
constexpr char kDoorStyle[] =
    "body{background:#000;color:#aaa;margin:0;padding:1em;"
    "font-family:\"DejaVu Sans Mono\",\"Lucida Console\",Consolas,monospace;line-height:1.35}\n"
    "main{max-width:60em;margin:0 auto}\n"
    "h1{color:#f55;letter-spacing:.25em;text-transform:uppercase;text-align:center;"
    "font-size:1.3em;margin:.5em 0}\n"
    "h2{color:#0aa;font-size:1.05em;text-align:center;font-weight:normal;margin:1.2em 0 .4em}\n"
    "p,ul{text-align:center}\n"
    "ul{list-style:none;padding:0;margin:.2em 0}\n"
    "a{color:#5ff}\n"
    "table{width:100%;border-collapse:collapse;margin:.4em 0}\n"
    "thead tr{background:#00a;color:#fff;border:3px double #55f}\n"
    "th,td{padding:.15em .4em;text-align:left;white-space:nowrap}\n"
    "td.number,th.number{text-align:right}\n"
    "td.name{white-space:normal;overflow-wrap:anywhere}\n"
    "tr.first td{font-weight:bold}\n"
    "@media (max-width:40em){body{padding:.4em;font-size:.9em}.wide{display:none}"
    "h1{letter-spacing:.1em}}\n";

// Each colour gives one rule, such as ".c-blue{color:#00a}", all on a single line.
std::string ColourClasses() {
    std::string css;
    for (const CssColour& c : kColours)
        css += std::string(".c-") + c.name + "{color:" + c.rgb + "}";
    return css + "\n";
}

}  // namespace

// The null and empty checks must stay ahead of strcmp, which may not be given a null pointer. The
// comparison is exact, so "none" in small letters names a folder.
bool WebFolderWanted(const char* folder) {
    return folder != nullptr && *folder != '\0' && std::strcmp(folder, "NONE") != 0;
}

std::string Cp437Text(const std::string& cp437) {
    return Escaped(cp437, {});
}

// The input is walked once and replacements are not looked at again, so the & of an inserted
// "&lt;" is not escaped a second time: a<b gives a&lt;b.
std::string HtmlText(const std::string& cp437) {
    return Escaped(
        cp437, {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}});
}

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal
// added to a temporary string.
std::string JsonText(const std::string& cp437) {
    std::string text = "\"";
    // Control bytes need no escape of their own, because they have become blanks before the list
    // is consulted. Only the quote and the backslash could end or bend the string.
    text += Escaped(cp437, {{'"', "\\\""}, {'\\', "\\\\"}, {'<', "\\u003c"}, {'>', "\\u003e"}});
    text += '"';
    return text;
}

std::string RankText(int64_t rank) {
    std::string text = "#";
    text += std::to_string(rank);
    return text;
}

// Nothing is escaped here or in HtmlTable. Text from outside must go through HtmlText before it
// reaches either, or it would be read as markup.
std::string HtmlCell(const char* classes, const std::string& html) {
    return std::string("<td class=\"") + classes + "\">" + html + "</td>";
}

std::string HtmlTable(const std::string& heading, const char* tableClass,
                      const std::string& headCells, const std::vector<std::string>& rows) {
    std::string html = "<h2 class=\"c-cyan\">" + heading + "</h2>\n<table class=\"" + tableClass +
                       "\">\n<thead><tr>" + headCells + "</tr></thead>\n<tbody>\n";
    // Each row arrives as finished cells and gets only its row tags. With no rows the table still
    // shows its heading and head.
    for (const std::string& row : rows) html += "<tr>" + row + "</tr>\n";
    return html + "</tbody>\n</table>\n";
}

// The time zone of the machine plays no part, so 0 gives "1970-01-01T00:00:00Z". A four-digit year
// needs 20 characters and the terminator, well inside the buffer.
std::string UtcTimeText(int64_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    struct tm utc;
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Only the title is escaped; the body must come as finished HTML. The policy has to allow inline
// styles, because the door's look is written into the page itself.
std::string WebPage(const std::string& folder, const std::string& title, const std::string& body) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'; "
        "base-uri 'none'; form-action 'none'\">\n"
        "<meta name=\"referrer\" content=\"no-referrer\">\n"
        "<meta name=\"generator\" content=\"Gibbetron\">\n<title>" +
        HtmlText(title) + "</title>\n<style>\n" + kDoorStyle + ColourClasses() + "</style>\n";
    // The link follows the built-in style, so at equal weight the sysop's rules win. It names the
    // file alone, which a browser looks for beside the page: the page must be stored in this same
    // folder.
    std::string style = folder + "/" + kWebStyleFile;
    if (FileExists(style.c_str()))
        page += std::string("<link rel=\"stylesheet\" href=\"") + kWebStyleFile + "\">\n";
    // The header and footer stand outside <main>, so its width limit does not bind them. Both are
    // read anew for each page and add nothing when absent.
    page += "</head>\n<body>\n" + SysopFile(folder, kWebHeaderFile) + "<main>\n" + body +
            "</main>\n" + SysopFile(folder, kWebFooterFile) + "</body>\n</html>\n";
    return page;
}

// The failure text is never cleared, and success leaves it alone, so one string can gather the
// failures of several files. It must not be null. The reason comes from the errno that FileReplace
// left behind.
bool WriteWebFile(const std::string& folder, const char* name, const std::string& text,
                  std::string* failure) {
    std::string path = folder + "/" + name;
    if (FileReplace(path.c_str(), text.data(), text.size())) return true;
    if (!failure->empty()) *failure += "; ";
    *failure += path + " (" + std::strerror(errno) + ")";
    return false;
}
