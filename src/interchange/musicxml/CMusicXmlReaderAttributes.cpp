// The attributes of a measure (divisions, key, time, staves, clefs, staff details, transposition), its
// directions (wedges, dynamics, pedal marks), its barlines and its print marks.

#include "interchange/musicxml/CMusicXmlReader.h"

#include "base/COperationRecorder.h"
#include "doctables/CMidiInstrument.h"
#include "interchange/musicxml/CCVXmlDocument.h"
#include "interchange/musicxml/MusicXmlLimits.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/CDynamicsChunkData.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CTimeSignatureChunk.h"

#include <algorithm>

namespace corv {

namespace {

// The fallback serves only when the child is missing; a child that is present is parsed whatever
// it holds.
int IntChild(const CCVXmlElement& element, const char* name, int fallback) {
    const CCVXmlElement* child = element.FindChild(name);
    return child ? XmlIntText(*child) : fallback;
}

int ClefKind(const std::string& sign, int line) {
    if (sign == "G")
        return line == 2 ? CClefChunk::kTreble : 0;
    if (sign == "F")
        return line == 4 ? CClefChunk::kBass : 0;
    if (sign == "C")
        return line == 2   ? CClefChunk::kMezzoSoprano
               : line == 3 ? CClefChunk::kAlto
               : line == 4 ? CClefChunk::kTenor
                           : 0;
    if (sign == "percussion")
        return CClefChunk::kPercussion;
    if (sign == "TAB")
        return CClefChunk::kTablature;
    return 0;
}

// Dynamics of four to six letters p share kind 13, and those of four to six letters f share kind
// 14. A name not in the table gives 0, which ReadDynamicMarks passes over.
int DynamicKind(const std::string& name) {
    static const struct {
        const char* name;
        int kind;
    } kKinds[] = {{"ppp", 3},     {"pp", 4},    {"p", 5},      {"mp", 6},      {"mf", 7},
                  {"f", 8},       {"ff", 9},    {"fff", 10},   {"pppp", 13},   {"ppppp", 13},
                  {"pppppp", 13}, {"ffff", 14}, {"fffff", 14}, {"ffffff", 14}, {"fp", 15}};
    for (const auto& row : kKinds)
        if (name == row.name)
            return row.kind;
    return 0;
}

// Barline kinds of the model.
constexpr std::int32_t kSingle = 1;
constexpr std::int32_t kDouble = 2;
constexpr std::int32_t kFinal = 3;
constexpr std::int32_t kStartRepeat = 4;
constexpr std::int32_t kEndRepeat = 5;
// This kind and the two below stand for a barline where a start repeat meets another mark.
// ReadBarline reaches them from the kind the barline already has.
constexpr std::int32_t kEndStartRepeat = 6;
constexpr std::int32_t kDoubleStartRepeat = 7;
constexpr std::int32_t kFinalStartRepeat = 8;

// Where the staves' marks below the staff sit (pedal and dynamics), as the editor places them.
constexpr std::uint32_t kBelowStaff = 0x87FFC00;

}  // namespace

// Children take effect in document order, so a clef is placed with the divisions and time read
// before it. Only clefs use t; keys and times apply to the measure as a whole.
bool CMusicXmlReader::ReadAttributes(const CCVXmlElement& element, int measureIndex, std::int64_t t) {
    if (!element.GetFirstChild())
        return false;
    for (const CCVXmlElement* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        const std::string& name = child->GetName();
        if (name == "divisions") {
            const int divisions = XmlIntText(*child);
            // A value below 1 ends the element here: what came before it stays in effect, what
            // follows is not read, and the old divisions and scale remain.
            if (divisions < 1)
                return false;
            m_divisions = divisions;
            RecomputeScale();
        } else if (name == "key") {
            ReadKey(*child, measureIndex);
        } else if (name == "time") {
            ReadTime(*child, measureIndex);
        } else if (name == "staves") {
            ReadStaves(*child, measureIndex);
        } else if (name == "clef") {
            ReadClef(*child, measureIndex, t);
        } else if (name == "staff-details") {
            ReadStaffDetails(*child);
        } else if (name == "transpose") {
            ReadTranspose(*child);
        }
    }
    return true;
}

bool CMusicXmlReader::ReadKey(const CCVXmlElement& element, int measureIndex) {
    if (!element.GetFirstChild())
        return false;
    // The file gives one signed number, the model takes a count and a kind: -3 becomes 3 with
    // 0x20, 2 becomes 2 with 0x80, and 0 becomes 0 with 0x20. Values outside -7..7 are clamped.
    const int fifths = std::clamp(IntChild(element, "fifths", 0), -7, 7);
    for (TXmlStaffInfo& record : CurrentPart().staves) {
        CMeasure* measure = record.staff->GetMeasure(measureIndex);
        if (!measure)
            continue;
        // A second key in one measure changes the one the measure starts.
        CKeySignatureChunk* key = measure->OwnsKeySignature()
                                      ? measure->GetKeySignature()
                                      : CKeySignatureChunk::InsertAt(*measure, m_recorder->NewObjectId());
        if (key)
            key->SetKey(static_cast<std::uint8_t>(std::abs(fifths)), fifths < 1 ? 0x20 : 0x80, false);
        record.staff->RelinkKeySignatures();
    }
    return true;
}

// The signature belongs to the system and so to all staves in it; the part's first staff serves
// only to find that system. Missing children count as 4.
bool CMusicXmlReader::ReadTime(const CCVXmlElement& element, int measureIndex) {
    if (!element.GetFirstChild())
        return false;
    const int beats = IntChild(element, "beats", 4);
    const int beatType = IntChild(element, "beat-type", 4);
    CMeasure* measure = MeasureOf(0, measureIndex);
    CSystem* system = measure ? measure->GetSystem() : nullptr;
    if (!system)
        return false;
    const CTimeSignatureChunk* current = system->GetTimeSignature();
    // The first part that gives a time in a measure sets it.
    if (!(current && current->IsFirstMeasure(*measure)) && beats >= 1 && beatType >= 1) {
        auto* signature = new CTimeSignatureChunk(m_recorder->NewObjectId());
        signature->SetSignature(beats, beatType, false);
        signature->AddSystem(system, true);
        m_target->GetSystemManager()->ChainTimeSignatures();
    }
    // Kept even when another part has already set the signature, because this part's positions are
    // worked out from its own beats and divisions. Values below 1 are stored too, and
    // RecomputeScale copes with them.
    m_beats = beats;
    m_beatType = beatType;
    RecomputeScale();
    return true;
}

// Can only add staves: a count lower than the present number removes none, and a count below 1 is
// read as 1.
bool CMusicXmlReader::ReadStaves(const CCVXmlElement& element, int measureIndex) {
    TXmlPartInfo& info = CurrentPart();
    const int count = std::max(XmlIntText(element), 1);
    EnsureStaffRecord(info, count - 1);
    CMeasure* first = info.staves[0].staff->GetMeasure(measureIndex);
    CKeySignatureChunk* key = first ? first->GetKeySignature() : nullptr;
    // Only a key that this measure itself owns is copied.
    if (!key || !first->OwnsKeySignature())
        return true;
    // A key read before the staves were known is copied to the staves they made.
    for (std::size_t i = 1; i < info.staves.size(); ++i) {
        CMeasure* measure = info.staves[i].staff->GetMeasure(measureIndex);
        // A staff with a key of its own in this measure keeps it.
        if (!measure || measure->OwnsKeySignature())
            continue;
        if (CKeySignatureChunk* copy = CKeySignatureChunk::InsertAt(*measure, m_recorder->NewObjectId()))
            copy->SetKey(key->GetCount(), key->GetKeyKind(), false);
        info.staves[i].staff->RelinkKeySignatures();
    }
    return true;
}

// Without a sign and a line the clef is a treble clef, and without a number it goes to the first
// staff. A kind the model lacks is dropped before anything is created. MeasureOf may create the
// staff if the number is higher than those known.
bool CMusicXmlReader::ReadClef(const CCVXmlElement& element, int measureIndex, std::int64_t t) {
    if (!element.GetFirstChild())
        return false;
    std::string numberText;
    const int number =
        element.GetAttribute("number", numberText) ? std::max(static_cast<int>(XmlInteger(numberText)), 1) : 1;
    const CCVXmlElement* sign = element.FindChild("sign");
    const int kind = ClefKind(sign ? sign->Text() : "G", IntChild(element, "line", 2));
    if (kind == 0)
        return false;
    CMeasure* measure = MeasureOf(number - 1, measureIndex);
    if (!measure)
        return false;
    // At t = 0 this comes to minus half a division, which the clamp turns into 0, the start of the
    // measure.
    const std::int64_t at = std::max<std::int64_t>(t, 0) * m_scale - m_scale / 2;
    const std::int32_t position = static_cast<std::int32_t>(std::clamp<std::int64_t>(at, 0, kMeasureSpan));
    auto* clef = new CClefChunk(m_recorder->NewObjectId());
    clef->SetClefKind(kind);
    clef->SetPosition(position);
    clef->AttachToMeasure(*measure);
    // The clef can be read after later material of the measure, so the chunks are put in order
    // before the clefs are carried along the staff.
    measure->SortChunks();
    measure->GetStaff()->PropagateClefs();
    return true;
}

// Only stores values. ReadMeasure applies the line count to the staves once the attributes element
// is done, and it stays in force until another count is read or the next part begins. A
// print-object value other than "yes" or "no" leaves the flag alone.
bool CMusicXmlReader::ReadStaffDetails(const CCVXmlElement& element) {
    std::string print;
    if (element.GetAttribute("print-object", print)) {
        if (print == "no")
            m_print = false;
        else if (print == "yes")
            m_print = true;
    }
    if (const CCVXmlElement* lines = element.FindChild("staff-lines"))
        m_staffLines = XmlIntText(*lines);
    return true;
}

bool CMusicXmlReader::ReadTranspose(const CCVXmlElement& element) {
    const CCVXmlElement* chromatic = element.FindChild("chromatic");
    if (!chromatic || chromatic->Text().empty())
        return false;
    // Limits the shift to four octaves either way, so 60 becomes 48.
    const int semitones = std::clamp(XmlIntText(*chromatic), -48, 48);
    CStaff& staff = *GetStaffRecord(CurrentPart(), 0).staff;
    for (int voice = 0; voice < 4; ++voice)
        if (CMidiInstrument* instrument = staff.GetVoice(voice))
            instrument->SetTransposition(semitones);
    return true;
}

// Handles all marks of all direction-type children at the same time t. The staff number counts
// from 1 in the file and from 0 here; a missing one means the first staff.
bool CMusicXmlReader::ReadDirection(const CCVXmlElement& element, int measureIndex, std::int64_t t) {
    if (!element.GetFirstChild())
        return false;
    const int staff = std::clamp(IntChild(element, "staff", 1) - 1, 0, TMusicXmlLimits::kMaxStavesPerPart - 1);
    const CCVXmlElement* voiceElement = element.FindChild("voice");
    // Voices fold onto four slots, so voice 5 gives 0 and voice 6 gives 1. Without a voice element
    // the value is -1. Only wedges use it.
    const int voice = voiceElement ? (XmlIntText(*voiceElement) - 1) % 4 : -1;
    for (const CCVXmlElement* type = element.GetFirstChild(); type; type = type->GetNextSibling()) {
        if (type->GetName() != "direction-type")
            continue;
        for (const CCVXmlElement* child = type->GetFirstChild(); child; child = child->GetNextSibling()) {
            const std::string& name = child->GetName();
            if (name == "wedge") {
                ReadWedge(*child, measureIndex, t, staff, voice);
            } else if (name == "dynamics") {
                // Dynamics stand 2 units back, pedal marks 1 and wedge ends 0, so marks of one
                // time keep distinct places in that order.
                if (CMeasure* measure = MeasureOf(staff, measureIndex))
                    ReadDynamicMarks(*child, *measure, PositionAt(t, 2));
            } else if (name == "pedal") {
                ReadPedal(*child, measureIndex, t, staff);
            }
        }
    }
    return true;
}

// A start only fills the slot its number selects; the hairpin is built when the matching stop
// arrives, which may be in a later measure. Numbers 1 to 6 are accepted, a missing number means 1,
// and types other than crescendo, diminuendo and stop are ignored.
bool CMusicXmlReader::ReadWedge(const CCVXmlElement& element, int measureIndex, std::int64_t t, int staff, int voice) {
    if (!element.GetFirstAttribute())
        return false;
    std::string value;
    int kind = 0;
    if (element.GetAttribute("type", value))
        kind = value == "crescendo" ? 1 : value == "diminuendo" ? 2 : value == "stop" ? 3 : 0;
    const int slot = element.GetAttribute("number", value) ? static_cast<int>(XmlInteger(value)) - 1 : 0;
    if (kind == 0 || slot < 0 || slot >= static_cast<int>(m_wedges.size()))
        return false;
    CMeasure* measure = MeasureOf(staff, measureIndex);
    if (!measure)
        return false;
    const std::int32_t at = PositionAt(t, 0);
    TWedgeSlot& wedge = m_wedges[static_cast<std::size_t>(slot)];
    if (kind != 3) {
        // A second start with the same number replaces the first, which then yields no hairpin. At
        // a scale of 2048 and t = 0 the place is 2048, 2047 is stored, and the anchor is later set
        // at 2046.
        wedge = {kind, measure, std::max(at - 1, 0)};
        return true;
    }
    // A stop without an open start has nothing to close.
    if (wedge.kind == 0 || !wedge.measure)
        return false;
    // A hairpin ends on the staff it began on.
    CMeasure* end = measure;
    if (end->GetStaff() != wedge.measure->GetStaff())
        end = wedge.measure->GetStaff()->GetMeasure(measureIndex);
    // The end must lie in a later system, or in the same measure at or after the start. A stop at
    // the start's own time passes, as 2048 > 2046. A start at t = 4 (stored as 10239) and a stop
    // at t = 0 after a backup fail, as 2048 is not above 10238.
    const bool forward = end && (end->GetSystem()->GetIndex() > wedge.measure->GetSystem()->GetIndex() ||
                                 (end == wedge.measure && at > wedge.position - 1));
    if (forward) {
        auto* hairpin = new CHairpinChunkData(m_recorder->NewObjectId());
        hairpin->SetSubtype(wedge.kind);
        hairpin->SetStaff(wedge.measure->GetStaff());
        hairpin->SetVoice(voice);
        AnchorSpan(*hairpin, *wedge.measure, std::max(wedge.position - 1, 0), *end, at);
    }
    // The slot is emptied even when no hairpin was made, so a second stop with this number does
    // nothing.
    wedge = {};
    return true;
}

// All marks of one element share the position, and each known child becomes a mark of its own.
void CMusicXmlReader::ReadDynamicMarks(const CCVXmlElement& dynamics, CMeasure& measure, std::int32_t position) {
    for (const CCVXmlElement* child = dynamics.GetFirstChild(); child; child = child->GetNextSibling()) {
        const int kind = DynamicKind(child->GetName());
        if (kind == 0)
            continue;
        auto* mark = new CDynaSymbolChunk(m_recorder->NewObjectId());
        mark->SetNumber(kind);
        mark->SetPitch(kBelowStaff);
        mark->SetPosition(position);
        mark->AttachToMeasure(measure);
        measure.SortChunks();
    }
}

// The type "stop" gives a mark with number 0, and "start" gives the pedal-down number. An element
// without attributes adds nothing.
bool CMusicXmlReader::ReadPedal(const CCVXmlElement& element, int measureIndex, std::int64_t t, int staff) {
    if (!element.GetFirstAttribute())
        return false;
    std::string type;
    bool down = true;
    if (element.GetAttribute("type", type) && type == "stop")
        down = false;
    CMeasure* measure = MeasureOf(staff, measureIndex);
    if (!measure)
        return false;
    auto* pedal = new CPedalChunk(m_recorder->NewObjectId());
    pedal->SetNumber(down ? CPedalBaseChunk::kPedalDown : 0);
    pedal->SetPitch(kBelowStaff);
    pedal->SetPosition(PositionAt(t, 1));
    pedal->AttachToMeasure(*measure);
    measure->SortChunks();
    return true;
}

// The barline belongs to the system, so the parts all work on the same one. Each change therefore
// starts from the kind already there, and a part that repeats an earlier part's mark changes
// nothing. A missing location means right; one other than left or right is ignored.
bool CMusicXmlReader::ReadBarline(const CCVXmlElement& element, int measureIndex) {
    std::string location = "right";
    element.GetAttribute("location", location);
    if ((location != "right" && location != "left") || !element.GetFirstChild())
        return false;
    CSystem* system = m_target->GetSystemManager()->GetSystem(measureIndex);
    CBarlineChunk* barline =
        system ? (location == "left" ? system->GetStartBarline() : system->GetEndBarline()) : nullptr;
    if (!barline)
        return false;
    std::string style = "regular";
    std::string direction;
    int times = 2;
    for (const CCVXmlElement* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->GetName() == "bar-style") {
            style = child->Text();
        } else if (child->GetName() == "repeat") {
            child->GetAttribute("direction", direction);
            std::string count;
            // A count is kept within 2..8, so 1 becomes 2 and 12 becomes 8. A missing count, or
            // one below 1, leaves the default of 2.
            if (child->GetAttribute("times", count) && XmlInteger(count) > 0)
                times = static_cast<int>(std::clamp<std::int64_t>(XmlInteger(count), 2, 8));
        }
    }
    const std::int32_t kind = barline->GetParam(0);
    std::int32_t next = kind;
    if (style == "light-light" || style == "heavy-heavy") {
        if (kind == kSingle)
            next = kDouble;
    } else if (style == "light-heavy") {
        // A backward repeat turns a single barline into an end repeat and a start repeat into the
        // combined kind. Other kinds stay, so a second part with the same repeat leaves the end
        // repeat alone.
        if (direction == "backward")
            next = kind == kSingle ? kEndRepeat : kind == kStartRepeat ? kEndStartRepeat : kind;
        else if (kind == kSingle)
            next = kFinal;
    } else if (style == "heavy-light" && direction == "forward") {
        // A start repeat joins what is already there: a double barline of kind 2 becomes 7, a
        // final one of kind 3 becomes 8, and an end repeat of kind 5 becomes 6.
        next = kind == kSingle      ? kStartRepeat
               : kind == kDouble    ? kDoubleStartRepeat
               : kind == kFinal     ? kFinalStartRepeat
               : kind == kEndRepeat ? kEndStartRepeat
                                    : kind;
        barline->SetParamWithUndo(m_recorder, 3, times);
    }
    // Skips the undo entry when the kind stays the same.
    if (next != kind)
        barline->SetParamWithUndo(m_recorder, 0, next);
    return true;
}

// The layout mark is held by the system's start barline in parameter 2, apart from the kind in
// parameter 0. It is written for each print element, so the last one read for a system decides,
// even if that is a plain one that sets the default.
bool CMusicXmlReader::ReadPrint(const CCVXmlElement& element, CSystem& system) {
    CBarlineChunk* barline = system.GetStartBarline();
    if (!barline)
        return false;
    std::string value;
    const bool newPage = element.GetAttribute("new-page", value) && value != "no";
    const bool keepSystem = element.GetAttribute("new-system", value) && value == "no";
    // A new page wins over new-system="no". A print element that asks for a new system gets the
    // default mark, the same as one with neither attribute.
    const std::int32_t mark = newPage      ? CBarlineChunk::kLayoutBreakPage
                              : keepSystem ? CBarlineChunk::kLayoutKeepTogether
                                           : CBarlineChunk::kLayoutDefault;
    barline->SetParamWithUndo(m_recorder, 2, mark);
    return true;
}

}  // namespace corv
