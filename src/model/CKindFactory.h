#pragma once
// Turns a record's kind code into a new, empty object of its class. The score's own table (every kind a
// document may hold) is ScoreKindFactory(); tests build tables of their own.

#include <map>
#include <memory>
#include <type_traits>

#include "model/CScoreObject.h"

namespace corv {

class CKindFactory {
public:
    using TCreator = std::unique_ptr<CScoreObject> (*)(TKindCode kind, TObjectId id);

    void Register(TKindCode kind, TCreator creator) { m_creators[kind] = creator; }
    bool Knows(TKindCode kind) const { return m_creators.count(kind) != 0; }
    // A new object of the kind with the record's id; null for a kind the table lacks.
    std::unique_ptr<CScoreObject> Create(TKindCode kind, TObjectId id) const;

    // Creator for a class constructed from (id), or from (kind, id) when one class serves several kinds.
    template <typename T>
    static std::unique_ptr<CScoreObject> Make(TKindCode kind, TObjectId id) {
        if constexpr (std::is_constructible_v<T, TKindCode, TObjectId>)
            return std::make_unique<T>(kind, id);
        else
            return std::make_unique<T>(id);
    }

private:
    std::map<TKindCode, TCreator> m_creators;
};

// The kinds a score document holds, read by every document load, clone and paste.
const CKindFactory& ScoreKindFactory();

}  // namespace corv
