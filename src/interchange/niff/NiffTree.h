#pragma once
// The NIFF file as a tree of chunk and tag objects in memory. Every object knows its encoded fields and keeps its
// size exact as children, tags and texts are added, passing each growth up its parent chain with the pad bytes
// it brings, so the tree is written in one pre-order pass that never looks back. Each object has one owner: the
// root owns the setup and data lists, a list its children, a chunk its tags. Deleting the root deletes all.
//
// Values written into fixed fields and tags are range-checked: a value that does not fit its BYTE, SIGNEDBYTE or
// SHORT marks the tree as failed (the export then writes nothing) instead of being silently cut.

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "interchange/niff/NiffFormat.h"

namespace corv {

// The bytes of a file being written, in memory; the export hands them to the safe whole-file writer.
class CNiffFile {
public:
    void PutByte(std::uint8_t value) { m_bytes.push_back(value); }
    void PutShort(std::uint16_t value);
    void PutLong(std::uint32_t value);
    void PutBytes(const std::uint8_t* data, std::size_t count) { m_bytes.insert(m_bytes.end(), data, data + count); }
    void PutText(const std::string& text);  // with its NUL
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

class chunk;

// Range checks of the values a field holds.
bool FitsByte(std::int64_t value);
bool FitsSignedByte(std::int64_t value);
bool FitsShort(std::int64_t value);

// Encoded bytes with setters per field, shared by fixed parts and tag data. A setter whose value does not fit
// stores 0 and reports the overflow to `owner` (which marks its root failed).
class CNiffFields {
public:
    explicit CNiffFields(std::size_t count) : m_bytes(count, 0) {}
    bool SetByte(chunk* owner, std::size_t offset, std::int64_t value);
    bool SetSignedByte(chunk* owner, std::size_t offset, std::int64_t value);
    bool SetShort(chunk* owner, std::size_t offset, std::int64_t value);
    bool SetLong(chunk* owner, std::size_t offset, std::int64_t value);
    // A rational as SHORT numerator and SHORT denominator.
    bool SetRational(chunk* owner, std::size_t offset, std::int64_t numerator, std::int64_t denominator);
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    bool Put(chunk* owner, std::size_t offset, std::size_t width, std::int64_t value, bool fits);
    std::vector<std::uint8_t> m_bytes;
};

// A tag: id, data size n, n data bytes and one 0 byte when n is odd.
class tag {
public:
    tag(std::uint8_t id, std::uint8_t size) : m_id(id), m_size(size) {}
    virtual ~tag() = default;
    virtual void Write(CNiffFile& file) const;

    std::uint8_t Id() const { return m_id; }
    std::uint8_t DataSize() const { return m_size; }
    // Bytes the tag occupies in the file: 2 + n + (n & 1).
    std::uint32_t DiskSize() const { return 2u + m_size + (m_size & 1u); }
    void SetOwner(chunk* owner) { m_owner = owner; }
    chunk* Owner() const { return m_owner; }

protected:
    virtual const std::uint8_t* Data() const { return nullptr; }

private:
    std::uint8_t m_id;
    std::uint8_t m_size;
    chunk* m_owner = nullptr;
};

// A tag with n data bytes, stored encoded.
template <std::uint8_t TagId, std::uint8_t N>
class fintag : public tag {
public:
    fintag() : tag(TagId, N), m_fields(N) {}
    bool SetByte(std::size_t offset, std::int64_t value) { return m_fields.SetByte(Owner(), offset, value); }
    bool SetShort(std::size_t offset, std::int64_t value) { return m_fields.SetShort(Owner(), offset, value); }
    bool SetLong(std::size_t offset, std::int64_t value) { return m_fields.SetLong(Owner(), offset, value); }
    bool SetRational(std::size_t offset, std::int64_t numerator, std::int64_t denominator) {
        return m_fields.SetRational(Owner(), offset, numerator, denominator);
    }
    const std::vector<std::uint8_t>& Fields() const { return m_fields.Bytes(); }

protected:
    const std::uint8_t* Data() const override { return m_fields.Bytes().data(); }

private:
    CNiffFields m_fields;
};

// The base of every chunk: id, body size without the pad byte, and the containing chunk.
class chunk {
public:
    chunk(std::uint32_t id, std::uint32_t size) : m_id(id), m_size(size) {}
    virtual ~chunk() = default;
    chunk(const chunk&) = delete;
    chunk& operator=(const chunk&) = delete;

    virtual void Write(CNiffFile& file) const;
    // Takes the tag; the base chunk holds none and drops it.
    virtual void AddTag(std::unique_ptr<tag> added);

    // Adds `n` to this chunk's size and to every ancestor's, up to the root; ShrinkSize takes it back.
    void GrowSize(std::uint32_t n);
    void ShrinkSize(std::uint32_t n);

    std::uint32_t Id() const { return m_id; }
    std::uint32_t Size() const { return m_size; }
    // Bytes the chunk occupies inside its parent: header, body and pad.
    std::uint32_t DiskSize() const { return niff::kChunkHeaderBytes + m_size + (m_size & 1u); }
    chunk* Parent() const { return m_parent; }
    void SetParent(chunk* parent) { m_parent = parent; }

    // A value that did not fit a field of this chunk (or of a chunk below it, `where`): passed up to the root,
    // which remembers the failure and the first chunk id it came from.
    void ReportOverflow() { ReportOverflowFrom(m_id); }
    virtual void ReportOverflowFrom(std::uint32_t where);

protected:
    void WriteHeader(CNiffFile& file) const;
    void WritePad(CNiffFile& file) const;

private:
    std::uint32_t m_id;
    std::uint32_t m_size;
    chunk* m_parent = nullptr;
};

// A LIST chunk (or the RIFX root): list type and owned children.
class finlist : public chunk {
public:
    finlist(std::uint32_t id, std::uint32_t listType) : chunk(id, 4), m_listType(listType) {}
    // Takes the child, makes this list its parent, and grows this list and its ancestors by the child's disk
    // size. Returns the child.
    chunk* Add(std::unique_ptr<chunk> child);
    void Write(CNiffFile& file) const override;

    std::uint32_t ListType() const { return m_listType; }
    const std::vector<std::unique_ptr<chunk>>& Children() const { return m_children; }

private:
    std::uint32_t m_listType;
    std::vector<std::unique_ptr<chunk>> m_children;
};

// A chunk with a fixed part of N encoded bytes followed by tags.
template <std::uint32_t ChunkId, std::uint32_t N>
class finchunk : public chunk {
public:
    static constexpr std::uint32_t kId = ChunkId;
    static constexpr std::uint32_t kFixed = N;

    finchunk() : chunk(ChunkId, N), m_fields(N) {}

    void AddTag(std::unique_ptr<tag> added) override {
        const std::uint32_t grow = added->DiskSize();
        added->SetOwner(this);
        m_tags.push_back(std::move(added));
        GrowSize(grow);
    }
    void Write(CNiffFile& file) const override {
        WriteHeader(file);
        file.PutBytes(m_fields.Bytes().data(), N);
        for (const auto& t : m_tags)
            t->Write(file);
        WritePad(file);
    }

    bool SetByte(std::size_t offset, std::int64_t value) { return m_fields.SetByte(this, offset, value); }
    bool SetSignedByte(std::size_t offset, std::int64_t value) { return m_fields.SetSignedByte(this, offset, value); }
    bool SetShort(std::size_t offset, std::int64_t value) { return m_fields.SetShort(this, offset, value); }
    bool SetLong(std::size_t offset, std::int64_t value) { return m_fields.SetLong(this, offset, value); }
    bool SetRational(std::size_t offset, std::int64_t numerator, std::int64_t denominator) {
        return m_fields.SetRational(this, offset, numerator, denominator);
    }
    const std::vector<std::uint8_t>& Fields() const { return m_fields.Bytes(); }
    const std::vector<std::unique_ptr<tag>>& Tags() const { return m_tags; }

private:
    CNiffFields m_fields;
    std::vector<std::unique_ptr<tag>> m_tags;
};

// The string table: NUL-terminated texts one after another; identical texts are stored once.
class chk_StringTbl : public chunk {
public:
    chk_StringTbl() : chunk(niff::kIdStringTable, 0) {}
    // The offset of `text` in the table, adding it when it is new. The table keeps its parent chain's count of
    // its pad byte right as the total turns odd or even. With `longOffset` false (version 6a) the offset is
    // taken as a 16-bit value; -1 when it does not fit.
    std::int32_t AddString(const std::string& text, bool longOffset = true);
    void Write(CNiffFile& file) const override;

    const std::vector<std::string>& Texts() const { return m_texts; }
    bool PadCounted() const { return m_padCounted; }

private:
    std::vector<std::string> m_texts;
    std::uint32_t m_total = 0;
    bool m_padCounted = false;
};

// The chunk length table: the 41 rows of the 6b column.
class chk_lLengthTbl : public chunk {
public:
    chk_lLengthTbl() : chunk(niff::kIdLengthTable, niff::kLengthTableBytes) {}
    void Write(CNiffFile& file) const override;
};

// An INFO text chunk: one NUL-terminated text as its whole body.
template <std::uint32_t ChunkId>
class chk_RiffInfo : public chunk {
public:
    chk_RiffInfo() : chunk(ChunkId, 0) {}
    // Called once: stores the text and grows the chunk (and the parent chain by the pad when the body is odd).
    void SetText(const std::string& text) {
        m_text = text;
        const std::uint32_t length = static_cast<std::uint32_t>(text.size()) + 1;
        GrowSize(length);
        if ((length & 1u) && Parent())
            Parent()->GrowSize(1);
    }
    void Write(CNiffFile& file) const override {
        WriteHeader(file);
        file.PutText(m_text);
        WritePad(file);
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

using chk_IART = chk_RiffInfo<niff::kIdArtist>;
using chk_ICOP = chk_RiffInfo<niff::kIdCopyright>;
using chk_IENG = chk_RiffInfo<niff::kIdEngineer>;
using chk_INAM = chk_RiffInfo<niff::kIdName>;
using chk_ISFT = chk_RiffInfo<niff::kIdSoftware>;

using chk_FFINInfo = finchunk<niff::kIdNiffInfo, 14>;
using chk_lPartDescr = finchunk<niff::kIdPart, 14>;
using chk_lFontDescr = finchunk<niff::kIdFont, 11>;
using chk_StaffGrp = finchunk<niff::kIdStaffGroup, 5>;
using chk_PageHdr = finchunk<niff::kIdPageHeader, 0>;
using chk_SystemHdr = finchunk<niff::kIdSystemHeader, 0>;
using chk_StaffHdr = finchunk<niff::kIdStaffHeader, 0>;
using chk_TimeSlice = finchunk<niff::kIdTimeSlice, 5>;
using chk_Accidental = finchunk<niff::kIdAccidental, 1>;
using chk_Articln = finchunk<niff::kIdArticulation, 2>;
using chk_AugmnDot = finchunk<niff::kIdAugDot, 0>;
using chk_Barline = finchunk<niff::kIdBarline, 4>;
using chk_Beam = finchunk<niff::kIdBeam, 2>;
using chk_Clef = finchunk<niff::kIdClef, 3>;
using chk_Dynamic = finchunk<niff::kIdDynamic, 1>;
using chk_Fingering = finchunk<niff::kIdFingering, 1>;
using chk_Glissando = finchunk<niff::kIdGlissando, 0>;
using chk_Arpeggio = finchunk<niff::kIdArpeggio, 1>;
using chk_Hairpin = finchunk<niff::kIdHairpin, 1>;
using chk_KeySgn = finchunk<niff::kIdKeySig, 1>;
using chk_lLyric = finchunk<niff::kIdLyric, 5>;
using chk_Notehead = finchunk<niff::kIdNotehead, 6>;
using chk_lOctaveSign = finchunk<niff::kIdOctaveSign, 7>;
using chk_Ornament = finchunk<niff::kIdOrnament, 2>;
using chk_Parenthesis = finchunk<niff::kIdParenthesis, 1>;
using chk_PedalPiano = finchunk<niff::kIdPedal, 1>;
using chk_RepeatSign = finchunk<niff::kIdRepeatSign, 3>;
using chk_Rest = finchunk<niff::kIdRest, 6>;
using chk_Slur = finchunk<niff::kIdSlur, 0>;
using chk_Stem = finchunk<niff::kIdStem, 0>;
using chk_lTempo = finchunk<niff::kIdTempo, 10>;
using chk_lText = finchunk<niff::kIdText, 4>;
using chk_Tie = finchunk<niff::kIdTie, 0>;
using chk_TimeSgn = finchunk<niff::kIdTimeSig, 2>;
using chk_Tremolo = finchunk<niff::kIdTremolo, 2>;
using chk_Tuplet = finchunk<niff::kIdTuplet, 0>;

using tag_AbsPlace = fintag<niff::kTagAbsPlace.id, niff::kTagAbsPlace.size>;
using tag_AnchorOvr = fintag<niff::kTagAnchorOvr.id, niff::kTagAnchorOvr.size>;
using tag_BezierIn = fintag<niff::kTagBezierIn.id, niff::kTagBezierIn.size>;
using tag_BezierOut = fintag<niff::kTagBezierOut.id, niff::kTagBezierOut.size>;
using tag_FontID = fintag<niff::kTagFontId.id, niff::kTagFontId.size>;
using tag_GraceNote = fintag<niff::kTagGraceNote.id, niff::kTagGraceNote.size>;
using tag_Height = fintag<niff::kTagHeight.id, niff::kTagHeight.size>;
using tag_ID = fintag<niff::kTagId.id, niff::kTagId.size>;
using tag_Invisible = fintag<niff::kTagInvisible.id, niff::kTagInvisible.size>;
using tag_LogPlace = fintag<niff::kTagLogPlace.id, niff::kTagLogPlace.size>;
using tag_LyricVOff = fintag<niff::kTagLyricVOff.id, niff::kTagLyricVOff.size>;
using tag_MEndSys = fintag<niff::kTagMEndSys.id, niff::kTagMEndSys.size>;
using tag_MStartSys = fintag<niff::kTagMStartSys.id, niff::kTagMStartSys.size>;
using tag_NumFlags = fintag<niff::kTagNumFlags.id, niff::kTagNumFlags.size>;
using tag_NumNodes = fintag<niff::kTagNumNodes.id, niff::kTagNumNodes.size>;
using tag_PartID = fintag<niff::kTagPartId.id, niff::kTagPartId.size>;
using tag_Slashed = fintag<niff::kTagSlashed.id, niff::kTagSlashed.size>;
using tag_SmallSize = fintag<niff::kTagSmallSize.id, niff::kTagSmallSize.size>;
using tag_StaffName = fintag<niff::kTagStaffName.id, niff::kTagStaffName.size>;
using tag_TieDir = fintag<niff::kTagTieDir.id, niff::kTagTieDir.size>;
using tag_TupletDes = fintag<niff::kTagTupletDes.id, niff::kTagTupletDes.size>;
using tag_VoiceID = fintag<niff::kTagVoiceId.id, niff::kTagVoiceId.size>;
using tag_Width = fintag<niff::kTagWidth.id, niff::kTagWidth.size>;

// The root of one file: RIFX with its form type, the setup and data lists, and the page stack through which the
// export reaches the current page, system and staff. The page stack only refers to lists the data list owns.
class finscore : public finlist {
public:
    explicit finscore(std::uint32_t formType = niff::kFormNiff);

    void ReportOverflowFrom(std::uint32_t where) override {
        if (!m_failed)
            m_overflowId = where;
        m_failed = true;
    }
    bool Failed() const { return m_failed; }
    // The id of the chunk whose value did not fit, 0 when the failure was another.
    std::uint32_t OverflowId() const { return m_overflowId; }
    void SetFailed() { m_failed = true; }

    finlist* SetupList() const { return m_setup; }
    finlist* DataList() const { return m_data; }

    finlist* NewPage();
    finlist* NewSystem(int page = -1);
    finlist* NewStaff(int system = -1, int page = -1);
    finlist* NewSetupList(std::uint32_t listType);
    finlist* NewGroupingList(finlist* list);
    chk_lLengthTbl* NewLengthTable();
    chk_StringTbl* NewStringTable();
    chk_FFINInfo* NewInfoChunk();

    // Creates a chunk of class T and adds it to `list`, or to the current staff's list when null. Null (and the
    // tree failed) when there is no such list or memory runs out.
    template <class T>
    T* New(finlist* list = nullptr) {
        finlist* target = list ? list : CurrentStaffList();
        if (!target) {
            m_failed = true;
            return nullptr;
        }
        try {
            auto made = std::make_unique<T>();
            T* raw = made.get();
            target->Add(std::move(made));
            return raw;
        } catch (const std::bad_alloc&) {
            m_failed = true;
            return nullptr;
        }
    }

    // Creates a tag of class T on `owner`.
    template <class T>
    T* NewTag(chunk* owner) {
        if (!owner) {
            m_failed = true;
            return nullptr;
        }
        try {
            auto made = std::make_unique<T>();
            T* raw = made.get();
            owner->AddTag(std::move(made));
            return raw;
        } catch (const std::bad_alloc&) {
            m_failed = true;
            return nullptr;
        }
    }

    finlist* CurrentStaffList() const;
    int CurrentPage() const { return m_currentPage; }
    int CurrentSystem() const { return m_currentSystem; }
    int CurrentStaff() const { return m_currentStaff; }
    int PageCount() const { return static_cast<int>(m_pages.size()); }

    // Serialises the whole tree.
    CNiffFile WriteToMemory() const;

private:
    struct TSystemRecord {
        finlist* system = nullptr;
        std::vector<finlist*> staves;
    };
    struct TPageRecord {
        finlist* page = nullptr;
        std::vector<TSystemRecord> systems;
    };
    finlist* AddList(finlist* parent, std::uint32_t listType);

    finlist* m_setup = nullptr;
    finlist* m_data = nullptr;
    std::vector<TPageRecord> m_pages;
    int m_currentPage = -1;
    int m_currentSystem = -1;
    int m_currentStaff = -1;
    bool m_failed = false;
    std::uint32_t m_overflowId = 0;
};

}  // namespace corv
