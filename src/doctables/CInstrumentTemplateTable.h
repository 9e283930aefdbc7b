#pragma once
// The instrument templates of a score: up to 256 rows of name, abbreviation, MIDI program (or drum kit),
// transposition, colour and drum flag, with the naming schemes that name programs and drum keys. A staff refers
// to its template by index. The score embeds one and saves it in its header; new tables start from the user's
// "instemp.def", else the shipped "instemp.dat".

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace corv {

class CCustomInstrumentNames;
class CDataFolders;
class CDizReadStream;
class CDizWriteStream;

// One row of the table. The text fields hold Windows-1252 bytes ending with a NUL.
struct TInstrumentTemplate {
    static constexpr int kNameSize = 26;          // at most 25 characters and a NUL
    static constexpr int kAbbreviationSize = 12;  // at most 11 characters and a NUL

    std::int16_t index = 0;  // the row's own position in its table
    char name[kNameSize] = {};
    char abbreviation[kAbbreviationSize] = {};
    std::int16_t program = 0;        // MIDI program 0..127; the drum kit of a drum template
    std::int16_t transposition = 0;  // semitones
    std::uint32_t colour = 0;        // 0x00BBGGRR, for colouring the score by part
    std::uint8_t percussion = 0;     // non-zero for a drum template

    bool operator==(const TInstrumentTemplate& other) const;
};

class CInstrumentTemplateTable {
public:
    static constexpr int kMaxTemplates = 256;
    static constexpr const char* kUserFileName = "instemp.def";
    static constexpr const char* kShippedFileName = "instemp.dat";

    // An empty table (count 0) with the naming schemes General MIDI and no drums.
    CInstrumentTemplateTable();
    // The user's default templates, else the shipped ones (empty when neither file loads).
    explicit CInstrumentTemplateTable(const CDataFolders& folders);

    int GetCount() const { return m_count; }
    int GetInstrumentScheme() const { return m_instrumentScheme; }
    int GetDrumScheme() const { return m_drumScheme; }
    void SetInstrumentScheme(int scheme) { m_instrumentScheme = static_cast<std::int16_t>(scheme); }
    void SetDrumScheme(int scheme) { m_drumScheme = static_cast<std::int16_t>(scheme); }

    // index must lie in 0..GetCount()-1.
    const TInstrumentTemplate& GetAt(int index) const;
    TInstrumentTemplate& GetAt(int index);
    // Name and abbreviation as UTF-8.
    std::string GetName(int index) const;
    std::string GetAbbreviation(int index) const;
    // Stored as Windows-1252, cut to 25 and 11 characters.
    void SetName(int index, std::string_view utf8);
    void SetAbbreviation(int index, std::string_view utf8);
    // The template's program named in the table's instrument scheme, its drum kit in the drum scheme.
    std::string GetProgramName(int index, const CCustomInstrumentNames* custom = nullptr) const;
    std::string GetDrumKitName(int index, const CCustomInstrumentNames* custom = nullptr) const;

    // Writes the default row ("Piano", program 0, no transposition, not a drum, index = position) at index
    // (0..255, the colour is left alone); answers the index.
    int InitTemplate(int index);
    // Adds a default row at the end; its index, or -1 when the table is full.
    int AddTemplate();
    // Index of the first row equal to other's row `index` in name, abbreviation, program, transposition,
    // colour and drum flag, or -1.
    int FindEqual(const CInstrumentTemplateTable& other, int index) const;
    // FindEqual, else a copy appended at the end (its index set to its position); -1 when the table is full.
    int FindOrAddTemplate(const CInstrumentTemplateTable& other, int index);
    // FindOrAddTemplate for every row of other; map[i] gets the result for other's row i.
    void MergeTable(const CInstrumentTemplateTable& other, std::array<int, kMaxTemplates>& map);
    // Index of the first row with this program and exactly this name (UTF-8), or -1.
    int FindByNameAndProgram(std::string_view utf8Name, int program) const;

    // The body inside the score header. The drum scheme is not part of it: a table read from a stream keeps
    // the drum scheme it had.
    void Write(CDizWriteStream& out) const;
    // False (table unchanged, stream marked damaged) when the body is cut short or holds more than 256 rows.
    bool Read(CDizReadStream& in);

    // The text file form of "instemp.def" and "instemp.dat".
    std::string WriteText() const;
    bool WriteText(const std::filesystem::path& path, std::string* error = nullptr) const;
    // Reads the text form into the table. False, with the table unchanged, when the text has no rows, a row
    // out of sequence, a malformed row, or more rows than the table can hold.
    bool ReadText(std::string_view text);
    bool LoadFromFile(const std::filesystem::path& path);
    bool LoadUserFile(const CDataFolders& folders);
    bool LoadShippedFile(const CDataFolders& folders);
    bool SaveUserFile(const CDataFolders& folders, std::string* error = nullptr) const;

    bool operator==(const CInstrumentTemplateTable& other) const;

private:
    std::int16_t m_count = 0;
    std::int16_t m_instrumentScheme = 0;
    std::int16_t m_drumScheme = 6;
    std::array<TInstrumentTemplate, kMaxTemplates> m_templates{};
};

}  // namespace corv
