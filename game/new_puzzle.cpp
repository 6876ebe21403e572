// The winner's new puzzle: the entry screen, the line editor with its rules,
// the quit question, and the checks, confirmation and saving that score the
// win, make the caller champion and log the replaced puzzle.
#include "game/new_puzzle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/game_screen.h"
#include "game/spell_checker.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "players/player_file.h"
#include "players/score_board.h"
#include "players/statistics.h"
#include "puzzles/fail_record.h"
#include "puzzles/puzzle_slot.h"
#include "screens/instructions.h"
#include "screens/main_menu.h"
#include "state/counters.h"
#include "state/door_state.h"
#include "term/input.h"
#include "term/output.h"

namespace {

// The entry in progress; its text is door.boardText.
struct Entry {
    PuzzleSlot* slot;
    int minLen;
    int maxLen;
    int letters;
    bool hintShown;
    bool redrawNeeded;
};
Entry entry;

// The lines a saved puzzle gives the slot file.
char savedLastPuzzle[80];
char savedEnteredAt[32];
char savedPuzzle[80];
char savedChampion[26];
char savedTimesFailed[] = "0";

const Look kPlaceholder = {6, 0, 1, 0};

int EntryLength() {
    return static_cast<int>(std::strlen(door.boardText));
}

bool IsLetter(int c) {
    return c >= 'A' && c <= 'Z';
}

bool Permitted(int c) {
    return IsLetter(c) || (c > 0 && c < 128 && std::strchr(" !&'*,.?", c) != nullptr);
}

int FieldColumn() {
    return 47 - (entry.maxLen + 2) / 2;
}

void CursorAfterEntry(int extra) {
    GotoXY(16, FieldColumn() + 1 + EntryLength() + extra);
}

bool SpellCheckOn() {
    int n = door.currentSlot;
    return n >= 1 && n <= 25 && door.config.spellCheckSlots[n - 1] == '1' &&
           door.config.spellCheckerOn == 1;
}

void ShowHint() {
    char hint[40];
    std::snprintf(hint, sizeof hint, "<Minimum of %d letters>", entry.minLen);
    SayCentredOn(18, 47, hint, {7, 0, 0, 0});
    entry.hintShown = true;
}

void DrawEntryField() {
    int half = (entry.maxLen + 2) / 2;
    if (AnsiMode()) {
        GotoXY(16, FieldColumn());
        Put("(", {1, 0, 1, 0});
        Put(door.boardText, {7, 0, 1, 0});
        char dots[50];
        int count = entry.maxLen - EntryLength();
        if (count < 0) count = 0;
        std::memset(dots, '\xF9', static_cast<size_t>(count));
        dots[count] = '\0';
        Put(dots, kPlaceholder);
        Put(")", {1, 0, 1, 0});
        CursorAfterEntry(0);
        return;
    }
    const Look plain = {7, 0, 0, 0};
    Blanks(door.halfWidth - half - 1, plain);
    char dashes[50];
    std::memset(dashes, '-', static_cast<size_t>(entry.maxLen));
    dashes[entry.maxLen] = '\0';
    Put("(", plain);
    Put(dashes, plain);
    PutText(")", 0, 7, 0, 0, 0, 1);
    Blanks(door.halfWidth - half, plain);
    Put(door.boardText, plain);
}

void ClearEntry() {
    door.boardText[0] = '\0';
    entry.letters = 0;
    entry.hintShown = false;
}

// The refusal of a puzzle: the reason, then RETURN.
void PressReturnAt(int row, int column) {
    if (!AnsiMode()) Lines(2);
    SayAt(row, column, "Press RETURN:", {2, 0, 0, 0}, 0);
    WaitForReturn();
}

void AppendToPuzzleLog(const char* oldPuzzle, const char* oldChampion, long oldTimesFailed) {
    if (std::strcmp(door.config.puzzleLogPath, "NONE") == 0) return;
    int handle = FileOpen(door.config.puzzleLogPath, kFileAppendCreate);
    if (handle < 0) return;
    char text[400];
    LockFileByte(kLockPuzzleLog);
    int at = 0;
    if (FileLength(handle) == 0)
        at = std::snprintf(text, sizeof text, "%s%s",
                           " Puzzles Entered                                 By Whom          "
                           "Times Failed\n",
                           "-----------------------------------------------------------------"
                           "-------------\n");
    std::snprintf(text + at, sizeof text - static_cast<size_t>(at), "\"%-43s\" - %-25s - %ld\n",
                  oldPuzzle, oldChampion, oldTimesFailed);
    FileWriteText(handle, text);
    UnlockFileByte(kLockPuzzleLog);
    FileClose(handle);
}

// Scores the win and stores the new puzzle with the caller as champion.
void SavePuzzle() {
    PuzzleSlot* slot = entry.slot;
    bool claimedEmpty = std::strcmp(slot->puzzle, "<none>") == 0;
    if (door.callerRecordPos != 0 && !claimedEmpty) {
        PlayerRecord& record = door.callerRecord;
        record.solved = SaturatedAdd(record.solved, 1);
        record.currentRun = SaturatedAdd(record.currentRun, 1);
        if (record.currentRun > record.mostInARow) record.mostInARow = record.currentRun;
        WriteCallerRecord();
    }
    if (!AnsiMode()) Lines(2);
    SayAt(18, 43, "Saving...", {2, 0, 1, 0}, 0);

    char oldPuzzle[80];
    char oldChampion[80];
    std::snprintf(oldPuzzle, sizeof oldPuzzle, "%s", slot->puzzle);
    std::snprintf(oldChampion, sizeof oldChampion, "%s", slot->champion);
    long oldTimesFailed = CountFromText(slot->timesFailed);

    std::snprintf(savedLastPuzzle, sizeof savedLastPuzzle, "%s", slot->puzzle);
    FormatLocalTime(savedEnteredAt, sizeof savedEnteredAt, "%m/%d/%y at %H:%M:%S", NowSeconds());
    std::snprintf(savedPuzzle, sizeof savedPuzzle, "%s", door.boardText);
    std::snprintf(savedChampion, sizeof savedChampion, "%s", door.callerRecord.name);
    slot->lastPuzzle = savedLastPuzzle;
    slot->enteredAt = savedEnteredAt;
    slot->puzzle = savedPuzzle;
    slot->champion = savedChampion;
    slot->timesFailed = savedTimesFailed;
    UnlockPuzzleSlot(slot);
    door.currentSlot = 0;

    AppendToPuzzleLog(oldPuzzle, oldChampion, oldTimesFailed);

    Bell();
    if (!AnsiMode()) NewLine();
    SayAt(18, 43, "Good Job!", {1, 0, 1, 1});
    SayAt(20, 40, "Press RETURN:", {2, 0, 0, 0}, 0);
    WaitForReturn();
    if (AnsiMode()) {
        BlankField(18, 43, 9);
        BlankField(20, 40, 13);
    }
}

void AnsiMenu() {
    if (AnsiMode()) DrawMainMenu();
}

}  // namespace

void ClearEntryFields() {
    if (!AnsiMode()) return;
    BlankField(8, 34, 27);
    BlankField(9, 35, 24);
    BlankField(11, 31, 32);
    BlankField(13, 32, 30);
    BlankField(14, 30, 34);
    BlankField(16, FieldColumn(), entry.maxLen + 2);
    BlankField(18, 36, 23);
}

void DrawEntryScreen() {
    bool ansi = AnsiMode();
    entry.hintShown = false;
    char line[100];
    if (ansi) {
        ShowPuzzleTitle(door.currentSlot);
        ShowQuitEntry();
        if (entry.letters < entry.minLen) ShowHint();
    } else {
        ClearScreen();
        NewLine();
        std::snprintf(line, sizeof line, "Puzzle #%d", door.currentSlot);
        PutText(line, 1, 7, 0, 0, 0, 1);
        NewLine();
    }
    const Look offer = {1, 0, 1, 0};
    if (std::strcmp(entry.slot->puzzle, "<none>") != 0) {
        SayAt(8, 34, "Now just enter a puzzle and", offer);
        std::snprintf(line, sizeof line, "you'll win %d points!", door.config.solvePoints);
    } else {
        SayAt(8, 34, "Please enter a new puzzle, ", offer);
        std::snprintf(line, sizeof line, "but it is for no points.");
    }
    SayCentredOn(9, 47, line, offer);
    if (!ansi) NewLine();
    std::snprintf(line, sizeof line, "Topic: %s", entry.slot->topic);
    SayCentredOn(11, 47, line, {7, 0, 1, 0});
    if (ansi) {
        GotoXY(13, 32);
    } else {
        NewLine();
        PutText("1)Ins 2)Stat 3)Scrs 4)Rec 5)Graf 6)Quit", 1, 7, 0, 0, 0, 1);
        NewLine();
    }
    SayAt(0, 0, "Enter an acceptable puzzle now", {4, 0, 0, 0});
    if (!ansi) NewLine();
    std::snprintf(line, sizeof line, "-<Spell checker %s in effect>-",
                  SpellCheckOn() ? "IS" : "is NOT");
    SayCentredOn(14, 47, line, {7, 0, 0, 0});
    if (!ansi) NewLine();
}

int AskQuitEntry() {
    bool ansi = AnsiMode();
    if (ansi) {
        BlankField(18, 36, 23);
        BlankField(16, FieldColumn(), entry.maxLen + 2);
        BlankField(14, 30, 34);
        GotoXY(15, 28);
    } else {
        Lines(2);
    }
    const Look look = {1, 0, 1, 0};
    SayAt(15, 28, "You  may not be allowed to attempt ", look);
    SayAt(16, 28, "this puzzle again today. This will", look);
    SayAt(17, 28, "NOT count as a failed attempt.    ", look);
    if (!ansi) NewLine();
    SayAt(19, 28, "   Do you wish to quit [Y/N]? ", {7, 0, 1, 0}, 0);
    int key = GetKey(1);
    if (key == 7) return 7;
    if (ansi) {
        BlankField(15, 28, 35);
        BlankField(16, 28, 34);
        BlankField(17, 28, 34);
        BlankField(19, 28, 31);
    }
    if (key == 'Y' || key == 'y') {
        if (ansi) {
            BlankField(8, 34, 27);
            BlankField(9, 35, 24);
            BlankField(11, 31, 32);
            BlankField(13, 32, 30);
        }
        return 'Y';
    }
    return key;
}

int PuzzleEntryByte(int key) {
    int upper = UpperKey(key);
    return Permitted(upper) ? upper : 0;
}

int EditPuzzle() {
    bool ansi = AnsiMode();
    for (;;) {
        int key = UpperKey(GetKey(1));
        int length = EntryLength();
        switch (key) {
            case '1':
                ClearEntryFields();
                ShowInstructions();
                entry.redrawNeeded = true;
                return key;
            case '2':
                ShowPersonalStats();
                AnsiMenu();
                entry.redrawNeeded = true;
                return key;
            case '3':
                ShowScoreBoard();
                AnsiMenu();
                entry.redrawNeeded = true;
                return key;
            case '4':
                ClearEntryFields();
                ShowFailRecord();
                entry.redrawNeeded = true;
                return key;
            case '5':
                ClearEntryFields();
                if (!ansi) NewLine();
                SelectDisplayMode();
                entry.redrawNeeded = true;
                AnsiMenu();
                return key;
            case '6':
            case '7': {
                int answer = AskQuitEntry();
                if (answer == 'Y') return -1;
                if (answer == 7) AnsiMenu();
                entry.redrawNeeded = true;
                return key;
            }
            default:
                break;
        }
        if ((key == 13 && length == 0) || key == 7) {
            AnsiMenu();
            entry.redrawNeeded = true;
            return 0;
        }
        if (key == ' ' && length == 0) continue;
        if (key == 13 && entry.letters < entry.minLen) {
            if (!ansi) {
                Lines(2);
                char line[64];
                std::snprintf(line, sizeof line, "Puzzle must be at least: %d characters",
                              entry.minLen);
                PutText(line, 1, 7, 0, 0, 0, 1);
                NewLine();
                PutText("Press RETURN:", 1, 7, 0, 0, 0, 0);
                WaitForReturn();
                entry.redrawNeeded = true;
                return 0;
            }
            continue;
        }
        if (key == 13) return 13;
        if (PuzzleEntryByte(key) != 0) {
            if (length < entry.maxLen) {
                door.boardText[length] = static_cast<char>(key);
                door.boardText[length + 1] = '\0';
                length++;
                if (IsLetter(key)) entry.letters++;
                char echo[2] = {static_cast<char>(key), 0};
                Put(echo, {7, 0, 1, 0});
                if (ansi && IsLetter(key) && entry.letters == entry.minLen && entry.hintShown) {
                    BlankField(18, 35, 24);
                    CursorAfterEntry(0);
                    entry.hintShown = false;
                }
            }
            if (length == entry.maxLen) Bell();
            continue;
        }
        if (key == 8 && length > 0) {
            char removed = door.boardText[length - 1];
            door.boardText[length - 1] = '\0';
            length--;
            if (IsLetter(removed)) entry.letters--;
            if (!ansi) {
                PutText("\b", 0, 7, 0, 0, 0, 0);
                continue;
            }
            if (entry.letters < entry.minLen && !entry.hintShown) {
                ShowHint();
                CursorAfterEntry(1);
            }
            CursorLeft(1);
            if (length < entry.maxLen - 1) {
                Put("\xF9\xF9", kPlaceholder);
                CursorLeft(2);
            } else if (length == entry.maxLen - 1) {
                Put("\xF9", kPlaceholder);
                CursorLeft(1);
            }
        }
    }
}

int ConfirmAndSave() {
    bool ansi = AnsiMode();
    if (!ansi) Lines(2);
    if (SpellCheckOn() &&
        SpellCheckPuzzle(door.boardText, entry.maxLen, entry.slot->wordListPath) == 1) {
        if (!ansi) Lines(2);
        SayAt(18, 40, "Press RETURN:", {2, 0, 0, 0}, 0);
        WaitForReturn();
        if (ansi) {
            BlankField(13, 39, 16);
            BlankField(14, 25, 45);
            BlankField(15, 25, 45);
            BlankField(16, 25, 45);
            BlankField(17, 41, 12);
            BlankField(18, 40, 14);
        }
        entry.redrawNeeded = true;
        return 0;
    }

    FailRecord record{};
    if (ReadFailRecord(&record) == 1) {
        bool taken = record.puzzle != nullptr && std::strcmp(record.puzzle, door.boardText) == 0;
        FreeFailRecord(&record);
        if (taken) {
            if (!ansi) Lines(2);
            if (ansi) GotoXY(18, 34);
            Bell();
            SayAt(0, 0, "Please pick another puzzle.", {4, 0, 1, 0});
            PressReturnAt(19, 40);
            if (ansi) {
                BlankField(18, 34, 27);
                BlankField(19, 40, 13);
            }
            ClearEntry();
            entry.redrawNeeded = true;
            return 0;
        }
    }

    int length = EntryLength();
    while (length > 0 && door.boardText[length - 1] == ' ') door.boardText[--length] = '\0';

    SayAt(18, 36, "Is this correct [Y,N]? ", {4, 0, 1, 0}, 0);
    FlushInput();
    int key;
    bool chatEnded = false;
    for (;;) {
        key = UpperKey(GetKey(1));
        if (key == 'Y' || key == 'N') break;
        if (key == 7) {
            AnsiMenu();
            chatEnded = true;
            key = 'N';
            break;
        }
    }
    char echo[2] = {static_cast<char>(key), 0};
    Put(echo, {7, 0, 0, 0});
    if (ansi) BlankField(18, 36, 24);
    if (key == 'N') {
        // After the sysop's chat the menu stands where the entry screen was.
        if (!ansi || chatEnded)
            entry.redrawNeeded = true;
        else
            CursorAfterEntry(0);
        return 0;
    }
    SavePuzzle();
    return 1;
}

int EnterNewPuzzle(PuzzleSlot* slot) {
    entry = {};
    entry.slot = slot;
    int minLen = static_cast<int8_t>(std::atoi(slot->puzzleMinLetters));
    int maxLen = static_cast<int8_t>(std::atoi(slot->puzzleMaxLetters));
    if (minLen <= 0) minLen = 5;
    if (minLen > 38) minLen = 38;
    if (maxLen > 43) maxLen = 43;
    if (maxLen <= minLen) maxLen = minLen + 5;
    entry.minLen = minLen;
    entry.maxLen = maxLen;
    ClearEntry();
    entry.redrawNeeded = true;
    for (;;) {
        if (entry.redrawNeeded) {
            DrawEntryScreen();
            entry.redrawNeeded = false;
            DrawEntryField();
        }
        int k = EditPuzzle();
        if (k == -1) return kPuzzleAbandoned;
        if (k == 13 && ConfirmAndSave() == 1) {
            ClearEntryFields();
            return kPuzzleSaved;
        }
    }
}
