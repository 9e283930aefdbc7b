#include "interchange/niff/CNiffImport.h"

#include <algorithm>

#include "base/COperationRecorder.h"
#include "interchange/niff/CNiffPartBuilder.h"
#include "interchange/niff/NiffFormat.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// The staff position word of a head on its own staff: step 0 is the bottom line.
constexpr std::int32_t kOwnStaffBottom = 0x88000;

constexpr std::uint8_t kTagStandardNumFlags = niff::kTagNumFlags.id;

// The barline kind of a barline drawn as the sum of its line bits (thin 2, thick 4 for the first line, 8 and 16
// for the second, 32 and 64 for the third), 1 for dots before and 128 for dots after.
std::int32_t BarlineKindOf(int record) {
    switch (record) {
        case 10:
        case 12:
        case 20:
        case 42:
            return 2;
        case 18:
            return 3;
        case 138:
        case 140:
        case 148:
            return 4;
        case 11:
        case 19:
        case 21:
        case 149:
            return 5;
        case 133:
        case 139:
        case 179:
            return 6;
        default:
            return 1;
    }
}

std::int32_t ClefKindOf(int shape, int step, int octave) {
    switch (shape) {
        case niff::kClefG:
            return octave == 1   ? CClefChunk::kTrebleOctaveUp
                   : octave == 2 ? CClefChunk::kTrebleOctaveDown
                                 : CClefChunk::kTreble;
        case niff::kClefF:
            return octave == 1   ? CClefChunk::kBassOctaveUp
                   : octave == 2 ? CClefChunk::kBassOctaveDown
                                 : CClefChunk::kBass;
        case niff::kClefC:
            return step == 2 ? CClefChunk::kMezzoSoprano : step == 4 ? CClefChunk::kAlto : CClefChunk::kTenor;
        case niff::kClefPercussion:
            return CClefChunk::kPercussion;
        default:
            // A shape the format does not name makes no clef: the one in force stays.
            return 0;
    }
}

std::uint8_t AccidentalOf(int type) {
    switch (type) {
        case 1:
            return 0x30;
        case 2:
            return 0x20;
        case 3:
            return 0x08;
        case 4:
            return 0x80;
        case 5:
            return 0xC0;
        default:
            return 0;
    }
}

}  // namespace

CNiffImport::CNiffImport(CScore& score) : m_score(score) {}

CNiffImport::~CNiffImport() {
    // The builder finishes the part as it goes.
    m_builder.reset();
}

int CNiffImport::Import(const std::string& path, COperationRecorder& recorder) {
    m_path = path;
    if (!m_reader.ReadFile(path)) {
        m_error = m_reader.Error();
        return 0;
    }
    return ImportLoaded(recorder);
}

int CNiffImport::Import(const std::vector<std::uint8_t>& bytes, const std::string& path, COperationRecorder& recorder) {
    m_path = path;
    if (!m_reader.ReadBytes(bytes, path)) {
        m_error = m_reader.Error();
        return 0;
    }
    return ImportLoaded(recorder);
}

int CNiffImport::ImportLoaded(COperationRecorder& recorder) {
    if (!CheckCounts()) {
        m_error.code = 0;
        m_error.messageId = kBadCountsMessage;
        m_error.text = "Not supported number of pages/systems/staves/staff lines.";
        return 0;
    }
    // A staff of no width or height has no room for anything: the file lacks the graphics to convert it.
    for (const TNiffStaff& staff : m_reader.Staves()) {
        if (staff.rect.right <= staff.rect.left || staff.rect.bottom <= staff.rect.top) {
            m_error = CNiffRead::MakeError(CNiffRead::kNoGraphics, m_path);
            return 0;
        }
    }
    ImportPartsAndInfo();
    auto part = std::make_unique<CPart>(recorder.NewObjectId());
    part->Init(&m_score, recorder.NewObjectId(), recorder.NewObjectId(), recorder.NewObjectId(), recorder.NewObjectId(),
               recorder.NewObjectId());
    m_part = part.get();
    m_score.AddPart(std::move(part));
    m_builder = std::make_unique<CNiffPartBuilder>(*m_part, recorder);
    const bool complete = ConvertAll();
    if (complete)
        CreateTies();
    m_builder->Finish();
    m_builder.reset();
    return 1;
}

bool CNiffImport::CheckCounts() {
    const std::vector<TNiffPage>& pages = m_reader.Pages();
    if (pages.empty())
        return false;
    for (const TNiffPage& page : pages)
        if (page.systemCount < 1 || page.systemCount > kMaxSystemsPerPage)
            return false;
    for (const TNiffSystem& system : m_reader.Systems())
        if (system.staffCount < 1 || system.staffCount > kMaxStavesPerSystem)
            return false;
    for (const TNiffStaff& staff : m_reader.Staves()) {
        // A staff id names a staff of the part: one past the staves a system can hold would make that many.
        if (staff.lines != 5 || staff.id >= kMaxStavesPerSystem)
            return false;
    }
    return true;
}

void CNiffImport::ImportPartsAndInfo() {
    const std::int64_t info = m_reader.InfoList();
    if (info == CNiffRead::kNone)
        return;
    for (std::int64_t child = m_reader.NextInList(info, CNiffRead::kNone); child != CNiffRead::kNone;
         child = m_reader.NextInList(info, child)) {
        const std::uint32_t id = m_reader.ChunkId(child);
        if (id != niff::kIdName && id != niff::kIdArtist)
            continue;
        std::string text;
        const std::int64_t body = m_reader.ChunkBody(child);
        for (std::int64_t at = body; at < body + m_reader.ChunkSize(child) && m_reader.Byte(at) != 0; ++at)
            text.push_back(static_cast<char>(m_reader.Byte(at)));
        if (id == niff::kIdName)
            m_score.SetTitle(text);
        else
            m_score.SetComposer(text);
    }
}

std::int32_t CNiffImport::ToPage(std::int64_t v) const {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v * m_scale, INT32_MIN / 2, INT32_MAX / 2));
}

bool CNiffImport::HasTag(std::int64_t chunk, std::uint8_t id) const {
    return m_reader.FindTag(chunk, id) != CNiffRead::kNone;
}

bool CNiffImport::Placement(std::int64_t chunk, std::int16_t& x, std::int16_t& y) const {
    const std::int64_t tag = m_reader.FindTag(chunk, niff::kTagAbsPlace.id);
    x = y = 0;
    if (tag == CNiffRead::kNone || m_reader.TagSize(tag) < 4)
        return false;
    x = m_reader.Short(m_reader.TagData(tag));
    y = m_reader.Short(m_reader.TagData(tag) + 2);
    return true;
}

bool CNiffImport::ConvertAll() {
    // Units per inch, and from them the page units per file unit (9144 page units to the inch).
    std::int64_t perInch = 300;
    const int absolute = m_reader.AbsoluteUnits();
    switch (m_reader.StandardUnits()) {
        case 1:
            perInch = absolute;
            break;
        case 2:
            perInch = static_cast<std::int16_t>(absolute * 254 / 100);
            break;
        case 3:
            perInch = static_cast<std::int16_t>(absolute * 72);
            break;
        default:
            // A file that names no unit is taken at the resolution files are written in.
            perInch = 300;
            break;
    }
    m_scale = static_cast<std::int32_t>(std::max<std::int64_t>(perInch > 0 ? 9144 / perInch : 30, 1));

    const std::vector<TNiffSystem>& systems = m_reader.Systems();
    const std::vector<TNiffStaff>& staves = m_reader.Staves();
    // First pass: a line per system, a shown measure per staff.
    for (const TNiffSystem& system : systems) {
        if (!m_builder->NewSystem())
            return false;
        for (int i = 0; i < system.staffCount; ++i) {
            const TNiffStaff& staff = staves[static_cast<std::size_t>(system.firstStaff + i)];
            const int number = staff.id >= 0 ? staff.id : i;
            const TNiffRect32 rect{ToPage(staff.rect.left), ToPage(staff.rect.top), ToPage(staff.rect.right),
                                   ToPage(staff.rect.bottom)};
            m_builder->AddStaffMeasure(number, rect);
        }
    }
    // Second pass: bars, then the contents staff by staff.
    m_builder->ResetLine();
    for (const TNiffSystem& system : systems) {
        if (!m_builder->NextSystem())
            return false;
        const TNiffStaff& first = staves[static_cast<std::size_t>(system.firstStaff)];
        if (!ConvertBarlines(first))
            return false;
        for (int i = 0; i < system.staffCount; ++i) {
            const TNiffStaff& staff = staves[static_cast<std::size_t>(system.firstStaff + i)];
            if (!m_builder->SelectStaff(staff.id >= 0 ? staff.id : i))
                continue;
            ConvertSignatures(staff);
            if (ConvertVoices(staff, false))
                ConvertVoices(staff, true);
            CreateSlurs();
        }
    }
    return true;
}

bool CNiffImport::ConvertBarlines(const TNiffStaff& staff) {
    struct TRecord {
        std::int64_t x = 0;
        int kind = 0;
    };
    std::vector<TRecord> records;
    std::int64_t measureX = 0;
    std::int64_t x = 0;
    int lines = 0;
    bool dotsBefore = false;
    for (std::int64_t chunk = m_reader.NextInList(staff.list, CNiffRead::kNone); chunk != CNiffRead::kNone;
         chunk = m_reader.NextInList(staff.list, chunk)) {
        const std::uint32_t id = m_reader.ChunkId(chunk);
        const std::int64_t body = m_reader.ChunkBody(chunk);
        if (id == niff::kIdTimeSlice) {
            std::int16_t sx = 0;
            std::int16_t sy = 0;
            if (!Placement(chunk, sx, sy)) {
                m_error = CNiffRead::MakeError(CNiffRead::kNoGraphics, m_path);
                return false;
            }
            if (m_reader.Byte(body) == niff::kSliceMeasureStart) {
                measureX += sx;
                x = measureX;
            } else {
                x = measureX + sx;
                lines = 0;
                dotsBefore = false;
            }
        } else if (id == niff::kIdBarline) {
            if (lines == 0)
                records.push_back({x, dotsBefore ? 1 : 0});
            const bool thick = m_reader.Byte(body) == niff::kLineThick;
            static constexpr int kThin[] = {2, 8, 32};
            static constexpr int kThick[] = {4, 16, 64};
            if (lines < 3)
                records.back().kind += thick ? kThick[lines] : kThin[lines];
            ++lines;
        } else if (id == niff::kIdRepeatSign && m_reader.Short(body) == niff::kRepeatDots) {
            if (lines == 0)
                dotsBefore = true;
            else if (!records.empty())
                records.back().kind += 128;
        }
    }
    bool lineStart = true;
    for (const TRecord& record : records) {
        CBarlineChunk* barline = m_builder->GetBarlineAt(ToPage(record.x));
        const std::int32_t kind = BarlineKindOf(record.kind);
        // The single line that opens a line of music is drawn, not a kind of its own: the barline there also
        // ends the line before, whose kind it keeps.
        const bool opensLine = lineStart && barline && barline == m_builder->LineStartBarline();
        lineStart = false;
        if (barline && !(opensLine && kind == 1))
            barline->SetParam(0, kind);
    }
    return true;
}

void CNiffImport::ConvertSignatures(const TNiffStaff& staff) {
    const std::int64_t height = std::int64_t{staff.rect.bottom} - staff.rect.top;
    std::int64_t measureX = 0;
    std::int64_t x = 0;
    for (std::int64_t chunk = m_reader.NextInList(staff.list, CNiffRead::kNone); chunk != CNiffRead::kNone;
         chunk = m_reader.NextInList(staff.list, chunk)) {
        const std::uint32_t id = m_reader.ChunkId(chunk);
        const std::int64_t body = m_reader.ChunkBody(chunk);
        std::int16_t px = 0;
        std::int16_t py = 0;
        const bool placed = Placement(chunk, px, py);
        if (id == niff::kIdTimeSlice) {
            if (m_reader.Byte(body) == niff::kSliceMeasureStart) {
                measureX += px;
                x = measureX;
            } else {
                x = measureX + px;
            }
        } else if (id == niff::kIdClef) {
            const std::int64_t at = placed ? x + px : x != 0 ? x - height / 2 : height / 2;
            const std::int32_t kind = ClefKindOf(m_reader.Byte(body), static_cast<std::int8_t>(m_reader.Byte(body + 1)),
                                                 m_reader.Byte(body + 2));
            if (kind != 0)
                m_builder->CreateClef(ToPage(at), kind, HasTag(chunk, niff::kTagInvisible.id));
        } else if (id == niff::kIdKeySig) {
            const std::int64_t at = placed ? x + px : x + height / 2;
            const int code = static_cast<std::int8_t>(m_reader.Byte(body));
            if (code >= 0)
                m_builder->CreateKeySignature(ToPage(at), code <= 7 ? 0x80 : 0x20, code <= 7 ? code : code - 7);
        } else if (id == niff::kIdTimeSig) {
            const std::int64_t at = placed ? x + px : x + height / 2;
            const int top = m_reader.Byte(body);
            const int bottom = m_reader.Byte(body + 1);
            if (top == niff::kTimeSymbol)
                m_builder->CreateTimeSignature(ToPage(at), 4, 0);
            else if (top == niff::kTimeCutTop)
                m_builder->CreateTimeSignature(ToPage(at), 2, 0);
            else
                m_builder->CreateTimeSignature(ToPage(at), top, bottom);
        }
    }
}

bool CNiffImport::ConvertVoices(const TNiffStaff& staff, bool gracePass) {
    bool graceMet = false;
    std::int64_t measureX = 0;
    std::int64_t sliceX = 0;
    bool newSlice = false;
    bool skip = false;
    bool firstNote = false;
    // The stem waiting for its first head.
    bool stemHidden = false;
    bool stemUp = true;
    int stemFlags = 0;
    int stemVoice = -1;
    std::int64_t stemX = 0;
    bool beamSeen = false;
    int beamLeft = 0;
    int beamRight = 0;
    CVerticalEventChunk* event = nullptr;
    CDurationChunk* current = nullptr;
    CNoteChunk* note = nullptr;
    std::vector<std::int64_t> queuedSlurs;
    std::uint32_t previous = 0;

    const auto applySlur = [&](std::int64_t chunk) {
        auto* chord = dynamic_cast<CStemChunk*>(current);
        const std::int64_t idTag = m_reader.FindTag(chunk, niff::kTagId.id);
        if (!chord || idTag == CNiffRead::kNone)
            return;
        CSlurData::data& slur = m_slurs[m_reader.Short(m_reader.TagData(idTag))];
        if (HasTag(chunk, niff::kTagNumNodes.id)) {
            slur.start = chord;
            const std::int64_t dir = m_reader.FindTag(chunk, niff::kTagTieDir.id);
            slur.direction = dir != CNiffRead::kNone ? (m_reader.Byte(m_reader.TagData(dir)) == 1 ? -1 : 1)
                                                     : (chord->GetStemLength() <= 0 ? -1 : 1);
            slur.hidden = HasTag(chunk, niff::kTagInvisible.id);
        } else {
            slur.end = chord;
        }
    };

    for (std::int64_t chunk = m_reader.NextInList(staff.list, CNiffRead::kNone); chunk != CNiffRead::kNone;
         previous = m_reader.ChunkId(chunk), chunk = m_reader.NextInList(staff.list, chunk)) {
        const std::uint32_t id = m_reader.ChunkId(chunk);
        const std::int64_t body = m_reader.ChunkBody(chunk);
        const bool visible = !HasTag(chunk, niff::kTagInvisible.id);
        std::int16_t px = 0;
        std::int16_t py = 0;
        Placement(chunk, px, py);
        if (id == niff::kIdTimeSlice) {
            if (m_reader.Byte(body) == niff::kSliceMeasureStart) {
                measureX += px;
                sliceX = measureX;
            } else {
                sliceX = measureX + px;
            }
            newSlice = true;
        } else if (id == niff::kIdStem) {
            const bool grace = HasTag(chunk, niff::kTagGraceNote.id);
            if (grace != gracePass) {
                graceMet = graceMet || grace;
                skip = true;
                continue;
            }
            skip = false;
            beamSeen = false;
            firstNote = true;
            const std::int64_t logical = m_reader.FindTag(chunk, niff::kTagLogPlace.id);
            stemUp = logical != CNiffRead::kNone ? m_reader.Byte(m_reader.TagData(logical) + 1) == 1 : newSlice;
            const std::int64_t flags = m_reader.FindTag(chunk, kTagStandardNumFlags);
            stemFlags = flags != CNiffRead::kNone ? m_reader.Byte(m_reader.TagData(flags)) : 0;
            const std::int64_t voice = m_reader.FindTag(chunk, niff::kTagVoiceId.id);
            stemVoice =
                voice != CNiffRead::kNone ? static_cast<std::int8_t>(m_reader.Byte(m_reader.TagData(voice) + 1)) : -1;
            stemHidden = !visible;
            stemX = sliceX + px;
            queuedSlurs.clear();
        } else if (id == niff::kIdBeam) {
            if (visible) {
                beamSeen = true;
                beamLeft = m_reader.Byte(body);
                beamRight = m_reader.Byte(body + 1);
            }
        } else if (id == niff::kIdNotehead) {
            if (skip)
                continue;
            const std::int32_t position = kOwnStaffBottom + static_cast<std::int8_t>(m_reader.Byte(body + 1));
            if (!firstNote) {
                auto* chord = dynamic_cast<CStemChunk*>(current);
                note = chord ? m_builder->AddNote(*chord, position) : nullptr;
                continue;
            }
            firstNote = false;
            int shape = m_reader.Byte(body);
            if (shape == 0 || shape > 4)
                shape = 4;
            const int lines = beamSeen && (beamLeft > 0 || beamRight > 0) ? std::max(beamLeft, beamRight) : stemFlags;
            const int code = std::min(shape + lines, 9);
            if (newSlice || gracePass || !event)
                event = m_builder->CreateVerticalEvent(ToPage(stemX), gracePass);
            CStemChunk* chord =
                event ? m_builder->CreateStem(*event, stemVoice, code, 0, stemUp, beamSeen && beamLeft != 0) : nullptr;
            newSlice = false;
            current = chord;
            note = nullptr;
            if (!chord) {
                // Past the end of its line, or no voice left in its event: the chord and its marks are dropped.
                skip = true;
                continue;
            }
            chord->SetHidden(stemHidden);
            note = m_builder->AddNote(*chord, position);
            for (const std::int64_t slur : queuedSlurs)
                applySlur(slur);
            queuedSlurs.clear();
        } else if (id == niff::kIdRest) {
            if (gracePass) {
                skip = true;
                continue;
            }
            const int shape = m_reader.Byte(body);
            if (shape < 1 || shape > 9) {
                skip = true;
                continue;
            }
            skip = false;
            firstNote = false;
            if (newSlice || !event)
                event = m_builder->CreateVerticalEvent(ToPage(sliceX + px), false);
            const std::int64_t voice = m_reader.FindTag(chunk, niff::kTagVoiceId.id);
            const int slot =
                voice != CNiffRead::kNone ? static_cast<std::int8_t>(m_reader.Byte(m_reader.TagData(voice) + 1)) : -1;
            CRestChunk* rest = event ? m_builder->CreateRest(*event, slot, shape, 0) : nullptr;
            if (rest)
                rest->SetHidden(!visible);
            current = rest;
            note = nullptr;
            newSlice = false;
            if (!rest)
                skip = true;
        } else if (id == niff::kIdAugDot) {
            if (skip || !visible || !current)
                continue;
            auto* chord = dynamic_cast<CStemChunk*>(current);
            // Every head of a chord carries the chord's dots: the first head's count them.
            if (!chord || chord->GetNotes().size() <= 1)
                current->SetDots(current->GetDots() + 1);
        } else if (id == niff::kIdAccidental) {
            if (!skip && visible && note && !HasTag(chunk, niff::kTagAnchorOvr.id))
                note->SetAccidental(AccidentalOf(m_reader.Byte(body)));
        } else if (id == niff::kIdParenthesis) {
            if (!skip && visible && note && previous == niff::kIdAccidental &&
                m_reader.Byte(body) == niff::kParenCautionary)
                note->SetAccidental(static_cast<std::uint8_t>(note->GetAccidental() | 0x04));
        } else if (id == niff::kIdTie) {
            if (skip || !note || !HasTag(chunk, niff::kTagNumNodes.id))
                continue;
            const std::int64_t dir = m_reader.FindTag(chunk, niff::kTagTieDir.id);
            const int direction = dir == CNiffRead::kNone ? 0 : m_reader.Byte(m_reader.TagData(dir)) == 1 ? -1 : 1;
            m_ties.push_back({note, direction, HasTag(chunk, niff::kTagInvisible.id)});
        } else if (id == niff::kIdSlur) {
            if (skip)
                continue;
            if (firstNote)
                queuedSlurs.push_back(chunk);
            else
                applySlur(chunk);
        }
    }
    return graceMet;
}

void CNiffImport::CreateSlurs() {
    for (auto& [id, slur] : m_slurs)
        if (slur.start && slur.end)
            m_builder->CreateSlur(*slur.start, *slur.end, slur.direction == 1);
    m_slurs.clear();
}

void CNiffImport::CreateTies() {
    for (const CTieBegs::tie_beg& tie : m_ties)
        if (tie.note)
            m_builder->CreateTie(*tie.note, tie.hidden, tie.direction != -1);
    m_ties.clear();
}

}  // namespace corv
