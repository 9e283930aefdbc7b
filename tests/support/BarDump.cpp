// The bar dump: signatures, clef in force, barlines, measure chunks, voices and notes, in a stable order.

#include "support/BarDump.h"

#include <algorithm>
#include <sstream>

#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteBaseChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {

std::string DumpBars(const CPart& part, int first, int count, const std::vector<int>& staves) {
    std::ostringstream out;
    const CSystemManager& manager = *part.GetSystemManager();
    for (int index = first; index < first + count; ++index) {
        const CSystem& system = *manager.GetSystem(index);
        out << "bar " << index - first << " rest " << system.GetMultiRestCount();
        if (const CTimeSignatureChunk* time = system.GetTimeSignature())
            out << " time " << time->GetNumerator() << '/' << time->GetDenominator() << " hidden " << time->IsHidden();
        // The last bar's end barline is the target's: a paste before the final barline leaves that at the end.
        const CBarlineChunk* barline = index + 1 < first + count ? system.GetEndBarline() : nullptr;
        if (barline)
            out << " barline " << barline->GetBarlineKind() << " repeats " << barline->GetRepeatCount();
        out << '\n';
        for (const int s : staves) {
            const CMeasure* measure = s < system.GetMeasureCount() ? system.GetMeasure(s) : nullptr;
            if (!measure) {
                out << " staff " << s << " none\n";
                continue;
            }
            out << " staff " << s << " shown " << measure->IsShown();
            if (const CKeySignatureChunk* key = measure->GetKeySignature())
                out << " key " << int(key->GetCount()) << 'x' << int(key->GetKeyKind());
            const CClefChunk* inForce = measure->GetClefAt(0);
            out << " clef " << (inForce ? inForce->GetClefKind() : 0) << '\n';
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                // A paste starts its bars with the clef in force where they were copied, which the line above
                // already gives.
                if (chunk->GetKind() == kClefKind && chunk->GetPosition() == 0)
                    continue;
                out << "  kind " << chunk->GetKind() << " at " << chunk->GetPosition() << " line "
                    << chunk->GetStaffPosition() << " hidden " << chunk->IsHidden() << '\n';
                const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                if (!event)
                    continue;
                // A paste orders the voices of the target's events again, so the voices are listed by content.
                std::vector<std::string> voices;
                for (const CDurationChunk* voice = event->GetNextVoiceChunk(nullptr); voice;
                     voice = event->GetNextVoiceChunk(voice)) {
                    std::ostringstream line;
                    line << "   voice " << voice->GetKind() << " code " << voice->GetDurationCode() << " dots "
                         << voice->GetDots() << " fermata " << int(voice->GetFermata()) << " notes";
                    for (const CNoteBaseChunk* note : voice->CollectNotes()) {
                        line << ' ' << note->GetMidiKey(false) << " velocity " << note->GetStoredVelocity() << " tied "
                             << (note->GetNextTiedNote() != nullptr);
                        if (const auto* head = dynamic_cast<const CNoteChunk*>(note))
                            line << " pitch " << head->GetPitch() << " accidental " << int(head->GetAccidental());
                    }
                    voices.push_back(line.str());
                }
                std::sort(voices.begin(), voices.end());
                for (const std::string& line : voices)
                    out << line << '\n';
            }
        }
    }
    return out.str();
}

}  // namespace corv::test
