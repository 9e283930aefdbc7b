#pragma once
// The services a score document gives its score, for tests and fuzz targets that save and load whole documents:
// the id counter, the document's declared property store, its instrument list and palette state. Page images are
// read only when a test hands in a reader.

#include <cstdint>

#include "app/properties/DocumentPropertyDeclarations.h"
#include "app/properties/IPropertiesOwner.h"
#include "base/CPaletteState.h"
#include "base/IDizDocument.h"
#include "model/CScoreObject.h"
#include "setup/tables/CInstrumentList.h"

namespace corv::test {

class CTestScoreDocument : public IDizDocument {
public:
    CTestScoreDocument() {
        DeclareDocumentPreferences(m_properties, {"Serif"});
        DeclareDocumentSettings(m_properties);
    }
    std::int32_t* GetIdCounter() override { return &m_counter; }
    IPropertiesOwner* GetDocumentProperties() override { return &m_properties; }
    CInstrumentList* GetInstrumentList() override { return &m_instruments; }
    CPaletteState* GetPaletteState() override { return &m_palette; }
    IPageImageReader* GetPageImageReader() override { return m_pageImageReader; }

    // A fresh id from the document's counter, for objects a test builds by hand.
    TObjectId Next() { return static_cast<TObjectId>(++m_counter); }

    std::int32_t m_counter = 0;
    IPropertiesOwner m_properties;
    CInstrumentList m_instruments{&m_counter};
    CPaletteState m_palette;
    IPageImageReader* m_pageImageReader = nullptr;  // not owned
};

}  // namespace corv::test
