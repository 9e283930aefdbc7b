// autosave-child: a score document edited the way the program edits it, keeping its recovery copy in the given
// autosave folder with the program's default autosave preferences, for the test that kills it with SIGKILL.
//
//   autosave-child <score.diz> <autosave folder> <settings.ini> <dump file> <edits> [every-edit]
//
// Makes <edits> edits (RecoveryEdits.h), writes the model dump after edit 60 to <dump file>, prints the number of
// edits made on a line of its own and waits to be killed. With "every-edit" the copy is written after every
// edit, the edits never stop, and "ready" is printed after the first one.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/main/RecoveryEdits.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "model/CScore.h"
#include "support/WindowlessDocumentHost.h"

using namespace corv;

namespace {

constexpr int kDumpAfterEdit = 60;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: autosave-child <score.diz> <autosave folder> <settings.ini> <dump> <edits> "
                     "[every-edit]\n");
        return 2;
    }
    const bool everyEdit = argc > 6 && std::string(argv[6]) == "every-edit";
    const int edits = std::atoi(argv[5]);
    test::CWindowlessDocumentHost host(argv[3], argv[2]);
    if (everyEdit) {
        host.AppProperties().SetPrefInt(0x70, 1);  // by edits
        host.AppProperties().SetPrefInt(0x76, 1);  // every one
    }
    test::CNoOtherFormats interchange;
    CCorvanelle4Doc document(host, interchange);
    if (!document.OnOpenDocument(argv[1]) || document.GetScore() == nullptr) {
        std::fprintf(stderr, "autosave-child: cannot open %s\n", argv[1]);
        return 1;
    }
    CScore& score = *document.GetScore();
    for (int n = 1; everyEdit || n <= edits; ++n) {
        if (!test::MakeRecoveryEdit(score, *document.GetOperationRecorder(), n)) {
            std::fprintf(stderr, "autosave-child: edit %d refused\n", n);
            return 1;
        }
        if (n == kDumpAfterEdit)
            std::ofstream(argv[4]) << test::DumpRecoveryModel(score);
        if (everyEdit && n == 1) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
    std::printf("%d\n", edits);
    std::fflush(stdout);
    for (;;)
        ::pause();  // until the test kills it
}
