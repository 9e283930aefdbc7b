#pragma once
// Tablature templates: named tunings of a custom tablature staff (a string count of 1 to 20 and the MIDI key of
// each open string, string 1 the highest), kept in the text file "tab_templates.dat" as one line per template:
// the name with its blanks written as underscores, the count, then the keys. The program folder's copy holds the
// shipped templates and is read first; the user's copy is read after it, so a user template replaces a shipped
// one of the same name. Only the user's templates are ever written.

#include <map>
#include <string>
#include <vector>

namespace corv {

class CTabTemplateTable {
public:
    static constexpr int kMaxStrings = 20;
    static constexpr const char* kFileName = "tab_templates.dat";

    struct TTemplate {
        std::string name;  // as written: no blanks
        int count = 0;
        std::vector<int> pitches;  // string 1 first
        bool builtIn = false;
    };

    // Adds the file's templates; a file that cannot be opened adds nothing. A template whose count lies outside
    // 1..20, that holds a key outside 0..127, or that the end of the file cuts short is skipped; reading always
    // ends at the end of the file.
    void Read(const std::string& path, bool builtIn);
    // Empties the table, then reads the shipped copy and the user's copy.
    void Load(const std::string& programCopy, const std::string& userCopy);
    // Writes every user template, in name order, to the user's copy. The old file is replaced only once the new
    // one is complete, so a failed write keeps every template the user had. False when it could not be written.
    bool WriteUserCopy(const std::string& userCopy) const;

    // The entry of the display name (created when missing) takes the tuning as a user template.
    void Store(const std::string& displayName, const std::vector<int>& pitches, int count);
    // The display name of the first template, in name order, with this count and these first `count` keys;
    // empty without one. A count of 0 or less matches the first template.
    std::string Match(const std::vector<int>& pitches, int count) const;

    const std::map<std::string, TTemplate>& Entries() const { return m_entries; }
    const TTemplate* Find(const std::string& displayName) const;

    static std::string DisplayName(std::string written);
    static std::string WrittenName(std::string display);

private:
    std::map<std::string, TTemplate> m_entries;  // by display name, compared byte by byte
};

}  // namespace corv
