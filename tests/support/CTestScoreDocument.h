#pragma once
// The services a score document gives its score, for tests and fuzz targets that save and load whole documents
// (see model/CStandaloneScoreDocument.h), with fresh ids for objects a test builds by hand.

#include "model/CScoreObject.h"
#include "model/CStandaloneScoreDocument.h"

namespace corv::test {

class CTestScoreDocument : public CStandaloneScoreDocument {
public:
    // A fresh id from the document's counter, for objects a test builds by hand.
    TObjectId Next() { return static_cast<TObjectId>(++m_counter); }
};

}  // namespace corv::test
