// Fuzz target: ".cvd" drum style files through CDrumData::LoadFromBytes, with and without the events. A file that
// loads plays (the event walk over any measure ends), and writing it out and reading that again gives the same
// bytes; a file that fails leaves the style's header fields as they were.

#include "doctables/CDrumData.h"
#include "doctables/CDrumEventIterator.h"
#include "fuzz/FuzzSupport.h"

#include <climits>
#include <span>

using namespace corv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    CDrumData headerOnly;
    headerOnly.SetBeatsPerMeasure(7);
    headerOnly.SetKind(5);
    const bool headerRead = headerOnly.LoadFromBytes(bytes, false);
    fuzz::Check(headerRead || (headerOnly.GetBeatsPerMeasure() == 7 && headerOnly.GetKind() == 5),
                "headerRead || (headerOnly.GetBeatsPerMeasure() == 7 && headerOnly.GetKind() == 5)");

    CDrumData style;
    style.SetName("Fuzz");
    if (!style.LoadFromBytes(bytes)) {
        fuzz::Check(style.GetEvents().empty() && style.GetMeasuresPerPattern() == 1,
                    "style.GetEvents().empty() && style.GetMeasuresPerPattern() == 1");
        return 0;
    }
    fuzz::Check(headerRead, "headerRead");
    fuzz::Check(style.GetMeasuresPerPattern() >= 1, "style.GetMeasuresPerPattern() >= 1");
    GetDrumStyleKindName(style.GetKind());
    style.GetRangeText();
    CDrumEventIterator events(style);
    for (const int measure : {INT_MIN, -3, 0, 1, 7, INT_MAX}) {
        events.Start(measure);
        std::size_t seen = 0;
        while (events.Next())
            fuzz::Check(++seen <= style.GetEvents().size(), "++seen <= style.GetEvents().size()");
    }

    const std::vector<std::uint8_t> written = style.ToBytes();
    CDrumData again;
    fuzz::Check(again.LoadFromBytes(written), "again.LoadFromBytes(written)");
    fuzz::Check(again.ToBytes() == written, "again.ToBytes() == written");
    return 0;
}
