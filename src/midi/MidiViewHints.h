#pragma once
// The hints the MIDI model sends its document's MIDI views when its structure changes. Every hint carries its
// code and the object id of the part or track concerned; the part and track hints also name the object itself,
// which stays valid while the views are told (a removed part or track is deleted only afterwards). A view that
// keeps a hint keeps the id and looks the object up again: once deleted it finds nothing.

#include <cstdint>

namespace corv {

class CMidiPart;
class CMidiTrack;

constexpr int kMidiHintTrackRemoving = 4;
constexpr int kMidiHintTrackRemoved = 5;
constexpr int kMidiHintTrackInserted = 6;
constexpr int kMidiHintPartRemoving = 7;
constexpr int kMidiHintPartRemoved = 8;
constexpr int kMidiHintPartInserted = 9;
constexpr int kMidiHintSynchronize = 11;
constexpr int kMidiHintTrackInstruments = 19;

class CHint {
public:
    CHint(int hintCode, std::int32_t id) : code(hintCode), objectId(id) {}
    CHint(const CHint&) = default;
    CHint& operator=(const CHint&) = default;
    virtual ~CHint() = default;

    int code = 0;
    std::int32_t objectId = -1;  // the part or track concerned
};

// Before and after a track leaves its part (codes 4 and 5), and after one came in (code 6).
class CMidiTrackRemoveHint : public CHint {
public:
    CMidiTrackRemoveHint(int hintCode, CMidiTrack& removed, std::int32_t id) : CHint(hintCode, id), track(&removed) {}
    CMidiTrack* track;
};

class CMidiTrackInsertHint : public CHint {
public:
    CMidiTrackInsertHint(int hintCode, CMidiTrack& inserted, std::int32_t id) : CHint(hintCode, id), track(&inserted) {}
    CMidiTrack* track;
};

// Before and after a part leaves the model (codes 7 and 8), and after one came in (code 9).
class CMidiPartRemoveHint : public CHint {
public:
    CMidiPartRemoveHint(int hintCode, CMidiPart& removed, std::int32_t id) : CHint(hintCode, id), part(&removed) {}
    CMidiPart* part;
};

// Code 11: the MIDI views of one part scroll together. The identifier is the part's index in its model, the
// position the tick at the sending view's left edge.
class CSynchronizeHint : public CHint {
public:
    CSynchronizeHint(std::int32_t id, std::int32_t tick) : CHint(kMidiHintSynchronize, id), position(tick) {}
    std::int32_t position;
};

class CMidiPartInsertHint : public CHint {
public:
    CMidiPartInsertHint(int hintCode, CMidiPart& inserted, std::int32_t id) : CHint(hintCode, id), part(&inserted) {}
    CMidiPart* part;
};

}  // namespace corv
