// diz-dump: lists the records of a DIZ document, one line each (offset, kind, length, id), then loads it as the
// program does and says whether it loads. The exit code is 0 only for a document the loader takes; otherwise the
// loader's own message goes to the standard error stream. Usage: diz-dump FILE.diz
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/DizFormat.h"
#include "base/KindCode.h"
#include "base/StringTable.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "platform/FileIo.h"

using namespace corv;

namespace {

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

    // The document services a load needs; page images are not reopened.
    CStandaloneScoreDocument document;
    CScore score;
    in.SetPosition(0);
    const ScoreLoadStatus status = score.LoadFromStream(&document, in);
    if (status != ScoreLoadStatus::Loaded) {
        // The status values are the string ids of the messages that explain the refusal.
        std::fprintf(stderr, "%s: %s\n", argv[1], std::string(GetString(static_cast<int>(status))).c_str());
        return 1;
    }
    std::printf("loaded\n");
    return 0;
}
