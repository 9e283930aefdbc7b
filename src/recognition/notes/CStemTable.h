#pragma once
// The stem table of one stave: the stave's parameters, which every stem, head and beam test of the stave reads,
// and up to 256 stems kept in descending order of their left edge (the rightmost first). The page localizer owns
// one per stave that needs one, makes it on first use and deletes it when the page ends. Stems are held by value
// in one flat allocation; insertion and removal move whole records.

#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/notes/CLocStem.h"

#include <array>
#include <memory>

namespace corv {

class CRleImage;
class CStemFinder;

class CStemTable {
public:
    static constexpr int kCapacity = 256;  // stem records of a table
    // The filling operations stop here, so that one slot stays free for InsertAt.
    static constexpr int kFillLimit = kCapacity - 1;

    CStemTable() : m_stems(std::make_unique<std::array<CLocStem, kCapacity>>()) {}

    CStaveParams& Params() { return m_params; }
    const CStaveParams& Params() const { return m_params; }
    int Count() const { return m_count; }

    // Count 0, the stave parameters reset and every slot reset.
    void Reset();
    // The stem in slot i (0 .. 255; slots past the count are reset records); throws CLocExc_BadNumStem outside.
    CLocStem& GetStem(int i);
    const CLocStem& GetStem(int i) const;
    // Inserts at i (0 .. min(count, 255)); throws CLocExc_BadNumStem outside that range or when the table is full.
    void InsertAt(int i, const CLocStem& stem);
    // Inserts after every stem whose left edge is at least the new one's; with 255 stems held nothing happens.
    // Marks the stored copy and `stem` as cross-staff candidates.
    void InsertSorted(CLocStem& stem);
    // Removes slot i; throws CLocExc_BadNumStem outside 0 .. count - 1.
    void RemoveAt(int i);
    // Removes every stem for which `test` (the stem) answers true, walking the slots in order; a test that
    // throws CLocExc keeps its stem. The number removed.
    template <typename Test>
    int RemoveStemsWhere(Test test) {
        int removed = 0;
        for (int i = 0; i < Count();) {
            bool remove = false;
            try {
                remove = test(GetStem(i));
            } catch (const CLocExc&) {
            }
            if (remove) {
                RemoveAt(i);
                ++removed;
            } else {
                ++i;
            }
        }
        return removed;
    }
    // Every non-empty candidate of the finder, in its order, becomes a stem at the end (stem and bounds the
    // candidate) whose beam lines are traced at once (CLocStem::FindBeamLines). Throws CLocExc_BadStaveParams (nothing
    // added) when the stave parameters are not set up, CLocExc_NoEmptyStem when a candidate finds the table at its fill
    // limit (the stems added before stay).
    void AddStaveCandidates(const CStemFinder& finder, const CRleImage& image);
    // CLocStem::AnalyseSides on every stem, in slot order: the beams leaving both ends on either side.
    void AnalyseAllSides(const CRleImage& image);
    // CLocStem::AnalyseNotes on every stem, in slot order; a stem whose search throws a CLocExc is left
    // unaccepted. Returns the stems accepted.
    int AnalyseAllNotes(const CRleImage& image);
    // Removes every stem that is not accepted or carries no head.
    void RemoveStemsWithoutHeads();
    // Splits every stem that carries two voices (CLocStem::NeedsSplit) into its upper stem, kept in place, and
    // its lower stem (CLocStem::SplitInto a new record), inserted right after it and skipped by the walk. A full
    // table splits nothing more. Returns the stems added.
    int SplitTwoVoiceStems(const CRleImage& image);
    // The stem-pair pass: every stem against each later stem whose bounds meet it. Marks on the other's ledger
    // lines are cleared both ways; then a stem cut short by an accidental, a flag taken for a stem and heads two
    // stems claim are settled (CLocStem::ClipByAccidental, ClipByFlagStrokes, ResolveSharedHeads), the stem they
    // name leaving the table; a pair that stays clears the accidentals lying on each other. A CLocExc settles
    // nothing for that pair. Returns the stems removed.
    int ResolveStemPairs(const CRleImage& image);
    // Every stem whose bounds meet those of a later stem within a stave height to its left is separated from it
    // (CLocStem::SeparateFrom); a stem whose separation throws goes on with the next.
    void SeparateTouchingStems(const CRleImage& image);
    // True as soon as a stem, in slot order, has a fermata both corners of `rect` lie at (CLocStem::IsNearEndMark):
    // the rectangle is part of that fermata.
    bool HasMarkContaining(const TRect32& rect) const;

private:
    CStaveParams m_params;
    int m_count = 0;
    std::unique_ptr<std::array<CLocStem, kCapacity>> m_stems;
};

}  // namespace corv
