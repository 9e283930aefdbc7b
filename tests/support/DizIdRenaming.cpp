#include "support/DizIdRenaming.h"

#include <algorithm>
#include <cstddef>
#include <map>

#include "base/CDizReadStream.h"
#include "base/DizFormat.h"

namespace corv::test {
namespace {

std::vector<TDizRecord> Records(const std::vector<std::uint8_t>& file) {
    std::vector<TDizRecord> records;
    CDizReadStream in(file);
    in.ReadHeader();
    TDizRecord record;
    while (in.BeginRecord(record)) {
        records.push_back(record);
        in.EndRecord(record);
    }
    return records;
}

std::uint32_t BE32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

std::string KindText(TKindCode kind) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += static_cast<char>((kind >> shift) & 0xFF);
    return text;
}

}  // namespace

std::string DifferenceBeyondIds(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second) {
    if (first.size() != second.size())
        return "sizes differ: " + std::to_string(first.size()) + " and " + std::to_string(second.size());
    if (first.size() < kDizHeaderSize || !std::equal(first.begin(), first.begin() + kDizHeaderSize, second.begin()))
        return "file headers differ";
    const std::vector<TDizRecord> a = Records(first);
    const std::vector<TDizRecord> b = Records(second);
    if (a.size() != b.size())
        return "record counts differ";
    std::map<std::uint32_t, std::uint32_t> renamed;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].length != b[i].length || a[i].start != b[i].start)
            return "record " + std::to_string(i) + " (" + KindText(a[i].kind) + ") differs in kind or length";
        const auto [at, inserted] = renamed.emplace(a[i].id, b[i].id);
        if (!inserted && at->second != b[i].id)
            return "id " + std::to_string(a[i].id) + " is renamed two ways";
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto start = static_cast<std::size_t>(a[i].start + kDizRecordHeaderSize);
        const auto end = static_cast<std::size_t>(a[i].start + a[i].length);
        for (std::size_t at = start; at < end;) {
            if (first[at] == second[at]) {
                ++at;
                continue;
            }
            // A differing byte must lie in a four-byte field holding an id and its new name; the bytes of
            // the field before `at` already agreed.
            bool isId = false;
            for (std::size_t field = at >= start + 3 ? at - 3 : start; field <= at && field + 4 <= end; ++field) {
                const auto found = renamed.find(BE32(first, field));
                if (found != renamed.end() && found->second == BE32(second, field)) {
                    at = field + 4;
                    isId = true;
                    break;
                }
            }
            if (!isId)
                return "record " + std::to_string(i) + " (" + KindText(a[i].kind) + ") differs at body offset " +
                       std::to_string(at - start);
        }
    }
    return {};
}

}  // namespace corv::test
