#pragma once
// What the score asks of each of its parts: saving its records, joining the score after a load, its place in
// the part list, pagination and its page images. The part class implements it beside its score-object base;
// the score owns its parts through this interface and deletes them with itself.

namespace corv {

class CDizWriteStream;
class CScore;
class CScorePage;
class CScoreObject;
class PageImageList;

class IScorePart {
public:
    virtual ~IScorePart() = default;

    // The part as a score object (kind "part", its id, its marked flag).
    virtual CScoreObject& GetPartObject() = 0;
    // The score that owns the part; set when the score takes the part in.
    virtual void SetScore(CScore* score) = 0;
    // Called once a loaded part has taken its place in the score's part list, before the load links ids: the
    // part joins the score and prepares its containers for linking. From then on its GetOwner answers the
    // score, so that the load's clean-up never deletes it.
    virtual void AttachAfterLoad(CScore& score) = 0;
    // The part's index in the score's part list, kept in the part.
    virtual void SetPartIndex(int index) = 0;
    // The part's records: its own, then everything it holds. With selectionOnly set, only marked content.
    virtual void Save(CDizWriteStream& out, bool selectionOnly) = 0;
    // Lays the part's systems out on pages again; longView lays them out as one tall page.
    virtual void Paginate(bool longView) = 0;
    // The pages of the last pagination, in order; none before the first.
    virtual int GetPageCount() const { return 0; }
    virtual CScorePage* GetPage(int /*index*/) const { return nullptr; }
    virtual PageImageList& GetPageImages() = 0;
};

}  // namespace corv
