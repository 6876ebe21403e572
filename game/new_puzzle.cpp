// The winner's new puzzle: the entry screen, the line editor with its rules,
// the quit question, and the checks, confirmation and saving that score the
// win, make the caller champion and log the replaced puzzle.
#include "game/new_puzzle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/game_screen.h"
#include "game/score_board.h"
#include "game/spell_checker.h"
#include "game/statistics.h"
#include "log/activity_log.h"
#include "platform/clock.h"
#include "players/player_file.h"
#include "puzzles/fail_record.h"
#include "puzzles/puzzle_log.h"
#include "puzzles/puzzle_slot.h"
#include "screens/instructions.h"
#include "screens/main_menu.h"
#include "state/counters.h"
#include "state/door_state.h"
#include "term/input.h"
#include "term/output.h"
#include "term/save_failure.h"

namespace {

// The entry in progress; its text is door.boardText.
struct Entry {
    // Borrowed from the caller of EnterNewPuzzle and not freed here.
    PuzzleSlot* slot;
    // Compared with letters, so spaces and punctuation don't help to reach it.
    int minLen;
    // Compared with the whole length of the text, spaces and punctuation included.
    int maxLen;
    // How many characters of door.boardText are A to Z; adding, erasing and clearing must each
    // keep it in step with the text.
    int letters;
    // Whether the minimum hint stands on row 18, so that it is drawn and blanked only when that
    // changes something.
    bool hintShown;
    // Set by whatever disturbed the screen; EnterNewPuzzle then draws the screen and field again
    // before the next key.
    bool redrawNeeded;
};
Entry entry;

// The entry screen's offer, topic and prompt lines (rows 8 to 13).
const ScreenField kOfferFields[] = {{8, 34, 27}, {9, 35, 24}, {11, 31, 32}, {13, 32, 30}};

const Look kPlaceholder = Bright(kBrown);

int EntryLength() {
    return static_cast<int>(std::strlen(door.boardText));
}

bool IsLetter(int c) {
    return c >= 'A' && c <= 'Z';
}

bool Permitted(int c) {
    // The test for c > 0 matters because strchr also finds the terminating zero, which would make
    // a zero byte permitted.
    return IsLetter(c) || (c > 0 && c < 128 && std::strchr(" !&'*,.?", c) != nullptr);
}

int FieldColumn() {
    // Centres the field with its two brackets on column 47: a maximum of 43 gives a width of 45
    // and a start at column 25.
    return 47 - (entry.maxLen + 2) / 2;
}

void CursorAfterEntry(int extra) {
    // The 1 steps over the opening bracket. The extra is for a cursor that has to stand further on
    // than the text now reaches.
    GotoXY(16, FieldColumn() + 1 + EntryLength() + extra);
}

bool SpellCheckOn() {
    int n = door.currentSlot;
    // The range test comes first because the slot number, less one, is the index into the per-slot
    // switches. Both the slot's switch and the general one must be on.
    return n >= 1 && n <= 25 && door.config.spellCheckSlots[n - 1] == '1' &&
           door.config.spellCheckerOn == 1;
}

void ShowHint() {
    char hint[40];
    std::snprintf(hint, sizeof hint, "<Minimum of %d letters>", entry.minLen);
    SayCentredOn(18, 47, hint, Plain(kLightGray));
    entry.hintShown = true;
}

void DrawEntryField() {
    int half = (entry.maxLen + 2) / 2;
    if (AnsiMode()) {
        GotoXY(16, FieldColumn());
        Put("(", Bright(kBlue));
        Put(door.boardText, Bright(kLightGray));
        char dots[50];
        int count = entry.maxLen - EntryLength();
        // The text could be longer than the maximum only if another path had filled it; a negative
        // count must not reach memset. At most 43 dots are needed, so the buffer holds them.
        if (count < 0) count = 0;
        std::memset(dots, '\xF9', static_cast<size_t>(count));
        dots[count] = '\0';
        Put(dots, kPlaceholder);
        Put(")", Bright(kBlue));
        CursorAfterEntry(0);
        return;
    }
    const Look plain = Plain(kLightGray);
    Blanks(door.halfWidth - half - 1, plain);
    char dashes[50];
    std::memset(dashes, '-', static_cast<size_t>(entry.maxLen));
    dashes[entry.maxLen] = '\0';
    Put("(", plain);
    Put(dashes, plain);
    PutText(")", kEndLine, Plain(kLightGray));
    // The text modes draw a ruler of dashes and type beneath it. One more blank than before the
    // bracket puts the first character under the first dash.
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
    SayAt(row, column, "Press RETURN:", Plain(kGreen), 0);
    WaitForReturnAtMenu();
}

// Scores the win and stores the new puzzle with the caller as champion.
void SavePuzzle() {
    PuzzleSlot* slot = entry.slot;
    // Must be read before the slot's lines are replaced below. Filling an empty slot scores
    // nothing, in keeping with the "no points" line of the entry screen.
    bool claimedEmpty = std::strcmp(slot->puzzle, "<none>") == 0;
    if (door.callerRecordPos != 0 && !claimedEmpty) {
        PlayerRecord& record = door.callerRecord;
        // The counters stop at their limit instead of wrapping, and the best run follows as soon
        // as the current one passes it.
        record.solved = SaturatedAdd(record.solved, 1);
        record.currentRun = SaturatedAdd(record.currentRun, 1);
        if (record.currentRun > record.mostInARow) record.mostInARow = record.currentRun;
        TellSaveLoss(WriteCallerRecord());
    }
    const ScreenRow saving[] = {{18, 43, "Saving...", Bright(kGreen), 2, 0}};
    DrawRows(saving);

    // The replaced puzzle, its champion and its failures are copied now, because the new lines
    // overwrite them and the puzzle log needs them afterwards.
    char oldPuzzle[80];
    char oldChampion[80];
    std::snprintf(oldPuzzle, sizeof oldPuzzle, "%s", slot->puzzle);
    std::snprintf(oldChampion, sizeof oldChampion, "%s", slot->champion);
    long oldTimesFailed = CountFromText(slot->timesFailed);

    // The lines the new puzzle gives the slot file.
    char enteredAt[32];
    FormatLocalTime(enteredAt, sizeof enteredAt, "%m/%d/%y at %H:%M:%S", NowSeconds());
    // Cuts the name to 25 characters for the slot file.
    char champion[26];
    std::snprintf(champion, sizeof champion, "%s", door.callerRecord.name);
    SetSlotLine(slot, kLastPuzzleLine, oldPuzzle);
    SetSlotLine(slot, kEnteredAtLine, enteredAt);
    SetSlotLine(slot, kPuzzleLine, door.boardText);
    SetSlotLine(slot, kChampionLine, champion);
    SetSlotLine(slot, kTimesFailedLine, "0");
    bool stored = UnlockPuzzleSlot(slot);
    TellSlotSaveFailure(slot->number, &slot->saveError);
    // Tells GameVisit that the slot is already unlocked.
    door.currentSlot = 0;

    // The old puzzle goes into the log only once the new one has really taken its place.
    if (stored) AppendToPuzzleLog(oldPuzzle, oldChampion, oldTimesFailed);

    // A puzzle that was not stored has had its line (just above): no "Good Job!".
    if (stored) Bell();
    // row, column, text, look, text modes: line ends before and after
    const ScreenRow saved[] = {
        {18, 43, "Good Job!", BrightBlinking(kBlue), 1},
        {20, 40, "Press RETURN:", Plain(kGreen), 0, 0},
    };
    const ScreenField fields[] = {{18, 43, 9}, {20, 40, 13}, {22, 1, 79}};
    if (stored) {
        DrawRows(saved);
    } else {
        // Without a stored puzzle only "Saving..." is blanked and only the RETURN row is drawn, so
        // the failure's report stays readable until the key is pressed.
        BlankFields({fields, 1});
        DrawRows({saved + 1, 1});
    }
    WaitForReturnAtMenu();
    // The failure's line (row 22) goes with the rest.
    BlankFields({fields, stored ? 2u : 3u});
}

void AnsiMenu() {
    if (AnsiMode()) DrawMainMenu();
}

}  // namespace

void ClearEntryFields() {
    // Not a constant table like the offer's, since the place and width of the field depend on this
    // entry's maximum.
    const ScreenField below[] = {{14, 30, 34}, {16, FieldColumn(), entry.maxLen + 2}, {18, 36, 23}};
    BlankFields(kOfferFields);
    BlankFields(below);
}

void DrawEntryScreen() {
    // The drawing starts without a hint, and ShowHint sets the flag again if the letters are still
    // too few.
    entry.hintShown = false;
    if (AnsiMode()) {
        ShowPuzzleTitle(door.currentSlot);
        ShowQuitEntry();
        if (entry.letters < entry.minLen) ShowHint();
    } else {
        ClearScreen();
    }
    char title[32], points[48], topic[100], spelling[48];
    std::snprintf(title, sizeof title, "Puzzle #%d", door.currentSlot);
    // The same test as in SavePuzzle, so the points promised here agree with the scoring there.
    bool forPoints = std::strcmp(entry.slot->puzzle, "<none>") != 0;
    if (forPoints)
        std::snprintf(points, sizeof points, "you'll win %d points!", door.config.solvePoints);
    else
        std::snprintf(points, sizeof points, "but it is for no points.");
    std::snprintf(topic, sizeof topic, "Topic: %s", entry.slot->topic);
    std::snprintf(spelling, sizeof spelling, "-<Spell checker %s in effect>-",
                  SpellCheckOn() ? "IS" : "is NOT");
    const Look offer = Bright(kBlue);
    // row, column, text, look, text modes: line ends before and after,
    // centred on the column in ANSI, the modes shown in
    const ScreenRow rows[] = {
        {0, 0, title, Plain(kLightGray), 1, 2, false, kTextOnly},
        {8, 34, forPoints ? "Now just enter a puzzle and" : "Please enter a new puzzle, ", offer},
        {9, 47, points, offer, 0, 2, true},
        {11, 47, topic, Bright(kLightGray), 0, 1, true},
        {0, 0, "1)Ins 2)Stat 3)Scrs 4)Rec 5)Graf 6)Quit", Plain(kLightGray), 1, 2, false,
         kTextOnly},
        {13, 32, "Enter an acceptable puzzle now", Plain(kRed), 0, 2},
        {14, 47, spelling, Plain(kLightGray), 0, 2, true},
    };
    DrawRows(rows);
}

int AskQuitEntry() {
    const ScreenField below[] = {{18, 36, 23}, {16, FieldColumn(), entry.maxLen + 2}, {14, 30, 34}};
    // Makes room for the warning, which would otherwise mix with the field on row 16 and the hint
    // on row 18. The offer above stays unless the caller really quits.
    BlankFields(below);
    if (AnsiMode()) GotoXY(15, 28);
    static const char* const kWarning[] = {"You  may not be allowed to attempt ",
                                           "this puzzle again today. This will",
                                           "NOT count as a failed attempt.    "};
    int key = AskQuit(kWarning, Bright(kBlue), Bright(kLightGray));
    if (key == 'Y') BlankFields(kOfferFields);
    return key;
}

// Gives the upper-case character to store, or 0 for a key that can't be part of a puzzle.
int PuzzleEntryByte(int key) {
    int upper = UpperKey(key);
    return Permitted(upper) ? upper : 0;
}

// Gives -1 when the caller quits and kReturnKey when the entry is ready for checking. Any other
// value only sends EnterNewPuzzle round again, usually to redraw.
int EditPuzzle() {
    bool ansi = AnsiMode();
    for (;;) {
        int key = UpperKey(GetKey(kWaitForKey));
        int length = EntryLength();
        // Digits are not permitted in a puzzle, so they are free to serve as commands during the
        // entry.
        if (const PlayMenuChoice* choice = FindPlayMenuChoice(key)) {
            if (choice->blankFirst) ClearEntryFields();
            ShowPlayMenuChoice(*choice);
            entry.redrawNeeded = true;
            if (choice->menuAfter) AnsiMenu();
            return key;
        }
        switch (key) {
            case '6':
            case '7': {
                int answer = AskQuitEntry();
                if (answer == 'Y') return -1;
                if (answer == kChatEnded) AnsiMenu();
                entry.redrawNeeded = true;
                return key;
            }
            default:
                break;
        }
        // RETURN on an empty entry asks for a fresh screen, not for a check.
        if ((key == kReturnKey && length == 0) || key == kChatEnded) {
            AnsiMenu();
            entry.redrawNeeded = true;
            return 0;
        }
        // A puzzle can't begin with a space; trailing ones are removed in ConfirmAndSave.
        if (key == ' ' && length == 0) continue;
        // ANSI ignores RETURN while letters are missing, since the hint on row 18 names the
        // minimum. The text modes have no such hint and print the reason.
        if (key == kReturnKey && entry.letters < entry.minLen) {
            if (!ansi) {
                Lines(2);
                char line[64];
                std::snprintf(line, sizeof line, "Puzzle must be at least: %d characters",
                              entry.minLen);
                PutText(line, kCentredLine, Plain(kLightGray));
                NewLine();
                PutText("Press RETURN:", kCentred, Plain(kLightGray));
                WaitForReturnAtMenu();
                entry.redrawNeeded = true;
                return 0;
            }
            continue;
        }
        if (key == kReturnKey) return kReturnKey;
        if (PuzzleEntryByte(key) != 0) {
            if (length < entry.maxLen) {
                door.boardText[length] = static_cast<char>(key);
                door.boardText[length + 1] = '\0';
                length++;
                if (IsLetter(key)) entry.letters++;
                char echo[2] = {static_cast<char>(key), 0};
                Put(echo, Bright(kLightGray));
                // With a minimum of 5, the fifth letter removes the hint. Blanking moves the
                // cursor, so it is put back behind the text.
                if (ansi && IsLetter(key) && entry.letters == entry.minLen && entry.hintShown) {
                    BlankField(18, 35, 24);
                    CursorAfterEntry(0);
                    entry.hintShown = false;
                }
            }
            // Rings when the last place is filled and again for each further character, which is
            // dropped.
            if (length == entry.maxLen) Bell();
            continue;
        }
        if (key == 8 && length > 0) {
            char removed = door.boardText[length - 1];
            door.boardText[length - 1] = '\0';
            length--;
            if (IsLetter(removed)) entry.letters--;
            if (!ansi) {
                EraseBack();
                continue;
            }
            if (entry.letters < entry.minLen && !entry.hintShown) {
                ShowHint();
                // The text is already one shorter, but the cursor must stand where it was before
                // the key, behind the removed character. Hence the extra 1.
                CursorAfterEntry(1);
            }
            CursorLeft(1);
            // The removed character becomes a dot, and the dot after it is drawn again. When the
            // field was full, the closing bracket comes next, so only one dot is written: with a
            // maximum of 20, going from 20 to 19 writes one, from 19 to 18 two.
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
        SayAt(18, 40, "Press RETURN:", Plain(kGreen), 0);
        WaitForReturnAtMenu();
        if (ansi) {
            BlankField(13, 39, 16);
            BlankField(14, 25, 45);
            BlankField(15, 25, 45);
            BlankField(16, 25, 45);
            BlankField(17, 41, 12);
            BlankField(18, 40, 14);
        }
        // The text is kept, so the caller can correct the word instead of typing everything again.
        entry.redrawNeeded = true;
        return 0;
    }

    FailRecord record{};
    if (ReadFailRecord(&record) == 1) {
        bool taken = record.puzzle != nullptr && std::strcmp(record.puzzle, door.boardText) == 0;
        // The comparison is finished before this, because the record's text is released here.
        FreeFailRecord(&record);
        if (taken) {
            if (!ansi) Lines(2);
            if (ansi) GotoXY(18, 34);
            Bell();
            SayAt(0, 0, "Please pick another puzzle.", Bright(kRed));
            PressReturnAt(19, 40);
            if (ansi) {
                BlankField(18, 34, 27);
                BlankField(19, 40, 13);
            }
            // Unlike a spelling refusal, this one empties the entry, since a different puzzle is
            // wanted.
            ClearEntry();
            entry.redrawNeeded = true;
            return 0;
        }
    }

    // Removing trailing spaces leaves the letter count right, as spaces were never counted.
    int length = EntryLength();
    while (length > 0 && door.boardText[length - 1] == ' ') door.boardText[--length] = '\0';

    SayAt(18, 36, "Is this correct [Y,N]? ", Bright(kRed), 0);
    // Keys typed ahead are dropped, so a stray Y can't confirm a puzzle the caller has not looked
    // at.
    FlushInput();
    int key;
    bool chatEnded = false;
    for (;;) {
        key = UpperKey(GetKey(kWaitForKey));
        if (key == 'Y' || key == 'N') break;
        if (key == kChatEnded) {
            AnsiMenu();
            chatEnded = true;
            // A chat during the question counts as No: nothing is saved and the text stays for
            // editing.
            key = 'N';
            break;
        }
    }
    char echo[2] = {static_cast<char>(key), 0};
    Put(echo, Plain(kLightGray));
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
    // The narrow type makes large numbers wrap: 200 becomes -56 and so falls back to the minimum
    // of 5.
    int minLen = static_cast<int8_t>(std::atoi(slot->puzzleMinLetters));
    int maxLen = static_cast<int8_t>(std::atoi(slot->puzzleMaxLetters));
    if (minLen <= 0) minLen = 5;
    if (minLen > 38) minLen = 38;
    if (maxLen > 43) maxLen = 43;
    // Keeps the maximum above the minimum: 5 and 0 become 5 and 10. As the minimum is at most 38,
    // the result never passes 43, which the 50-byte buffers of DrawEntryField rely on.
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
        // door.currentSlot is left set on this path, so the unlocking still falls to GameVisit.
        if (k == -1) return kPuzzleAbandoned;
        // A refused or unconfirmed puzzle gives 0 and the loop goes on, with the text kept or
        // emptied by ConfirmAndSave.
        if (k == kReturnKey && ConfirmAndSave() == 1) {
            ClearEntryFields();
            return kPuzzleSaved;
        }
    }
}
