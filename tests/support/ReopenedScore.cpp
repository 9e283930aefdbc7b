/*
 * Saves a score into memory and loads a copy of those bytes into a second score, which is given
 * its document before the load starts.
 */
#include "support/ReopenedScore.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"

namespace corv::test {

CReopenedScore::CReopenedScore(CScore& saved, const CKindFactory& factory) {
    CDizWriteStream out;
    saved.Save(out, false);
    m_saveFailed = out.Failed();
    m_bytes.assign(out.Bytes().begin(), out.Bytes().end());
    CDizReadStream in(m_bytes, &m_document);
    m_score.SetDocument(&m_document);
    m_status = m_score.LoadFromStream(&m_document, in, factory);
}

}  // namespace corv::test
