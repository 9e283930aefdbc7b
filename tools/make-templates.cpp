// make-templates: writes the template documents of the new-score set-up. For every staff-system template of the
// table but the last (the custom type, which builds its part when the score is made and has no document) it
// builds a score of one part from the template's portrait values, the way a custom system is built, and saves
// it under the template's file name. The same table always gives the same bytes.
// Usage: make-templates SysTempl.dat OUTPUT_FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/CDizWriteStream.h"
#include "base/COperationRecorder.h"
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

}  // namespace

int main(int argc, char** argv) {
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
