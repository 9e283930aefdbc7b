/*
 * Deletes an instrument from a list and puts it back with two operations that create each other as
 * inverses. Both share one holder: the deletion moves the instrument into it and the put-back
 * moves it out, so undo and redo pass the same object along without copying it.
 */
#include "doctables/COpInstrumentListDel.h"

#include "doctables/CInstrumentList.h"

namespace corv {

namespace {

// The inverse: puts the held instrument back at the end of the list.
class COpMidiInstrumentPutBack : public CAtomOperation {
public:
    COpMidiInstrumentPutBack(CInstrumentList& list, std::int32_t id, COpInstrumentListDel::THeld held)
        : m_list(list), m_id(id), m_held(std::move(held)) {}

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override {
        return std::make_unique<COpInstrumentListDel>(m_list, m_id, m_held);
    }
    bool Execute() override {
        // The holder is empty until the deletion has run and again after a put-back. An id already
        // listed is refused, so the put-back adds no second instrument under it.
        if (!*m_held || m_list.FindById(m_id) != nullptr)
            return false;
        m_list.AddInstrument(std::move(*m_held));
        return true;
    }
    void SetDocument(IEditDocument*) override {}

private:
    CInstrumentList& m_list;
    std::int32_t m_id;
    COpInstrumentListDel::THeld m_held;
};

}  // namespace

COpInstrumentListDel::COpInstrumentListDel(CMidiInstrument& instrument)
    : COpInstrumentListDel(*instrument.GetOwner(), instrument.GetId(),
                           std::make_shared<std::unique_ptr<CMidiInstrument>>()) {}

COpInstrumentListDel::COpInstrumentListDel(CInstrumentList& list, std::int32_t id, THeld held)
    : m_list(list), m_id(id), m_held(std::move(held)) {}

std::unique_ptr<CAtomOperation> COpInstrumentListDel::CreateAtomInverse() const {
    return std::make_unique<COpMidiInstrumentPutBack>(m_list, m_id, m_held);
}

bool COpInstrumentListDel::Execute() {
    CMidiInstrument* instrument = m_list.FindById(m_id);
    if (instrument == nullptr)
        return false;
    *m_held = m_list.RemoveInstrument(instrument);
    return true;
}

}  // namespace corv
