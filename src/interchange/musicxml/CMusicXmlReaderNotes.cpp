// The notes of a measure: rests, chords and their heads in the voices of vertical events, with beams, ties,
// slurs, tuplets and the dynamics a note carries; backup and forward move the time cursor.

#include "interchange/musicxml/CMusicXmlReader.h"

#include "base/COperationRecorder.h"
#include "base/DrumKeyMaps.h"
#include "interchange/musicxml/CCVXmlDocument.h"
#include "interchange/musicxml/MusicXmlLimits.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "spans/CBeamChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CClefChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace corv {

namespace {

// One of these bits is OR-ed into a head's pitch value and tells on which staff the head is drawn,
// relative to the staff that holds its chord.
constexpr std::int32_t kOwnStaff = 0x80000;
constexpr std::int32_t kStaffAbove = 0x200000;
constexpr std::int32_t kStaffBelow = 0x10000;
// Added to the voice number to form the key in m_beams, so a beam over grace notes in voice 1 gets
// key 101 and stays apart from the ordinary beam under key 1.
constexpr int kGraceVoiceKey = 100;

// Returns 0 for a missing or unlisted name, and ReadNote takes that 0 as the sign to work the
// value out from the duration. The longest two names share a code, as do the shortest two, so the
// code alone doesn't tell them apart.
int NoteValueFromType(const std::string& type) {
    static const struct {
        const char* text;
        int code;
    } kTypes[] = {{"long", 1}, {"breve", 1}, {"whole", 2}, {"half", 3},  {"quarter", 4}, {"eighth", 5},
                  {"16th", 6}, {"32nd", 7},  {"64th", 8},  {"128th", 9}, {"256th", 9}};
    for (const auto& row : kTypes)
        if (type == row.text)
            return row.code;
    return 0;
}

std::uint8_t AccidentalFromText(const std::string& text) {
    if (text == "sharp" || text == "natural-sharp")
        return 0x80;
    if (text == "flat" || text == "natural-flat")
        return 0x20;
    if (text == "natural")
        return 0x08;
    if (text == "double-sharp" || text == "sharp-sharp")
        return 0xC0;
    if (text == "flat-flat")
        return 0x30;
    return 0;
}

// The accidental that makes a head sound `alter` semitones from its natural step.
std::uint8_t AccidentalForAlter(int alter) {
    // An alter of 0 lands in the default and gives an explicit natural, not "no accidental".
    // SoundAsWritten needs that, because it asks for an accidental when the key or an earlier sign
    // makes a plain note sound wrong.
    switch (alter) {
        case -2:
            return 0x30;
        case -1:
            return 0x20;
        case 1:
            return 0x80;
        case 2:
            return 0xC0;
        default:
            return 0x08;
    }
}

// Finds the written value from a length counted in quarter notes. The rows run from longest to
// shortest and the first one reached wins, so their order matters: duration 3 at 2 divisions is
// 1.5 quarters and gives code 4 with one dot. A length between two rows takes the shorter one, so
// 2.5 quarters becomes a plain code 3, and anything under 0.0625 gets code 9.
void NoteValueFromDuration(std::int64_t duration, int divisions, int& code, int& dots) {
    // The floor of 1 keeps a zero or negative divisions value from dividing by zero or turning the
    // sign.
    const double q = static_cast<double>(duration) / std::max(divisions, 1);
    static const struct {
        double atLeast;
        int code;
        int dots;
    } kRows[] = {{8, 1, 0},   {6, 2, 1}, {4, 2, 0},   {3.5, 3, 2},  {3, 3, 1},     {2, 3, 0},
                 {1.5, 4, 1}, {1, 4, 0}, {0.5, 5, 0}, {0.25, 6, 0}, {0.125, 7, 0}, {0.0625, 8, 0}};
    for (const auto& row : kRows) {
        if (q >= row.atLeast) {
            code = row.code;
            dots = row.dots;
            return;
        }
    }
    code = 9;
    dots = 0;
}

// Gives 0 to 6 counted from C, which later indexes kSemitones, so the result has to stay in that
// range. Text that isn't exactly one capital letter from C to G, A or B leaves the previous step
// in force.
int StepFromText(const std::string& text, int previous) {
    static const char kSteps[] = "CDEFGAB";
    const std::string trimmed = text.size() == 1 ? text : std::string();
    for (int i = 0; i < 7; ++i)
        if (trimmed.size() == 1 && trimmed[0] == kSteps[i])
            return i;
    return previous;
}

// Places an unpitched note by its display step alone, with a shift that depends on the number of
// staff lines. On five lines, step 2 in octave 4 gives 2 + 28 + 32740 - 2 = 32768, which is
// 0x8000, the same step ReadNote uses for a head without a clef. Line counts not listed here get
// no shift.
std::int32_t PercussionStaffStep(int lines, int step, int octave) {
    int adjustment = 0;
    if (lines == 1 || lines == 3)
        adjustment = 2;
    else if (lines == 2)
        adjustment = 4;
    else if (lines == 4)
        adjustment = -1;
    else if (lines == 5)
        adjustment = -2;
    return step + 7 * octave + 32740 + adjustment;
}

}  // namespace

// Collects what the children of one note say, because the chord and event they apply to don't
// exist until the whole element has been read.
struct CMusicXmlReader::TXmlNotations {
    bool tuplet = false;
    // Stays 0 when the note has no tuplet number, so 0 also serves as the key of an unnumbered
    // tuplet in m_tuplets.
    int tupletNumber = 0;
    bool tupletStop = false;
    // A ratio of 1 to 1 stands for "no time modification" and makes ApplyTuplet return at once.
    int actual = 1;
    int normal = 1;
    int string = 0;
    int fret = 0;
    // Accent, strong accent, staccato, tenuto: 0 absent, 1 present, 2 present and placed below.
    std::array<int, 4> articulations{};
    struct TSlur {
        int placement = 0;
        int type = 0;  // 1 start, 2 stop, 3 continue
    };
    // The index is the slur number minus one and matches the slots of m_slurs, which ApplySlurs
    // walks with the same index.
    std::array<TSlur, 6> slurs{};
    // Points into the XML tree and owns nothing, so the document must outlive this struct.
    std::vector<const CCVXmlElement*> dynamics;
};

// Adds to what the struct already holds, so a note with several notations elements gathers them
// all. Where two elements set the same field, the later one wins.
void CMusicXmlReader::ReadNotations(const CCVXmlElement& element, TXmlNotations& notations) {
    for (const CCVXmlElement* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        const std::string& name = child->GetName();
        std::string value;
        if (name == "tuplet") {
            notations.tuplet = true;
            if (child->GetAttribute("number", value))
                notations.tupletNumber = static_cast<int>(XmlInteger(value));
            notations.tupletStop = child->GetAttribute("type", value) && value == "stop";
        } else if (name == "slur") {
            // A slur without a number counts as number 1 and goes to index 0. Numbers outside 1 to
            // 6 are skipped, which keeps the array index in range.
            const int index = child->GetAttribute("number", value) ? static_cast<int>(XmlInteger(value)) - 1 : 0;
            if (index < 0 || index >= 6)
                continue;
            TXmlNotations::TSlur& slur = notations.slurs[static_cast<std::size_t>(index)];
            if (child->GetAttribute("type", value))
                slur.type = value == "start" ? 1 : value == "stop" ? 2 : value == "continue" ? 3 : 0;
            if (child->GetAttribute("placement", value))
                slur.placement = value == "above" ? 1 : value == "below" ? 2 : 0;
        } else if (name == "dynamics") {
            notations.dynamics.push_back(child);
        } else if (name == "articulations") {
            // The order of these names must match kBytes in ApplyArticulations, since the two
            // tables are tied together by index alone.
            static const char* kMarks[] = {"accent", "strong-accent", "staccato", "tenuto"};
            for (const CCVXmlElement* item = child->GetFirstChild(); item; item = item->GetNextSibling()) {
                for (std::size_t i = 0; i < notations.articulations.size(); ++i) {
                    if (item->GetName() != kMarks[i])
                        continue;
                    std::string placement;
                    notations.articulations[i] =
                        item->GetAttribute("placement", placement) && placement == "below" ? 2 : 1;
                }
            }
        } else if (name == "technical") {
            for (const CCVXmlElement* item = child->GetFirstChild(); item; item = item->GetNextSibling()) {
                if (item->GetName() == "string")
                    notations.string = XmlIntText(*item);
                else if (item->GetName() == "fret")
                    notations.fret = XmlIntText(*item);
            }
        }
    }
}

// Finds the open beam a note belongs to and hands it back through beam, or null if there is none.
// Beams are keyed by voice, with grace notes offset, so the caller must know the voice and staff
// by now; MusicXML puts both before the beam elements.
void CMusicXmlReader::ReadBeam(const CCVXmlElement& element, int voiceKey, CStaff& staff, TOpenBeam*& beam, int& hook) {
    std::string number;
    const int level = element.GetAttribute("number", number) ? static_cast<int>(XmlInteger(number)) : 1;
    const std::string& text = element.Text();
    // Grouping follows the first beam level alone. Deeper levels contribute just the direction of
    // a half beam: 1 forward, 0 backward, while the caller's starting value of -1 means none.
    if (level != 1) {
        if (text == "forward hook")
            hook = 1;
        else if (text == "backward hook")
            hook = 0;
        return;
    }
    const auto open = m_beams.find(voiceKey);
    if (text == "begin") {
        if (open == m_beams.end()) {
            TOpenBeam& created = m_beams[voiceKey];
            created.staff = &staff;
            beam = &created;
        } else {
            // A second "begin" in a voice whose beam is still open joins that beam and keeps its
            // staff.
            beam = &open->second;
        }
    } else if (text == "continue" || text == "end") {
        beam = open == m_beams.end() ? nullptr : &open->second;
        // The beam is made once its last chord has joined (CloseBeams after the note).
        if (text == "end" && open != m_beams.end())
            m_closedBeams.push_back({});
    } else {
        beam = nullptr;
    }
}

// Makes the beams that are still open without having met their "end", then forgets them all. A
// beam with fewer than two stems has nothing to connect and is dropped.
void CMusicXmlReader::CloseBeams() {
    for (auto& [key, beam] : m_beams)
        if (beam.staff && beam.stems.size() >= 2)
            CBeamChunkData::Create(*beam.staff, beam.stems, nullptr);
    m_beams.clear();
    m_closedBeams.clear();
}

// Notes of different voices that start together share one event, which is how they line up
// vertically. A grace note gets a new event each time, even where another sits at the same
// position, and a search for an ordinary event passes over grace ones.
CVerticalEventChunk* CMusicXmlReader::EventAt(CMeasure& measure, std::int32_t position, bool grace) {
    if (!grace) {
        for (CMeasureChunk* chunk : measure.GetChunks()) {
            auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
            if (event && !event->IsGrace() && event->GetPosition() == position)
                return event;
        }
    }
    auto* event = new CVerticalEventChunk(m_recorder->NewObjectId());
    event->SetGrace(grace);
    event->SetPosition(position);
    event->AttachToMeasure(measure);
    // A backup lets notes arrive out of time order, so the new event may belong before chunks
    // attached earlier.
    measure.SortChunks();
    return event;
}

// Works in two passes: the loop gathers the children into locals, then the rest finds the staff,
// measure, event and voice slot and builds the rest or head. t is the cursor in divisions and
// moves near the end, so a return of false leaves it as it was.
bool CMusicXmlReader::ReadNote(const CCVXmlElement& element, int measureIndex, std::int64_t& t) {
    if (!element.GetFirstChild() || m_partIndex >= static_cast<int>(m_parts.size()))
        return false;
    TXmlPartInfo& info = CurrentPart();
    int staffNumber = 0;
    CStaff* staff = GetStaffRecord(info, 0).staff;
    bool chordFlag = false;
    bool rest = false;
    bool grace = false;
    // Grace notes carry no duration in MusicXML. They keep this 1, which matters just when the
    // type is missing too, since they never move the cursor.
    std::int64_t duration = 1;
    int voice = 1;
    int code = 0;
    int dots = 0;
    int step = 0;
    int octave = 3;
    double alter = 0;
    bool pitched = false;
    int stem = 0;  // 1 up, -1 down
    std::uint8_t accidental = 0;
    std::string instrumentId;
    bool tieStart = false;
    bool tieStop = false;
    TOpenBeam* beam = nullptr;
    int hook = -1;
    TXmlNotations notations;
    for (const CCVXmlElement* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        const std::string& name = child->GetName();
        std::string value;
        if (name == "chord") {
            chordFlag = true;
        } else if (name == "rest") {
            rest = true;
        } else if (name == "grace") {
            grace = true;
        } else if (name == "duration") {
            // Negative durations become 0, so a note can't push the cursor back.
            duration = std::max<std::int64_t>(XmlInteger(child->Text()), 0);
        } else if (name == "voice") {
            voice = XmlIntText(*child);
        } else if (name == "staff") {
            // The file counts staves from 1 and the records from 0; a number below 1 is read as
            // the first staff.
            staffNumber = std::max(XmlIntText(*child), 1) - 1;
            staff = GetStaffRecord(info, staffNumber).staff;
        } else if (name == "type") {
            code = NoteValueFromType(child->Text());
        } else if (name == "dot") {
            dots = std::min(dots + 1, 6);
        } else if (name == "pitch" || name == "unpitched") {
            pitched = name == "pitch";
            step = 0;
            octave = 4;
            for (const CCVXmlElement* item = child->GetFirstChild(); item; item = item->GetNextSibling()) {
                const std::string& part = item->GetName();
                if (part == "step" || part == "display-step")
                    step = StepFromText(item->Text(), step);
                else if (part == "octave" || part == "display-octave")
                    octave = XmlIntText(*item);
                else if (part == "alter")
                    alter = std::atof(item->Text().c_str());
            }
            // Quarter tones take the nearest semitone; the model holds two at most either way.
            if (!std::isfinite(alter))
                alter = 0;
            alter = std::clamp(alter, -2.0, 2.0);
        } else if (name == "stem") {
            stem = child->Text() == "up" ? 1 : child->Text() == "down" ? -1 : 0;
        } else if (name == "accidental") {
            accidental = AccidentalFromText(child->Text());
        } else if (name == "beam") {
            // Uses the voice, staff and grace flag as read so far, so children that set them after
            // this point would not affect the beam chosen.
            ReadBeam(*child, voice + (grace ? kGraceVoiceKey : 0), *staff, beam, hook);
        } else if (name == "notations") {
            ReadNotations(*child, notations);
        } else if (name == "time-modification") {
            for (const CCVXmlElement* item = child->GetFirstChild(); item; item = item->GetNextSibling()) {
                if (item->GetName() == "actual-notes")
                    notations.actual = XmlIntText(*item);
                else if (item->GetName() == "normal-notes")
                    notations.normal = XmlIntText(*item);
            }
        } else if (name == "instrument") {
            child->GetAttribute("id", instrumentId);
        } else if (name == "tie") {
            if (child->GetAttribute("type", value)) {
                // Or-ing keeps both flags, as a note in the middle of a tie chain has one tie
                // element for each side.
                tieStart |= value == "start";
                tieStop |= value == "stop";
            }
        }
    }
    // Replaces the dots as well, so dot elements counted above don't add to those worked out from
    // the duration.
    if (code == 0)
        NoteValueFromDuration(duration, m_divisions, code, dots);
    // The further notes of a chord need not repeat its beam elements. The beam is therefore looked
    // up by the chord's own stem, which also brings these heads to the staff the beam is on.
    if (chordFlag && m_currentChord) {
        const auto joined = std::find_if(m_beams.begin(), m_beams.end(), [&](const auto& entry) {
            const auto& stems = entry.second.stems;
            return std::find(stems.begin(), stems.end(), m_currentChord) != stems.end();
        });
        beam = joined == m_beams.end() ? nullptr : &joined->second;
    }
    std::int32_t staffFlag = kOwnStaff;
    CStaff* ownStaff = staff;
    // A beam keeps its chords on the staff where it began, so a note written on another staff
    // moves there and its head is flagged to be drawn where it was written. With the beam on staff
    // index 1 and the note on index 0, the head gets kStaffAbove.
    if (beam && beam->staff && beam->staff != staff) {
        staffFlag = staff->GetIndex() < beam->staff->GetIndex() ? kStaffAbove : kStaffBelow;
        staff = beam->staff;
    }
    // A note joined to a chord on another staff: from the staff next to the chord's it is a head of the chord
    // drawn on the staff above or below; from further away no head can reach, and it starts a chord of its own.
    bool joinChord = chordFlag && m_currentChord;
    CMeasure* chordMeasure = joinChord ? m_currentChord->GetMeasure() : nullptr;
    if (joinChord && staffFlag == kOwnStaff && chordMeasure && chordMeasure->GetStaff() != staff) {
        // The staff index grows downwards: a note on index 1 joining a chord on index 0 has a gap
        // of 1 and gets kStaffBelow.
        const int gap = staff->GetIndex() - chordMeasure->GetStaff()->GetIndex();
        if (gap == -1 || gap == 1)
            staffFlag = gap < 0 ? kStaffAbove : kStaffBelow;
        else
            joinChord = false;
    }
    CMeasure* measure = staff->GetMeasure(measureIndex);
    if (!measure)
        return false;

    // A chord note sounds with the note before it, whose duration has already moved the cursor on.
    const std::int64_t onset = chordFlag ? m_chordOnset : t;
    if (!chordFlag)
        m_chordOnset = t;
    // Grace notes are lined up in the m_scale units before their main note. With a scale of 8 they
    // take offsets -7, -6 and so on up to -1; the cap at m_scale - 2 makes further ones share -1
    // rather than reach the main note.
    const std::int32_t position =
        grace ? PositionAt(onset, 0) - m_scale + std::min(m_graceCount, m_scale - 2) + 1 : PositionAt(onset, 1);
    if (grace)
        ++m_graceCount;
    else
        m_graceCount = 0;
    // The clamp matters for grace notes at the start of a measure, whose positions would otherwise
    // fall below 0.
    CVerticalEventChunk* event = EventAt(*measure, std::clamp(position, 0, kMeasureSpan), grace);
    int slot = -1;
    // The file's voice number is used as the slot if it fits and is free, otherwise the event
    // offers another. A negative slot means the event has no room, and then no new rest or chord
    // is made.
    if (voice - 1 >= 0 && voice - 1 < CVerticalEventChunk::kVoiceSlots && event->IsVoiceFree(voice - 1))
        slot = voice - 1;
    else
        slot = event->GetFreeVoice();
    const bool tablature = measure->IsTablature();
    CDurationChunk* chord = nullptr;
    if (rest) {
        if (slot >= 0) {
            auto made = std::make_unique<CRestChunk>(m_recorder->NewObjectId(), code, dots);
            // The event takes the chunk over when the call succeeds; on failure the unique_ptr
            // still holds it and deletes it. The same pattern is used for chords and for the rests
            // of ReadForward.
            if (event->AddDurationChunk(*made, slot))
                made.release();
        }
    } else {
        if (!joinChord && slot >= 0) {
            std::unique_ptr<CDurationChunk> made;
            if (tablature)
                made = std::make_unique<CTabulatureStemChunk>(m_recorder->NewObjectId(), code, dots);
            else
                made = std::make_unique<CStemChunk>(m_recorder->NewObjectId(), code, dots);
            if (event->AddDurationChunk(*made, slot)) {
                // Remembered beyond this call, because the chord notes that follow add their heads
                // to it. A rest leaves it unchanged.
                m_currentChord = made.release();
                if (auto* stemChunk = dynamic_cast<CStemChunk*>(m_currentChord)) {
                    if (stem != 0) {
                        // The sign of the stem length carries the direction, so the size is taken
                        // first and the sign put on afterwards. Without a stated direction the
                        // default length stays as it is, for grace notes too.
                        std::int32_t length = std::abs(stemChunk->GetStemLength());
                        if (grace)
                            length /= 2;
                        stemChunk->SetStemLength(stem > 0 ? length : -length);
                    }
                    if (hook >= 0)
                        stemChunk->SetParam(CStemChunk::kParamHalfBeam, hook);
                    ApplyArticulations(notations, *stemChunk);
                }
                // A chord enters its beam once, when it is made; its further notes add heads but
                // no second stem.
                if (beam)
                    beam->stems.push_back(m_currentChord);
            }
        }
        chord = m_currentChord;
    }
    if (chord && !rest) {
        if (auto* tabStem = dynamic_cast<CTabulatureStemChunk*>(chord)) {
            CTabulatureNoteChunk* head = tabStem->AddNewNote(m_recorder->NewObjectId());
            const int lines = measure->GetParam(4);
            // MusicXML counts strings from 1 at the top, while the stored value falls as that
            // number rises: on six lines, string 1 is stored as 5 and string 6 as 0.
            head->SetParam(CTabulatureNoteChunk::kParamString, lines - std::clamp(notations.string, 0, lines));
            head->SetParam(CTabulatureNoteChunk::kParamFret, std::clamp(notations.fret, 0, 99));
        } else if (auto* stemChunk = dynamic_cast<CStemChunk*>(chord)) {
            // The clef of a cross-staff head is the one of the staff it is written on.
            const CMeasure* clefMeasure = measure;
            if (staffFlag != kOwnStaff) {
                // If the staff the head was written on has no such measure, the head falls back to
                // the chord's staff, and the flag is reset so that clef and flag agree.
                clefMeasure = ownStaff->GetMeasure(measureIndex);
                if (!clefMeasure) {
                    clefMeasure = measure;
                    staffFlag = kOwnStaff;
                }
            }
            const CClefChunk* clef = clefMeasure->GetClefAt(event->GetPosition());
            if (!clef && pitched) {
                // A file that names no clef is read in the treble clef, as MusicXML means it; without one the
                // model could give the heads no pitch at all.
                CMeasure* first = clefMeasure->GetStaff()->GetMeasure(0);
                if (first) {
                    auto* treble = new CClefChunk(m_recorder->NewObjectId());
                    treble->SetPosition(0);
                    treble->AttachToMeasure(*first);
                    first->SortChunks();
                    first->GetStaff()->PropagateClefs();
                    // Asked again because the new clef sits in the first measure and may reach
                    // this one just through PropagateClefs.
                    clef = clefMeasure->GetClefAt(event->GetPosition());
                }
            }
            // Used when there is no clef to place the head by.
            std::int32_t pitch = kOwnStaff | 0x8000;
            const bool percussion = clef && clef->GetClefKind() == CClefChunk::kPercussion;
            if (percussion) {
                const int lines = measure->GetVisibleLineCount();
                pitch = kOwnStaff | PercussionStaffStep(lines, step, octave);
                // The staff's drum map learns which key sits here; a place outside the map, or an
                // instrument without a key, teaches it nothing.
                const auto key = info.unpitchedKeys.find(instrumentId);
                // The keys in the file start at 1 and those of the map at 0, hence the
                // subtraction. The maps are a copy, written back to the staff just when
                // SetDrumKeyAtStep reports success.
                if (!instrumentId.empty() && key != info.unpitchedKeys.end() && key->second >= 1) {
                    TDrumKeyMaps maps = measure->GetStaff()->GetDrumKeyMaps();
                    if (SetDrumKeyAtStep(maps, lines, pitch, key->second - 1))
                        measure->GetStaff()->SetDrumKeyMaps(maps);
                }
            } else if (clef) {
                // ReferenceStep acts as the place of C4 in the clef at hand, and steps count seven
                // to the octave: D5 is that value + 1 + 7. The alteration isn't part of this sum.
                pitch = staffFlag | (CClefChunk::ReferenceStep(clef->GetClefKind()) + step + 7 * (octave - 4));
                // The first head in a voice slot that names a known instrument settles that slot's
                // instrument, and later ones leave it. Testing with count first keeps the lookup
                // below from adding an empty entry.
                if (slot >= 0 && info.instruments.count(instrumentId)) {
                    TXmlStaffInfo& record = GetStaffRecord(info, staffNumber);
                    if (!record.voiceHasInstrument[static_cast<std::size_t>(slot)]) {
                        AssignVoiceInstrument(*record.staff, slot, info.instruments[instrumentId]);
                        record.voiceHasInstrument[static_cast<std::size_t>(slot)] = true;
                    }
                }
            }
            CNoteChunk* head = stemChunk->AddNewNote(m_recorder->NewObjectId(), pitch, accidental);
            if (head) {
                if (pitched && !percussion && clef && staffFlag == kOwnStaff) {
                    static const int kSemitones[] = {0, 2, 4, 5, 7, 9, 11};
                    const int semitones = static_cast<int>(std::lround(alter));
                    // Keeps the key the file asks for, so that SoundAsWritten can compare it
                    // later. C4 is 12 * 5 + 0 = 60, and F sharp 4 is 60 + 5 + 1 = 66.
                    m_written.push_back({head, 12 * (octave + 1) + kSemitones[step] + semitones, semitones});
                }
                // The stop comes before the start. If a note with both were put on the pending
                // list first, CompleteTie, which searches from the newest, would find that note
                // itself.
                if (tieStop)
                    CompleteTie(*head);
                if (tieStart)
                    m_pendingTies.push_back(head);
            }
            ApplySlurs(notations, *chord);
        }
    }
    // Runs for rests as well, since a tuplet may begin or end on one.
    ApplyTuplet(notations, *measure, *event);
    for (const CCVXmlElement* dynamics : notations.dynamics)
        ReadDynamicMarks(*dynamics, *measure, std::max(event->GetPosition() - 1, 0));
    // Chord notes sound with the note before them and grace notes take no time, so neither moves
    // the cursor.
    if (!chordFlag && !grace)
        t += duration;
    // A beam whose "end" this note read is made now that its last chord has joined.
    if (!m_closedBeams.empty()) {
        m_closedBeams.clear();
        for (auto entry = m_beams.begin(); entry != m_beams.end();) {
            // Closes the beam this note belongs to and leaves those of other voices open. The
            // entry is erased even when it has too few stems to be made, so that the next "begin"
            // in the voice starts afresh.
            if (beam == &entry->second) {
                if (entry->second.staff && entry->second.stems.size() >= 2)
                    CBeamChunkData::Create(*entry->second.staff, entry->second.stems, nullptr);
                entry = m_beams.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    return true;
}

// Called when a chord is made, so its marks come from its first note. Marks that are absent leave
// the chord's existing bytes alone.
void CMusicXmlReader::ApplyArticulations(const TXmlNotations& notations, CStemChunk& chord) {
    static const int kBytes[] = {CStemArticulations::kAccent, CStemArticulations::kSoftAccent,
                                 CStemArticulations::kStaccato, CStemArticulations::kTenuto};
    if (std::all_of(notations.articulations.begin(), notations.articulations.end(), [](int a) { return a == 0; }))
        return;
    CStemArticulations marks = chord.GetArticulations();
    for (std::size_t i = 0; i < notations.articulations.size(); ++i)
        if (notations.articulations[i] != 0)
            marks.bytes[static_cast<std::size_t>(kBytes[i])] =
                static_cast<std::uint8_t>(notations.articulations[i] == 2 ? 1 : -1);
    chord.SetArticulationsWithUndo(m_recorder, marks);
}

// Searches from the newest pending start, so the nearest earlier head with the same pitch on the
// same staff is taken. If none fits, no tie is made and the pending list stays as it is.
void CMusicXmlReader::CompleteTie(CNoteChunk& end) {
    for (auto pending = m_pendingTies.rbegin(); pending != m_pendingTies.rend(); ++pending) {
        CNoteChunk& start = **pending;
        if (start.GetPitch() != end.GetPitch() || !start.GetChord() || !end.GetChord() ||
            start.GetChord()->GetMeasure()->GetStaff() != end.GetChord()->GetMeasure()->GetStaff())
            continue;
        auto* tie = new CTieChunkData(m_recorder->NewObjectId());
        tie->SetStaff(end.GetChord()->GetMeasure()->GetStaff());
        tie->AddNote(start);
        tie->AddNote(end);
        tie->RebuildPieces();
        // A reverse iterator's base() lies one place past its element, so it is advanced first to
        // get the element itself: for the last of three, base() is index 3 and next().base() is
        // index 2. Erasing spoils the loop's iterators, which is why the method returns straight
        // away.
        m_pendingTies.erase(std::next(pending).base());
        return;
    }
}

void CMusicXmlReader::ApplySlurs(const TXmlNotations& notations, CDurationChunk& chord) {
    CMeasure* chordMeasure = chord.GetMeasure();
    if (!chordMeasure)
        return;
    // One index serves both arrays, so m_slurs must not have more slots than TXmlNotations has
    // slurs.
    for (std::size_t i = 0; i < m_slurs.size(); ++i) {
        const TXmlNotations::TSlur& entry = notations.slurs[i];
        TSlurSlot& slot = m_slurs[i];
        if (entry.type == 1) {
            // Starts one unit before the chord, and a matching stop ends one unit after its own,
            // so that the span encloses both chords.
            slot = {chordMeasure, std::max(chord.GetPosition() - 1, 0), chord.GetVoice(), entry.placement};
        } else if (entry.type == 2 && slot.measure) {
            // The slur ends on the start's staff, in the measure of this system there.
            CMeasure* end = nullptr;
            // The search starts at the chord's own measure and goes down, then up if nothing was
            // found below, because a slur may end on a different staff from the one it began on.
            for (CMeasure* m = chordMeasure; m; m = m->GetMeasureBelow(false))
                if (m->GetStaff() == slot.measure->GetStaff())
                    end = m;
            for (CMeasure* m = chordMeasure; m && !end; m = m->GetMeasureAbove(false))
                if (m->GetStaff() == slot.measure->GetStaff())
                    end = m;
            // The end must lie in a later system, or in the same measure past the stored start. A
            // stop that would run backwards makes no slur, yet its slot is emptied all the same.
            const bool forward = end && (end->GetSystem()->GetIndex() > slot.measure->GetSystem()->GetIndex() ||
                                         (end == slot.measure && chord.GetPosition() + 1 > slot.position));
            if (forward) {
                auto* slur = new CSlurChunkData(m_recorder->NewObjectId());
                slur->SetStaff(slot.measure->GetStaff());
                slur->SetVoice(slot.voice);
                const std::int32_t endPosition = std::min(chord.GetPosition() + 1, kMeasureSpan);
                AnchorSpan(*slur, *slot.measure, slot.position, *end, endPosition);
                m_createdSlurs.push_back(slur);
            }
            slot = {};
        } else if (entry.type == 3 && slot.measure && chord.GetVoice() != slot.voice) {
            // A slur that passes through another voice belongs to no single one, which -1 records;
            // SetVoice receives it when the slur is made.
            slot.voice = -1;
        }
    }
}

// Opens, extends or closes a tuplet by its number, and needs the note to carry a time
// modification. An open tuplet is extended first and closed after that, so the event with the stop
// is included.
void CMusicXmlReader::ApplyTuplet(const TXmlNotations& notations, CMeasure& measure, CVerticalEventChunk& event) {
    if ((notations.actual == 1 && notations.normal == 1) || notations.actual < 1 || notations.normal < 1)
        return;
    const auto open = m_tuplets.find(notations.tupletNumber);
    if (open != m_tuplets.end()) {
        // The notes of a chord share an event, so the check against the last entry keeps it from
        // being listed twice.
        if (open->second.events.empty() || open->second.events.back() != &event)
            open->second.events.push_back(&event);
        if (notations.tuplet && notations.tupletStop) {
            CloseTuplet(open->second);
            m_tuplets.erase(open);
        }
        return;
    }
    // A new tuplet needs an explicit start; a stop with nothing open under its number is ignored.
    if (!notations.tuplet || notations.tupletStop)
        return;
    TOpenTuplet& tuplet = m_tuplets[notations.tupletNumber];
    tuplet.actual = notations.actual;
    tuplet.normal = notations.normal;
    tuplet.measure = &measure;
    tuplet.events.push_back(&event);
}

// Uses the first and last events for the span, so the ones between have no effect on the result.
// Both ends are anchored in the measure where the tuplet opened.
void CMusicXmlReader::CloseTuplet(TOpenTuplet& open) {
    if (open.events.empty() || !open.measure)
        return;
    auto* tuplet = new CTupletChunkData(m_recorder->NewObjectId());
    tuplet->SetStaff(open.measure->GetStaff());
    // SetData takes the actual count first, while TupletRatioText takes the normal count first.
    tuplet->SetData(open.actual, open.normal, TupletRatioText(open.normal, open.actual));
    if (CDurationChunk* first = open.events.front()->GetNextVoiceChunk(nullptr))
        tuplet->SetVoice(first->GetVoice());
    // Reaches one unit past the outer events on each side, within the measure: events at 240 and
    // 480 give 239 to 481.
    AnchorSpan(*tuplet, *open.measure, std::max(open.events.front()->GetPosition() - 1, 0), *open.measure,
               std::min(open.events.back()->GetPosition() + 1, kMeasureSpan));
}

// Corrects the accidentals of one measure so that its heads sound at the keys noted in m_written.
// Its notes and clefs must be in place by then, as the comparison uses the pitches the model works
// out from them. Heads of other measures in the list are passed over.
void CMusicXmlReader::SoundAsWritten(CMeasure& measure) {
    bool any = false;
    for (const TWrittenPitch& written : m_written)
        any |= written.head->GetChord() && written.head->GetChord()->GetMeasure() == &measure;
    if (!any)
        return;
    measure.RecalcPitches();
    for (const TWrittenPitch& written : m_written) {
        CStemChunk* chord = written.head->GetChord();
        if (!chord || chord->GetMeasure() != &measure || written.head->GetMidiKey(true) == written.key)
            continue;
        // The clef, key and accidentals in force give another pitch: the head shows the one written.
        written.head->SetAccidental(AccidentalForAlter(written.alter));
        // An accidental also acts on later notes in the measure, so the pitches are worked out
        // again before the next head is compared. After a first F is given its sharp, a second F
        // sharp may already sound right and needs no sign.
        measure.RecalcPitches();
    }
}

bool CMusicXmlReader::ReadBackup(const CCVXmlElement& element, std::int64_t& t) {
    if (!element.GetFirstChild())
        return false;
    for (const CCVXmlElement* child = element.GetFirstChild(); child; child = child->GetNextSibling())
        if (child->GetName() == "duration")
            t -= std::max<std::int64_t>(XmlInteger(child->Text()), 0);
    // A backup past the measure's start goes back to the start.
    t = std::max<std::int64_t>(t, 0);
    return true;
}

// Moves the cursor on and, when the element names a voice, fills the gap with a rest in that
// voice. Without a voice it is a plain move.
bool CMusicXmlReader::ReadForward(const CCVXmlElement& element, int measureIndex, std::int64_t& t) {
    if (!element.GetFirstChild())
        return false;
    std::int64_t duration = 0;
    bool hasVoice = false;
    int voice = 0;
    int staffNumber = 1;
    for (const CCVXmlElement* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->GetName() == "duration") {
            duration = std::max<std::int64_t>(XmlInteger(child->Text()), 0);
        } else if (child->GetName() == "voice") {
            hasVoice = true;
            voice = XmlIntText(*child);
        } else if (child->GetName() == "staff") {
            staffNumber = std::max(XmlIntText(*child), 1);
        }
    }
    if (hasVoice && duration > 0) {
        int code = 0;
        int dots = 0;
        NoteValueFromDuration(duration, m_divisions, code, dots);
        if (CMeasure* measure = MeasureOf(staffNumber - 1, measureIndex)) {
            CVerticalEventChunk* event = EventAt(*measure, PositionAt(t, 1), false);
            // Voice numbers wrap round in fours, so voice 5 goes to slot 0. A taken slot or a
            // voice below 1 falls back to one the event has free.
            int slot = voice >= 1 ? (voice - 1) % 4 : -1;
            if (slot < 0 || !event->IsVoiceFree(slot))
                slot = event->GetFreeVoice();
            if (slot >= 0) {
                auto made = std::make_unique<CRestChunk>(m_recorder->NewObjectId(), code, dots);
                if (event->AddDurationChunk(*made, slot))
                    made.release();
            }
        }
    }
    // Adds the full duration, whether or not a rest was made and even if its note value is
    // shorter: 5 at 2 divisions draws a plain half rest but still moves the cursor by 5.
    t += duration;
    return true;
}

}  // namespace corv
