#include "model/CScore.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/CPaletteState.h"
#include "base/DizFormat.h"
#include "base/IDizDocument.h"
#include "base/ScoreKinds.h"
#include "base/StringTable.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "layout/CScorePage.h"
#include "layout/CScorePainter.h"
#include "model/CMidiSyncObject.h"
#include "model/CPart.h"
#include "model/CSystemManager.h"
#include "model/IScorePart.h"
#include "model/LoadedEventTimes.h"
#include "model/PageImageList.h"
#include "model/ScoreLoading.h"
#include "platform/CodePage.h"
#include "properties/CPropertySet.h"
#include "properties/IPropertiesOwner.h"

namespace corv {
namespace {

// Versions that changed the score record. Older documents have no records at all (a legacy format).
constexpr int kFirstRecordVersion = 512;
constexpr int kDrumTrackPartVersion = 513;
constexpr int kFirstEditVersion = 516;
constexpr int kPercussionVersion = 525;
constexpr int kPortVolumeVersion = 528;
constexpr int kLastDrumKeyMapVersion = 575;  // the header's own drum-key map ends here
constexpr int kPaletteStateVersion = 581;

constexpr int kHeaderDrumKeyMap = 4;  // the header's map is the fifth map of the stream
constexpr std::uint32_t kDefaultPercussionPan = 64;
constexpr std::uint32_t kDefaultPercussionVolume = 100;

// Without a store the lists are read past.
void ReadDocumentProperties(CDizReadStream& in, IPropertiesOwner* properties) {
    if (properties) {
        properties->ReadStream(in);
        return;
    }
    if (CPropertySet::ReadStream(in, nullptr))
        CPropertySet::ReadStream(in, nullptr);
}

// The record length is 16 bits, so a score record longer than 64 KB was stored with its length wrapped; what
// the header reader consumed must still agree with it modulo 64 KB, or the header was misread.
bool HeaderEndsWithRecord(const CDizReadStream& in, const TDizRecord& record) {
    const int consumed = in.Position() - record.start;
    return (consumed & kDizMaxLength) == record.length;
}

}  // namespace

CScore::CScore() : CScoreObject(kScoreKind, 0) {
    m_portVolumeLeft.fill(kFullPortVolume);
    m_portVolumeRight.fill(kFullPortVolume);
}

CScore::~CScore() {
    m_changes.SetMuted(true);
}

std::int32_t* CScore::GetIdCounter() const {
    return m_document ? m_document->GetIdCounter() : nullptr;
}

IPropertiesOwner* CScore::GetDocumentProperties() const {
    return m_document ? m_document->GetDocumentProperties() : nullptr;
}

void CScore::SetParam(int index, bool value) {
    if (index == 0)
        m_firstEdit = value;
}

void CScore::CopySetupFrom(const CScore& other) {
    m_instrumentTemplates = other.m_instrumentTemplates;
    m_textStyles = other.m_textStyles;
}

void CScore::SetDrumTrack(const CDrumTrackList* list, IScorePart* part) {
    if (list) {
        m_drumTrack = *list;
    } else {
        m_drumTrack.Clear();
    }
    // The part keeps the drum track in the file either way; the MIDI model plays it only when a style of the
    // list could be loaded (CMidi::SetDrumTrackPart, through the twins), and otherwise on no part.
    m_drumTrackPart = part;
    m_changes.DrumTrackPartChanged(part != nullptr && m_drumTrack.HasStyles() ? part : nullptr);
}

void CScore::SetDrumTrackPart(IScorePart* part) {
    m_drumTrackPart = part;
    m_changes.DrumTrackPartChanged(part);
}

void CScore::SetPortVolumes(int port, std::uint32_t left, std::uint32_t right) {
    m_portVolumeLeft.at(static_cast<std::size_t>(port)) = left;
    m_portVolumeRight.at(static_cast<std::size_t>(port)) = right;
    m_changes.PortVolumesChanged(port, left, right);
}

void CScore::ApplyPortVolumes(IScoreMidi& midi) const {
    for (int port = 0; port < kPortCount; ++port) {
        midi.SetPortVolumeLeft(GetPortVolumeLeft(port), port);
        midi.SetPortVolumeRight(GetPortVolumeRight(port), port);
    }
}

IScoreMidi* CScore::GetMidi() const {
    return dynamic_cast<IScoreMidi*>(GetMidiObject());
}

void CScore::AttachMidi(IScoreMidi* midi, bool link) {
    if (midi != nullptr && GetMidi() == midi)
        return;
    if (link)
        SetMidiObject(dynamic_cast<CMidiSyncObject*>(midi));
    if (midi != nullptr)
        midi->BuildFromScore(this);
}

IScorePart* CScore::GetPart(int index) const {
    if (index < 0 || index >= GetPartCount())
        return nullptr;
    return m_parts[static_cast<std::size_t>(index)].get();
}

void CScore::AddPart(std::unique_ptr<IScorePart> part) {
    if (!part)
        return;
    part->SetScore(this);
    IScorePart& added = *part;
    m_parts.push_back(std::move(part));
    UpdatePartIndexes();
    m_changes.PartAdded(added);
}

void CScore::RemovePartAt(int index) {
    if (index < 0 || index >= GetPartCount())
        return;
    const auto at = m_parts.begin() + index;
    m_changes.PartRemoved(**at);
    if (at->get() == m_drumTrackPart)
        SetDrumTrackPart(nullptr);
    m_parts.erase(at);
    UpdatePartIndexes();
    RebuildPageList();
}

CPart* CScore::InsertPartAt(int index, TObjectId partId, TObjectId staffId, TObjectId systemId, TObjectId measureId,
                            TObjectId startBarlineId, TObjectId endBarlineId) {
    if (index < 0 || index > GetPartCount() || partId == 0 || FindPartById(partId))
        return nullptr;
    auto created = std::make_unique<CPart>(partId);
    CPart* part = created.get();
    part->SetScore(this);
    part->Init(this, staffId, systemId, measureId, startBarlineId, endBarlineId);
    m_parts.insert(m_parts.begin() + index, std::move(created));
    UpdatePartIndexes();
    m_changes.PartAdded(*part);
    RebuildPageList();
    return part;
}

bool CScore::DeletePart(int index) {
    if (index < 0 || index >= GetPartCount())
        return false;
    RemovePartAt(index);
    return true;
}

void CScore::UpdatePartIndexes() {
    for (int i = 0; i < GetPartCount(); ++i) {
        if (IScorePart* part = GetPart(i))
            part->SetPartIndex(i);
    }
}

IScorePart* CScore::FindPartById(TObjectId id) const {
    for (const auto& part : m_parts) {
        if (part && part->GetPartObject().GetId() == id)
            return part.get();
    }
    return nullptr;
}

int CScore::GetPartIndex(const IScorePart* part) const {
    for (int i = 0; i < GetPartCount(); ++i) {
        if (part && GetPart(i) == part)
            return i;
    }
    return -1;
}

int CScore::CountMarkedParts() {
    int count = 0;
    for (const auto& part : m_parts) {
        if (part->GetPartObject().UpdateMarked())
            ++count;
    }
    return count;
}

IScorePart* CScore::GetFirstMarkedPart() const {
    for (const auto& part : m_parts) {
        if (part->GetPartObject().IsMarked())
            return part.get();
    }
    return nullptr;
}

std::int32_t CScore::NextChangeCount(std::int32_t counter) {
    const std::int32_t next = counter == INT32_MAX ? INT32_MIN : counter + 1;
    return next == 0 ? 1 : next;
}

void CScore::Repaginate(IScorePart* part) {
    const bool longView = m_viewMode == ViewMode::LongView;
    if (part) {
        part->Paginate(longView);
    } else {
        for (const auto& each : m_parts)
            each->Paginate(longView);
    }
    m_changeCounter = NextChangeCount(m_changeCounter);
}

void CScore::RelayoutPages() {
    for (CScorePage* page : m_pageList)
        page->LayoutSystems(m_layoutBoxes, m_dragHandles);
}

void CScore::RebuildPageList() {
    m_pageList.clear();
    std::size_t total = 0;
    for (const auto& part : m_parts)
        total += static_cast<std::size_t>(part->GetPageCount());
    m_pageList.reserve(total);
    for (const auto& part : m_parts) {
        for (int i = 0; i < part->GetPageCount(); ++i) {
            if (CScorePage* page = part->GetPage(i)) {
                page->SetPageNumber(static_cast<int>(m_pageList.size()));
                m_pageList.push_back(page);
            }
        }
    }
    m_changeCounter = NextChangeCount(m_changeCounter);
}

CScorePage* CScore::GetPageAt(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pageList[static_cast<std::size_t>(index)] : nullptr;
}

void CScore::SetViewMode(ViewMode mode) {
    m_viewMode = mode;
    Repaginate();
}

bool CScore::SetPageImage(int partIndex, int pageIndex, const std::string& path, int pageInFile) {
    IScorePart* part = GetPart(partIndex);
    if (!part)
        return false;
    IPageImageReader* reader = m_document ? m_document->GetPageImageReader() : nullptr;
    return part->GetPageImages().SetEntry(pageIndex, path, pageInFile - 1, std::string(), reader);
}

bool CScore::HasPageImages() const {
    return std::any_of(m_parts.begin(), m_parts.end(),
                       [](const auto& part) { return part->GetPageImages().HasEntries(); });
}

bool CScore::AllPageImagesLoaded() const {
    return std::all_of(m_parts.begin(), m_parts.end(),
                       [](const auto& part) { return part->GetPageImages().AllLoaded(); });
}

void CScore::Save(CDizWriteStream& out, bool selectionOnly) {
    std::vector<IScorePart*> saved;
    for (const auto& part : m_parts) {
        if (!selectionOnly || part->GetPartObject().IsMarked())
            saved.push_back(part.get());
    }
    out.WriteHeader();
    out.BeginChunk(GetKind(), GetId());
    out.WriteBE(static_cast<std::uint32_t>(saved.size()), 2);
    for (IScorePart* part : saved)
        out.WriteBE(part->GetPartObject().GetId(), 4);
    WriteHeader(out);
    out.EndChunk();
    for (IScorePart* part : saved)
        part->Save(out, selectionOnly);
}

void CScore::WriteHeader(CDizWriteStream& out) const {
    out.WriteString(m_title, kTextCodeUtf8);
    out.WriteString(m_composer, kTextCodeUtf8);
    out.WriteBE(static_cast<std::uint32_t>(m_defaultTempo.beatUnit), 2);
    out.WriteBE(m_defaultTempo.dotted ? 1 : 0, 1);
    out.WriteBE(static_cast<std::uint32_t>(m_defaultTempo.beatsPerMinute), 2);
    m_instrumentTemplates.Write(out);
    m_textStyles.Write(out);
    IPropertiesOwner::WriteStream(out, GetDocumentProperties());
    // A score saved without a document still writes a palette block (an invalid state, one byte), so that
    // every file this program writes reads back.
    const CPaletteState* palette = m_document ? m_document->GetPaletteState() : nullptr;
    (palette != nullptr ? *palette : CPaletteState()).Write(out);
    m_drumTrack.Write(out);
    out.WriteBE(m_drumTrackPart ? m_drumTrackPart->GetPartObject().GetId() : 0, 4);
    // The volumes the score holds: those read from the file, or set from the MIDI model, so that saving a
    // score whose MIDI model was never built keeps them.
    for (int port = 0; port < kPortCount; ++port) {
        out.WriteBE(m_portVolumeLeft[static_cast<std::size_t>(port)], 2);
        out.WriteBE(m_portVolumeRight[static_cast<std::size_t>(port)], 2);
    }
    // TODO: with a MIDI twin, the first pan and volume controllers of the drum-track part's track give these.
    // Without one, the document's percussion instrument keeps what the file said.
    CInstrumentList* instruments = m_document ? m_document->GetInstrumentList() : nullptr;
    const CMidiInstrument* percussion = instruments ? instruments->GetExistingPercussionInstrument() : nullptr;
    out.WriteBE(percussion ? percussion->GetPan() : kDefaultPercussionPan, 4);
    out.WriteBE(percussion ? percussion->GetVolume() : kDefaultPercussionVolume, 4);
    out.WriteBE(m_firstEdit ? 1 : 0, 1);
}

void CScore::ReadHeader(CDizReadStream& in) {
    const int version = in.GetVersion();
    m_title = in.ReadString(kTextCodeUtf8);
    m_composer = in.ReadString(kTextCodeUtf8);
    m_defaultTempo.beatUnit = static_cast<int>(in.ReadBE(2));
    m_defaultTempo.dotted = in.ReadBE(1) != 0;
    m_defaultTempo.beatsPerMinute = static_cast<int>(in.ReadBE(2));
    // The tables mark the stream damaged when their block can't be read; the load then refuses the file.
    m_instrumentTemplates.Read(in);
    m_textStyles.Read(in);
    ReadDocumentProperties(in, GetDocumentProperties());
    if (version >= kPaletteStateVersion) {
        CPaletteState scratch;
        CPaletteState* palette = m_document ? m_document->GetPaletteState() : nullptr;
        (palette != nullptr ? *palette : scratch).Read(in);
    }
    m_drumTrack.Read(in);
    m_drumTrackPartId = version >= kDrumTrackPartVersion ? in.ReadBE(4) : 0;
    if (version <= kLastDrumKeyMapVersion) {
        // The staff records of such files take their percussion layout from this map.
        auto& maps = in.DrumKeyMaps();
        in.ReadBytes(maps.data() + kHeaderDrumKeyMap * kDrumMapSlots, kDrumMapSlots);
    }
    if (version >= kPortVolumeVersion) {
        for (int port = 0; port < kPortCount; ++port) {
            m_portVolumeLeft[static_cast<std::size_t>(port)] = in.ReadBE(2);
            m_portVolumeRight[static_cast<std::size_t>(port)] = in.ReadBE(2);
        }
    }
    if (version >= kPercussionVersion) {
        const auto pan = static_cast<int>(in.ReadBE(4));
        const auto volume = static_cast<int>(in.ReadBE(4));
        if (CInstrumentList* instruments = m_document ? m_document->GetInstrumentList() : nullptr) {
            CMidiInstrument* percussion = instruments->GetPercussionInstrument();
            percussion->SetPan(pan);
            percussion->SetVolume(volume);
        }
    }
    if (version >= kFirstEditVersion)
        m_firstEdit = in.ReadBE(1) != 0;
}

ScoreLoadStatus CScore::LoadFromStream(IDizDocument* document, CDizReadStream& in, const CKindFactory& factory) {
    // A load reports nothing, whether it succeeds or is refused: listeners rebuild from the loaded score.
    const CScoreChangeMute mute(m_changes);
    Reset();
    m_document = document;
    in.ReadHeader();
    if (in.GetMagic() != kDizMagic && in.GetMagic() != kDizMagicAlt)
        return ScoreLoadStatus::NotAScoreDocument;
    if (in.GetVersion() > kDizVersion)
        return ScoreLoadStatus::IncorrectFileVersion;
    const ScoreLoadStatus status = in.GetVersion() < kFirstRecordVersion ? LoadLegacy(in) : Load(in, factory);
    if (status != ScoreLoadStatus::Loaded)
        Reset();
    return status;
}

namespace {

// Whether two of the ids read are the same. A save numbers its objects from one counter, so the ids of a file
// are nearly dense and are checked off in a table indexed by id, in one pass; ids far beyond the objects'
// count (a file not numbered so, or a hostile one) never size a table and are sorted instead.
bool HasSharedId(const std::vector<TObjectId>& ids) {
    TObjectId largest = 0;
    for (const TObjectId id : ids)
        largest = std::max(largest, id);
    if (largest <= 4 * ids.size() + 1024) {
        std::vector<bool> seen(static_cast<std::size_t>(largest) + 1);
        for (const TObjectId id : ids) {
            if (seen[id])
                return true;
            seen[id] = true;
        }
        return false;
    }
    std::vector<TObjectId> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

}  // namespace

ScoreLoadStatus CScore::Load(CDizReadStream& in, const CKindFactory& factory) {
    std::int32_t ownCounter = 0;
    std::int32_t* counter = GetIdCounter();
    if (!counter)
        counter = &ownCounter;

    // The score record: its kind is not checked, its part ids and header are read in place.
    TDizRecord record;
    if (!in.BeginRecord(record))
        return ScoreLoadStatus::FileDamaged;
    const int partCount = static_cast<int>(in.ReadBE(2));
    std::vector<TObjectId> partIds(static_cast<std::size_t>(partCount));
    for (TObjectId& id : partIds)
        id = in.ReadBE(4);
    ReadHeader(in);
    if (in.IsDamaged() || !HeaderEndsWithRecord(in, record))
        return ScoreLoadStatus::FileDamaged;

    // The reference tables of the objects read live in one arena until the links are made (FinishLoad clears
    // them); on the way out every object still listed lets go of its table, whatever the outcome.
    CReferenceArena references;
    std::vector<CScoreObject*> list;
    std::vector<TObjectId> ids;
    const auto release = [&list] {
        for (CScoreObject* object : list)
            object->ClearReferences();
    };
    bool read = false;
    {
        const CReferenceArena::TScope scope(references);
        read = LoadChunkList(list, in, factory, &ids);
    }
    // Every record is read: the file's bytes are not held through the links, the pitches and the pagination.
    in.ReleaseBytes();
    // A save gives every object its own id. Under an id that two records share, each link reaches only one of
    // them, so an object may be held by a container that it does not name as its owner, and deleting what no
    // container took would free it twice: such a file is refused before anything is linked.
    if (!read || HasSharedId(ids)) {
        DeleteUnowned(list);
        release();
        return ScoreLoadStatus::FileDamaged;
    }

    const ScoreLoadStatus status = LinkLoadedParts(list, partIds, in, *counter, &ids, &references);
    if (status != ScoreLoadStatus::Loaded)
        release();
    return status;
}

ScoreLoadStatus CScore::LinkLoadedParts(std::vector<CScoreObject*>& list, const std::vector<TObjectId>& partIds,
                                        CDizReadStream& in, std::int32_t& idCounter, std::vector<TObjectId>* ids,
                                        CReferenceArena* references) {
    // Each part takes the slots that name its id. A slot named twice, or a part in two slots, would be owned
    // twice: the file is refused then. With the ids read, only the few objects a slot names are looked at.
    bool damaged = false;
    m_parts.resize(partIds.size());
    std::vector<TObjectId> slotIds = partIds;
    std::sort(slotIds.begin(), slotIds.end());
    const auto namedBySlot = [&slotIds](TObjectId id) {
        return std::binary_search(slotIds.begin(), slotIds.end(), id);
    };
    for (std::size_t at = 0; at < list.size(); ++at) {
        if (ids && !namedBySlot((*ids)[at]))
            continue;
        CScoreObject* object = list[at];
        if (object->GetKind() != kPartKind)
            continue;
        auto* part = dynamic_cast<IScorePart*>(object);
        if (!part)
            continue;
        int taken = 0;
        for (std::size_t i = 0; i < partIds.size(); ++i) {
            if (partIds[i] != object->GetId())
                continue;
            if (m_parts[i] || ++taken > 1) {
                damaged = true;
                continue;
            }
            m_parts[i].reset(part);
        }
        if (taken == 0)
            continue;  // not listed: nothing owns it, and the load below deletes it and reports the file
        part->AttachAfterLoad(*this);
        if (m_drumTrackPartId != 0 && object->GetId() == m_drumTrackPartId)
            m_drumTrackPart = part;
    }
    if (damaged) {
        DeleteUnowned(list);
        return ScoreLoadStatus::FileDamaged;
    }

    // Each measure works out its event times in its own after-load step; what none reached is done after.
    CLoadedEventTimes times;
    const int unowned = FinishLoad(list, idCounter, ids, references);
    std::vector<CSystemManager*> managers;
    for (const auto& part : m_parts) {
        if (auto* own = dynamic_cast<CPart*>(part.get()); own && own->GetSystemManager())
            managers.push_back(own->GetSystemManager());
    }
    times.Finish(managers);
    const bool slotLeftEmpty = std::any_of(m_parts.begin(), m_parts.end(), [](const auto& part) { return !part; });
    if (unowned > 0 || slotLeftEmpty || in.IsDamaged())
        return ScoreLoadStatus::FileDamaged;
    UpdatePartIndexes();
    // The pitches and then the pagination ask the measures for the clef each carries in, and neither changes a
    // clef: one memo per part serves both, so each line's start finds the answer the pitches left in its first
    // bar instead of walking the staff back through bars that have left the caches since.
    std::vector<std::unique_ptr<CClefCarryPass>> clefCarries;
    for (const auto& part : m_parts) {
        if (auto* own = dynamic_cast<CPart*>(part.get()))
            clefCarries.push_back(std::make_unique<CClefCarryPass>(own->GetSystemManager()));
    }
    // Pitches are derived like event times: once every staff has its clefs, key signatures and notes linked,
    // each part recomputes them, so the loaded score sounds as the saved one did.
    for (const auto& part : m_parts) {
        if (auto* own = dynamic_cast<CPart*>(part.get()))
            own->RecalcPitches();
    }
    // Pages are never saved: a loaded score is laid out at once. Pagination also evens out which measures of a
    // staff a line shows, so the first save after a load can differ from the file read; later saves do not.
    Repaginate();
    return ScoreLoadStatus::Loaded;
}

void CScore::Reset() {
    m_pageList.clear();
    m_parts.clear();
    m_instrumentTemplates = CInstrumentTemplateTable();
    m_textStyles = CETextStyleMgr();
    m_drumTrack = CDrumTrackList();
    m_drumTrackPart = nullptr;
    m_drumTrackPartId = 0;
    m_portVolumeLeft.fill(kFullPortVolume);
    m_portVolumeRight.fill(kFullPortVolume);
    m_defaultTempo = TDefaultTempo();
    m_title.clear();
    m_composer.clear();
    m_firstEdit = false;
}

}  // namespace corv
