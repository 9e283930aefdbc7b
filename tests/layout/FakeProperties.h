#pragma once
// A property store for drawing tests: a preference set holding only the items a test adds; every other id is
// missing and answers the store's fallback (-1, false, "error", 0).

#include "properties/IPropertiesOwner.h"

#include <string>

namespace corv::test {

class CTestProperties : public IPropertiesOwner {
public:
    CTestProperties() { NewPreferenceSet(false); }
    void Int(int id, int value) { AddInt(id, false, value); }
    void Bool(int id, bool value) { AddBool(id, false, value); }
    void String(int id, std::string value) { AddString(id, false, std::move(value)); }
    void Dword(int id, std::uint32_t value) { AddDword(id, false, value); }
};

}  // namespace corv::test
