#include "properties/CPropertySet.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"

namespace corv {
namespace {

bool IsTextKind(char kind) {
    return kind == kKindString || kind == kKindFilePath;
}

// String and file-path bodies have the same form, so either reader takes either.
bool BodiesMatch(char declared, char stored) {
    return declared == stored || (IsTextKind(declared) && IsTextKind(stored));
}

}  // namespace

CPropertyItem* CPropertySet::Add(std::unique_ptr<CPropertyItem> item) {
    const auto [it, inserted] = m_items.try_emplace(item->GetId(), std::move(item));
    return inserted ? it->second.get() : nullptr;
}

CPropertyItem* CPropertySet::Find(std::int32_t id) const {
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second.get();
}

void CPropertySet::SyncAll(bool toValue) {
    for (auto& [id, item] : m_items)
        item->Sync(toValue);
}

void CPropertySet::SaveAll(ISettingsStore& store) const {
    if (!m_autoSave)
        return;
    for (const auto& [id, item] : m_items) {
        if (item->IsPersistent())
            item->SaveToRegistry(store);
    }
}

void CPropertySet::ResetAll() {
    for (auto& [id, item] : m_items)
        item->ResetToDefault();
}

void CPropertySet::LoadAll(const ISettingsStore& store, bool intoEdit) {
    for (auto& [id, item] : m_items)
        item->LoadFromRegistry(store, intoEdit);
}

void CPropertySet::WriteStream(CDizWriteStream& out) const {
    for (const auto& [id, item] : m_items) {
        out.WriteBE(static_cast<std::uint32_t>(id), 4);
        item->WriteStream(out);
    }
    out.WriteBE(0, 4);
}

bool CPropertySet::ReadStream(CDizReadStream& in, CPropertySet* set) {
    for (;;) {
        const auto id = static_cast<std::int32_t>(in.ReadBE(4));
        if (in.IsDamaged())
            return false;
        if (id == 0)
            return true;
        CPropertyItem* item = set ? set->Find(id) : nullptr;
        if (item && item->GetKind() == kKindCommand)
            continue;  // a command's record is its id alone
        const int letterAt = in.Position();
        const char stored = static_cast<char>(in.ReadBE(1));
        in.SetPosition(letterAt);
        if (in.IsDamaged())
            return false;
        if (item && BodiesMatch(item->GetKind(), stored)) {
            item->ReadStream(in);
            continue;
        }
        // An id no longer declared, or one stored with another kind: step over its body by the stored kind, so
        // the declared value stays and the reader keeps its place.
        const auto skipped = MakeItemOfStoredKind(stored, id);
        if (!skipped) {
            in.MarkDamaged();
            return false;
        }
        skipped->ReadStream(in);
    }
}

}  // namespace corv
