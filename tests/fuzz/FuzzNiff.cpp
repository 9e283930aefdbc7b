// Fuzz target: NIFF files through CNiffRead::ReadBytes. A refused file gives a code of -1 to -7 with its message
// and nothing indexed to walk; a file that reads is walked whole (every page, system and staff through a cursor,
// every chunk of every staff, every tag of those chunks, the texts they name, the part names), never leaving the
// image. Every file is then imported into a new score: a refused file adds no part, a read one adds exactly one.

#include <cstdint>
#include <vector>

#include "base/COperationRecorder.h"
#include "fuzz/FuzzSupport.h"
#include "interchange/niff/CNiffImport.h"
#include "interchange/niff/CNiffRead.h"
#include "interchange/niff/NiffFormat.h"
#include "model/CScore.h"

using namespace corv;

namespace {

void ImportCheck(const std::vector<std::uint8_t>& bytes) {
    CScore score;
    std::int32_t ids = 1;
    COperationRecorder recorder(nullptr, nullptr, &ids);
    recorder.SetTargetScore(&score);
    CNiffImport importer(score);
    if (importer.Import(bytes, "fuzz.nif", recorder) == 0) {
        fuzz::Check(score.GetPartCount() == 0, "a refused file adds no part");
        fuzz::Check(!importer.Error().text.empty(), "a refused import says why");
        return;
    }
    fuzz::Check(score.GetPartCount() == 1, "an imported file adds one part");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    ImportCheck(bytes);
    CNiffRead reader;
    if (!reader.ReadBytes(bytes, "fuzz.nif")) {
        const int code = reader.Error().code;
        fuzz::Check(code <= -1 && code >= -7, "a refused file gives a code of -1 to -7");
        fuzz::Check(reader.Error().messageId != 0 && !reader.Error().text.empty(), "a refused file has a message");
        return 0;
    }
    fuzz::Check(reader.Image().size() <= size, "the image is no larger than the file");
    fuzz::Check(!reader.Parts().empty() && reader.PageCount() > 0, "a read file has parts and pages");
    const int c = reader.OpenCursor();
    fuzz::Check(c >= 0, "a cursor opens");
    for (int page = reader.MovePage(c, CNiffRead::kNext); page >= 0; page = reader.MovePage(c, CNiffRead::kNext)) {
        std::int32_t width = 0;
        std::int32_t height = 0;
        reader.CurrentPageSize(c, width, height);
        for (int system = reader.MoveSystem(c, CNiffRead::kNext); system >= 0;
             system = reader.MoveSystem(c, CNiffRead::kNext)) {
            (void)reader.CurrentSystemRect(c);
            for (int staff = reader.MoveStaff(c, CNiffRead::kNext); staff >= 0;
                 staff = reader.MoveStaff(c, CNiffRead::kNext)) {
                (void)reader.CurrentStaffRect(c);
                (void)reader.CurrentStaffId(c);
                for (std::int64_t chunk = reader.NextStaffChunk(c, 1); chunk != CNiffRead::kNone;
                     chunk = reader.NextStaffChunk(c, 1)) {
                    for (std::int64_t tag = reader.NextTag(chunk, CNiffRead::kNone); tag != CNiffRead::kNone;
                         tag = reader.NextTag(chunk, tag)) {
                        fuzz::Check(reader.TagData(tag) + reader.TagSize(tag) <=
                                        reader.ChunkBody(chunk) + reader.ChunkSize(chunk),
                                    "a tag lies inside its chunk");
                    }
                    (void)CNiffRead::ChunkKindIndex(reader.ChunkId(chunk));
                    (void)reader.GetString(reader.Long(reader.ChunkBody(chunk)));
                    std::int16_t x = 0;
                    std::int16_t y = 0;
                    (void)reader.GetAbsolutePlacement(c, x, y);
                }
            }
        }
    }
    for (const std::int64_t part : reader.Parts())
        (void)reader.GetString(reader.Long(reader.ChunkBody(part) + 2));
    fuzz::Check(reader.CloseCursor(c) == 0, "the cursor closes");
    return 0;
}
