// Building a dictionary file for the spell checker from plain word lists
// (gb53setup's "dictionary build"), with the checkpoint tables of its reader.
#include "puzzles/dictionary_builder.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "puzzles/dictionary.h"

namespace {

constexpr size_t kMaxWordLength = 43;

void PutInt32(std::string& out, size_t at, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; i++) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void AppendInt32(std::string& out, int32_t value) {
    out.append(4, '\0');
    PutInt32(out, out.size() - 4, value);
}

// A line of a list as a dictionary word: upper case, letters and apostrophes
// only, a letter first, at most 43 characters; false when it is none.
bool TakeWord(std::string line, std::string* word) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    if (line.empty() || line.size() > kMaxWordLength) return false;
    for (char& c : line) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!((c >= 'A' && c <= 'Z') || c == '\'')) return false;
    }
    if (line[0] == '\'') return false;
    *word = line;
    return true;
}

bool ReadList(const char* path, std::set<std::string> sections[26]) {
    long length = 0;
    char* text = FileReadAll(path, &length);
    if (text == nullptr) return false;
    long lineStart = 0;
    for (long i = 0; i <= length; i++) {
        if (i < length && text[i] != '\n') continue;
        std::string word;
        if (TakeWord(std::string(text + lineStart, static_cast<size_t>(i - lineStart)), &word))
            sections[word[0] - 'A'].insert(word.substr(1));
        lineStart = i + 1;
    }
    delete[] text;
    return true;
}

struct Checkpoint {
    int32_t offset;  // within the sections, made absolute later
    std::string entry;
};

// Checkpoints of one section whose entries start at `base`: the first entry,
// then each entry that would make the span from the last checkpoint longer
// than `span`.
std::vector<Checkpoint> ChooseCheckpoints(const std::set<std::string>& entries, long base,
                                          long span) {
    std::vector<Checkpoint> points;
    long at = base;
    long lastPoint = base;
    for (const std::string& entry : entries) {
        long size = 1 + static_cast<long>(entry.size());
        if (points.empty() || at + size - lastPoint > span) {
            points.push_back({static_cast<int32_t>(at), entry});
            lastPoint = at;
        }
        at += size;
    }
    return points;
}

size_t TableSize(const std::vector<Checkpoint>& points) {
    size_t size = 0;
    for (const Checkpoint& point : points) size += 5 + point.entry.size();
    return size;
}

}  // namespace

DictionaryBuild BuildDictionary(const char* output, int listCount, char** lists) {
    DictionaryBuild result{};
    std::set<std::string> sections[26];
    for (int i = 0; i < listCount; i++)
        if (!ReadList(lists[i], sections)) {
            result.status = kBuildUnreadableList;
            result.badList = i;
            return result;
        }

    // Section offsets relative to the start of the sections, and each
    // section's checkpoints with the span that keeps its table in one read.
    long sectionStart[26];
    long at = 0;
    for (int i = 0; i < 26; i++) {
        sectionStart[i] = at;
        for (const std::string& entry : sections[i]) at += 1 + static_cast<long>(entry.size());
    }
    long sectionsLength = at + 1;  // the final '_'
    std::vector<Checkpoint> points[26];
    size_t tablesLength = 0;
    for (int i = 0; i < 26; i++) {
        long span = kCheckpointSpan;
        do {
            points[i] = ChooseCheckpoints(sections[i], sectionStart[i], span);
            span *= 2;
        } while (TableSize(points[i]) > static_cast<size_t>(kSpellBufferSize - 1));
        tablesLength += TableSize(points[i]);
    }
    long base = kCheckpointDirectoryEnd + static_cast<long>(tablesLength);
    if (base + sectionsLength > 0x7FFFFFFFL) {
        result.status = kBuildTooLarge;
        return result;
    }

    std::string out(kCheckpointDirectoryEnd, '\0');
    std::memcpy(out.data(), kDictionarySignature, 21);
    std::memcpy(out.data() + 21, "\r\n\x1a", 3);
    for (int i = 0; i < 26; i++)
        PutInt32(out, kDictionaryIndexOffset + 4 * i, static_cast<int32_t>(base + sectionStart[i]));
    std::memcpy(out.data() + kCheckpointDirectoryOffset, kCheckpointMagic, 4);
    long tableAt = kCheckpointDirectoryEnd;
    for (int i = 0; i < 26; i++) {
        PutInt32(out, kCheckpointDirectoryOffset + 4 + 4 * i, static_cast<int32_t>(tableAt));
        tableAt += static_cast<long>(TableSize(points[i]));
    }
    PutInt32(out, kCheckpointDirectoryOffset + 4 + 4 * 26, static_cast<int32_t>(tableAt));
    for (int i = 0; i < 26; i++)
        for (const Checkpoint& point : points[i]) {
            AppendInt32(out, static_cast<int32_t>(base + point.offset));
            out.push_back(static_cast<char>(point.entry.size()));
            out += point.entry;
        }
    size_t words = 0;
    for (int i = 0; i < 26; i++)
        for (const std::string& entry : sections[i]) {
            out.push_back('_');
            out += entry;
            words++;
        }
    out.push_back('_');

    if (!FileReplace(output, out.data(), out.size())) {
        result.status = kBuildUnwritable;
        return result;
    }
    result.status = kBuildDone;
    result.words = words;
    result.bytes = out.size();
    return result;
}
