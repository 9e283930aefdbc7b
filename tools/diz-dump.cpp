// diz-dump: lists the records of a DIZ document, one line each (offset, kind, length, id), and says whether
// the file is damaged. Usage: diz-dump FILE.diz
#include <cstdio>
#include <string>

#include "base/CDizReadStream.h"
#include "base/DizFormat.h"
#include "base/KindCode.h"
#include "base/StringTable.h"

using namespace corv;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.diz\n", argv[0]);
        return 2;
    }
    CDizReadStream in(argv[1]);
    std::string error;
    if (!in.LoadFile(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    in.ReadHeader();
    if (in.GetMagic() != kDizMagic && in.GetMagic() != kDizMagicAlt) {
        std::fprintf(stderr, "%s: not a DIZ document\n", argv[1]);
        return 1;
    }
    std::printf("DIZ version %u, %d bytes\n", in.GetVersion(), in.Size());
    if (in.GetVersion() > kDizVersion)
        std::printf("%s\n", std::string(GetString(kStrIncorrectFileVersion)).c_str());
    TDizRecord record;
    int count = 0;
    while (in.BeginRecord(record)) {
        std::printf("%8d  %s  %5d  %u\n", record.start, KindToString(record.kind).c_str(), record.length, record.id);
        in.EndRecord(record);
        ++count;
    }
    std::printf("%d records\n", count);
    if (in.IsDamaged()) {
        std::printf("%s\n", std::string(GetString(kStrFileDamaged)).c_str());
        return 1;
    }
    return 0;
}
