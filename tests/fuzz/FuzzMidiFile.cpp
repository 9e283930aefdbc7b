// Fuzz target: Standard MIDI Files (and RIFF "RMID" files) through CMidiFileReader::Read. A refused file leaves
// the model without parts; a file that reads writes out in format 1, and that image reads again.

#include "doctables/CInstrumentList.h"
#include "fuzz/FuzzSupport.h"
#include "midi/CMidi.h"
#include "midi/CMidiFileReader.h"
#include "midi/CMidiFileWriter.h"
#include "midi/IMidiDocument.h"
#include "midi/MidiStatus.h"

using namespace corv;

namespace {

// The document a MIDI model needs for its ids and instruments.
class CFuzzMidiDocument : public IMidiDocument {
public:
    std::int32_t* GetIdCounter() override { return &m_counter; }
    CInstrumentList* GetInstrumentList() override { return &m_instruments; }
    void NotifyMidiViews(const CHint& /*hint*/) override {}

private:
    std::int32_t m_counter = 0;
    CInstrumentList m_instruments{&m_counter};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CFuzzMidiDocument document;
    CMidi midi;
    midi.SetDocument(&document);
    CMidiFileReader reader(size, data);
    if (!reader.Read(midi)) {
        fuzz::Check(midi.GetPartCount() == 0, "midi.GetPartCount() == 0");
        return 0;
    }
    midi.SetFileFormat(1);
    CMidiFileWriter writer(midi);
    fuzz::Check(writer.Build(kModePerformed), "writer.Build(kModePerformed)");
    const std::vector<std::uint8_t> image = writer.GetBytes();
    midi.RemoveAllParts();

    CFuzzMidiDocument againDocument;
    CMidi again;
    again.SetDocument(&againDocument);
    CMidiFileReader rereader(image.size(), image.data());
    fuzz::Check(rereader.Read(again), "rereader.Read(again)");
    again.RemoveAllParts();
    return 0;
}
