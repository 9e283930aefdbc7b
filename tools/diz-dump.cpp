// diz-dump: lists the records of a DIZ document, one line each (offset, kind, length, id), then loads it as the
// program does and says whether it loads. The exit code is 0 only for a document the loader takes; otherwise the
// loader's own message goes to the standard error stream. Usage: diz-dump FILE.diz
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/properties/DocumentPropertyDeclarations.h"
#include "app/properties/IPropertiesOwner.h"
#include "base/CDizReadStream.h"
#include "base/CPaletteState.h"
#include "base/DizFormat.h"
#include "base/IDizDocument.h"
#include "base/KindCode.h"
#include "base/StringTable.h"
#include "model/CScore.h"
#include "platform/FileIo.h"
#include "setup/tables/CInstrumentList.h"

using namespace corv;

namespace {

// The document services a load needs; page images are not reopened.
class CDumpDocument : public IDizDocument {
public:
    CDumpDocument() {
        DeclareDocumentPreferences(m_properties, {"Serif"});
        DeclareDocumentSettings(m_properties);
    }
    std::int32_t* GetIdCounter() override { return &m_counter; }
    IPropertiesOwner* GetDocumentProperties() override { return &m_properties; }
    CInstrumentList* GetInstrumentList() override { return &m_instruments; }
    CPaletteState* GetPaletteState() override { return &m_palette; }
    IPageImageReader* GetPageImageReader() override { return nullptr; }

private:
    std::int32_t m_counter = 0;
    IPropertiesOwner m_properties;
    CInstrumentList m_instruments{&m_counter};
    CPaletteState m_palette;
};

void ListRecords(CDizReadStream& in) {
    std::printf("DIZ version %u, %d bytes\n", in.GetVersion(), in.Size());
    TDizRecord record;
    int count = 0;
    while (in.BeginRecord(record)) {
        std::printf("%8d  %s  %5d  %u\n", record.start, KindToString(record.kind).c_str(), record.length, record.id);
        in.EndRecord(record);
        ++count;
    }
    std::printf("%d records\n", count);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.diz\n", argv[0]);
        return 2;
    }
    // The magic is checked before the file is read whole: a large file of another kind is not taken into memory.
    static constexpr std::string_view kMagics[] = {"DIZ ", "DIZX"};
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(argv[1], bytes, &error, 0x7FFFFFFF, kMagics)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    CDizReadStream in(argv[1]);
    in.TakeBytes(std::move(bytes));
    in.ReadHeader();
    ListRecords(in);

    CDumpDocument document;
    CScore score;
    in.SetPosition(0);
    const int refused = score.LoadFromStream(&document, in);
    if (refused != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], std::string(GetString(refused)).c_str());
        return 1;
    }
    std::printf("loaded\n");
    return 0;
}
