#pragma once
// Reading a declared property set back as rows of id, kind and value, for the declaration tests.

#include <cstdio>
#include <map>
#include <string>

#include "properties/CPropertySet.h"

namespace corv::test {

struct TDeclared {
    std::int32_t id;
    char kind;
    std::string value;  // bools 0/1, numbers in decimal, doubles "%g", texts as they are, commands their command id
    bool operator==(const TDeclared&) const = default;
};

inline std::string DescribeValue(const CPropertyItem& item) {
    switch (item.GetKind()) {
        case kKindBool:
            return static_cast<const CPropertyItem_bool&>(item).GetValue() ? "1" : "0";
        case kKindInt:
            return std::to_string(static_cast<const CPropertyItem_int&>(item).GetValue());
        case kKindDword:
            return std::to_string(static_cast<const CPropertyItem_dword&>(item).GetValue());
        case kKindDouble: {
            char text[32];
            std::snprintf(text, sizeof text, "%g", static_cast<const CPropertyItem_double&>(item).GetValue());
            return text;
        }
        case kKindString:
            return static_cast<const CPropertyItem_string&>(item).GetValue();
        case kKindCommand:
            return std::to_string(static_cast<const CPropertyItem_command&>(item).GetCommandId());
        default:
            return "?";
    }
}

inline std::map<std::int32_t, TDeclared> Declared(const CPropertySet& set) {
    std::map<std::int32_t, TDeclared> rows;
    for (const auto& [id, item] : set.Items())
        rows[id] = {id, item->GetKind(), DescribeValue(*item)};
    return rows;
}

inline std::uint32_t Rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return red | (green << 8) | (blue << 16);
}

}  // namespace corv::test
