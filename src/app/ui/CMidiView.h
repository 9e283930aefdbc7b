#pragma once
// The layers every MIDI view is made of: CMidiView (the model, the display mode and the snap grid), CMidiPerPartView
// (the part it shows), CMidiScrView (a scrolling view that is a MIDI view) and CMidiViewBase (one that shows one
// part). The track overview (CMidiOverView) is the one view built on them.

#include <cstdint>

#include "app/shell/MidiViewGeometry.h"
#include "app/ui/CScrView.h"

namespace corv {

class CMidi;
class CMidiPart;
class CMidiTrack;
class IDocumentView;

class CMidiView {
public:
    virtual ~CMidiView() = default;
    // The MIDI model of the view's document; null without one.
    virtual CMidi* GetMidi() const = 0;
    // Hands a document hint to the view.
    virtual void Update(IDocumentView* sender, int hint, const void* object) = 0;
    // 1: events placed by their notated times (as constructed); 0: as played.
    virtual void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    // The model's snap step; 1 without a model.
    std::int32_t GetSnapTicks() const { return MidiSnapTicks(GetMidi()); }
    // A position on the snap grid, or `alternative` when that is nearer; unchanged without a model.
    std::int32_t Snap(std::int32_t position, std::int32_t alternative) const {
        return MidiSnap(GetMidi(), position, alternative);
    }

protected:
    int m_mode = 1;
};

class CMidiPerPartView {
public:
    virtual ~CMidiPerPartView() = default;
    virtual CMidiPart* GetPart() const { return m_part; }
    virtual void SetPart(CMidiPart* part) = 0;

protected:
    CMidiPart* m_part = nullptr;
};

class CMidiScrView : public CScrView, public CMidiView {
public:
    using CScrView::CScrView;
};

class CMidiViewBase : public CMidiScrView, public CMidiPerPartView {
public:
    using CMidiScrView::CMidiScrView;
};

// After the application opened a MIDI view: a per-part view gets the part, else the track's part, else the
// model's first part; then a full update.
void SetViewPartAndTrack(CMidiView& view, CMidiPart* part, CMidiTrack* track);

}  // namespace corv
