// make-templates: writes the template documents of the new-score set-up. For every staff-system template of the
// table but the last (the custom type, which builds its part when the score is made and has no document) it
// builds a score of one part from the template's portrait values, the way a custom system is built, and saves
// it under the template's file name. The same table always gives the same bytes.
// With --instruments it writes the program's instrument templates ("instemp.dat"), with --text-styles the text
// style library ("Corvanel.tsl") and with --drum-styles one ".cvd" file per drum style, each from its readable
// table under data/tables.
// Usage: make-templates SysTempl.dat OUTPUT_FOLDER
//        make-templates --instruments instruments.txt instemp.dat
//        make-templates --text-styles text-styles.txt OUTPUT_FOLDER
//        make-templates --drum-styles drum-styles.txt OUTPUT_FOLDER
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/CDizWriteStream.h"
#include "base/COperationRecorder.h"
#include "doctables/CDrumData.h"
#include "doctables/CETextStyleLib.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "doctables/CSystemTemplateTable.h"
#include "layout/CPageTemplate.h"
#include "layout/CPageTemplateList.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/NewPartSettings.h"
#include "platform/CDataFolders.h"
#include "platform/FileIo.h"

using namespace corv;

namespace {

bool WriteTemplate(const CSystemTemplateTable& table, int index, const std::filesystem::path& folder) {
    const TSystemTemplate& entry = table.GetAt(index);
    TSystemTemplateLayout layout;
    if (!GetSystemTemplateLayout(layout, table, index, false)) {
        std::fprintf(stderr, "%s: no layout\n", entry.name.c_str());
        return false;
    }
    TNewScoreSettings settings;
    settings.part.systemType = index;
    TakeSystemTemplateLayout(settings.part, layout);

    CStandaloneScoreDocument document;
    CScore score;
    score.SetDocument(&document);
    score.GetTextStyles().SetDefaultStyles();
    CPageTemplate page;
    page.SetPaper(kPaperLetter, kPortrait);
    const CPageTemplateList pageTemplates(kPaperLetter, kPortrait);
    COperationRecorder recorder(nullptr, nullptr, document.GetIdCounter());
    recorder.Begin(0);
    const bool built = score.InsertPartWithSettings(&recorder, 0, page, settings, layout, pageTemplates) != nullptr;
    recorder.End();
    if (!built) {
        std::fprintf(stderr, "%s: the part could not be built\n", entry.name.c_str());
        return false;
    }
    score.SetDefaultTempo({settings.tempoBeatUnit, settings.tempoDotted, settings.beatsPerMinute});

    const std::filesystem::path path = folder / entry.scoreFile;
    CDizWriteStream out(path.string());
    score.Save(out, false);
    std::string error;
    if (!out.SaveToFile(&error)) {
        std::fprintf(stderr, "%s: %s\n", path.string().c_str(), error.c_str());
        return false;
    }
    std::printf("%s: %d staves, %d bytes\n", path.string().c_str(), entry.staffCount, out.Size());
    return true;
}

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool ToInt(std::string_view text, int base, long& value) {
    text = Trim(text);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// A table's RRGGBB as the files store it, 0x00BBGGRR.
std::uint32_t StoredColour(long rgb) {
    const auto colour = static_cast<std::uint32_t>(rgb);
    return (colour >> 16 & 0xFF) | (colour & 0xFF00) | (colour & 0xFF) << 16;
}

// The fields of a table line between separators, each trimmed; runs of blanks count as one separator when the
// separator is a blank.
std::vector<std::string_view> SplitFields(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        const std::string_view field =
            Trim(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
        if (separator != ' ' || !field.empty())
            fields.push_back(field);
        if (end == std::string_view::npos)
            return fields;
        start = end + 1;
    }
}

// The lines of a table that are neither blank nor comments, trimmed, each with its line number; false when the
// file cannot be read.
bool ReadTableLines(const char* tablePath, std::vector<std::pair<int, std::string>>& lines) {
    std::ifstream in(tablePath);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", tablePath);
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string_view text = Trim(line);
        if (!text.empty() && text.front() != '#')
            lines.emplace_back(number, std::string(text));
    }
    return true;
}

// Reads the table (name | abbreviation | program | transposition | RRGGBB, '#' comments) and writes its text form.
int WriteInstrumentTemplates(const char* tablePath, const char* outputPath) {
    std::vector<std::pair<int, std::string>> lines;
    if (!ReadTableLines(tablePath, lines))
        return 1;
    CInstrumentTemplateTable table;
    for (const auto& [lineNumber, text] : lines) {
        const std::vector<std::string_view> fields = SplitFields(text, '|');
        long program = 0;
        long transposition = 0;
        long rgb = 0;
        if (fields.size() != 5 || fields[0].empty() || fields[0].size() > 25 || fields[1].size() > 11 ||
            !ToInt(fields[2], 10, program) || program < 0 || program > 127 || !ToInt(fields[3], 10, transposition) ||
            transposition < -24 || transposition > 24 || !ToInt(fields[4], 16, rgb) || rgb < 0 || rgb > 0xFFFFFF) {
            std::fprintf(stderr, "%s:%d: not a template line\n", tablePath, lineNumber);
            return 1;
        }
        const int index = table.AddTemplate();
        if (index < 0) {
            std::fprintf(stderr, "%s: more than %d templates\n", tablePath, CInstrumentTemplateTable::kMaxTemplates);
            return 1;
        }
        table.SetName(index, fields[0]);
        table.SetAbbreviation(index, fields[1]);
        TInstrumentTemplate& entry = table.GetAt(index);
        entry.program = static_cast<std::int16_t>(program);
        entry.transposition = static_cast<std::int16_t>(transposition);
        entry.colour = StoredColour(rgb);
    }
    std::string error;
    if (table.GetCount() == 0 || !table.WriteText(outputPath, &error)) {
        std::fprintf(stderr, "%s: %s\n", outputPath, table.GetCount() == 0 ? "no templates" : error.c_str());
        return 1;
    }
    std::printf("%s: %d instrument templates\n", outputPath, table.GetCount());
    return 0;
}

// Reads the table (name | face | height | weight | italic | RRGGBB) and writes the text style library into the
// folder. The library is written by its own class, which also saves itself as it goes: both writes give the
// same bytes.
int WriteTextStyleLibrary(const char* tablePath, const char* outputFolder) {
    std::vector<std::pair<int, std::string>> lines;
    if (!ReadTableLines(tablePath, lines))
        return 1;
    std::error_code ec;
    std::filesystem::create_directories(outputFolder, ec);
    const CDataFolders folders(outputFolder, outputFolder);
    CETextStyleLib library(folders);
    library.ReadBytes({});  // the table alone, whatever the folder held
    for (const auto& [lineNumber, text] : lines) {
        const std::vector<std::string_view> fields = SplitFields(text, '|');
        long height = 0;
        long weight = 0;
        long italic = 0;
        long rgb = 0;
        if (fields.size() != 6 || fields[0].empty() || fields[0].size() >= tagETextStyle::kNameSize ||
            fields[1].empty() || fields[1].size() >= tagETextStyle::kFaceNameSize || !ToInt(fields[2], 10, height) ||
            height < -400 || height > 400 || height == 0 || !ToInt(fields[3], 10, weight) || weight < 0 ||
            weight > 1000 || !ToInt(fields[4], 10, italic) || (italic != 0 && italic != 1) ||
            !ToInt(fields[5], 16, rgb) || rgb < 0 || rgb > 0xFFFFFF) {
            std::fprintf(stderr, "%s:%d: not a text style line\n", tablePath, lineNumber);
            return 1;
        }
        tagETextStyle style;
        style.SetName(fields[0]);
        style.SetFaceName(fields[1]);
        style.lfHeight = static_cast<std::int32_t>(height);
        style.lfWeight = static_cast<std::int32_t>(weight);
        style.lfItalic = static_cast<std::uint8_t>(italic);
        style.lfCharSet = 1;  // as the fixed styles of a score
        style.colour = StoredColour(rgb);
        library.Add(style);
    }
    std::string error;
    if (library.GetSize() == 0 || !library.Save(&error)) {
        std::fprintf(stderr, "%s: %s\n", outputFolder, library.GetSize() == 0 ? "no text styles" : error.c_str());
        return 1;
    }
    std::printf("%s: %d text styles\n", library.GetTextStyleLibraryUserPath().string().c_str(), library.GetSize());
    return 0;
}

// Writes one drum style's file into the folder.
bool WriteDrumStyle(const CDrumData& style, const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / (style.GetName() + CDrumData::kExtension);
    std::string error;
    if (style.GetEvents().empty() || !WriteFileAtomically(path, style.ToBytes(), &error)) {
        std::fprintf(stderr, "%s: %s\n", path.string().c_str(), style.GetEvents().empty() ? "no hits" : error.c_str());
        return false;
    }
    std::printf("%s: %d measures of %d beats, %zu hits\n", path.string().c_str(), style.GetMeasuresPerPattern(),
                style.GetBeatsPerMeasure(), style.GetEvents().size());
    return true;
}

// Reads the table of drum styles ("style NAME KIND BEATS", then one hit a line: measure beat position key length
// velocity) and writes each style's file into the folder.
int WriteDrumStyles(const char* tablePath, const char* outputFolder) {
    std::vector<std::pair<int, std::string>> lines;
    if (!ReadTableLines(tablePath, lines))
        return 1;
    const std::filesystem::path folder(outputFolder);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::vector<CDrumData> styles;
    for (const auto& [lineNumber, text] : lines) {
        const std::vector<std::string_view> fields = SplitFields(text, ' ');
        long values[6] = {};
        if (fields.size() == 4 && fields[0] == "style") {
            if (!CDrumData::IsSafeStyleName(fields[1]) || !ToInt(fields[2], 10, values[0]) || values[0] < 0 ||
                values[0] > 23 || !ToInt(fields[3], 10, values[1]) || values[1] < 1 || values[1] > 12) {
                std::fprintf(stderr, "%s:%d: not a style line\n", tablePath, lineNumber);
                return 1;
            }
            CDrumData& style = styles.emplace_back();
            style.SetName(std::string(fields[1]));
            style.SetKind(static_cast<int>(values[0]));
            style.SetBeatsPerMeasure(static_cast<int>(values[1]));
            continue;
        }
        bool read = fields.size() == 6 && !styles.empty();
        for (std::size_t i = 0; read && i < 6; ++i)
            read = ToInt(fields[i], 10, values[i]);
        const int beats = styles.empty() ? 0 : styles.back().GetBeatsPerMeasure();
        if (!read || values[0] < 0 || values[0] > 63 || values[1] < 0 || values[1] >= beats || values[2] < 0 ||
            values[2] > 999 || values[3] < 0 || values[3] > 127 || values[4] < 1 || values[4] > 64000 ||
            values[5] < 1 || values[5] > 127) {
            std::fprintf(stderr, "%s:%d: not a drum hit line\n", tablePath, lineNumber);
            return 1;
        }
        CDrumEvent hit;
        hit.patternMeasure = static_cast<std::uint16_t>(values[0]);
        hit.beat = static_cast<std::uint8_t>(values[1]);
        hit.position = static_cast<std::uint16_t>(values[2]);
        hit.key = static_cast<std::uint8_t>(values[3]);
        hit.length = static_cast<std::uint16_t>(values[4]);
        hit.velocity = static_cast<std::uint8_t>(values[5]);
        styles.back().AddEvent(hit);
    }
    if (styles.empty()) {
        std::fprintf(stderr, "%s: no drum styles\n", tablePath);
        return 1;
    }
    bool written = true;
    for (const CDrumData& style : styles)
        written = WriteDrumStyle(style, folder) && written;
    return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--instruments")
        return WriteInstrumentTemplates(argv[2], argv[3]);
    if (argc == 4 && std::string_view(argv[1]) == "--text-styles")
        return WriteTextStyleLibrary(argv[2], argv[3]);
    if (argc == 4 && std::string_view(argv[1]) == "--drum-styles")
        return WriteDrumStyles(argv[2], argv[3]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SysTempl.dat OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    CSystemTemplateTable table;
    if (!table.Load(argv[1]) || table.GetCount() < 2) {
        std::fprintf(stderr, "%s: no staff-system templates read\n", argv[1]);
        return 1;
    }
    const std::filesystem::path folder(argv[2]);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    bool written = true;
    for (int i = 0; i + 1 < table.GetCount(); ++i)
        written = WriteTemplate(table, i, folder) && written;
    return written ? 0 : 1;
}
