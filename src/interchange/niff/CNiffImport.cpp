/*
 * Turns a music file loaded by the reader into one new part of the score, along with its
 * instrument names, title, composer and text styles. Nothing is added to the score until the
 * counts and staff rectangles have passed their checks. A first pass then lays out pages, lines
 * and staff measures, and a second pass walks those lines again to fill in barlines, signatures,
 * chords, rests and other symbols. Every walk over a staff rebuilds horizontal positions from time
 * slices, in file units, and ToPage scales them once ConvertAll has set the scale. Slurs and
 * trills are gathered per staff and made at its end, while ties wait until the whole file is
 * converted.
 */
#include "interchange/niff/CNiffImport.h"

#include <algorithm>

#include "base/COperationRecorder.h"
#include "doctables/CETextStyleMgr.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "interchange/niff/CNiffPartBuilder.h"
#include "interchange/niff/NiffFormat.h"
#include "layout/CPageTemplateList.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <cctype>
#include <cstdio>

namespace corv {

namespace {

// The staff position word of a head on its own staff: step 0 is the bottom line.
constexpr std::int32_t kOwnStaffBottom = 0x88000;

// The tag whose first data byte gives the number of flags on a stem; ConvertVoices uses that
// number when no visible beam sets the note's length.
constexpr std::uint8_t kTagStandardNumFlags = niff::kTagNumFlags.id;

// The barline kind of a barline drawn as the sum of its line bits (thin 2, thick 4 for the first line, 8 and 16
// for the second, 32 and 64 for the third), 1 for dots before and 128 for dots after.
std::int32_t BarlineKindOf(int record) {
    // The sums come from ConvertBarlines. Dots, a thin and a thick line give 1 + 2 + 16 = 19, kind
    // 5; a thick line, a thin line and dots give 4 + 8 + 128 = 140, kind 4; thin, thick, thin with
    // dots on both sides give 1 + 2 + 16 + 32 + 128 = 179, kind 6. A sum not listed, such as the 2
    // of a single thin line, is kind 1.
    switch (record) {
        case 10:
        case 12:
        case 20:
        case 42:
            return 2;
        case 18:
            return 3;
        case 138:
        case 140:
        case 148:
            return 4;
        case 11:
        case 13:  // dots before thick-thin: the end of a repeat all the same
        case 19:
        case 21:
        case 149:
            return 5;
        case 133:
        case 139:
        case 179:
            return 6;
        default:
            return 1;
    }
}

// The octave counts for the G and F shapes alone, and the step for the C shape alone: 2 gives the
// mezzo-soprano clef, 4 the alto, any other step the tenor. A result of 0 tells ConvertSignatures
// to create nothing.
std::int32_t ClefKindOf(int shape, int step, int octave) {
    switch (shape) {
        case niff::kClefG:
            return octave == 1   ? CClefChunk::kTrebleOctaveUp
                   : octave == 2 ? CClefChunk::kTrebleOctaveDown
                                 : CClefChunk::kTreble;
        case niff::kClefF:
            return octave == 1   ? CClefChunk::kBassOctaveUp
                   : octave == 2 ? CClefChunk::kBassOctaveDown
                                 : CClefChunk::kBass;
        case niff::kClefC:
            return step == 2 ? CClefChunk::kMezzoSoprano : step == 4 ? CClefChunk::kAlto : CClefChunk::kTenor;
        case niff::kClefPercussion:
            return CClefChunk::kPercussion;
        default:
            // A shape the format does not name makes no clef: the one in force stays.
            return 0;
    }
}

// None of these codes uses bit 0x04, which ConvertVoices adds afterwards to mark an accidental in
// cautionary parentheses. A type outside 1 to 5 gives 0, no accidental.
std::uint8_t AccidentalOf(int type) {
    switch (type) {
        case 1:
            return 0x30;
        case 2:
            return 0x20;
        case 3:
            return 0x08;
        case 4:
            return 0x80;
        case 5:
            return 0xC0;
        default:
            return 0;
    }
}

// Jump types of the repeat-sign codes 0 to 21 (0: none; 10: repeat the last bar).
constexpr int kJumpOfRepeatCode[22] = {0, 6, 8, 0, 0, 0, 0, 10, 0, 0, 0, 11, 3, 4, 0, 12, 7, 5, 8, 9, 1, 2};
// This type from the table above, reached by code 7, is no jump: ConvertSymbols tests for it first
// and sets a measure repeat in place of creating a jump.
constexpr int kMeasureRepeat = 10;

// The program's dynamic of the dynamic codes 0 to 19: 1 and 2 are the crescendo and diminuendo words, 3 to 14
// the dynamic marks; 0 none.
constexpr int kDynamicOfCode[20] = {0, 13, 3, 4, 5, 6, 7, 8, 9, 10, 14, 0, 11, 12, 0, 15, 1, 1, 2, 2};

// The kinds must stay above 0, because KindOfWord returns 0 for a text that matches no entry.
struct TNamedKind {
    const char* name;
    int kind;
};
constexpr TNamedKind kTempoWords[] = {{"Lento", 1},   {"Largo", 2},       {"Adagio", 3},
                                      {"Andante", 4}, {"Allegro", 5},     {"Allegretto", 6},
                                      {"Presto", 7},  {"Prestissimo", 8}, {"a tempo", 9}};
// The whole text has to match an entry, so "Rit." is found with its dot but "Rit" is not; another
// spelling needs a row of its own. These kinds are numbered apart from those of the tempo words: 9
// is "a tempo" there and a ritenuto here.
constexpr TNamedKind kTempoChanges[] = {{"Rit.", 9}, {"Ritenuto", 9}, {"Accel.", 3}, {"Accelerando", 3}, {"Decel.", 4}};

// The loop stops at the end of the shorter text, and the final test then demands that both have
// ended: "Largo assai" against "Largo" stops at index 5 and fails. The casts to unsigned char are
// needed because std::tolower has no defined result for negative char values, which accented
// letters can be.
bool SameIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == 0;
}

// For a text of blanks alone, `from` runs up to `to`, the second loop does not start and the
// result is empty. Since `to` stops at `from`, the length passed to substr cannot wrap around.
std::string Trimmed(const std::string& text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t from = 0;
    std::size_t to = text.size();
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.substr(from, to - from);
}

// The kind of the table's word the text is, blanks around it and case aside; 0 when it is none of them.
template <std::size_t N>
int KindOfWord(const TNamedKind (&table)[N], const std::string& text) {
    // Trimming happens once, ahead of the search. Empty or blank text equals no entry and so ends
    // in 0.
    const std::string trimmed = Trimmed(text);
    for (const TNamedKind& word : table)
        if (SameIgnoringCase(trimmed, word.name))
            return word.kind;
    return 0;
}

}  // namespace

// ConvertSymbols asks for a tempo word before it asks for a tempo change, so an entry present in
// both tables would be taken as a tempo word.
int CNiffImport::TempoWordOf(const std::string& text) {
    return KindOfWord(kTempoWords, text);
}

int CNiffImport::TempoChangeOf(const std::string& text) {
    return KindOfWord(kTempoChanges, text);
}

// Turns a beat given as a fraction of a whole note into a note value and dots: 1/8 gives 5, 1/4
// gives 4, 1/2 gives 3, and 3/8 gives 4 with one dot. These are the same value codes ConvertVoices
// gives to chords. Any other fraction fails. Both outputs are cleared first, so they hold 0
// whenever the result is false.
bool CNiffImport::TempoMarkOf(int numerator, int denominator, int beatsPerMinute, int& value, int& dots) {
    value = 0;
    dots = 0;
    if (numerator == 0 || denominator == 0 || beatsPerMinute == 0)
        return false;
    // Both limits are allowed: 30 and 200 beats pass, 29 and 201 do not.
    if (beatsPerMinute < 30 || beatsPerMinute > 200)
        return false;
    if (numerator == 1 && denominator == 8)
        value = 5;
    else if (numerator == 1 && denominator == 4)
        value = 4;
    else if (numerator == 1 && denominator == 2)
        value = 3;
    else if (numerator == 3 && denominator == 8) {
        // Three eighths are a quarter plus half of itself, hence the value of a quarter with one
        // dot.
        value = 4;
        dots = 1;
    }
    return value != 0;
}

CNiffImport::CNiffImport(CScore& score) : m_score(score) {}

CNiffImport::~CNiffImport() {
    // The builder finishes the part as it goes.
    m_builder.reset();
}

// Returns 1 once the part has been added to the score, 0 when the file was refused; m_error then
// tells why. The path is kept because errors found later, during the conversion, name it too.
int CNiffImport::Import(const std::string& path, COperationRecorder& recorder) {
    m_path = path;
    if (!m_reader.ReadFile(path)) {
        m_error = m_reader.Error();
        return 0;
    }
    return ImportLoaded(recorder);
}

// The same import for a file already in memory; here the path serves the reader and the error
// messages, and no file is opened by this method itself.
int CNiffImport::Import(const std::vector<std::uint8_t>& bytes, const std::string& path, COperationRecorder& recorder) {
    m_path = path;
    if (!m_reader.ReadBytes(bytes, path)) {
        m_error = m_reader.Error();
        return 0;
    }
    return ImportLoaded(recorder);
}

// The tests that can return 0 come before the first change to the score, so a refused file leaves
// it as it was. From the moment the part is added the result is 1, also when ConvertAll stops part
// way: what was converted up to there stays, and the builder still finishes the part.
int CNiffImport::ImportLoaded(COperationRecorder& recorder) {
    if (!CheckCounts()) {
        m_error.code = 0;
        m_error.messageId = kBadCountsMessage;
        m_error.text = "Not supported number of pages/systems/staves/staff lines.";
        return 0;
    }
    // A staff of no width or height has no room for anything: the file lacks the graphics to convert it.
    for (const TNiffStaff& staff : m_reader.Staves()) {
        if (staff.rect.right <= staff.rect.left || staff.rect.bottom <= staff.rect.top) {
            m_error = CNiffRead::MakeError(CNiffRead::kNoGraphics, m_path);
            return 0;
        }
    }
    ImportPartsAndInfo();
    auto part = std::make_unique<CPart>(recorder.NewObjectId());
    part->Init(&m_score, recorder.NewObjectId(), recorder.NewObjectId(), recorder.NewObjectId(), recorder.NewObjectId(),
               recorder.NewObjectId());
    // The pages keep the formats the file's pages have, one per page.
    part->GetPageTemplates().SetLayoutKind(kLayoutFromRecognition);
    // Taken before the move below, which leaves `part` empty. The builder, the fonts and the page
    // formats all work on the part through this pointer or a reference made from it.
    m_part = part.get();
    m_score.AddPart(std::move(part));
    m_builder = std::make_unique<CNiffPartBuilder>(*m_part, recorder);
    ImportFonts();
    bool complete = false;
    {
        // Signatures come one after another as the lines are read, each asking to recompute the pitches of its
        // whole staff; the notes after them are not read yet (a note gets its pitch when it is made), so the
        // staves recompute theirs once, when the lines are read and before the ties look for equal pitches.
        const CPitchDeferralPass deferral(*m_part->GetSystemManager());
        complete = ConvertAll();
    }
    // After a conversion that stopped early the collected ties are left unmade, since the lines
    // that would hold their second notes may not have been read.
    if (complete)
        CreateTies();
    m_builder->Finish();
    m_builder.reset();
    return 1;
}

// The later passes lean on these limits. ConvertSystem reads a line's first staff without asking
// whether there is one, which the minimum of one staff covers, and head positions are counted from
// the bottom line of a five-line staff. A negative staff id is allowed: the staff's place within
// its system then stands in for it.
bool CNiffImport::CheckCounts() {
    const std::vector<TNiffPage>& pages = m_reader.Pages();
    if (pages.empty())
        return false;
    for (const TNiffPage& page : pages)
        if (page.systemCount < 1 || page.systemCount > kMaxSystemsPerPage)
            return false;
    for (const TNiffSystem& system : m_reader.Systems())
        if (system.staffCount < 1 || system.staffCount > kMaxStavesPerSystem)
            return false;
    for (const TNiffStaff& staff : m_reader.Staves()) {
        // A staff id names a staff of the part: one past the staves a system can hold would make that many.
        if (staff.lines != 5 || staff.id >= kMaxStavesPerSystem)
            return false;
    }
    return true;
}

// Strings are not stored in the part chunk itself but named by offsets, 2 or 4 bytes wide for the
// whole file, so the place of every field after the first offset depends on that width.
void CNiffImport::ImportPartsAndInfo() {
    // Each part of the file names a row of the score's instruments; the staves all go into the one new part.
    const int offsetWidth = m_reader.LongStringOffsets() ? 4 : 2;
    const auto stringOffset = [&](std::int64_t at) {
        return offsetWidth == 4 ? std::int64_t{m_reader.Long(at)} : std::int64_t{m_reader.Short(at)};
    };
    CInstrumentTemplateTable& templates = m_score.GetInstrumentTemplates();
    for (const std::int64_t part : m_reader.Parts()) {
        const std::int64_t body = m_reader.ChunkBody(part);
        const std::int32_t fixed = m_reader.FindChunkLength(niff::kIdPart);
        // The fixed part must hold 2 bytes, two string offsets and a last byte for the
        // transposition: at least 7 bytes with short offsets, 11 with long ones. The chunk must
        // also be as long as the fixed part, or the reads below would run into the next chunk. A
        // part that fails is passed over and the others are still read.
        if (fixed < 2 + 2 * offsetWidth + 1 || std::int64_t{m_reader.ChunkSize(part)} < fixed)
            continue;
        const int row = templates.AddTemplate();
        // A negative row means the table took no new instrument, so there is nothing to name.
        if (row < 0)
            continue;
        templates.SetName(row, m_reader.GetString(stringOffset(body + 2)));
        templates.SetAbbreviation(row, m_reader.GetString(stringOffset(body + 2 + offsetWidth)));
        // The byte is read as signed: 254 becomes -2.
        templates.GetAt(row).transposition = static_cast<std::int8_t>(m_reader.Byte(body + fixed - 1));
    }
    const std::int64_t info = m_reader.InfoList();
    if (info == CNiffRead::kNone)
        return;
    // kNone has two roles in these walks: passed in, it asks for the first chunk of the list;
    // returned, it says that the list has ended.
    for (std::int64_t child = m_reader.NextInList(info, CNiffRead::kNone); child != CNiffRead::kNone;
         child = m_reader.NextInList(info, child)) {
        const std::uint32_t id = m_reader.ChunkId(child);
        if (id != niff::kIdName && id != niff::kIdArtist)
            continue;
        std::string text;
        const std::int64_t body = m_reader.ChunkBody(child);
        // The text ends at a zero byte or at the end of the chunk, whichever comes first, so a
        // name without its terminator does not run on into the next chunk.
        for (std::int64_t at = body; at < body + m_reader.ChunkSize(child) && m_reader.Byte(at) != 0; ++at)
            text.push_back(static_cast<char>(m_reader.Byte(at)));
        if (id == niff::kIdName)
            m_score.SetTitle(text);
        else
            m_score.SetComposer(text);
    }
}

// Makes a text style of each font in the file unless the score already has the same one. Heights
// are converted by -0.05 and cut to whole numbers: 240 twentieths of a point become -12, and 250
// also become -12 (from -12.5), so such close sizes can share one style.
void CNiffImport::ImportFonts() {
    CETextStyleMgr& styles = m_score.GetTextStyles();
    const int offsetWidth = m_reader.LongStringOffsets() ? 4 : 2;
    const std::int32_t fixed = m_reader.FindChunkLength(niff::kIdFont);
    for (const std::int64_t font : m_reader.Fonts()) {
        const std::int64_t body = m_reader.ChunkBody(font);
        if (fixed < offsetWidth + 3 || std::int64_t{m_reader.ChunkSize(font)} < fixed)
            continue;
        const std::int64_t offset = offsetWidth == 4 ? std::int64_t{m_reader.Long(body)} : m_reader.Short(body);
        const std::string name = m_reader.GetString(offset);
        // Twentieths of a point; a negative height asks for the height of the characters.
        const auto height = static_cast<std::int32_t>(m_reader.Short(body + offsetWidth) * -0.05);
        // The last byte of the fixed part holds the style bits: 1 bold, 2 italic, 4 underlined, so
        // 5 is bold and underlined. It is found from the end because the width of the string
        // offset ahead of it varies.
        const int bits = m_reader.Byte(body + fixed - 1);
        const bool bold = (bits & 1) != 0;
        const bool italic = (bits & 2) != 0;
        const bool underline = (bits & 4) != 0;
        bool known = false;
        // The search runs over the score's present styles, including those added by earlier turns
        // of this loop, so a font listed twice makes one style. All five properties must agree.
        // Weight is compared as bold or not bold, with 700 as the mark of bold, which is why the
        // same 700 must be written below.
        for (const tagETextStyle& style : styles.Styles()) {
            if (style.lfHeight == height && (style.lfWeight == 700) == bold && (style.lfItalic != 0) == italic &&
                (style.lfUnderline != 0) == underline && style.GetFaceName() == name) {
                known = true;
                break;
            }
        }
        if (known)
            continue;
        tagETextStyle style;
        // snprintf cuts a name that is too long for the fixed arrays and still ends it with a zero
        // byte.
        std::snprintf(style.name, sizeof style.name, "%s", name.c_str());
        std::snprintf(style.lfFaceName, sizeof style.lfFaceName, "%s", name.c_str());
        style.lfHeight = height;
        style.lfWeight = bold ? 700 : 0;
        style.lfItalic = italic ? 1 : 0;
        style.lfUnderline = underline ? 1 : 0;
        style.lfCharSet = 1;
        styles.Add(style);
    }
}

// Multiplies file units by the whole-number scale that ConvertAll sets: at scale 30, 100 units
// become 3000. The product is formed in 64 bits and then held to half the 32-bit range, so that
// the sum or difference of two converted values still fits into 32 bits.
std::int32_t CNiffImport::ToPage(std::int64_t v) const {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v * m_scale, INT32_MIN / 2, INT32_MAX / 2));
}

bool CNiffImport::HasTag(std::int64_t chunk, std::uint8_t id) const {
    return m_reader.FindTag(chunk, id) != CNiffRead::kNone;
}

// The placement is two 16-bit values, so the tag needs at least 4 bytes. Both outputs are 0 on
// failure, and callers that ignore the result rely on this: a chunk without a placement then sits
// exactly at its time slice or bar start.
bool CNiffImport::Placement(std::int64_t chunk, std::int16_t& x, std::int16_t& y) const {
    const std::int64_t tag = m_reader.FindTag(chunk, niff::kTagAbsPlace.id);
    x = y = 0;
    if (tag == CNiffRead::kNone || m_reader.TagSize(tag) < 4)
        return false;
    x = m_reader.Short(m_reader.TagData(tag));
    y = m_reader.Short(m_reader.TagData(tag) + 2);
    return true;
}

// Sets the scale first, since every position in both passes goes through it. A false result stops
// the conversion where it stands and leaves the lines already made in the part.
bool CNiffImport::ConvertAll() {
    // Units per inch, and from them the page units per file unit (9144 page units to the inch).
    std::int64_t perInch = 300;
    const int absolute = m_reader.AbsoluteUnits();
    switch (m_reader.StandardUnits()) {
        case 1:
            perInch = absolute;
            break;
        case 2:
            // From units per centimetre to units per inch, by 2.54 in whole numbers: 118 gives
            // 29972 / 100 = 299.
            perInch = static_cast<std::int16_t>(absolute * 254 / 100);
            break;
        case 3:
            // From units per point, with 72 points to the inch.
            perInch = static_cast<std::int16_t>(absolute * 72);
            break;
        default:
            // A file that names no unit is taken at the resolution files are written in.
            perInch = 300;
            break;
    }
    // The division drops the remainder: 300 units per inch give 9144 / 300 = 30 rather than 30.48.
    // Pages, staves and notes share this factor, so they keep their places relative to one
    // another. A resolution finer than 9144 per inch would give 0 and collapse everything onto one
    // point, hence the minimum of 1; a resolution of 0 or less gets the 30 of the default.
    m_scale = static_cast<std::int32_t>(std::max<std::int64_t>(perInch > 0 ? 9144 / perInch : 30, 1));

    const std::vector<TNiffSystem>& systems = m_reader.Systems();
    // First pass: a page format per page, a line per system, a shown measure per staff.
    for (const TNiffPage& page : m_reader.Pages()) {
        // This refers to an entry in the part's list of page formats, and is used just for the
        // lines of this page, before the next page adds its own entry.
        const CPageTemplate& format = ImportPageTemplate(page);
        for (int s = 0; s < page.systemCount; ++s) {
            // A page can claim more systems than the file holds; the index is tested before it is
            // used, and the conversion stops there.
            if (page.firstSystem + s >= static_cast<int>(systems.size()))
                return false;
            const TNiffSystem& system = systems[static_cast<std::size_t>(page.firstSystem + s)];
            if (!ImportSystem(page, system, format))
                return false;
            for (int i = 0; i < system.staffCount; ++i)
                ImportStaff(page, s, i);
        }
    }
    // Second pass: bars, then the contents staff by staff.
    m_builder->ResetLine();
    // NextSystem steps through the lines in the order the first pass made them, page by page,
    // while this loop runs over the systems in file order. The two match as long as the pages list
    // their systems in that same order; a change to one loop has to be carried over to the other.
    for (const TNiffSystem& system : systems) {
        if (!m_builder->NextSystem())
            return false;
        if (!ConvertSystem(system))
            return false;
    }
    return true;
}

// Barlines come first because notes and signatures are placed into the bars they divide, and they
// are read from the first staff alone, for all staves of the line. A false result comes from a
// missing line or from barlines that cannot be placed; a staff that cannot be selected is merely
// passed over.
bool CNiffImport::ConvertSystem(const TNiffSystem& system) {
    const std::vector<TNiffStaff>& staves = m_reader.Staves();
    const TNiffStaff& first = staves[static_cast<std::size_t>(system.firstStaff)];
    if (!ConvertBarlines(first, system))
        return false;
    // The signatures of every staff first: a clef that starts a bar moves the bar's content start, which the
    // places of every staff's notes in that bar count from, so that notes struck together stay together.
    for (int i = 0; i < system.staffCount; ++i) {
        const TNiffStaff& staff = staves[static_cast<std::size_t>(system.firstStaff + i)];
        if (m_builder->SelectStaff(staff.id >= 0 ? staff.id : i))
            ConvertSignatures(staff);
    }
    for (int i = 0; i < system.staffCount; ++i) {
        const TNiffStaff& staff = staves[static_cast<std::size_t>(system.firstStaff + i)];
        if (!m_builder->SelectStaff(staff.id >= 0 ? staff.id : i))
            continue;
        // Grace notes have a walk of their own after the ordinary notes and rests, made only when
        // the first walk came upon a grace stem.
        if (ConvertVoices(staff, false))
            ConvertVoices(staff, true);
        // Slurs wait until both voice walks are over, because one end may be a grace chord and the
        // other an ordinary one. Trills are given to the builder by position alone, so they must
        // be made while this staff is still selected. Both lists are emptied here, so an id used
        // again on the next staff starts afresh, and a slur whose ends lie on different staves or
        // lines is not made.
        ConvertSymbols(staff);
        CreateSlurs();
        CreateTrills();
    }
    return true;
}

const CPageTemplate& CNiffImport::ImportPageTemplate(const TNiffPage& page) {
    // The page as the file drew it: its size, and side margins that hold every line of it.
    CPageTemplate format;
    // The converted width is also what the margins are measured against, so that margins and line
    // indents add up to the page exactly.
    const std::int32_t width = ToPage(page.width);
    format.SetSize(width, ToPage(page.height));
    format.SetMargins(ComputePageMargins(page, width));
    CPageTemplateList& formats = m_part->GetPageTemplates();
    formats.AddRecognizedPage(format);
    return formats.GetPages().back();
}

TPageMargins CNiffImport::ComputePageMargins(const TNiffPage& page, std::int32_t width) const {
    // The left margin is the nearest a line comes to the left edge, the right margin the nearest one comes to
    // the right edge; the left takes the smaller of the two. The lines' own indents (ImportSystem) put each one
    // back where the file has it.
    TPageMargins margins;
    // Worked at scale 30 on a page 2550 wide: the width is 76500. A single line from 200 to 2400
    // lies at 6000 to 72000, which leaves 4500 on its right. Both margins become 4500, and
    // ImportSystem then gives the line a left indent of 1500 and a right indent of 0.
    std::int64_t left = INT32_MAX;
    std::int64_t right = INT32_MAX;
    const std::vector<TNiffSystem>& systems = m_reader.Systems();
    for (int s = 0; s < page.systemCount && page.firstSystem + s < static_cast<int>(systems.size()); ++s) {
        const TNiffRect32& rect = systems[static_cast<std::size_t>(page.firstSystem + s)].rect;
        left = std::min<std::int64_t>(left, ToPage(rect.left));
        right = std::min<std::int64_t>(right, std::int64_t{width} - ToPage(rect.right));
    }
    // Were no system found for the page, both values would still be at their start and be cut to
    // half the 32-bit range here; ConvertAll stops at such a page right after its format is made.
    margins.right = static_cast<std::int32_t>(std::clamp<std::int64_t>(right, INT32_MIN / 2, INT32_MAX / 2));
    margins.left =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(std::min(left, right), INT32_MIN / 2, INT32_MAX / 2));
    return margins;
}

// Adds the line to the part and stores its indents as spacing parameters 1 (left) and 2 (right).
// The format must be the one made for this same page, because the indents are measured from its
// margins.
bool CNiffImport::ImportSystem(const TNiffPage& page, const TNiffSystem& system, const CPageTemplate& format) {
    CSystem* line = m_builder->NewSystem();
    if (!line)
        return false;
    // The line's indents from the page's margins: where the file starts and ends it on its page.
    const std::int64_t left = std::int64_t{ToPage(system.rect.left)} - format.GetMargins().left;
    // As the right margin is the smallest distance of any line on the page from the right edge,
    // and the left margin is no larger than the smallest one on the left, neither indent comes out
    // negative for ordinary page sizes.
    const std::int64_t right = std::int64_t{ToPage(page.width)} - format.GetMargins().right - ToPage(system.rect.right);
    line->SetSpacingParam(1, static_cast<std::int32_t>(std::clamp<std::int64_t>(left, INT32_MIN / 2, INT32_MAX / 2)));
    line->SetSpacingParam(2, static_cast<std::int32_t>(std::clamp<std::int64_t>(right, INT32_MIN / 2, INT32_MAX / 2)));
    return true;
}

// Adds the staff's measure to the line just made and stores the free room above it as parameter 0
// and below it as parameter 1. A staff the builder does not accept gets no measure and is left
// out.
void CNiffImport::ImportStaff(const TNiffPage& page, int systemOnPage, int staffInSystem) {
    const std::vector<TNiffSystem>& systems = m_reader.Systems();
    const std::vector<TNiffStaff>& staves = m_reader.Staves();
    const TNiffSystem& system = systems[static_cast<std::size_t>(page.firstSystem + systemOnPage)];
    const TNiffStaff& staff = staves[static_cast<std::size_t>(system.firstStaff + staffInSystem)];
    const int number = staff.id >= 0 ? staff.id : staffInSystem;
    const TNiffRect32 rect{ToPage(staff.rect.left), ToPage(staff.rect.top), ToPage(staff.rect.right),
                           ToPage(staff.rect.bottom)};
    CMeasure* measure = m_builder->AddStaffMeasure(number, rect);
    if (!measure)
        return;
    // The room above and below the staff: half the gap to the staff (or line) next to it on the page; the page's
    // first staff has all the room above it, its last all the room below.
    std::int64_t above = rect.top;
    // Neighbours share the gap between them evenly: with the upper staff ending at 6000 and this
    // one starting at 9000, this one gets 1500 above and the upper one 1500 below. The first staff
    // of a later line measures from the bottom of the whole line above, not from a single staff.
    if (staffInSystem > 0)
        above = (std::int64_t{rect.top} -
                 ToPage(staves[static_cast<std::size_t>(system.firstStaff + staffInSystem - 1)].rect.bottom)) /
                2;
    else if (systemOnPage > 0)
        above = (std::int64_t{rect.top} -
                 ToPage(systems[static_cast<std::size_t>(page.firstSystem + systemOnPage - 1)].rect.bottom)) /
                2;
    // The same reckoning downward: the next staff of the line if there is one, else the next line
    // on the page, else what is left of the page.
    std::int64_t below = std::int64_t{ToPage(page.height)} - rect.bottom - 1;
    if (staffInSystem + 1 < system.staffCount)
        below =
            (std::int64_t{ToPage(staves[static_cast<std::size_t>(system.firstStaff + staffInSystem + 1)].rect.top)} -
             rect.bottom) /
            2;
    else if (systemOnPage + 1 < page.systemCount)
        below = (std::int64_t{ToPage(systems[static_cast<std::size_t>(page.firstSystem + systemOnPage + 1)].rect.top)} -
                 rect.bottom) /
                2;
    // Staves drawn over one another leave no room: a negative space would make the line's height shrink.
    measure->SetParam(0, static_cast<std::int32_t>(std::clamp<std::int64_t>(above, 0, INT32_MAX / 2)));
    measure->SetParam(1, static_cast<std::int32_t>(std::clamp<std::int64_t>(below, 0, INT32_MAX / 2)));
}

// Reads the line's barlines from its first staff and sets their kinds. Line and dot chunks that
// follow one event slice are gathered into one record whose kind is the sum BarlineKindOf expects.
// When the file places its bars at their first notes, the positions are corrected before the
// barlines are made. A time slice without a placement fails the conversion, since nothing after it
// could be located.
bool CNiffImport::ConvertBarlines(const TNiffStaff& staff, const TNiffSystem& system) {
    struct TRecord {
        std::int64_t x = 0;
        int kind = 0;
        std::size_t startsBefore = 0;  // bar starts met before the barline
    };
    std::vector<TRecord> records;
    std::int64_t measureX = 0;
    std::int64_t x = 0;
    int lines = 0;
    std::size_t starts = 0;
    bool dotsBefore = false;
    bool refine = false;
    bool afterMeasureStart = false;
    for (std::int64_t chunk = m_reader.NextInList(staff.list, CNiffRead::kNone); chunk != CNiffRead::kNone;
         chunk = m_reader.NextInList(staff.list, chunk)) {
        const std::uint32_t id = m_reader.ChunkId(chunk);
        const std::int64_t body = m_reader.ChunkBody(chunk);
        if (id == niff::kIdTimeSlice) {
            std::int16_t sx = 0;
            std::int16_t sy = 0;
            if (!Placement(chunk, sx, sy)) {
                m_error = CNiffRead::MakeError(CNiffRead::kNoGraphics, m_path);
                return false;
            }
            // A bar start is given relative to the bar start before it, an event relative to its
            // own bar: starts of 100 and 400 put the second bar at 500, and an event at 50 in it
            // lies at 550. The other walks over a staff add up positions in the same way.
            if (m_reader.Byte(body) == niff::kSliceMeasureStart) {
                measureX += sx;
                ++starts;
                x = measureX;
                afterMeasureStart = true;
                continue;
            }
            x = measureX + sx;
            lines = 0;
            dotsBefore = false;
            // An event at its bar's very start: the file placed its bars at their first notes, not at the
            // barlines, which then lie between the bars' notes.
            refine = refine || (sx == 0 && afterMeasureStart);
            afterMeasureStart = false;
        } else if (id == niff::kIdBarline) {
            // The first line of a barline opens the record, taking along any dots already met and
            // the number of bar starts so far; RefineBarlinePositions needs that number to pair
            // the barline with the bar it opens.
            if (lines == 0)
                records.push_back({x, dotsBefore ? 1 : 0, starts});
            const bool thick = m_reader.Byte(body) == niff::kLineThick;
            // Indexed by the line's place in the barline, so thin then thick gives 2 + 16 = 18,
            // and thick then thin gives 4 + 8 = 12. Lines past the third add nothing to the kind.
            static constexpr int kThin[] = {2, 8, 32};
            static constexpr int kThick[] = {4, 16, 64};
            if (lines < 3)
                records.back().kind += thick ? kThick[lines] : kThin[lines];
            ++lines;
        } else if (id == niff::kIdRepeatSign && m_reader.Short(body) == niff::kRepeatDots) {
            // Dots ahead of the first line are remembered until a record exists to carry them as
            // 1; dots after a line add 128 to the record already open.
            if (lines == 0)
                dotsBefore = true;
            else if (!records.empty())
                records.back().kind += 128;
        }
    }
    if (records.size() >= 2 && refine) {
        std::vector<std::int64_t> positions;
        std::vector<std::size_t> pairedStarts;
        for (const TRecord& record : records) {
            positions.push_back(record.x);
            // The bar a barline opens is the next start after those already met: with one start
            // seen before it, the barline belongs to start number 2.
            pairedStarts.push_back(record.startsBefore + 1);
        }
        RefineBarlinePositions(system, pairedStarts, positions);
        for (std::size_t i = 0; i < records.size(); ++i)
            records[i].x = positions[i];
    }
    bool lineStart = true;
    for (const TRecord& record : records) {
        // Asks the builder for the barline at this place; a null answer means there is none to
        // set, and the record is dropped.
        CBarlineChunk* barline = m_builder->GetBarlineAt(ToPage(record.x));
        const std::int32_t kind = BarlineKindOf(record.kind);
        // The single line that opens a line of music is drawn, not a kind of its own: the barline there also
        // ends the line before, whose kind it keeps.
        const bool opensLine = lineStart && barline && barline == m_builder->LineStartBarline();
        // Just the first record can be the one that opens the line. If it is a plain single line
        // it is passed over, while any other kind there, such as the start of a repeat, is still
        // set.
        lineStart = false;
        if (barline && !(opensLine && kind == 1))
            barline->SetParam(0, kind);
    }
    return true;
}

void CNiffImport::RefineBarlinePositions(const TNiffSystem& system, const std::vector<std::size_t>& pairedStarts,
                                         std::vector<std::int64_t>& positions) const {
    // A barline lies between the last note or rest before the bar start that follows it and that bar start:
    // halfway from the latest such note of any staff to the earliest such start. The bar start that follows
    // barline k is the (k + 2)-th of the staff when the line opens with a bar start and no barline, the
    // (k + 1)-th when a barline opens the line too: pairing by count alone would move every barline of such a
    // line one bar on, taking notes into the wrong bars.
    const std::size_t count = positions.size();
    // The starting values suit the max and min taken over the staves below: no note yet means the
    // line's left end, and INT64_MAX marks a barline whose bar start no staff has shown.
    std::vector<std::int64_t> lastNote(count, 0);
    std::vector<std::int64_t> start(count, INT64_MAX);
    std::vector<bool> followed(count, false);          // a note or rest comes after the barline's bar start
    std::map<std::size_t, std::size_t> recordOfStart;  // bar start number (from 1) -> the barline before it
    // emplace keeps the first entry, so when two barlines come before the same bar start, the
    // earlier one is moved and the later one stays where it is drawn.
    for (std::size_t k = 0; k < count && k < pairedStarts.size(); ++k)
        recordOfStart.emplace(pairedStarts[k], k);
    const std::vector<TNiffStaff>& staves = m_reader.Staves();
    for (int i = 0; i < system.staffCount; ++i) {
        const TNiffStaff& staff = staves[static_cast<std::size_t>(system.firstStaff + i)];
        std::int64_t measureX = 0;
        std::int64_t x = 0;
        std::int64_t note = 0;
        std::size_t starts = 0;
        std::size_t open = count;  // the barline whose bar start was met last
        for (std::int64_t chunk = m_reader.NextInList(staff.list, CNiffRead::kNone); chunk != CNiffRead::kNone;
             chunk = m_reader.NextInList(staff.list, chunk)) {
            const std::uint32_t id = m_reader.ChunkId(chunk);
            std::int16_t px = 0;
            std::int16_t py = 0;
            Placement(chunk, px, py);
            if (id == niff::kIdStem || id == niff::kIdRest) {
                // The slice's position counts here, not the stem's or rest's own placement, so
                // that chords struck together in different staves compare as equal.
                note = x;
                if (open < count)
                    followed[open] = true;
                continue;
            }
            if (id != niff::kIdTimeSlice)
                continue;
            if (m_reader.Byte(m_reader.ChunkBody(chunk)) != niff::kSliceMeasureStart) {
                x = measureX + px;
                continue;
            }
            measureX += px;
            x = measureX;
            ++starts;
            // Setting `open` to `count` means that no barline is waiting for a note. Without it,
            // notes of a bar that has no barline record would count for the barline before.
            open = count;
            if (const auto record = recordOfStart.find(starts); record != recordOfStart.end()) {
                // Takes the latest last note and the earliest bar start over all staves, so the
                // barline clears the notes of every staff where there is room. `note` may come
                // from further back when this staff's bar is empty; the maximum then lets a fuller
                // staff decide.
                lastNote[record->second] = std::max(lastNote[record->second], note);
                start[record->second] = std::min(start[record->second], x);
                open = record->second;
            }
        }
    }
    // A barline with no note after its bar start closes the line: it stays where it is drawn.
    for (std::size_t k = 0; k < count; ++k) {
        // Besides keeping the closing barline in place, this keeps INT64_MAX out of the sum below,
        // which it would overflow.
        if (start[k] == INT64_MAX || !followed[k])
            continue;
        // Halfway, rounded down: a last note at 900 and a start at 1000 give 950. The second form
        // is for negative sums, where plain division rounds toward zero: -3 gives -2 and not -1.
        const std::int64_t sum = lastNote[k] + start[k];
        positions[k] = sum >= 0 ? sum / 2 : (sum - 1) / 2;
    }
}

// Walks the staff for clefs, key and time signatures and creates them at their own placement.
// Signatures without one are set off from the current slice by half the staff's height, which is
// in file units like the positions and therefore goes through ToPage with them.
void CNiffImport::ConvertSignatures(const TNiffStaff& staff) {
    const std::int64_t height = std::int64_t{staff.rect.bottom} - staff.rect.top;
    std::int64_t measureX = 0;
    std::int64_t x = 0;
    for (std::int64_t chunk = m_reader.NextInList(staff.list, CNiffRead::kNone); chunk != CNiffRead::kNone;
         chunk = m_reader.NextInList(staff.list, chunk)) {
        const std::uint32_t id = m_reader.ChunkId(chunk);
        const std::int64_t body = m_reader.ChunkBody(chunk);
        std::int16_t px = 0;
        std::int16_t py = 0;
        const bool placed = Placement(chunk, px, py);
        if (id == niff::kIdTimeSlice) {
            if (m_reader.Byte(body) == niff::kSliceMeasureStart) {
                measureX += px;
                x = measureX;
            } else {
                x = measureX + px;
            }
        } else if (id == niff::kIdClef) {
            // A clef without a placement goes half a staff height to the left of its slice, in
            // front of the notes there; at the line's left end there is no room for that, so it
            // goes half a height to the right. With a height of 80, a slice at 500 gives 460 and a
            // slice at 0 gives 40.
            const std::int64_t at = placed ? x + px : x != 0 ? x - height / 2 : height / 2;
            const std::int32_t kind = ClefKindOf(m_reader.Byte(body), static_cast<std::int8_t>(m_reader.Byte(body + 1)),
                                                 m_reader.Byte(body + 2));
            if (kind != 0)
                m_builder->CreateClef(ToPage(at), kind, HasTag(chunk, niff::kTagInvisible.id));
        } else if (id == niff::kIdKeySig) {
            const std::int64_t at = placed ? x + px : x + height / 2;
            // Codes 0 to 7 are that many sharps (0x80), codes from 8 up are flats (0x20) less 7: 3
            // is three sharps, 10 is three flats. The byte is read as signed, and a negative code
            // creates nothing.
            const int code = static_cast<std::int8_t>(m_reader.Byte(body));
            if (code >= 0)
                m_builder->CreateKeySignature(ToPage(at), code <= 7 ? 0x80 : 0x20, code <= 7 ? code : code - 7);
        } else if (id == niff::kIdTimeSig) {
            const std::int64_t at = placed ? x + px : x + height / 2;
            const int top = m_reader.Byte(body);
            const int bottom = m_reader.Byte(body + 1);
            // The two time symbols are passed with 0 as their lower figure, which keeps them apart
            // from a written 4 over 4 or 2 over 2.
            if (top == niff::kTimeSymbol)
                m_builder->CreateTimeSignature(ToPage(at), 4, 0);
            else if (top == niff::kTimeCutTop)
                m_builder->CreateTimeSignature(ToPage(at), 2, 0);
            else
                m_builder->CreateTimeSignature(ToPage(at), top, bottom);
        }
    }
}

// Builds the chords and rests of the selected staff, with their marks. A stem chunk only records
// its properties; the chord is made at its first notehead, because its length depends on the
// head's shape and on beams that come between the two. Marks met in that gap are queued and
// applied once the chord exists. The first walk takes ordinary stems and rests, the grace walk
// only grace stems; the result tells the caller whether grace stems were passed over.
bool CNiffImport::ConvertVoices(const TNiffStaff& staff, bool gracePass) {
    bool graceMet = false;
    std::int64_t measureX = 0;
    std::int64_t sliceX = 0;
    // True from a time slice until its first chord or rest. Those that follow in the same slice
    // then join the same event as further voices.
    bool newSlice = false;
    bool skip = false;
    // True between a stem and its first head, which is when `current` still points to the chord or
    // rest before; marks must be queued during that time or they would land on the wrong one.
    bool firstNote = false;
    // The stem waiting for its first head.
    bool stemHidden = false;
    bool stemUp = true;
    int stemFlags = 0;
    int stemVoice = -1;
    std::int64_t stemX = 0;
    bool beamSeen = false;
    int beamLeft = 0;
    int beamRight = 0;
    CVerticalEventChunk* event = nullptr;
    CDurationChunk* current = nullptr;
    // The head that accidentals, parentheses and ties refer to: the last one added, or null after
    // a rest or a chord that could not be made.
    CNoteChunk* note = nullptr;
    std::vector<std::int64_t> queuedSlurs;
    std::vector<std::int64_t> queuedArticulations;
    // Each queued ornament with the chunk that follows it in the file (its accidental, when it has one).
    std::vector<std::pair<std::int64_t, std::int64_t>> queuedOrnaments;
    int tremolo = 0;
    std::int32_t chordX = 0;
    // Tuplets: the ids waiting for their next chord, last pushed on top, and the tuplets of this pass by id.
    std::vector<std::int16_t> pendingTuplets;
    std::map<std::int16_t, CTuplData::data> tuplets;
    // The kind of the chunk just before, needed for parentheses. It is updated in the loop's own
    // step, so a `continue` anywhere in the body keeps it right.
    std::uint32_t previous = 0;

    // Where a mark goes: -1 above, 1 below. Without a placement of its own a mark goes above, except on a chord
    // whose stem goes up (and that has a stem), where `byStem` marks go below.
    const auto sideOf = [&](std::int64_t chunk, bool byStem) {
        const std::int64_t logical = m_reader.FindTag(chunk, niff::kTagLogPlace.id);
        const int vertical = logical != CNiffRead::kNone ? m_reader.Byte(m_reader.TagData(logical) + 1) : 0;
        if (vertical == 1)
            return -1;
        if (vertical == 2)
            return 1;
        // A stem length above 0 is a stem going up, and duration codes 1 and 2 are the notes
        // without stems, for which a leftover length must not count. On a rest the cast gives
        // null, and the mark goes above.
        const auto* chord = dynamic_cast<const CStemChunk*>(current);
        return byStem && chord && chord->GetStemLength() > 0 && chord->GetDurationCode() > 2 ? 1 : -1;
    };
    const auto applyArticulation = [&](std::int64_t chunk) {
        if (!current)
            return;
        const int type = m_reader.Short(m_reader.ChunkBody(chunk));
        const auto side = static_cast<std::int8_t>(sideOf(chunk, type != niff::kArticFermata));
        if (type == niff::kArticFermata) {
            current->SetFermata(side);
            return;
        }
        // Past this point the mark needs a chord. A rest has already taken its fermata above and
        // ignores every other articulation.
        auto* chord = dynamic_cast<CStemChunk*>(current);
        if (!chord)
            return;
        // The marks are fetched, changed in one place and written back as a whole, so marks set
        // earlier on the same chord stay. A side of -1 is stored in its byte as 255.
        CStemArticulations marks = chord->GetArticulations();
        switch (type) {
            case niff::kArticStrongAccent:
                // The strong accent is the chord's sforzato, as it is written.
                marks.bytes[CStemArticulations::kSforzato] = 1;
                break;
            case niff::kArticAccent:
                marks.bytes[CStemArticulations::kAccent] = static_cast<std::uint8_t>(side);
                break;
            case niff::kArticTenuto:
                marks.bytes[CStemArticulations::kTenuto] = static_cast<std::uint8_t>(side);
                break;
            case niff::kArticStaccato:
                marks.bytes[CStemArticulations::kStaccato] = static_cast<std::uint8_t>(side);
                break;
            default:
                return;
        }
        chord->SetArticulations(marks);
    };
    const auto applyOrnament = [&](std::int64_t chunk, std::int64_t next) {
        auto* chord = dynamic_cast<CStemChunk*>(current);
        if (!chord || !event)
            return;
        const int type = m_reader.Short(m_reader.ChunkBody(chunk));
        const bool hidden = HasTag(chunk, niff::kTagInvisible.id);
        std::uint8_t accidental = 0;
        // An accidental belongs to the ornament only if it follows directly and its anchor tag
        // names the ornament kind. The main loop passes over accidentals that carry an anchor tag,
        // so this one does not end up on the notehead as well.
        if (next != CNiffRead::kNone && m_reader.ChunkId(next) == niff::kIdAccidental) {
            const std::int64_t anchor = m_reader.FindTag(next, niff::kTagAnchorOvr.id);
            if (anchor != CNiffRead::kNone &&
                static_cast<std::uint32_t>(m_reader.Long(m_reader.TagData(anchor))) == niff::kIdOrnament) {
                const int shape = m_reader.Byte(m_reader.ChunkBody(next));
                accidental = shape == niff::kAccFlat      ? 0x20
                             : shape == niff::kAccNatural ? 0x08
                             : shape == niff::kAccSharp   ? 0x80
                                                          : 0;
            }
        }
        // A trill comes in four forms. With a node count it is a start: a width closes it at once,
        // an id alone leaves it open for a later chunk, and with neither it is dropped. Without a
        // node count, an id makes it the end of an open trill, and no id makes it a trill over
        // this one chord, starting and ending at the same place.
        if (type == niff::kOrnTrillSign || type == niff::kOrnTrillLine) {
            const std::int64_t idTag = m_reader.FindTag(chunk, niff::kTagId.id);
            const std::int16_t id = idTag != CNiffRead::kNone ? m_reader.Short(m_reader.TagData(idTag)) : -1;
            CTrilData::data trill{chordX, 0, -1, 0, accidental, -1, hidden};
            if (HasTag(chunk, niff::kTagNumNodes.id)) {
                const std::int64_t width = m_reader.FindTag(chunk, niff::kTagWidth.id);
                if (width != CNiffRead::kNone) {
                    // A negative width counts as 0, so the end cannot fall before the start.
                    trill.endX = chordX + ToPage(std::max<std::int16_t>(m_reader.Short(m_reader.TagData(width)), 0));
                } else if (idTag != CNiffRead::kNone) {
                    trill.id = id;
                } else {
                    return;
                }
                m_trills.push_back(trill);
            } else if (idTag != CNiffRead::kNone) {
                // The end of an open trill: a closed copy of it is listed.
                for (std::size_t i = m_trills.size(); i-- > 0;) {
                    // Searching from the newest entry back gives the most recent open trill when
                    // an id has been used more than once. The open entry itself keeps its negative
                    // end, and CreateTrills passes over it.
                    if (m_trills[i].id == id && m_trills[i].endX < 0) {
                        CTrilData::data closed = m_trills[i];
                        closed.endX = chordX;
                        m_trills.push_back(closed);
                        break;
                    }
                }
            } else {
                trill.endX = chordX;
                m_trills.push_back(trill);
            }
            return;
        }
        // Trills carry their hidden flag with them; the ornaments below are bytes among the
        // chord's marks and have no such flag, so hidden ones are left out.
        if (hidden)
            return;
        const auto side = static_cast<std::uint8_t>(static_cast<std::int8_t>(sideOf(chunk, true)));
        CStemArticulations marks = chord->GetArticulations();
        switch (type) {
            case niff::kOrnInvertedMordent:
                // The accidental of an inverted mordent is stored as the upper one, that of a
                // mordent as the lower one, and a turn takes none.
                marks.bytes[CStemArticulations::kInvertedMordent] = side;
                if (accidental != 0)
                    marks.bytes[CStemArticulations::kOrnamentUpper] = accidental;
                break;
            case niff::kOrnMordent:
                marks.bytes[CStemArticulations::kMordent] = side;
                if (accidental != 0)
                    marks.bytes[CStemArticulations::kOrnamentLower] = accidental;
                break;
            case niff::kOrnTurn:
                marks.bytes[CStemArticulations::kTurn] = side;
                break;
            default:
                return;
        }
        chord->SetArticulations(marks);
    };
    const auto applyTuplets = [&](CStemChunk& chord) {
        // Gives the chord to every tuplet waiting for it, last pushed first. A tuplet with no
        // further node counted yet is created on this chord, and any other is extended by it. An
        // id missing from the map ends the loop.
        while (!pendingTuplets.empty()) {
            const std::int16_t id = pendingTuplets.back();
            pendingTuplets.pop_back();
            const auto found = tuplets.find(id);
            if (found == tuplets.end())
                break;
            const CTuplData::data& tuplet = found->second;
            if (tuplet.started == 0)
                m_builder->CreateTuplet(id, tuplet.first, tuplet.second, tuplet.hidden, chord);
            else
                m_builder->ExtendTuplet(id, chord);
        }
    };

    const auto applySlur = [&](std::int64_t chunk) {
        auto* chord = dynamic_cast<CStemChunk*>(current);
        const std::int64_t idTag = m_reader.FindTag(chunk, niff::kTagId.id);
        if (!chord || idTag == CNiffRead::kNone)
            return;
        // The entry is made by whichever end is met first, so the order of the two ends in the
        // file does not matter; CreateSlurs later uses just the entries that have both.
        CSlurData::data& slur = m_slurs[m_reader.Short(m_reader.TagData(idTag))];
        // A node count marks the start of the slur, and its absence the end. With no direction tag
        // the slur follows the stem as marks do: 1 when the stem goes up, -1 when it goes down or
        // the note has none. For a chord with a stem length of 30 and code 4 that gives 1.
        if (HasTag(chunk, niff::kTagNumNodes.id)) {
            slur.start = chord;
            const std::int64_t dir = m_reader.FindTag(chunk, niff::kTagTieDir.id);
            slur.direction = dir != CNiffRead::kNone
                                 ? (m_reader.Byte(m_reader.TagData(dir)) == 1 ? -1 : 1)
                                 : (chord->GetStemLength() <= 0 || chord->GetDurationCode() <= 2 ? -1 : 1);
            slur.hidden = HasTag(chunk, niff::kTagInvisible.id);
        } else {
            slur.end = chord;
        }
    };

    for (std::int64_t chunk = m_reader.NextInList(staff.list, CNiffRead::kNone); chunk != CNiffRead::kNone;
         previous = m_reader.ChunkId(chunk), chunk = m_reader.NextInList(staff.list, chunk)) {
        const std::uint32_t id = m_reader.ChunkId(chunk);
        const std::int64_t body = m_reader.ChunkBody(chunk);
        const bool visible = !HasTag(chunk, niff::kTagInvisible.id);
        std::int16_t px = 0;
        std::int16_t py = 0;
        Placement(chunk, px, py);
        if (id == niff::kIdTimeSlice) {
            if (m_reader.Byte(body) == niff::kSliceMeasureStart) {
                measureX += px;
                sliceX = measureX;
            } else {
                sliceX = measureX + px;
            }
            newSlice = true;
        } else if (id == niff::kIdStem) {
            const bool grace = HasTag(chunk, niff::kTagGraceNote.id);
            // A stem that belongs to the other walk sets `skip`, which also drops its heads, dots
            // and marks until the next stem or rest of this walk.
            if (grace != gracePass) {
                graceMet = graceMet || grace;
                skip = true;
                continue;
            }
            skip = false;
            beamSeen = false;
            firstNote = true;
            const std::int64_t logical = m_reader.FindTag(chunk, niff::kTagLogPlace.id);
            // Without a logical placement the first stem of a slice goes up and later ones go
            // down, as with two voices on one staff. `newSlice` is still true here for the first
            // one, since it is cleared only when a chord or rest is made.
            stemUp = logical != CNiffRead::kNone ? m_reader.Byte(m_reader.TagData(logical) + 1) == 1 : newSlice;
            const std::int64_t flags = m_reader.FindTag(chunk, kTagStandardNumFlags);
            stemFlags = flags != CNiffRead::kNone ? m_reader.Byte(m_reader.TagData(flags)) : 0;
            const std::int64_t voice = m_reader.FindTag(chunk, niff::kTagVoiceId.id);
            // The voice is the second byte of the tag, read as signed; -1 stands for a chord whose
            // voice the file does not give.
            stemVoice =
                voice != CNiffRead::kNone ? static_cast<std::int8_t>(m_reader.Byte(m_reader.TagData(voice) + 1)) : -1;
            stemHidden = !visible;
            stemX = sliceX + px;
            tremolo = 0;
            queuedSlurs.clear();
            queuedArticulations.clear();
            queuedOrnaments.clear();
        } else if (id == niff::kIdBeam) {
            // A hidden beam is not recorded, so the length of the note then comes from the stem's
            // flags.
            if (visible) {
                beamSeen = true;
                beamLeft = m_reader.Byte(body);
                beamRight = m_reader.Byte(body + 1);
            }
        } else if (id == niff::kIdTremolo) {
            // One to four strokes; more are drawn as four.
            if (visible)
                tremolo = std::min<int>(m_reader.Byte(body), 4);
        } else if (id == niff::kIdArticulation) {
            if (skip || !visible)
                continue;
            if (firstNote)
                queuedArticulations.push_back(chunk);
            else
                applyArticulation(chunk);
        } else if (id == niff::kIdOrnament) {
            if (skip)
                continue;
            // The following chunk is looked up now and queued along with the ornament, because by
            // the time the chord exists the walk has moved on.
            const std::int64_t next = m_reader.NextInList(staff.list, chunk);
            if (firstNote)
                queuedOrnaments.emplace_back(chunk, next);
            else
                applyOrnament(chunk, next);
        } else if (id == niff::kIdTuplet) {
            if (skip)
                continue;
            const std::int64_t idTag = m_reader.FindTag(chunk, niff::kTagId.id);
            const std::int64_t description = m_reader.FindTag(chunk, niff::kTagTupletDes.id);
            const std::int64_t count = m_reader.FindTag(chunk, niff::kTagNumNodes.id);
            const bool described = description != CNiffRead::kNone && m_reader.TagSize(description) >= 6;
            // Registers a tuplet under its id and lets it wait for the next chord. Its two numbers
            // are the low bytes of the 16-bit values at offsets 0 and 4 of the description, hence
            // the 6 bytes demanded above. The builder is told to forget the id, as an earlier
            // tuplet may have used the same one.
            const auto start = [&](std::int16_t tupletId, int nodes) {
                CTuplData::data tuplet;
                tuplet.id = tupletId;
                tuplet.nodes = static_cast<std::uint8_t>(nodes);
                tuplet.first = static_cast<std::uint8_t>(m_reader.Short(m_reader.TagData(description)) & 0xFF);
                tuplet.second = static_cast<std::uint8_t>(m_reader.Short(m_reader.TagData(description) + 4) & 0xFF);
                tuplet.hidden = !visible;
                tuplets[tupletId] = tuplet;
                pendingTuplets.push_back(tupletId);
                m_builder->ForgetTuplet(tupletId);
            };
            // An id, a node count and a description start a tuplet; an id without a count is a
            // further node of one; a description without an id is a tuplet over a single chord,
            // kept under id -1.
            if (idTag != CNiffRead::kNone && count != CNiffRead::kNone && described) {
                start(m_reader.Short(m_reader.TagData(idTag)), m_reader.Byte(m_reader.TagData(count) + 1));
            } else if (idTag != CNiffRead::kNone && count == CNiffRead::kNone) {
                const std::int16_t tupletId = m_reader.Short(m_reader.TagData(idTag));
                const auto found = tuplets.find(tupletId);
                if (found == tuplets.end())
                    continue;
                // The node after the last the file counted is ignored.
                if (found->second.started + 1 >= found->second.nodes) {
                    tuplets.erase(found);
                } else {
                    // For a count of 3, the starting chunk leaves `started` at 0, the next two
                    // raise it to 1 and 2, and a fourth finds 2 + 1 >= 3 and removes the tuplet.
                    ++found->second.started;
                    pendingTuplets.push_back(tupletId);
                }
            } else if (idTag == CNiffRead::kNone && described) {
                start(-1, 1);
            }
        } else if (id == niff::kIdNotehead) {
            if (skip)
                continue;
            // The step is signed, since heads may lie below the staff: step -2 gives 0x87FFE.
            const std::int32_t position = kOwnStaffBottom + static_cast<std::int8_t>(m_reader.Byte(body + 1));
            // Further heads of the same stem join the chord made by the first one. Where the
            // current event is a rest there is no chord to join, and `note` becomes null so that
            // later accidentals do not reach an older head.
            if (!firstNote) {
                auto* chord = dynamic_cast<CStemChunk*>(current);
                note = chord ? m_builder->AddNote(*chord, position) : nullptr;
                continue;
            }
            firstNote = false;
            // Head shapes 1 to 4 are already duration codes, with 4 the quarter; an unknown shape
            // is taken as a quarter head.
            int shape = m_reader.Byte(body);
            if (shape == 0 || shape > 4)
                shape = 4;
            // Each beam or flag shortens the note by one code, and the fuller side of the beam
            // counts: a quarter head with 1 beam to the left and 2 to the right has code 4 + 2 =
            // 6, a sixteenth. Flags count only when there are no beams, and the code ends at 9.
            const int lines = beamSeen && (beamLeft > 0 || beamRight > 0) ? std::max(beamLeft, beamRight) : stemFlags;
            const int code = std::min(shape + lines, 9);
            // Grace chords get an event each, even within one slice, because they are played one
            // after another.
            if (newSlice || gracePass || !event)
                event = m_builder->CreateVerticalEvent(ToPage(stemX), gracePass);
            CStemChunk* chord =
                event ? m_builder->CreateStem(*event, stemVoice, code, 0, stemUp, beamSeen && beamLeft != 0) : nullptr;
            newSlice = false;
            // Must be set before the queued marks are applied below: the helpers do not take the
            // chord as an argument but work on `current`.
            current = chord;
            note = nullptr;
            if (!chord) {
                // Past the end of its line, or no voice left in its event: the chord and its marks are dropped.
                skip = true;
                continue;
            }
            chord->SetHidden(stemHidden);
            chordX = ToPage(stemX);
            note = m_builder->AddNote(*chord, position);
            applyTuplets(*chord);
            for (const std::int64_t mark : queuedArticulations)
                applyArticulation(mark);
            for (const auto& [mark, next] : queuedOrnaments)
                applyOrnament(mark, next);
            // The marks are fetched again here, after the queued articulations and ornaments have
            // been written, so the stroke count is added to them and does not replace them.
            if (tremolo != 0) {
                CStemArticulations marks = chord->GetArticulations();
                marks.bytes[CStemArticulations::kTremoloStrokes] = static_cast<std::uint8_t>(tremolo);
                chord->SetArticulations(marks);
            }
            for (const std::int64_t slur : queuedSlurs)
                applySlur(slur);
            queuedSlurs.clear();
            queuedArticulations.clear();
            queuedOrnaments.clear();
        } else if (id == niff::kIdRest) {
            // Rests belong to the first walk. In the grace walk they still set `skip`, so that the
            // marks of a rest do not land on the grace chord before it.
            if (gracePass) {
                skip = true;
                continue;
            }
            const int shape = m_reader.Byte(body);
            // A shape outside 1 to 9 is no rest with a duration, so nothing is made here and the
            // marks that follow it are dropped.
            if (shape < 1 || shape > 9) {
                skip = true;
                continue;
            }
            skip = false;
            // A rest has no head to wait for, so its marks are applied at once and not queued.
            firstNote = false;
            if (newSlice || !event)
                event = m_builder->CreateVerticalEvent(ToPage(sliceX + px), false);
            const std::int64_t voice = m_reader.FindTag(chunk, niff::kTagVoiceId.id);
            const int slot =
                voice != CNiffRead::kNone ? static_cast<std::int8_t>(m_reader.Byte(m_reader.TagData(voice) + 1)) : -1;
            CRestChunk* rest = event ? m_builder->CreateRest(*event, slot, shape, 0) : nullptr;
            if (rest)
                rest->SetHidden(!visible);
            current = rest;
            note = nullptr;
            newSlice = false;
            if (!rest)
                skip = true;
        } else if (id == niff::kIdAugDot) {
            if (skip || !visible || !current)
                continue;
            // For a chord of three dotted heads, the first dot arrives while the chord has one
            // head and is counted; the others arrive with two and three heads and are not, which
            // leaves one dot. On a rest the cast gives null and every dot counts.
            auto* chord = dynamic_cast<CStemChunk*>(current);
            // Every head of a chord carries the chord's dots: the first head's count them.
            if (!chord || chord->GetNotes().size() <= 1)
                current->SetDots(current->GetDots() + 1);
        } else if (id == niff::kIdAccidental) {
            if (!skip && visible && note && !HasTag(chunk, niff::kTagAnchorOvr.id))
                note->SetAccidental(AccidentalOf(m_reader.Byte(body)));
        } else if (id == niff::kIdParenthesis) {
            // Parentheses count only right after an accidental. They add 0x04 to the code it set:
            // 0x20 becomes 0x24.
            if (!skip && visible && note && previous == niff::kIdAccidental &&
                m_reader.Byte(body) == niff::kParenCautionary)
                note->SetAccidental(static_cast<std::uint8_t>(note->GetAccidental() | 0x04));
        } else if (id == niff::kIdTie) {
            // Only the start of a tie, the one with a node count, is recorded; the note at the
            // other end is looked for by pitch when CreateTies runs. A direction of 0 means that
            // the file gives none.
            if (skip || !note || !HasTag(chunk, niff::kTagNumNodes.id))
                continue;
            const std::int64_t dir = m_reader.FindTag(chunk, niff::kTagTieDir.id);
            const int direction = dir == CNiffRead::kNone ? 0 : m_reader.Byte(m_reader.TagData(dir)) == 1 ? -1 : 1;
            m_ties.push_back({note, direction, HasTag(chunk, niff::kTagInvisible.id)});
        } else if (id == niff::kIdSlur) {
            if (skip)
                continue;
            if (firstNote)
                queuedSlurs.push_back(chunk);
            else
                applySlur(chunk);
        }
    }
    return graceMet;
}

// A slur with just one end found on this staff is dropped. Clearing the map matters as much as the
// loop, since it holds pointers to the chords of this staff and ids that the next one may use
// again.
void CNiffImport::CreateSlurs() {
    for (auto& [id, slur] : m_slurs)
        if (slur.start && slur.end)
            m_builder->CreateSlur(*slur.start, *slur.end, slur.direction == 1);
    m_slurs.clear();
}

// A further walk over the same staff for symbols that hang on a position rather than on a chord.
// They are placed from the current slice plus their own placement, or at the slice itself when
// they have none, except where a case demands a placement.
void CNiffImport::ConvertSymbols(const TNiffStaff& staff) {
    std::int64_t measureX = 0;
    std::int64_t sliceX = 0;
    for (std::int64_t chunk = m_reader.NextInList(staff.list, CNiffRead::kNone); chunk != CNiffRead::kNone;
         chunk = m_reader.NextInList(staff.list, chunk)) {
        const std::uint32_t id = m_reader.ChunkId(chunk);
        const std::int64_t body = m_reader.ChunkBody(chunk);
        const bool hidden = HasTag(chunk, niff::kTagInvisible.id);
        std::int16_t px = 0;
        std::int16_t py = 0;
        const bool placed = Placement(chunk, px, py);
        const std::int32_t x = ToPage(sliceX + px);
        // Reads a 16-bit tag value; false when the tag is missing or too short, with `value` left
        // as it was. The cases below test the result before using the value.
        const auto tagShort = [&](const niff::TTagInfo& tag, std::int16_t& value) {
            const std::int64_t at = m_reader.FindTag(chunk, tag.id);
            if (at == CNiffRead::kNone || m_reader.TagSize(at) < 2)
                return false;
            value = m_reader.Short(m_reader.TagData(at));
            return true;
        };
        std::int16_t width = 0;
        std::int16_t height = 0;
        switch (id) {
            case niff::kIdTimeSlice:
                if (m_reader.Byte(body) == niff::kSliceMeasureStart) {
                    measureX += px;
                    sliceX = measureX;
                } else {
                    sliceX = measureX + px;
                }
                break;
            case niff::kIdRest:
                // A breath mark is written in the file as a shape of rest. The other shapes belong
                // to ConvertVoices and are passed over here.
                if (m_reader.Byte(body) == niff::kRestBreath && placed)
                    m_builder->CreateBreath(x, hidden);
                break;
            case niff::kIdRepeatSign: {
                const int code = m_reader.Short(body);
                // A code outside the table counts as 0 and creates nothing.
                const int type = code >= 0 && code < 22 ? kJumpOfRepeatCode[code] : 0;
                if (type == kMeasureRepeat)
                    m_builder->SetMeasureRepeat(x);
                else if (type != 0)
                    m_builder->CreateJump(x, type, hidden);
                break;
            }
            case niff::kIdDynamic: {
                const int code = m_reader.Byte(body);
                const int kind = code < 20 ? kDynamicOfCode[code] : 0;
                // Kinds 1 and 2 are words and the rest are signs, made by different calls. Kinds
                // 11, 12 and 15, which codes 12, 13 and 15 lead to, create no symbol here.
                if (kind == 1 || kind == 2)
                    m_builder->CreateCrescendoWord(x, kind);
                else if ((kind >= 3 && kind <= 10) || kind == 13 || kind == 14)
                    m_builder->CreateDynamic(x, kind, hidden);
                break;
            }
            case niff::kIdHairpin:
                // A hairpin is drawn from its placement over its width and opens to its height.
                if (placed && tagShort(niff::kTagWidth, width) && tagShort(niff::kTagHeight, height))
                    m_builder->CreateHairpin(x, ToPage(sliceX + px + width), m_reader.Byte(body) == 1 ? 2 : 1, hidden);
                break;
            case niff::kIdFingering: {
                const std::int64_t anchor = m_reader.FindTag(chunk, niff::kTagAnchorOvr.id);
                const int type = m_reader.Byte(body);
                // A fingering is taken only when its anchor tag ties it to a time slice, since a
                // position is all that the builder is given for it.
                if (placed && anchor != CNiffRead::kNone && m_reader.TagSize(anchor) >= 4 &&
                    static_cast<std::uint32_t>(m_reader.Long(m_reader.TagData(anchor))) == niff::kIdTimeSlice &&
                    type >= 1 && type <= 10)
                    m_builder->CreateFingering(x, type, hidden);
                break;
            }
            case niff::kIdTempo: {
                const int offsetWidth = m_reader.LongStringOffsets() ? 4 : 2;
                // The chunk starts with the offset of a text, followed by the beat's numerator and
                // denominator and the beats per minute, each 16 bits: at 2, 4 and 6 with short
                // offsets, at 4, 6 and 8 with long ones.
                const std::int64_t offset = offsetWidth == 4 ? m_reader.Long(body) : std::int64_t{m_reader.Short(body)};
                // An offset of 0 or more means there is a text, and the text alone decides: if it
                // is in neither table nothing is created, and the beat figures are not looked at.
                // A negative offset leads on to them.
                if (offset >= 0) {
                    const std::string text = m_reader.GetString(offset);
                    if (const int word = TempoWordOf(text))
                        m_builder->CreateTempoWord(x, word, hidden);
                    else if (const int change = TempoChangeOf(text))
                        m_builder->CreateAccelerando(x, change);
                    break;
                }
                int value = 0;
                int dots = 0;
                const int beats = m_reader.Short(body + offsetWidth + 4);
                if (TempoMarkOf(m_reader.Short(body + offsetWidth), m_reader.Short(body + offsetWidth + 2), beats,
                                value, dots))
                    m_builder->CreateTempoMark(x, value, dots, beats, hidden);
                break;
            }
            case niff::kIdPedal: {
                const int code = m_reader.Byte(body);
                if (code == 1 || code == 2)
                    m_builder->CreatePedal(x, code == 1 ? 1 : 0, hidden);
                break;
            }
            case niff::kIdOctaveSign:
                // An octave line needs a placement and a width to have two ends, and a first byte
                // other than 0. The second byte picks its type: 1 gives 5, anything else 6.
                if (placed && tagShort(niff::kTagWidth, width) && m_reader.Byte(body) != 0)
                    m_builder->CreateOctaveLine(x, ToPage(sliceX + px + width), m_reader.Byte(body + 1) == 1 ? 5 : 6,
                                                hidden);
                break;
            default:
                break;
        }
    }
}

// Passes over open trills that never met their end, which still have a negative end. The maximum
// keeps an end that lies left of its start from producing a reversed line.
void CNiffImport::CreateTrills() {
    for (const CTrilData::data& trill : m_trills)
        if (trill.startX >= 0 && trill.endX >= 0)
            m_builder->CreateTrill(trill.startX, std::max(trill.startX, trill.endX), trill.accidental, trill.hidden);
    m_trills.clear();
}

// Ties are kept for the whole import and not per staff, because the second note can be in a later
// line. The notes are held by pointer, so none of them may be removed between ConvertVoices and
// this call. Directions 0 and 1 are passed on alike; only -1 differs.
void CNiffImport::CreateTies() {
    for (const CTieBegs::tie_beg& tie : m_ties)
        if (tie.note)
            m_builder->CreateTie(*tie.note, tie.hidden, tie.direction != -1);
    m_ties.clear();
}

}  // namespace corv
