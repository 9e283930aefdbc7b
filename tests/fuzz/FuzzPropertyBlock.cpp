// A document's property block (preference and settings lists) read on its own by IPropertiesOwner::ReadStream.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "properties/DocumentPropertyDeclarations.h"
#include "properties/IPropertiesOwner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corv;
    CDizReadStream in;
    if (!fuzz::OpenBlock(data, size, in))
        return 0;
    IPropertiesOwner document;
    DeclareDocumentPreferences(document, {"Serif"});
    DeclareDocumentSettings(document);
    if (!document.ReadStream(in))
        fuzz::Check(in.IsDamaged(), "a refused property block marks the stream damaged");
    return 0;
}
