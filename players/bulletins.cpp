// The top-ten bulletins (plain and ANSI) the BBS shows its callers, and the
// closing screen of a caller who returns to the BBS from the main menu.
#include "players/bulletins.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "league/league_bulletins.h"
#include "league/standings.h"
#include "log/activity_log.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/web_text.h"
#include "players/player_file.h"
#include "players/score_board.h"
#include "players/web_pages.h"
#include "puzzles/fail_record.h"
#include "puzzles/puzzle_slot.h"
#include "state/door_state.h"
#include "term/colours.h"
#include "term/input.h"
#include "term/output.h"

namespace {

// This sizes the ranking array, limits what TopRanking may fill in and bounds the rows written;
// the three must agree.
constexpr int kTopRows = 10;
// The size is taken from one path field but bounds the reading of ansiBulletinPath too, so both
// fields must keep the same size.
constexpr size_t kPathSize = sizeof(DoorConfig::bulletinPath);

// The two bulletins being built; a file that is not wanted gets nothing.
struct Bulletins {
    // The wish for each file is tested inside the adding methods, so the writers below compose
    // both versions without asking which is wanted.
    bool plainWanted;
    bool ansiWanted;
    std::string plain;
    std::string ansi;

    void Plain(const std::string& text) {
        if (plainWanted) plain += text;
    }
    void Ansi(const std::string& text) {
        if (ansiWanted) ansi += text;
    }
    // For text that is the same in both files; anything with a colour code must go through Ansi
    // alone, or the plain file would show the code.
    void Both(const std::string& text) {
        Plain(text);
        Ansi(text);
    }
};

// The format must hold exactly one conversion, for a long. Results are cut at 63 characters, so a
// longer format than those used here needs a larger buffer.
std::string Format(const char* format, long value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A negative count gives no blanks; without the test it would turn into a huge unsigned size.
// Callers can thus pass a plain subtraction.
std::string Spaces(long count) {
    return std::string(count > 0 ? static_cast<size_t>(count) : 0, ' ');
}

// A line centred on 80 columns as the bulletins centre it: the indent that
// puts the middle of `line` (its line ends counted) at column `middle`.
long Indent(long middle, const std::string& line) {
    // The length is made signed before the subtraction, so a long line gives a negative indent,
    // then 0, rather than wrapping round. "Last Month's High (1234) By:" with its line end is 29
    // characters: 40 - 14 = 26.
    long indent = middle - static_cast<long>(line.size()) / 2;
    return indent > 0 ? indent : 0;
}

// The comparison is bounded because the field may be full, with no terminator. Only exactly "NONE"
// turns a bulletin off.
bool PathWanted(const char* path) {
    return std::strncmp(path, "NONE", kPathSize) != 0;
}

std::string ConfigPath(const char* path) {
    return std::string(path, strnlen(path, kPathSize));
}

// A number cut to `cut` characters and padded with blanks to `width`.
std::string NumberField(unsigned value, size_t width) {
    std::string text = std::to_string(value);
    // One resize does both jobs. At width 7, 42 gains five blanks, while 12345678 loses its last
    // digit and shows as 1234567: the columns stay straight at the price of the number.
    text.resize(width, ' ');
    return text;
}

// The fields count as in struct tm: months from 0 and years from 1900. Day 3, month 0, year 127
// gives "01-03-2027", ten characters for the usual four-digit year.
std::string LastOnText(const PlayerRecord& record) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", record.lastOn[4] + 1, record.lastOn[3],
                  record.lastOn[5] + 1900);
    return text;
}

void WriteHead(Bulletins* out, int32_t now) {
    // The ANSI version clears the caller's screen first; the plain one cannot and just starts on a
    // fresh line.
    out->Ansi("\x1b[2J\n\n");
    out->Plain("\n                   G I B B E T R O N   M A N   T O P   T E N\n\n");
    out->Ansi("\x1b[19C\x1b[31;5;1mG I B B E T R O N   M A N   T O P   T E N\x1b[0m\n\n");

    char date[64];
    FormatLocalTime(date, 42, "%A; %B %d, %Y at %I:%M %p", now);
    // The seven characters of "As of: " are why this starts from 36 and not 40. A date of 36
    // characters gives 36 - 18 = 18. The buffer limits the date to 63 characters, so the result is
    // at least 5 and needs no check before it goes into the cursor move.
    long k = 36 - static_cast<long>(std::strlen(date)) / 2;
    out->Plain(Spaces(k) + "As of: " + date + "\n");
    out->Ansi(Format("\x1b[%ldC", k) + "\x1b[31mAs of: " + date + "\n");

    // With its two corners the rule is 79 columns wide, one short of the screen, so a terminal
    // does not wrap and add a blank line.
    std::string rule = "+" + std::string(77, '-') + "+\n";
    out->Plain(rule);
    out->Plain("I RANK   NAME                 LAST ON   SOLVED FAILED CHAMP  RATIO  POINTS    I\n");
    out->Plain(rule);
    // The frame is written as raw code page 437 bytes, the double box lines, not as UTF-8; these
    // files are for the BBS, unlike the web pages.
    out->Ansi("\x1b[34;1m\xC9" + std::string(77, '\xCD') + "\xBB\x1b[0m\n");
    out->Ansi(
        "\x1b[34;1m\xBA\x1b[44;37m RANK   NAME                 LAST ON   SOLVED FAILED CHAMP  "
        "RATIO  POINTS    \x1b[34;40m\xBA\n");
    out->Ansi("\x1b[34;1m\xC8" + std::string(77, '\xCD') + "\xBC\x1b[0m\n");
}

// The win/loss percentage right-aligned in three characters: its pieces are
// the pad blank and the digits (a single digit led by a "0").
void WriteRatio(Bulletins* out, const PlayerRecord& record) {
    unsigned total = static_cast<unsigned>(record.solved) + record.failed;
    // The test for no solved puzzles also covers a player with no games at all, where the total
    // would be a zero divisor. The percentage is cut, not rounded: 7 solved and 2 failed give 700
    // / 9 = 77.
    unsigned ratio = record.solved == 0 ? 0 : record.solved * 100u / total;
    const std::string colour = "\x1b[35;1m";
    // A ratio of 5 comes out as " 05", 77 as " 77" and 100 as "100", so the percent sign stays in
    // its column.
    if (ratio < 100) out->Both(" ");
    if (ratio < 10) {
        out->Plain("0");
        out->Ansi(colour + "0");
    }
    out->Plain(std::to_string(ratio));
    out->Ansi(colour + std::to_string(ratio));
}

void WriteRow(Bulletins* out, unsigned rank, int32_t score, const PlayerRecord& record) {
    const bool first = rank == 1;
    // Ranks below 10 get one more blank so that the name starts in the same column. The first rank
    // blinks in the ANSI file, and ties for it all do.
    out->Both("  #" + std::to_string(rank));
    if (rank < 10) out->Both(" ");
    out->Plain("   ");
    out->Ansi(std::string("   \x1b[35;1m") + (first ? "\x1b[5m" : ""));

    // The name may fill its field without a terminator. It is cut to 20 characters and later
    // padded to 20, counted on the name alone, because colour codes take no room on the screen.
    std::string name(record.name, strnlen(record.name, sizeof record.name));
    if (name.size() > 20) name.resize(20);
    out->Both(name);
    // The reset is needed to stop the blinking of a first rank; choosing a new colour would not
    // end it.
    out->Ansi("\x1b[0m\x1b[32;1m");
    out->Both(Spaces(20 - static_cast<long>(name.size())));

    out->Both(LastOnText(record));
    out->Plain("   ");
    out->Ansi("   \x1b[34m");
    out->Both(NumberField(record.solved, 7));
    out->Both(NumberField(record.failed, 7));
    out->Both(NumberField(record.champScores, 6));
    WriteRatio(out, record);
    out->Plain("% ");
    out->Ansi("\x1b[0m\x1b[35m% ");
    out->Both("  ");

    // A score of zero or more gets a blank where a negative one has its minus sign, so the first
    // digits line up: " 150" above "-20".
    if (score >= 0) {
        out->Plain(" ");
        out->Ansi(" \x1b[33;1m");
    } else {
        out->Ansi("\x1b[36;1m");
    }
    // The reset after the ratio ended the blinking begun at the name, so it is switched on again
    // for the score.
    if (first) out->Ansi("\x1b[5m");
    out->Both(Format("%ld", score));
    out->Plain("\n");
    out->Ansi("\x1b[0m\n");
}

// The first ten entries of the ranking, with dense ranks.
void WriteRows(Bulletins* out, int handle, const RankEntry* ranking, int32_t count) {
    unsigned rank = 1;
    for (int32_t i = 0; i < count && i < kTopRows; i++) {
        // Equal scores share a rank and the next score takes the next number: 500, 500, 300 rank
        // 1, 1, 2. This compares neighbours only, so the entries must come sorted by score.
        if (i > 0 && ranking[i].score != ranking[i - 1].score) rank++;
        PlayerRecord record;
        // A record that cannot be read loses its row, but its score has already counted towards
        // the ranks after it.
        if (ReadPlayerRecordAt(handle, ranking[i].offset, &record))
            WriteRow(out, rank, ranking[i].score, record);
    }
}

void WriteHolders(Bulletins* out, int handle) {
    std::string high = Format("Last Month's High (%ld) By:\n", door.playerHeader.lastMonthHigh);
    // The line is measured without colour codes and the same indent serves both files. Measuring
    // the ANSI text would push it too far left.
    long k = Indent(40, high);
    out->Plain(Spaces(k) + high);
    out->Ansi(Spaces(k) + Format("\x1b[0;36mLast Month's High (%ld) By:\x1b[0m\n",
                                 door.playerHeader.lastMonthHigh));

    // The holder names lie between the header and the first record; a
    // damaged offset is kept inside the file.
    long end = door.playerHeader.recordsOffset;
    long length = FileLength(handle);
    if (end > length) end = length;
    long names = 0;
    // The block holds fixed-size name fields and belongs to this method. It may be null, which
    // skips the names; the delete[] below accepts that.
    char* block = ReadHolderNames(handle, end, &names);
    if (block != nullptr) {
        for (long n = 0; n < names; n++) {
            const char* field = block + n * kHolderNameSize;
            std::string name(field, strnlen(field, kHolderNameSize));
            // The name is measured without its line end, unlike the lines given to Indent. Ten
            // characters give 39 - 5 = 34.
            long indent = 39 - static_cast<long>(name.size()) / 2;
            out->Plain(Spaces(indent) + name + "\n");
            out->Ansi(Spaces(indent) + "\x1b[34;40;1m" + name + "\n");
        }
    }
    delete[] block;
}

void WriteFailRecord(Bulletins* out) {
    FailRecord record{};
    // Any result but 1 leaves the whole section out, and the record is then not freed here.
    if (ReadFailRecord(&record) != 1) return;
    std::string failed = std::string("Record Puzzle Was Failed ") + record.failCount + " Times:\n";
    long k = Indent(40, failed);
    out->Plain(Spaces(k) + failed);
    out->Ansi(Spaces(k) + "\x1b[0;36mRecord Puzzle Was Failed " + record.failCount +
              " Times:\x1b[0m\n");

    std::string entered = std::string("Entered By: ") + record.enteredBy + "\n";
    out->Both(Spaces(Indent(40, entered)) + entered);

    // A positive slot means the puzzle is in play now, and the bulletin then gives its number in
    // place of its text. Otherwise the text itself is printed.
    int slot = SlotOfRecordPuzzle(record);
    std::string puzzle = slot > 0 ? "<It is currently puzzle #" + std::to_string(slot) + ">\n\n"
                                  : std::string(record.puzzle) + "\n\n";
    // Both line ends count in the length: "<It is currently puzzle #12>" is 28 characters, 30 with
    // them, so the indent is 40 - 15 = 25.
    k = Indent(40, puzzle);
    out->Plain(Spaces(k) + puzzle);
    out->Ansi(Spaces(k) + "\x1b[34;40;1m" + puzzle);
    // The lines above read the record's strings directly, so it may be released only after the
    // last of them is built.
    FreeFailRecord(&record);
}

// Every line ends with CR LF.
std::string TextMode(const std::string& text) {
    // The input must use bare "\n"; a CR already there would be doubled. It runs last, just before
    // writing, so the centring above counts one character for each line end.
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A bulletin that cannot be written (its folder missing, say) is logged
// with its path: the BBS would otherwise show a stale one without a word.
void ReplaceBulletin(const char* configured, const std::string& text) {
    std::string path = ConfigPath(configured);
    std::string data = TextMode(text);
    if (FileReplace(path.c_str(), data.data(), data.size())) return;
    // The reason is taken at once, before the calls below can change errno.
    const char* why = std::strerror(errno);
    char line[256];
    // The line is cut to fit the buffer, and the reason is held to 60 characters. The escaped path
    // is a temporary that lives until the call ends.
    std::snprintf(line, sizeof line, "\t\t\tBulletin not written: %s (%.60s)\n",
                  EscapedControls(path).c_str(), why);
    LogWrite(line);
}

// The league's configuration and the standings installed, when the board
// takes part in one.
struct LeagueNow {
    // The flags say which of the two parts may be used. Standings are loaded only after the
    // configuration, so haveStandings implies inLeague.
    LeagueConfig config;
    LeaguePacket standings;
    bool inLeague = false;
    bool haveStandings = false;
};

void ReadLeagueNow(LeagueNow* league) {
    if (!door.leagueOn) return;
    // The error text is discarded: a load that fails just leaves its flag false, and the bulletins
    // go on without that part.
    std::string error;
    league->inLeague = LoadLeagueConfig(&league->config, &error);
    league->haveStandings = league->inLeague && LoadStandings(&league->standings, &error);
}

}  // namespace

void WriteBulletins() {
    if (FileLockError() != 0) return;  // nothing shared is written without the locks
    LeagueNow league;
    ReadLeagueNow(&league);
    // The league's top ten beside the board's own.
    if (league.haveStandings) WriteLeagueBulletins(league.config, league.standings);
    // A null pointer tells the web pages that the board has no league, or that no standings could
    // be loaded.
    WriteWebPages(league.inLeague ? &league.config : nullptr,
                  league.haveStandings ? &league.standings : nullptr);
    Bulletins out{
        PathWanted(door.config.bulletinPath), PathWanted(door.config.ansiBulletinPath), {}, {}};
    // Turning both top-ten files off does not stop the league bulletins or the web pages, which
    // are done by now.
    if (!out.plainWanted && !out.ansiWanted) return;

    int handle = OpenRankingFile();
    if (handle < 0) return;
    RankEntry ranking[kTopRows];
    int32_t count = TopRanking(handle, ranking, kTopRows);
    int32_t now = NowSeconds();

    WriteHead(&out, now);
    WriteRows(&out, handle, ranking, count);
    out.Both("\n");
    WriteHolders(&out, handle);
    // The rows and the holders' names both read through this handle, so it is closed only after
    // them; the fail record needs it no more.
    FileClose(handle);
    out.Both("\n");
    WriteFailRecord(&out);

    // The files are replaced only once both texts are complete, and a failure with one does not
    // keep the other from being written.
    if (out.plainWanted) ReplaceBulletin(door.config.bulletinPath, out.plain);
    if (out.ansiWanted) ReplaceBulletin(door.config.ansiBulletinPath, out.ansi);
}

namespace {

std::string BbsName() {
    return std::string(door.config.bbsName,
                       strnlen(door.config.bbsName, sizeof door.config.bbsName));
}

// The name with every letter after `last` (a to z) hidden as "-".
std::string RevealedName(const std::string& name, char last) {
    // Only letters are hidden, so blanks and digits show from the start. With 'h' as the last
    // letter, "Night Owl" reads "--gh- ---". Bytes from 128 up are left as they are, and `last`
    // must be a small letter.
    std::string line = name;
    for (char& c : line) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 128 && std::isalpha(u) && std::tolower(u) > last) c = '-';
    }
    return line;
}

bool NameHolds(const std::string& name, char letter) {
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 128 && std::tolower(u) == letter) return true;
    }
    return false;
}

void WriteRevealLine(const std::string& line, int linesBefore) {
    int length = static_cast<int>(line.size());
    // An odd length moves the line one column further left: with a half width of 40, nine
    // characters start at 40 - 4 - 1 = 35.
    int column = door.halfWidth - length / 2 - (length % 2);
    if (AnsiMode()) {
        GotoXY(7 + linesBefore, column);
    } else {
        char indent[100];
        PutText(MakeSpaces(column, indent), kAtCursor, Look{kKeep, kKeep, kKeep, kKeep});
    }
    for (char c : line) {
        // Each character is put out alone because its colour depends on it. A real "-" in the name
        // is coloured like a hidden letter.
        char one[2] = {c, '\0'};
        PutText(one, kAtCursor, Bright(c == '-' ? kGreen : kLightGray));
    }
    if (!AnsiMode()) NewLine();
}

// The BBS name uncovered letter by letter, a line on every second pass that
// reveals something, and the whole name last when a pass is left over.
void RevealBbsName() {
    std::string name = BbsName();
    int revealing = 0;
    int sinceWritten = 0;
    int written = 0;
    for (char letter = 'a'; letter <= 'z'; letter++) {
        // Letters the name lacks are passed over, so each pass counted below uncovers something
        // new.
        if (!NameHolds(name, letter)) continue;
        revealing++;
        sinceWritten++;
        // "Dog" has the passes d, g and o: the second writes "D-g", and the third is left over, so
        // the whole name follows the loop. An even number of passes needs no extra line, as its
        // last one already shows everything. At most 13 lines are written, rows 7 to 19 in ANSI
        // mode, and none for a name without letters.
        if (revealing % 2 == 0) {
            WriteRevealLine(RevealedName(name, letter), written++);
            sinceWritten = 0;
        }
    }
    if (sinceWritten % 2 == 1) WriteRevealLine(RevealedName(name, 'z'), written);
}

// The count must stay below 100 to leave room for the terminator.
void PutIndent(int count) {
    char spaces[100];
    PutText(MakeSpaces(count, spaces), kAtCursor, Look{kKeep, kKeep, kKeep, kKeep});
}

void WriteGoodbye() {
    const bool wide = WideScreen();
    if (wide) {
        PutIndent(15);
    } else if (BbsName().size() < 26) {
        PutIndent(10);
    }
    PutText("Returning To ", kAtCursor, Bright(kRed));
    PutText("BBS", kAtCursor, Bright(kCyan));
    PutText(". ", kAtCursor, Bright(kBrown));
    // A narrow screen gets the message on two lines, the second indented by four.
    if (!wide) {
        NewLine();
        PutText("    ", kAtCursor, Look{kKeep, kKeep, kKeep, kKeep});
    }
    PutText("Wait While I ", kAtCursor, Plain(kBrown));
    PutText("Untie Your Noose!", kEndLine, Bright(kGreen));
    NewLine();
    NewLine();
}

}  // namespace

void ClosingScreen() {
    const bool ansi = AnsiMode();
    // The save comes ahead of the bulletins, which read the player records back from the file.
    SaveCallerRecord();
    EndCallOnLockError();  // a lock lost on the way out: the bulletins wait for a sound call
    const bool bulletins =
        PathWanted(door.config.bulletinPath) || PathWanted(door.config.ansiBulletinPath);
    // The notice belongs to the two top-ten files; when only the web pages are wanted they are
    // written without a word.
    if (bulletins) {
        ClearScreen();
        if (ansi) {
            GotoXY(11, 28);
        } else {
            for (int i = 0; i < 11; i++) NewLine();
        }
        PutText("...Generating Bulletin...", ansi ? kAtCursor : kCentred, Bright(kGreen));
    }
    // With no bulletin path and no web folder the call is skipped, and the league bulletins,
    // written from inside it, with it.
    if (bulletins || WebFolderWanted(door.later.webFolder)) WriteBulletins();

    ClearScreen();
    NewLine();
    NewLine();
    PutText("Gibbetron v5.3!", kCentredLine, BrightBlinking(kRed));
    if (!ansi) {
        NewLine();
        NewLine();
    }
    RevealBbsName();
    // Without ANSI each line of the name has ended itself; in ANSI mode the cursor still stands at
    // the end of the last one.
    if (ansi) NewLine();
    NewLine();
    NewLine();

    const char* sysop = door.config.sysopName;
    std::string name(sysop, strnlen(sysop, sizeof door.config.sysopName));
    // This exact text in the configuration suppresses the thanks; the blank lines after it are
    // written all the same.
    if (name != "Not Shown In Door") {
        PutText(("Thank Your SysOp: " + name).c_str(), kCentredLine, Bright(kMagenta));
    }
    NewLine();
    NewLine();
    WriteGoodbye();
}
