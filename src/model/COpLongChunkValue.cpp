// The value operations of spanning markings: what each captures and applies.

#include "model/COpLongChunkValue.h"

#include <utility>

namespace corv {

COpHideLongChunk::COpHideLongChunk(CLongChunkData* data, bool hidden) : CLongChunkValueOperation(0, hidden, data) {
    // The old value is read here, when the operation is built, and not in Apply. The operation
    // must therefore be constructed before the flag is changed, or its inverse would have nothing
    // to restore. The other constructors here follow the same rule.
    SetOldValue(data->GetStoredHidden());
}

bool COpHideLongChunk::Apply() {
    CLongChunkData* data = GetData();
    // GetData searches the staff by id on each run, so a data object re-created under the same id
    // is found again; null ends the run with nothing changed.
    if (!data)
        return false;
    data->SetHidden(m_new);
    return true;
}

COpLongChunkBasePitchEx::COpLongChunkBasePitchEx(CLongChunkData* data, std::int32_t value)
    : CLongChunkValueOperation(0, value, data, kMergeBasePitch) {
    SetOldValue(data->GetBasePitch());
}

bool COpLongChunkBasePitchEx::Apply() {
    CLongChunkData* data = GetData();
    if (!data)
        return false;
    data->SetBasePitch(m_new);
    return true;
}

COpLongChunkProperty::COpLongChunkProperty(CLongChunkData* data, int index, std::int32_t value)
    : CLongChunkValueOperation(index, value, data, kMergeLongChunkProperty) {
    // The index used for this read is also the one Apply writes to: an operation built for index 2
    // captures and sets property 2.
    SetOldValue(data->GetProperty(index));
}

bool COpLongChunkProperty::Apply() {
    CLongChunkData* data = GetData();
    if (!data)
        return false;
    data->SetProperty(m_index, m_new);
    return true;
}

COpLongChunkVoice::COpLongChunkVoice(CLongChunkData* data, std::int32_t voice)
    : CLongChunkValueOperation(0, voice, data) {
    SetOldValue(data->GetVoice());
}

bool COpLongChunkVoice::Apply() {
    CLongChunkData* data = GetData();
    // -1 and 0 to 3 pass, while -2 and 4 are refused. The range is tested when the operation runs,
    // so a voice outside it can be constructed but changes nothing.
    if (!data || m_new < -1 || m_new > 3)
        return false;
    data->SetVoice(m_new);
    // Must follow SetVoice, so that the refresh works from the new voice. An inverse passes
    // through the same Apply and refreshes again for the old one.
    data->RefreshAfterVoiceChange();
    return true;
}

COpLongChunkUncommonName::COpLongChunkUncommonName(CLongChunkData* data, std::string name)
    : CLongChunkValueOperation(0, std::move(name), data) {
    SetOldValue(data->GetUncommonName());
}

bool COpLongChunkUncommonName::Apply() {
    CLongChunkData* data = GetData();
    if (!data)
        return false;
    data->SetUncommonName(m_new);
    return true;
}

}  // namespace corv
