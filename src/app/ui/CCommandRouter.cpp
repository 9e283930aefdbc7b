/*
 * Offers a command id to a chain of targets and stops at the first that answers true, both for
 * running the command and for asking its state. The chain is fetched anew for each request, so it
 * follows the current targets. Bound actions feed their triggers into Route, and UpdateActions
 * copies the states back to them.
 */
#include "app/ui/CCommandRouter.h"

#include <QAction>
#include <QPointer>
#include <QTimer>

namespace corv {

namespace {

// The dynamic property that carries a bound action's command id.
constexpr const char* kCommandProperty = "corvCommand";

}  // namespace

void CCommandMap::On(int id, Handler handler, Updater updater) {
    m_entries[id] = {std::move(handler), std::move(updater)};
}

bool CCommandMap::OnCommand(int id) {
    const auto found = m_entries.find(id);
    // An entry with an empty handler lets the command pass on to the next target, though
    // OnUpdateCommand still claims its state.
    if (found == m_entries.end() || !found->second.handler)
        return false;
    found->second.handler();
    return true;
}

bool CCommandMap::OnUpdateCommand(CCmdUI& state) {
    const auto found = m_entries.find(state.Id());
    if (found == m_entries.end())
        return false;
    // Enabled before the updater runs, so that the updater can still disable the command.
    state.Enable(true);
    if (found->second.updater)
        found->second.updater(state);
    return true;
}

bool CCommandRouter::Route(int id) {
    for (ICommandTarget* target : m_chain())
        if (target != nullptr && target->OnCommand(id))
            return true;
    return false;
}

CCmdUI CCommandRouter::Update(int id) {
    CCmdUI state(id);
    for (ICommandTarget* target : m_chain())
        if (target != nullptr && target->OnUpdateCommand(state))
            break;
    return state;
}

void CCommandRouter::Bind(QAction* action, int id) {
    m_actions.emplace_back(action, id);
    action->setProperty(kCommandProperty, id);
    QObject::connect(action, &QAction::triggered, action, [this, id] { Route(id); });
}

int CCommandRouter::CommandOf(const QAction* action) {
    return action != nullptr ? action->property(kCommandProperty).toInt() : 0;
}

void CCommandRouter::UpdateActions() {
    for (auto& [action, id] : m_actions) {
        const CCmdUI state = Update(id);
        action->setEnabled(state.IsEnabled());
        if (state.Check() >= 0) {
            action->setCheckable(true);
            // setChecked does not emit triggered, so updating the mark does not run the command.
            action->setChecked(state.Check() == 1);
        }
        if (state.Text())
            action->setText(QString::fromStdString(*state.Text()));
    }
    for (const auto& updater : m_updaters)
        updater();
}

void CCommandRouter::StartIdleUpdates(QObject* owner) {
    auto* timer = new QTimer(owner);
    timer->setInterval(250);
    QObject::connect(timer, &QTimer::timeout, owner, [this] { UpdateActions(); });
    timer->start();
}

}  // namespace corv
