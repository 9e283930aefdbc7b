/*
 * Moves the notes, rests, chord symbols and slur ends of the selected bars by an interval, a
 * change of key or a change of clef, and respells them. Two key states are carried through each
 * bar, one for how it reads now and one for how it will read; every item is mapped from the first
 * to the second, and both remember the accidentals met so far. Notes go first because they are
 * read against the old signatures and clefs; only then are those replaced, and ties are repaired
 * last. Edits to notes, signatures and clefs go through the recorder, which must be set before the
 * job runs.
 */
#include "editor/CTransposeJob.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_set>

#include "base/COperationRecorder.h"
#include "editor/CScoreEditor.h"
#include "layout/CHitList.h"
#include "model/CLongChunkData.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CScore.h"
#include "progress/CProgressTask.h"
#include "spans/CBeamChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "symbols/CClefChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

namespace corv {

namespace {

// Semitones of the steps C, D, E, F, G, A, B of C major.
constexpr std::array<int, 7> kScale{0, 2, 4, 5, 7, 9, 11};
// Steps sharpened by 1..7 sharps, in order (F C G D A E B); flats take them backwards (B E A D G C F).
constexpr std::array<int, 7> kSharpOrder{3, 0, 4, 1, 5, 2, 6};
// Per clef kind 0..9: the semitone and step base of the bottom line relative to the treble clef.
constexpr std::array<int, CTransposeKeyState::kClefKinds> kClefSemitones{0, 0, -20, -7, -10, -13, 12, -12, -8, -32};
// The two clef tables must agree entry by entry: the semitone value is the C major pitch of the
// step value. For -12 steps that is E two octaves down, 4 - 24 = -20. If one entry is changed
// without the other, notes change their sound when the clef changes.
constexpr std::array<int, CTransposeKeyState::kClefKinds> kClefSteps{0, 0, -12, -4, -6, -8, 7, -7, -5, -19};
// 0..7 fifths up: semitones and diatonic steps modulo an octave.
constexpr std::array<int, 8> kFifthSemitones{0, 7, 2, 9, 4, 11, 6, 1};
// Entry 7 is step 0 with 1 semitone: seven sharps raise C to C sharp and leave it on its own step.
// The interval code relies on this to tell a raised note from the next letter.
constexpr std::array<int, 8> kFifthSteps{0, 4, 1, 5, 2, 6, 3, 0};
constexpr int kStepCount = CTransposeKeyState::kOctaves * CTransposeKeyState::kSteps;
// More tries than this to find a spelling mean there is none near the note.
constexpr int kMaxTries = 12;
// The middle line of the own staff, as a stem's or rest's pitch word without staff flags.
constexpr std::int32_t kMiddleLine = 0x8004;
// A moved note or rest keeps just these high bits of its old pitch word; the low 16 bits are
// rebuilt from the new position.
constexpr std::int32_t kStaffFlags = 0x2F0000;
// A tie's property that says its curve bends below the notes, and the position byte from which it bends above.
constexpr int kTieBelowProperty = 1;
constexpr int kTieBelowUnder = 133;
// The bits of a curve's end height that hold the position part of its pitch word.
constexpr std::uint32_t kHeightPositionBits = 0x00FFFF00;
constexpr std::int32_t kUndoTranspose = 44184;

// Rounds towards minus infinity, where C++ division rounds towards zero. Steps below the reference
// C need this: step -1 must give octave -1 and degree 6 (B), not octave 0.
int FloorDiv(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int FloorMod(int a, int b) {
    return a - FloorDiv(a, b) * b;
}

// An unknown kind falls back to entry 1, whose offsets are both zero, so the table lookups stay in
// bounds.
int ClefIndex(int clef) {
    return clef >= 0 && clef < CTransposeKeyState::kClefKinds ? clef : 1;
}

// Key signature row of `key` minus the C-major scale: the alteration of step `step`.
int KeyAlteration(int key, int step) {
    key = std::clamp(key, -7, 7);
    // With key -2 the loop reads entries 6 and 5 of the order, which are steps 6 and 2, so B and E
    // come out flat. The clamp above keeps the index within the seven entries.
    for (int i = 0; i < std::abs(key); ++i) {
        const int sharpened =
            key > 0 ? kSharpOrder[static_cast<std::size_t>(i)] : kSharpOrder[static_cast<std::size_t>(6 - i)];
        if (sharpened == step)
            return key > 0 ? 1 : -1;
    }
    return 0;
}

// Relies on the order of the clef kinds: any kind numbered between these two counts as pitched and
// also needs entries in both clef tables.
bool IsPitchedClef(int kind) {
    return kind >= CClefChunk::kTreble && kind <= CClefChunk::kBassOctaveDown;
}

int ClefInForce(const CMeasure& measure, std::int32_t position) {
    const CClefChunk* clef = measure.GetClefAt(position);
    return clef != nullptr ? clef->GetClefKind() : CClefChunk::kTreble;
}

}  // namespace

namespace transpose {

// Negative fifths mirror the positive ones instead of being reduced to an upward interval: -1
// gives -7 semitones, and FifthsSteps gives the matching -4 steps. Callers take the difference of
// two keys and reduce it themselves.
int FifthsSemitones(int n) {
    const int index = std::clamp(std::abs(n), 0, 7);
    return n < 0 ? -kFifthSemitones[static_cast<std::size_t>(index)] : kFifthSemitones[static_cast<std::size_t>(index)];
}

int FifthsSteps(int n) {
    const int index = std::clamp(std::abs(n), 0, 7);
    return n < 0 ? -kFifthSteps[static_cast<std::size_t>(index)] : kFifthSteps[static_cast<std::size_t>(index)];
}

// Only keys with too many sharps are wrapped here, so 8 becomes -4 and 9 becomes -3. A key below
// -7 is returned unchanged.
int NormalizeKey(int key) {
    return key > 7 ? FloorMod(key + 7, 12) - 7 : key;
}

// Brings a key back to at most seven accidentals by its enharmonic equal: 9 sharps become
// FloorMod(1, 12) - 4 = -3, and -8 becomes 4. The result must stay the same as that of the loops
// at the start of ComputeInterval, or the signature written would differ from the one the notes
// were spelt for.
int FoldKey(int key) {
    if (key < -7)
        return 4 - FloorMod(-key - 8, 12);
    if (key > 7)
        return FloorMod(key - 8, 12) - 4;
    return key;
}

// Alteration 0 yields the code of a written natural, not "no accidental". A caller that wants
// nothing written has to return 0 itself, as MapPosition does.
std::uint8_t AccidentalCode(int alteration) {
    switch (alteration) {
        case -2:
            return 48;
        case -1:
            return 32;
        case 0:
            return 8;
        case 1:
            return 128;
        case 2:
            return 192;
        default:
            return 0;
    }
}

// The natural's code 8 ends in the default branch with alteration 0, as does any code not listed.
int AlterationOfCode(std::uint8_t code) {
    switch (code) {
        case 48:
            return -2;
        case 32:
            return -1;
        case 128:
            return 1;
        case 192:
            return 2;
        default:
            return 0;
    }
}

// Returns the key as signed fifths: sharps positive, flats negative. A bar without a signature, or
// with a kind that is neither of the two codes, counts as C major.
int KeyOfMeasure(const CMeasure& measure) {
    const CKeySignatureChunk* signature = measure.GetKeySignature();
    if (signature == nullptr)
        return 0;
    const int count = std::min<int>(signature->GetCount(), 7);
    if (signature->GetKeyKind() == 0x20)
        return -count;
    if (signature->GetKeyKind() == 0x80)
        return count;
    return 0;
}

}  // namespace transpose

// --- key state --------------------------------------------------------------------------------------------------

int CTransposeKeyState::StepAt(int position) const {
    // Steps are counted from one fixed C whatever the clef. With zero clef offset, position 91 is
    // step 0; with an offset of -12, position 103 is. The alteration table is indexed by this
    // number, so an accidental stays valid when the clef changes within a bar.
    return kClefSteps[static_cast<std::size_t>(ClefIndex(clef))] + position - 91;
}

bool CTransposeKeyState::InTable(int position) const {
    const int step = StepAt(position);
    return step >= 0 && step < kStepCount;
}

int CTransposeKeyState::AlterationAt(int position) const {
    const int step = StepAt(position);
    if (step < 0 || step >= kStepCount)
        return 0;
    return alterations[static_cast<std::size_t>(step / kSteps)][static_cast<std::size_t>(step % kSteps)];
}

void CTransposeKeyState::SetAlteration(int position, int alteration) {
    const int step = StepAt(position);
    if (step < 0 || step >= kStepCount)
        return;
    alterations[static_cast<std::size_t>(step / kSteps)][static_cast<std::size_t>(step % kSteps)] =
        static_cast<std::int8_t>(alteration);
}

// The clef's semitone offset is added although the step already contains the clef, so the result
// carries a constant that depends on the clef. Pitches from two states may be compared only after
// adding the interval's semitones, which cancels that constant.
int CTransposeKeyState::BasePitchAt(int position) const {
    const int step = StepAt(position);
    const int octave = FloorDiv(step, kSteps);
    const int degree = FloorMod(step, kSteps);
    return kClefSemitones[static_cast<std::size_t>(ClefIndex(clef))] + kScale[static_cast<std::size_t>(degree)] +
           12 * octave;
}

int CTransposeKeyState::PitchAt(int position) const {
    return BasePitchAt(position) + AlterationAt(position);
}

// Resets every octave to the signature and so forgets the accidentals written so far. That is
// right at the start of a bar and wrong in the middle of one.
void CTransposeKeyState::BuildAccidentals(int keyFifths) {
    for (auto& octave : alterations)
        for (int step = 0; step < kSteps; ++step)
            octave[static_cast<std::size_t>(step)] = static_cast<std::int8_t>(KeyAlteration(keyFifths, step));
}

// Called on the target state; fills in semitones and steps, the two halves of the interval. Both
// are needed: steps choose the line or space to try first, semitones say how the note must sound.
// It also folds targetKey into -7..7, so it has to run before the target's accidentals are built.
void CTransposeKeyState::ComputeInterval(CTransposeKeyState& source, int direction, int amount) {
    while (targetKey > 7) {
        targetKey -= 12;
        key -= 12;
        source.targetKey -= 12;
    }
    // Twelve fifths make a whole number of octaves, so the shifted key names the same notes on
    // another spelling. The source's target key is shifted along to keep the two states equal.
    while (targetKey < -7) {
        targetKey += 12;
        key += 12;
        source.targetKey += 12;
    }
    using transpose::FifthsSemitones;
    using transpose::FifthsSteps;
    // From C to G this gives e = 4 and g = 7: a fifth up. Going down turns that into -5 semitones
    // and -3 steps. With equal keys, or direction 0, the interval comes from the switch on type
    // further down.
    if (direction != 0 && sourceKey != targetKey) {
        int e = FloorMod(FifthsSteps(targetKey) - FifthsSteps(sourceKey) + 56, 7);
        int g = FloorMod(FifthsSemitones(targetKey) - FifthsSemitones(sourceKey) + 96, 12);
        // Repairs the cases where the two remainders wrap differently. From 0 to -7 the step stays
        // but g is 11, which must be -1. From -7 to 5, e is 6 and g is 0, which must be 12, or the
        // note would climb six steps without rising in sound.
        if (e == 0 && g > 9)
            g -= 12;
        if (e > 5 && g <= 2)
            g += 12;
        switch (direction) {
            case 1:
                break;
            case -1:
                g -= 12;
                e -= 7;
                break;
            default:
                // Any other direction takes the shorter way: C to D stays at 2 semitones and 1
                // step up, while C to G becomes 5 semitones and 3 steps down.
                if (e < 4) {
                    if (g > 6)
                        g -= 12;
                } else {
                    g -= 12;
                    e -= 7;
                }
                break;
        }
        // Going up while staying on the same letter means a full octave: from 0 to 7 the interval
        // becomes 13 semitones and 7 steps.
        if (e == 0 && direction == 1) {
            g += 12;
            e = 7;
        }
        semitones = g;
        steps = e;
        return;
    }
    switch (type) {
        case CTransposeJob::kPitch: {
            const int size = std::abs(amount);
            int found = -1;
            // Looks for a step count that suits the semitones. Size 2 is found directly as 1 step.
            // Size 3 is not in the table, but 2 + 1 is, so the next loop gives 1 + 1 = 2 steps, a
            // minor third. Sizes above 12 use the proportion of 7 steps to 12 semitones;
            // MapPosition searches on from there if the estimate is off.
            for (int i = 0; i < 8 && found < 0; ++i)
                if (kFifthSemitones[static_cast<std::size_t>(i)] == size)
                    found = kFifthSteps[static_cast<std::size_t>(i)];
            for (int j = 0; j < 8 && found < 0; ++j)
                if (kFifthSemitones[static_cast<std::size_t>(j)] + 1 == size)
                    found = kFifthSteps[static_cast<std::size_t>(j)] + 1;
            if (found < 0)
                found = size * 7 / 12;
            semitones = amount;
            steps = amount < 0 ? -found : found;
            break;
        }
        case CTransposeJob::kClef: {
            const int t = ClefIndex(clef);
            const int s = ClefIndex(source.clef);
            // Semitones and steps have opposite signs here because the note keeps its sound and
            // only moves on the staff. From offsets 0/0 to -20/-12 they are -20 and 12: position
            // 91 goes to 103, where the new clef's base pitch is also -20. Each unit of amount
            // adds a full octave.
            semitones =
                kClefSemitones[static_cast<std::size_t>(t)] + 12 * amount - kClefSemitones[static_cast<std::size_t>(s)];
            steps = kClefSteps[static_cast<std::size_t>(s)] + 7 * amount - kClefSteps[static_cast<std::size_t>(t)];
            break;
        }
        default:
            if (direction == 1) {
                semitones = 12;
                steps = 7;
            } else if (direction == -1) {
                semitones = -12;
                steps = -7;
            } else {
                semitones = 0;
                steps = 0;
            }
            break;
    }
}

CTransposeKeyState::TMapped CTransposeKeyState::MapPosition(std::uint8_t accidental, int position,
                                                            CTransposeKeyState& source, int strategy) {
    // A note the tables cannot place (far off any staff) keeps its place and accidental.
    if (!source.InTable(position) || !InTable(position + steps)) {
        failure = true;
        return {position, accidental};
    }
    // A written accidental must enter the source table before the pitch is read, and it stays
    // there for later notes on that step. Notes therefore have to be mapped in reading order.
    // Codes below 4 count as no accidental.
    if (accidental >= 4)
        source.SetAlteration(position, transpose::AlterationOfCode(accidental));
    const int wanted = source.PitchAt(position) + semitones;
    // A written accidental stays only where it still says what the alteration in force says.
    const auto keepOrClear = [&](int at) -> std::uint8_t {
        return accidental >= 4 && transpose::AlterationOfCode(accidental) == AlterationAt(at) ? accidental : 0;
    };

    int candidate = position + steps;
    int m = 0;
    bool found = false;
    // Walks one step at a time towards the wanted pitch. It stops at once when a step already
    // sounds right under the key and the accidentals so far, or when an accidental of at most two
    // semitones can make it right.
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        if (PitchAt(candidate) == wanted)
            return {candidate, keepOrClear(candidate)};
        m = wanted - BasePitchAt(candidate);
        // Beyond a double sharp or double flat there is no accidental code, so the step is too far
        // away.
        if (std::abs(m) < 3) {
            found = true;
            break;
        }
        const int next = PitchAt(candidate) < wanted ? candidate + 1 : candidate - 1;
        if (!InTable(next))
            break;
        candidate = next;
    }
    if (!found) {
        failure = true;
        const int inForce = AlterationAt(candidate);
        return {candidate, inForce == 0 ? std::uint8_t{0} : transpose::AccidentalCode(inForce)};
    }

    const auto standAlone = [&]() -> TMapped {
        // Recording the new accidental in the target state stops it from being written twice. With
        // C major raised by 2 semitones, the first E becomes F with a sharp; for the next E in the
        // bar, F already sounds right and gets no sign.
        SetAlteration(candidate, m);
        return {candidate, transpose::AccidentalCode(m)};
    };
    // Keeping lines and spaces rules out a move to the neighbouring step. If m is 0 the base pitch
    // is right and only the alteration in force is wrong, so a natural on this step settles it.
    if (strategy == CTransposeJob::kKeepLineSpace || m == 0)
        return standAlone();

    const int degree = FloorMod(StepAt(candidate), kSteps);
    const bool eOrB = degree == 2 || degree == 6;
    const bool cOrF = degree == 0 || degree == 3;
    int neighbour = 0;
    // Double accidentals always look for a simpler neighbour. Single ones do so when they go
    // against the key, such as a sharp in a flat key, or when they land on a half step, such as E
    // sharp, which is F.
    if (m == 2)
        neighbour = 1;
    else if (m == -2)
        neighbour = -1;
    else if (m == 1 && (targetKey < 0 || eOrB))
        neighbour = 1;
    else if (m == -1 && (targetKey > 0 || cOrF))
        neighbour = -1;
    if (neighbour == 0 || !InTable(candidate + neighbour))
        return standAlone();
    const int other = candidate + neighbour;
    if (PitchAt(other) == wanted)
        return {other, keepOrClear(other)};
    const int x = wanted - BasePitchAt(other);
    // The neighbour is taken if it needs no alteration, or one in the key's own direction. In a
    // key of one flat, G sharp (m = 1) tries A: x is -1 and the key is flat, so it becomes A flat.
    // The last two tests accept the neighbour across a half step whichever way the key leans.
    const bool take = std::abs(x) <= 2 && (x == 0 || (x == 1 && targetKey >= 0) || (x == -1 && targetKey <= 0) ||
                                           (m == -1 && cOrF) || (m == 1 && eOrB));
    if (!take)
        return standAlone();
    SetAlteration(other, x);
    return {other, transpose::AccidentalCode(x)};
}

// --- job --------------------------------------------------------------------------------------------------------

CTransposeJob::CTransposeJob(CScoreEditor& editor, const CHitList& selection, int initialKey, int newKey, int voice,
                             bool adjustStems, bool transposeChordSymbols, int type, int strategy, int initialClef,
                             bool moveRests)
    : m_editor(editor),
      m_score(editor.GetScore()),
      m_measures(selection.Measures().begin(), selection.Measures().end()),
      m_initialKey(initialKey),
      m_newKey(newKey),
      m_voice(voice),
      m_adjustStems(adjustStems),
      m_transposeChordSymbols(transposeChordSymbols),
      m_type(type),
      m_strategy(strategy),
      m_initialClef(initialClef),
      m_moveRests(moveRests) {}

// Without a recorder the job stays not ready and Execute returns false. Call this before every
// run: for a clef change Execute overwrites amount and direction, so they can't be used a second
// time.
void CTransposeJob::SetRecorder(COperationRecorder* recorder, int amount, int direction, bool askForChordSymbol) {
    m_recorder = recorder;
    m_amount = amount;
    m_direction = direction;
    m_askForChordSymbol = askForChordSymbol;
    m_ready = recorder != nullptr;
}

bool CTransposeJob::Run() {
    CProgressTask task([this](CProgressTask& running, void*) -> std::int32_t { return Execute(running) ? 1 : 0; });
    return task.Run() != 0;
}

bool CTransposeJob::Execute(CProgressTask& task) {
    if (!m_ready)
        return false;
    task.SetTextId(kUndoTranspose);
    task.PushStage(3);
    int chosenClef = 0;
    // For a clef change the caller passes the clef kind as amount and the octave shift as
    // direction. They are moved to where ComputeInterval expects them; direction 0 then sends it
    // to the clef case.
    if (m_type == kClef) {
        chosenClef = m_amount;
        m_amount = m_direction;
        m_direction = 0;
        // This return comes before any edit, so a clef without pitches leaves the score as it was;
        // the outer stage still has to be popped.
        if (!IsPitchedClef(chosenClef)) {
            task.PopStage();
            return false;
        }
    }
    m_source = CTransposeKeyState{};
    m_target = CTransposeKeyState{};
    m_source.type = m_target.type = m_type;
    m_source.clef = m_initialClef;
    m_target.clef = m_type == kClef ? chosenClef : m_initialClef;
    m_ties.clear();

    task.PushStage(static_cast<int>(m_measures.size()));
    // All notes move before any signature or clef is replaced, because TransposeMeasure reads the
    // old ones from the score to know how each note sounds now.
    for (CMeasure* measure : m_measures) {
        TransposeMeasure(*measure);
        task.Step();
    }
    task.PopStage();
    task.Step();

    bool result = true;
    if (m_type == kKey)
        SetKeySignatures(task);
    else if (m_type == kClef)
        result = SetClefs(task);
    task.Step();

    // Has to follow the whole note pass: a tie may link two bars, and comparing its ends is useful
    // only once both have had their turn.
    RepairTies();
    m_score.RelinkSignatures();
    task.Step();
    task.PopStage();
    return result;
}

void CTransposeJob::TransposeMeasure(CMeasure& measure) {
    const int startClef = ClefInForce(measure, 0);
    // Drum and tablature staves have no pitches to spell.
    if (!IsPitchedClef(startClef))
        return;
    // The target reads the same clef as the source, except in a clef change, where it keeps the
    // chosen clef for the whole run.
    m_source.clef = startClef;
    if (m_type != kClef)
        m_target.clef = startClef;

    const int key = transpose::KeyOfMeasure(measure);
    m_source.sourceKey = m_target.sourceKey = key;
    // For a key change the amount is a number of fifths, so each bar moves by the same distance
    // from its own key and a change of key inside the selection is preserved.
    m_source.targetKey = m_target.targetKey = m_type == kKey ? key + m_amount : key;
    m_source.key = transpose::NormalizeKey(key);
    m_target.key = transpose::NormalizeKey(m_type == kKey ? key + m_amount : key);
    // The order matters: the key may lie outside -7..7 until the interval is computed. Five sharps
    // plus 4 gives 9, which is folded to -3; building the table from 9 would clamp it to seven
    // sharps instead.
    m_target.ComputeInterval(m_source, m_direction, m_amount);
    m_source.BuildAccidentals(m_source.sourceKey);
    m_target.BuildAccidentals(m_target.targetKey);
    // Accidentals on the neighbouring staves also last for one bar, so their states are started
    // afresh.
    m_crossStaff.clear();

    int voicesUsed = 0;
    for (CMeasureChunk* chunk : measure.GetChunks())
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            voicesUsed = std::max(voicesUsed, event->CountVoices(true));

    // The walk may change the chunks' order (a moved rest is re-placed in its event); take the list first.
    const std::vector<CMeasureChunk*> chunks(measure.GetChunks().begin(), measure.GetChunks().end());
    // Clefs and accidentals take effect as the walk meets them, so the chunks must be visited in
    // the measure's own order.
    for (CMeasureChunk* chunk : chunks) {
        if (auto* clef = dynamic_cast<CClefChunk*>(chunk)) {
            // From a clef without pitches onwards, the rest of the bar is left alone.
            if (!IsPitchedClef(clef->GetClefKind()))
                return;
            m_source.clef = clef->GetClefKind();
            if (m_type != kClef)
                m_target.clef = clef->GetClefKind();
            // In a clef change the interval depends on the source clef, so it is computed again.
            // The accidental tables are not rebuilt, since accidentals written earlier in the bar
            // still hold.
            m_target.ComputeInterval(m_source, m_direction, m_amount);
            m_source.key = 0;
            m_target.key = transpose::NormalizeKey(m_amount);
            continue;
        }
        if (auto* symbol = dynamic_cast<CGuitarChordChunk*>(chunk)) {
            TransposeChordSymbol(*symbol);
            continue;
        }
        if (auto* anchor = dynamic_cast<CLongChunkEnd*>(chunk)) {
            if (auto* slur = dynamic_cast<CSlurChunkData*>(anchor->GetData()))
                TransposeSlurEnd(*slur, anchor->IsStartAnchor());
            continue;
        }
        auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
        if (event == nullptr)
            continue;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            CDurationChunk* voice = event->GetVoiceChunk(slot);
            if (voice == nullptr)
                continue;
            if (auto* rest = dynamic_cast<CRestChunk*>(voice)) {
                // A negative voice number stands for all voices; otherwise only the slot with that
                // number is moved.
                if (!m_moveRests || (m_voice >= 0 && slot != m_voice))
                    continue;
                const std::int32_t word = rest->GetBasePitch();
                const int position = (word & 0xFFFF) - CTransposeKeyState::kPositionBase;
                if (position < 0 || position > 255)
                    continue;
                const CTransposeKeyState::TMapped mapped = m_target.MapPosition(0, position, m_source, m_strategy);
                if (mapped.position < 0 || mapped.position > 255 || mapped.position == position)
                    continue;
                // The accidental returned by the mapping is ignored: a rest takes over the new
                // height and nothing else.
                rest->SetBasePitchWithUndo(
                    m_recorder, (word & kStaffFlags) | (mapped.position + CTransposeKeyState::kPositionBase));
                continue;
            }
            auto* chord = dynamic_cast<CStemChunk*>(voice);
            if (chord == nullptr || (m_voice >= 0 && slot != m_voice))
                continue;
            // Stems are turned only where no event in the bar has more than one voice; with
            // several voices their directions are left as they are.
            TransposeChord(*chord, m_adjustStems && voicesUsed == 1);
        }
    }
}

// Works on a letter and its sharp or flat, without an octave. A letter outside 1..7 is returned
// unchanged. B raised by 2 semitones gives 13, reduced to 1: C sharp if the key is 0 or above, D
// flat if it is below.
std::uint8_t transpose::TransposeChordNote(std::uint8_t note, int semitones, int key) {
    const int letter = note & CGuitarChordData::kLetterMask;
    if (letter < 1 || letter > static_cast<int>(kScale.size()))
        return note;
    int semitone = kScale[static_cast<std::size_t>(letter - 1)] + semitones;
    if ((note & CGuitarChordData::kSharp) != 0)
        ++semitone;
    else if ((note & CGuitarChordData::kFlat) != 0)
        --semitone;
    // The remainder of a negative number is negative in C++, so 12 is added and reduced again: C
    // lowered by 3 gives -3, then 9, which is A.
    semitone = ((semitone % 12) + 12) % 12;
    // Letter (1 C .. 7 B) and accidental of each semitone, spelt with sharps or with flats.
    static constexpr std::array<std::uint8_t, 12> kSharpLetters{1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6, 7};
    static constexpr std::array<std::uint8_t, 12> kFlatLetters{1, 2, 2, 3, 3, 4, 5, 5, 6, 6, 7, 7};
    static constexpr std::array<bool, 12> kBlack{false, true,  false, true,  false, false,
                                                 true,  false, true,  false, true,  false};
    const auto index = static_cast<std::size_t>(semitone);
    // On the white keys both letter tables agree, so either could be read.
    if (!kBlack[index])
        return kSharpLetters[index];
    return key >= 0 ? static_cast<std::uint8_t>(kSharpLetters[index] | CGuitarChordData::kSharp)
                    : static_cast<std::uint8_t>(kFlatLetters[index] | CGuitarChordData::kFlat);
}

void CTransposeJob::TransposeChordSymbol(CGuitarChordChunk& symbol) {
    // Chord names change only with the key, and only if asked for. The height below is handled in
    // every mode.
    if (m_type == kKey && m_transposeChordSymbols) {
        CGuitarChordData chord = symbol.GetChord();
        if (chord.root != 0)
            chord.root = transpose::TransposeChordNote(chord.root, m_target.semitones, m_target.key);
        if (chord.bass != 0)
            chord.bass = transpose::TransposeChordNote(chord.bass, m_target.semitones, m_target.key);
        // An unchanged chord is not written, so it leaves no entry with the recorder.
        if (!(chord == symbol.GetChord()))
            symbol.SetChordWithUndo(m_recorder, chord, symbol.GetDisplayMode());
    }
    // The symbol's height follows the notes as a rest's does.
    const std::uint32_t word = symbol.GetPitch();
    const int position = static_cast<int>(word & 0xFFFF) - CTransposeKeyState::kPositionBase;
    if (position < 0 || position > 255)
        return;
    const CTransposeKeyState::TMapped mapped = m_target.MapPosition(0, position, m_source, m_strategy);
    if (mapped.position < 0 || mapped.position > 255 || mapped.position == position)
        return;
    symbol.SetPitchWithUndo(m_recorder, (word & ~0xFFFFu) | static_cast<std::uint32_t>(
                                                                mapped.position + CTransposeKeyState::kPositionBase));
}

void CTransposeJob::TransposeSlurEnd(CSlurChunkData& slur, bool start) {
    // An end height is a pitch word times 256 plus an offset of its own: the position byte sits in bits 8..15.
    // The end whose anchor lies in this bar moves with the notes; its flag bits and low byte stay. The mapping
    // runs on copies of the key states: a curve's end writes no accidental that the bar's notes would then read.
    const std::int32_t height = slur.GetEndHeight(start);
    const int position =
        static_cast<int>((static_cast<std::uint32_t>(height) >> 8) & 0xFFFF) - CTransposeKeyState::kPositionBase;
    if (position < 0 || position > 255)
        return;
    CTransposeKeyState source = m_source;
    CTransposeKeyState target = m_target;
    const CTransposeKeyState::TMapped mapped = target.MapPosition(0, position, source, m_strategy);
    if (mapped.position < 0 || mapped.position > 255 || mapped.position == position)
        return;
    const std::uint32_t word = static_cast<std::uint32_t>(mapped.position + CTransposeKeyState::kPositionBase);
    // Clears only the position bits and puts the new word in their place: height 0x800512 with new
    // word 0x8007 becomes 0x800712, and the low byte 0x12 survives.
    const auto moved =
        static_cast<std::int32_t>((static_cast<std::uint32_t>(height) & ~kHeightPositionBits) | (word << 8));
    slur.SetEndHeightWithUndo(m_recorder, start, moved);
}

// Maps each note of the chord, collects its ties for RepairTies, and then, if asked, turns the
// stem or the beam to suit the new height.
void CTransposeJob::TransposeChord(CStemChunk& chord, bool adjustStem) {
    // Setting a pitch re-sorts the chord's notes: take them first.
    const std::vector<CNoteChunk*> notes(chord.GetNotes().begin(), chord.GetNotes().end());
    for (CNoteChunk* note : notes) {
        const std::int32_t word = note->GetPitch();
        const int position = (word & 0xFFFF) - CTransposeKeyState::kPositionBase;
        if (position < 0 || position > 255)
            continue;
        // A note written on the staff above or below is spelt with that staff's clef and key.
        TCrossStaffStates* other = nullptr;
        const std::int32_t flag = pitchword::StaffFlagOf(word);
        if (flag == pitchword::kStaffAbove || flag == pitchword::kStaffBelow) {
            // No state means that the neighbouring staff can't be used for spelling, so the note
            // is skipped and not listed as transposed.
            other = CrossStaffStates(chord, flag);
            if (other == nullptr)
                continue;
        }
        CTransposeKeyState& source = other != nullptr ? other->source : m_source;
        CTransposeKeyState& target = other != nullptr ? other->target : m_target;
        const CTransposeKeyState::TMapped mapped =
            target.MapPosition(note->GetAccidental(), position, source, m_strategy);
        if (mapped.position < 0 || mapped.position > 255)
            continue;
        const std::int32_t newWord = (word & kStaffFlags) | (mapped.position + CTransposeKeyState::kPositionBase);
        if (newWord != word)
            note->SetPitchWithUndo(m_recorder, newWord, true);
        if (mapped.accidental != note->GetAccidental())
            note->SetAccidentalWithUndo(m_recorder, mapped.accidental);
        // Listed even if neither pitch nor accidental changed, because RepairTies needs to know
        // which notes were handled, not which ones moved.
        m_transposed.push_back(note);
        SetTieSides(*note, mapped.position);
        for (int side = 0; side < 2; ++side) {
            CLongChunkData* tie = note->GetTie(side);
            // A tie between two handled notes is reached from both of them, so it is added only
            // the first time.
            if (tie != nullptr && std::find(m_ties.begin(), m_ties.end(), tie) == m_ties.end())
                m_ties.push_back(tie);
        }
    }
    if (!adjustStem)
        return;
    if (CLongChunkData* beamData = chord.GetBeam()) {
        auto* beam = dynamic_cast<CBeamChunkData*>(beamData);
        // Earlier chords of the beam return here. If they went on, the average would mix moved
        // heads with heads still at their old height.
        if (beam == nullptr || beam->GetStems().empty() || beam->GetStems().back() != &chord)
            return;
        // The beam's direction follows the average height of its heads, once its last chord has moved.
        std::int64_t sum = 0;
        std::int64_t count = 0;
        for (CDurationChunk* member : beam->GetStems()) {
            auto* stem = dynamic_cast<CStemChunk*>(member);
            if (stem == nullptr || stem->GetNotes().empty())
                continue;
            const auto heads = static_cast<std::int64_t>(stem->GetNotes().size());
            sum += static_cast<std::int64_t>(stem->GetMiddlePosition() & 0xFFFF) * heads;
            count += heads;
        }
        auto* first = dynamic_cast<CStemChunk*>(beam->GetStems().front());
        if (count == 0 || first == nullptr)
            return;
        const bool goesDown = first->GetStemLength() < 0;
        // Compares the sum with the middle line times the count, which avoids a rounded division.
        // Three heads 2 above the line and one head 4 below give +6 - 4 = +2, so the beam counts
        // as high.
        const bool high = sum > static_cast<std::int64_t>(kMiddleLine) * count;
        if (high != goesDown)
            beam->FitToEndStems(m_recorder);
        return;
    }
    const std::int32_t middle = chord.GetMiddlePosition() & 0xFFFF;
    const std::int32_t length = chord.GetRecordedStemLength();
    // A positive length points up and a negative one down. A chord exactly on the middle line is
    // treated as low and gets an upward stem; a length of 0 is left alone.
    if ((middle <= kMiddleLine && length < 0) || (middle > kMiddleLine && length > 0))
        chord.SetStemLengthWithUndo(m_recorder, -length);
}

// Gives the pair of states for a staff above or below, built on first use and shared by all notes
// of the bar on that staff, so that they see each other's accidentals. The pointer leads into
// m_crossStaff and must not be kept once the next bar clears it.
CTransposeJob::TCrossStaffStates* CTransposeJob::CrossStaffStates(const CStemChunk& chord, std::int32_t flag) {
    const CVerticalEventChunk* event = chord.GetVerticalEvent();
    const CClefChunk* clef = event != nullptr ? event->GetClefForStaff(flag) : nullptr;
    const CMeasure* measure = event != nullptr ? event->GetMeasureForStaff(flag) : nullptr;
    if (clef == nullptr || measure == nullptr || !IsPitchedClef(clef->GetClefKind()))
        return nullptr;
    // A clef change moves the note only when that staff's bar takes the new clef too; otherwise the note keeps
    // its place and its sound.
    if (m_type == kClef && std::find(m_measures.begin(), m_measures.end(), measure) == m_measures.end())
        return nullptr;
    auto found = m_crossStaff.find(flag);
    if (found == m_crossStaff.end()) {
        TCrossStaffStates states;
        const int key = transpose::KeyOfMeasure(*measure);
        for (CTransposeKeyState* side : {&states.source, &states.target}) {
            side->type = m_type;
            // In a clef change only the target side gets the chosen clef; the source keeps the
            // neighbouring staff's own clef, from which the note is read.
            side->clef = m_type == kClef && side == &states.target ? m_target.clef : clef->GetClefKind();
            side->sourceKey = key;
            side->targetKey = m_type == kKey ? key + m_amount : key;
        }
        states.source.key = transpose::NormalizeKey(key);
        states.target.key = transpose::NormalizeKey(states.target.targetKey);
        // As for the main staff, the interval comes first because it folds the target key that the
        // accidental table is built from.
        states.target.ComputeInterval(states.source, m_direction, m_amount);
        states.source.BuildAccidentals(states.source.sourceKey);
        states.target.BuildAccidentals(states.target.targetKey);
        found = m_crossStaff.emplace(flag, states).first;
    } else if (found->second.source.clef != clef->GetClefKind()) {
        // A clef change on that staff within the bar: the accidentals written so far hold on.
        found->second.source.clef = clef->GetClefKind();
        if (m_type != kClef)
            found->second.target.clef = clef->GetClefKind();
        found->second.target.ComputeInterval(found->second.source, m_direction, m_amount);
    }
    return &found->second;
}

void CTransposeJob::SetTieSides(const CNoteChunk& note, int position) {
    // A note low on the staff (below the middle line's space above) has its ties curve below; every tie of the
    // chain that ends at the note follows it. A damaged chain that loops is walked once.
    const std::int32_t below = position < kTieBelowUnder ? 1 : 0;
    std::vector<const CLongChunkData*> seen;
    // Goes back through the chain: from the tie ending at a note to the note that starts it, and
    // on from there. Position 132 sets the property to 1, position 133 to 0.
    for (const CNoteChunk* at = &note; at != nullptr;) {
        auto* tie = dynamic_cast<CTieChunkData*>(at->GetTie(0));
        if (tie == nullptr || std::find(seen.begin(), seen.end(), tie) != seen.end())
            break;
        seen.push_back(tie);
        if (tie->GetProperty(kTieBelowProperty) != below)
            tie->SetPropertyWithUndo(m_recorder, kTieBelowProperty, below);
        at = tie->GetStartNote();
    }
}

void CTransposeJob::SetKeySignatures(CProgressTask& task) {
    task.PushStage(static_cast<int>(m_measures.size()));
    // Last to first: a measure's new signature must not be read as the one in force for the measures before it.
    std::vector<std::pair<CMeasure*, int>> keys;
    keys.reserve(m_measures.size());
    for (CMeasure* measure : m_measures)
        keys.emplace_back(measure, transpose::KeyOfMeasure(*measure));
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        const int key = transpose::FoldKey(it->second + m_amount);
        // Applies the same test as TransposeMeasure: a bar that opens with a clef without pitches
        // had no notes moved, so its signature stays too.
        if (IsPitchedClef(ClefInForce(*it->first, 0)))
            it->first->SetKeySignatureWithUndo(m_recorder, static_cast<std::uint8_t>(std::abs(key)),
                                               key > 0 ? 0x80 : (key < 0 ? 0x20 : 0));
        task.Step();
    }
    task.PopStage();
}

bool CTransposeJob::SetClefs(CProgressTask& task) {
    // A null bar is never found in the list, so a first bar with nothing before it counts as lying
    // at the start of the range.
    const auto inRange = [this](const CMeasure* measure) {
        return std::find(m_measures.begin(), m_measures.end(), measure) != m_measures.end();
    };
    const auto insertClef = [this](CMeasure& measure, int kind) {
        if (CClefChunk* clef = InsertClef(m_recorder, measure, 0, static_cast<TObjectId>(m_recorder->NewObjectId())))
            clef->SetClefWithUndo(m_recorder, kind);
    };
    // A bar after the range that carries its clef in from the range keeps sounding as written: it gets the clef it
    // read in before the range's clef changes.
    std::vector<std::pair<CMeasure*, int>> kept;
    // Must run before the loop that sets the clefs, since afterwards these bars would already read
    // the new clef. Only bars without a start clef of their own are affected.
    for (CMeasure* measure : m_measures) {
        CMeasure* next = measure->GetMeasureInNextSystem();
        if (next != nullptr && !inRange(next) && next->FindStartClefChunk() == nullptr &&
            IsPitchedClef(ClefInForce(*next, 0)))
            kept.emplace_back(next, ClefInForce(*next, 0));
    }
    task.PushStage(static_cast<int>(m_measures.size()));
    for (CMeasure* measure : m_measures) {
        CClefChunk* clef = measure->FindStartClefChunk();
        if (clef != nullptr) {
            // A start clef without pitches is kept, in line with the note pass, which left such a
            // bar untouched.
            if (IsPitchedClef(clef->GetClefKind()))
                clef->SetClefWithUndo(m_recorder, m_target.clef);
        } else if (!inRange(measure->GetMeasureInPreviousSystem()) && IsPitchedClef(ClefInForce(*measure, 0))) {
            // The first bar of the range reads its clef from before the range: its notes were moved for the new
            // clef, so the bar gets that clef of its own.
            insertClef(*measure, m_target.clef);
        }
        task.Step();
    }
    for (const auto& [measure, kind] : kept)
        insertClef(*measure, kind);
    // Pitches are recalculated only after all clefs are in place, because a bar without its own
    // clef takes it from an earlier one.
    for (CMeasure* measure : m_measures)
        measure->RecalcPitches();
    for (const auto& [measure, kind] : kept)
        measure->RecalcPitches();
    task.PopStage();
    return true;
}

void CTransposeJob::RepairTies() {
    const auto transposed = [this](const CNoteChunk* note) {
        return std::find(m_transposed.begin(), m_transposed.end(), note) != m_transposed.end();
    };
    for (CLongChunkData* data : m_ties) {
        auto* tie = dynamic_cast<CTieChunkData*>(data);
        if (tie == nullptr)
            continue;
        CNoteChunk* start = tie->GetStartNote();
        CNoteChunk* end = tie->GetEndNote();
        if (start == nullptr || end == nullptr || start->GetChord() == nullptr || end->GetChord() == nullptr) {
            // A tie with a missing end, or with a note that belongs to no chord, can't be matched
            // up. It is removed through its start note if there is one.
            if (start != nullptr)
                start->DeleteTieToNext(m_recorder);
            continue;
        }
        // A note tied on from a transposed note in another bar outside the range continues its sound: it takes
        // the first note's place, and an accidental written for its old pitch would now contradict the tie.
        const bool followsAcrossBar = start->GetMeasure() != end->GetMeasure() && transposed(start) && !transposed(end);
        // The end note takes the start note's position but keeps its own staff bits. Its
        // accidental is dropped only across a bar line, where the tie carries the alteration over;
        // within a bar it stays.
        if (start->GetPitch() != end->GetPitch()) {
            const std::int32_t word = (end->GetPitch() & kStaffFlags) | (start->GetPitch() & 0xFFFF);
            end->SetPitchWithUndo(m_recorder, word, true);
            if (start->GetMeasure() != end->GetMeasure() && end->GetAccidental() != 0)
                end->SetAccidentalWithUndo(m_recorder, 0);
        } else if (followsAcrossBar && end->GetAccidental() != 0) {
            end->SetAccidentalWithUndo(m_recorder, 0);
        }
    }
    // The lists hold plain pointers to notes and ties, and m_transposed is emptied nowhere else.
    // Left filled, it would make a later run take old notes for ones it had just moved.
    m_ties.clear();
    m_transposed.clear();
}

}  // namespace corv
