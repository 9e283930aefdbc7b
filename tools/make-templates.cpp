// make-templates: writes the template documents of the new-score set-up. For every staff-system template of the
// table but the last (the custom type, which builds its part when the score is made and has no document) it
// builds a score of one part from the template's portrait values, the way a custom system is built, and saves
// it under the template's file name. The same table always gives the same bytes.
// With --instruments it writes the program's instrument templates ("instemp.dat") from their readable table.
// Usage: make-templates SysTempl.dat OUTPUT_FOLDER
//        make-templates --instruments instruments.txt instemp.dat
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
#include "doctables/CInstrumentTemplateTable.h"
#include "doctables/CSystemTemplateTable.h"
#include "layout/CPageTemplate.h"
#include "layout/CPageTemplateList.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/NewPartSettings.h"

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

// Reads the table (name | abbreviation | program | transposition | RRGGBB, '#' comments) and writes its text form.
int WriteInstrumentTemplates(const char* tablePath, const char* outputPath) {
    std::ifstream in(tablePath);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", tablePath);
        return 1;
    }
    CInstrumentTemplateTable table;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::string_view text = Trim(line);
        if (text.empty() || text.front() == '#')
            continue;
        std::vector<std::string_view> fields;
        for (std::size_t start = 0;;) {
            const std::size_t bar = text.find('|', start);
            fields.push_back(Trim(text.substr(start, bar == std::string_view::npos ? text.npos : bar - start)));
            if (bar == std::string_view::npos)
                break;
            start = bar + 1;
        }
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
        // Stored as 0x00BBGGRR.
        const auto colour = static_cast<std::uint32_t>(rgb);
        entry.colour = (colour >> 16 & 0xFF) | (colour & 0xFF00) | (colour & 0xFF) << 16;
    }
    std::string error;
    if (table.GetCount() == 0 || !table.WriteText(outputPath, &error)) {
        std::fprintf(stderr, "%s: %s\n", outputPath, table.GetCount() == 0 ? "no templates" : error.c_str());
        return 1;
    }
    std::printf("%s: %d instrument templates\n", outputPath, table.GetCount());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--instruments")
        return WriteInstrumentTemplates(argv[2], argv[3]);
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
