#pragma once
// The staff side of the link between a voice instrument and the staff voice it plays. The instrument makes
// itself the voice's object there, and tells the staff when it is deleted so that the staff never keeps a
// pointer to an instrument that has gone; the staff unlinks its instruments when it goes itself. The score's
// staff implements it: the instruments' library lies below the score's.

namespace corv {

class CMidiInstrument;

class IInstrumentStaff {
public:
    // Makes the instrument the voice's (0..3); a new, different instrument is linked back to the staff.
    virtual void SetVoiceObject(CMidiInstrument* instrument, int voice) = 0;
    // The instrument is being deleted: every voice of the staff that plays through it lets it go.
    virtual void ForgetVoiceObject(const CMidiInstrument* instrument) = 0;

protected:
    ~IInstrumentStaff() = default;
};

}  // namespace corv
