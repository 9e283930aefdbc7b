#pragma once
// A small model for the tests of the undo framework: named integer cells, and an atom operation that sets one
// cell from an old to a new value. A cell that does not exist stands for an object that is gone; an execution
// log shows the order operations ran in.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/COperation.h"
#include "base/IEditDocument.h"

namespace corv::test {

struct TCellModel {
    std::map<std::string, int> cells;
    std::vector<std::string> log;  // "cell=value" per execution
};

class COpSetCell : public CAtomOperation {
public:
    // Captures the cell's current value (0 when it is missing) as the old value.
    COpSetCell(TCellModel& model, std::string cell, int value, std::int32_t mergeKind = 0)
        : CAtomOperation(mergeKind), m_model(model), m_cell(std::move(cell)), m_new(value) {
        const auto found = model.cells.find(m_cell);
        m_old = found == model.cells.end() ? 0 : found->second;
    }

    bool Execute() override {
        const auto found = m_model.cells.find(m_cell);
        if (found == m_model.cells.end())
            return false;
        found->second = m_new;
        m_model.log.push_back(m_cell + "=" + std::to_string(m_new));
        return true;
    }
    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override {
        auto inverse = std::make_unique<COpSetCell>(m_model, m_cell, m_old, GetMergeKind());
        inverse->m_old = m_new;
        return inverse;
    }
    void SetDocument(IEditDocument* document) override { m_document = document; }
    bool IsSameTarget(const CAtomOperation& other) const override {
        const auto* cell = dynamic_cast<const COpSetCell*>(&other);
        return CAtomOperation::IsSameTarget(other) && cell && cell->m_cell == m_cell;
    }
    // Keyed by the cell as well, so that a group looks for partners among the changes of one cell only.
    std::uint64_t GetMergeKey() const override {
        return MixMergeKey(CAtomOperation::GetMergeKey(), std::hash<std::string>{}(m_cell));
    }
    bool CanMerge(const COperation& other) const override {
        const auto* cell = dynamic_cast<const COpSetCell*>(&other);
        return cell && IsSameTarget(*cell) && cell->m_old == m_new;
    }
    bool Merge(const COperation& other) override {
        m_new = static_cast<const COpSetCell&>(other).m_new;
        return true;
    }

    const std::string& GetCell() const { return m_cell; }
    int GetOld() const { return m_old; }
    int GetNew() const { return m_new; }
    IEditDocument* GetBoundDocument() const { return m_document; }

private:
    TCellModel& m_model;
    std::string m_cell;
    int m_new;
    int m_old = 0;
    IEditDocument* m_document = nullptr;
};

// A document that counts what the recorder and the history tell it.
class CCountingDocument : public IEditDocument {
public:
    bool HasScore() override { return m_hasScore; }
    void SetModified(bool modified) override { m_modified = modified; }
    void OnEditAction() override { ++m_actions; }

    bool m_hasScore = true;
    bool m_modified = false;
    int m_actions = 0;
};

}  // namespace corv::test
