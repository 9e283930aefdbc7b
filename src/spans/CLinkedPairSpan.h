#pragma once
// The common half of the markings that link two members directly instead of anchors: ties and glissandi link a
// start note and an end note, two-note tremolos a first and a second chord. The marking sets both sides of each
// link, so a member never names a marking that does not name it; the pieces run from the first member's bar to
// the second's; a marking without both members cannot stand and is dropped at load.
//
// TBase is the family's span base (CAnchoredSpanData or CArcChunkData), TMember the member class (CNoteChunk or
// CDurationChunk). A family says how a member keeps its link (LinkOf, Link) and calls ReleaseMembers in its
// destructor.

#include <vector>

#include "model/CLongChunkData.h"
#include "model/CLongChunkEnd.h"
#include "model/CPart.h"
#include "model/CPasteAssociations.h"
#include "model/CStaff.h"
#include "spans/LinkedMembers.h"

namespace corv {

template <typename TBase, typename TMember>
class CLinkedPairSpan : public TBase {
public:
    using TBase::TBase;

    // Index 0 the first member, 1 the second; null while missing.
    TMember* GetMember(int index) const { return m_members[index == 0 ? 0 : 1]; }
    // The member takes the first place when it is empty, else the second, and learns the marking.
    void AddMember(TMember& member) { SetMember(m_members[0] ? 1 : 0, &member); }
    // The old member of that place forgets the marking, the new one learns it.
    void SetMember(int index, TMember* member) {
        if (index != 0 && index != 1)
            return;
        if (TMember* old = m_members[index]; old && LinkOf(*old, index) == this)
            Link(*old, index, nullptr);
        m_members[index] = member;
        if (member)
            Link(*member, index, this);
    }
    // The place that holds the member is cleared and the member forgets the marking.
    void RemoveMember(TMember& member) {
        for (int index = 0; index < 2; ++index) {
            if (m_members[index] == &member)
                SetMember(index, nullptr);
        }
    }

    bool IsComplete() const override { return m_members[0] && m_members[1]; }
    void AttachAnchor(CLongChunkEnd&) override {}
    void CollectMembers(std::vector<CScoreObject*>& list) const override {
        for (TMember* member : m_members) {
            if (member)
                list.push_back(member);
        }
    }
    CChunk* GetFirstMember() const override { return m_members[0]; }
    CChunk* GetLastMember() const override { return m_members[1]; }
    // A member that is going away is dropped without being told.
    void ForgetMember(CChunk& member) override {
        for (TMember*& held : m_members) {
            if (held == &member)
                held = nullptr;
        }
    }
    // A member of the family's member kind takes the given place (an empty one when the place is -1);
    // refused when that place is held by another member.
    bool AssociateChunk(CChunk& chunk, int place) override {
        auto* member = chunk.GetKind() == MemberKind() ? dynamic_cast<TMember*>(&chunk) : nullptr;
        if (!member || PlaceOfMember(chunk) >= 0)
            return false;
        if (place < 0)
            place = m_members[0] ? 1 : 0;
        if (place > 1 || m_members[place])
            return false;
        SetMember(place, member);
        this->RebuildPieces();
        return true;
    }
    bool DeassociateChunk(CChunk& chunk) override {
        auto* member = dynamic_cast<TMember*>(&chunk);
        if (!member || PlaceOfMember(chunk) < 0)
            return false;
        RemoveMember(*member);
        this->RebuildPieces();
        return true;
    }
    int PlaceOfMember(const CChunk& chunk) const override {
        for (int index = 0; index < 2; ++index) {
            if (m_members[index] == &chunk)
                return index;
        }
        return -1;
    }
    std::vector<CChunk*> GetLinkedMembers() const override { return {m_members[0], m_members[1]}; }
    void RelinkMembers(const std::vector<CChunk*>& members) override {
        for (std::size_t index = 0; index < 2 && index < members.size(); ++index) {
            if (auto* member = dynamic_cast<TMember*>(members[index]))
                SetMember(static_cast<int>(index), member);
        }
    }
    // After a load a marking without both members, or with one on another staff, is dropped.
    bool IsOrphan(std::vector<CScoreObject*>* deleted) override { return this->DropIfIncomplete(deleted); }
    // Takes the staff, and a member whose id the record names at its place; a member that a damaged file gives
    // two such markings at one place stays with the first.
    void LinkByKind(CScoreObject* object) override {
        CLongChunkData::LinkByKind(object);
        const int index = RecordedMemberIndex(*this, *object);
        auto* member = object->GetKind() == MemberKind() ? dynamic_cast<TMember*>(object) : nullptr;
        if (index < 0 || !member || m_members[index])
            return;
        if (const CLongChunkData* held = LinkOf(*member, index); held && held != this)
            return;
        SetMember(index, member);
    }

protected:
    // The kind of the member objects a load links.
    virtual TKindCode MemberKind() const = 0;
    // The marking the member names for place `index`, and storing it (null: forgetting it).
    virtual const CLongChunkData* LinkOf(const TMember& member, int index) const = 0;
    virtual void Link(TMember& member, int index, CLongChunkData* span) = 0;
    // For the family's destructor: both members forget the marking.
    void ReleaseMembers() {
        SetMember(1, nullptr);
        SetMember(0, nullptr);
    }
    // A copy of the marking of type TFamily on the target staff, its values taken from `source`, between the
    // pasted copies of the members; null without both copies or an id counter.
    template <typename TFamily>
    static TFamily* PasteBetweenCopies(const TFamily& source, CStaff& target, const CPasteAssociations& pasted) {
        CPart* part = target.GetPart();
        std::int32_t* counter = part ? part->GetIdCounter() : nullptr;
        TMember* copies[2] = {nullptr, nullptr};
        for (int index = 0; index < 2; ++index) {
            if (const TMember* member = source.GetMember(index))
                copies[index] = dynamic_cast<TMember*>(pasted.Find(member->CScoreObject::GetId()));
        }
        const TKindCode kind = static_cast<const CLinkedPairSpan&>(source).MemberKind();
        if (!counter || !copies[0] || !copies[1] || copies[0]->GetKind() != kind || copies[1]->GetKind() != kind)
            return nullptr;
        auto* copy = new TFamily(static_cast<TObjectId>(++*counter));
        copy->SetStaff(&target);
        copy->CopyPropertiesFrom(source);
        copy->AddMember(*copies[0]);
        copy->AddMember(*copies[1]);
        copy->RebuildPieces();
        return copy;
    }
    const CMeasureChunk* FirstEnd() const override { return EventOfMember(m_members[0]); }
    const CMeasureChunk* LastEnd() const override { return EventOfMember(m_members[1]); }

private:
    TMember* m_members[2] = {nullptr, nullptr};  // not owned
};

}  // namespace corv
