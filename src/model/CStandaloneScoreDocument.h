#pragma once
// The document services a score needs when it is built, saved or loaded outside the application: by the
// command-line tools and by tests. It holds the id counter, the document's declared property store, its
// instrument list and palette state; page images are read only when a caller hands in a reader.

#include <cstdint>

#include "base/CPaletteState.h"
#include "base/IDizDocument.h"
#include "doctables/CInstrumentList.h"
#include "properties/DocumentPropertyDeclarations.h"
#include "properties/IPropertiesOwner.h"

namespace corv {

class CStandaloneScoreDocument : public IDizDocument {
public:
    CStandaloneScoreDocument() {
        DeclareDocumentPreferences(m_properties, {"Serif"});
        DeclareDocumentSettings(m_properties);
    }
    std::int32_t* GetIdCounter() override { return &m_counter; }
    IPropertiesOwner* GetDocumentProperties() override { return &m_properties; }
    CInstrumentList* GetInstrumentList() override { return &m_instruments; }
    CPaletteState* GetPaletteState() override { return &m_palette; }
    IPageImageReader* GetPageImageReader() override { return m_pageImageReader; }

    std::int32_t m_counter = 0;
    IPropertiesOwner m_properties;
    CInstrumentList m_instruments{&m_counter};
    CPaletteState m_palette;
    IPageImageReader* m_pageImageReader = nullptr;  // not owned
};

}  // namespace corv
