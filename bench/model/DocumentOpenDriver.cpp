// Opens one DIZ document a given number of times, as the program opens it, and nothing else: a process to count
// under `perf stat`, `valgrind --tool=callgrind` or `heaptrack`, where the benchmark's own timing, the book's
// recognition and the saves would blur the figures. Counting a run of one open and a run of N opens and taking the
// difference leaves the process start out. Each open's processor time (this thread's, in ms) is printed on its
// own line.
//
//     corv_document_open_driver <file.diz> [opens]

#include "base/CDizReadStream.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corv;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file.diz> [opens]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const int opens = argc > 2 ? std::atoi(argv[2]) : 1;
    for (int i = 0; i < opens; ++i) {
        const double start = ThreadMilliseconds();
        CDizReadStream in(path);
        if (!in.LoadFile()) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        CStandaloneScoreDocument document;
        CScore score;
        if (score.LoadFromStream(&document, in) != ScoreLoadStatus::Loaded) {
            std::fprintf(stderr, "%s does not load\n", path.c_str());
            return 1;
        }
        std::printf("%.3f\n", ThreadMilliseconds() - start);
    }
    return 0;
}
