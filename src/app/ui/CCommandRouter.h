#pragma once
// Commands by numeric id: a menu item, tool-box button or accelerator sends its id, and the router offers it to
// the active view, its document, its frame and the application, in that order, until one handles it. The same
// order answers "is this command enabled, checked, a selected radio item?" through CCmdUI; the idle driver asks
// it for every bound action. The main window owns the router.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QObject;
class QTimer;

namespace corv {

// The state of one command as its update handler sets it.
class CCmdUI {
public:
    explicit CCmdUI(int id) : m_id(id) {}
    int Id() const { return m_id; }
    void Enable(bool enabled = true) { m_enabled = enabled; }
    // 0 unchecked, 1 checked.
    void SetCheck(int check = 1) {
        m_check = check;
        m_radio = false;
    }
    void SetRadio(bool on = true) {
        m_check = on ? 1 : 0;
        m_radio = true;
    }
    // The menu text of the command ("&Undo Paste\tCtrl+Z"), for commands whose text follows the state.
    void SetText(std::string text) { m_text = std::move(text); }
    bool IsEnabled() const { return m_enabled; }
    int Check() const { return m_check; }
    bool IsRadio() const { return m_radio; }
    const std::optional<std::string>& Text() const { return m_text; }

private:
    int m_id;
    std::optional<std::string> m_text;  // none: the handler said nothing about the text
    bool m_enabled = false;             // nobody handles it: disabled
    int m_check = -1;                   // -1: the handler said nothing about checking
    bool m_radio = false;
};

// One link of the chain: answers false for ids it does not handle.
class ICommandTarget {
public:
    virtual ~ICommandTarget() = default;
    virtual bool OnCommand(int id) = 0;
    virtual bool OnUpdateCommand(CCmdUI& state) = 0;
};

// A command target built from a table of handlers, for targets that prefer registering lambdas.
class CCommandMap : public ICommandTarget {
public:
    using Handler = std::function<void()>;
    using Updater = std::function<void(CCmdUI&)>;
    // Without an updater the command is enabled whenever this target is in the chain.
    void On(int id, Handler handler, Updater updater = {});
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& state) override;

private:
    struct TEntry {
        Handler handler;
        Updater updater;
    };
    std::map<int, TEntry> m_entries;
};

class CCommandRouter {
public:
    using ChainProvider = std::function<std::vector<ICommandTarget*>()>;

    // `chain` answers the current targets, view first and application last (null entries are skipped).
    explicit CCommandRouter(ChainProvider chain) : m_chain(std::move(chain)) {}

    // True when a target handled the command.
    bool Route(int id);
    CCmdUI Update(int id);
    // The action sends `id` when triggered and follows the command's state on every UpdateActions.
    void Bind(QAction* action, int id);
    // The command a bound action sends, 0 for an action that was never bound.
    static int CommandOf(const QAction* action);
    void UpdateActions();
    // Runs after the bound actions on every UpdateActions: controls that are not actions (tool-box buttons)
    // follow their commands' states here.
    void AddUpdater(std::function<void()> updater) { m_updaters.push_back(std::move(updater)); }
    // The idle driver: updates the bound actions whenever the event loop has gone idle (a zero timer).
    void StartIdleUpdates(QObject* owner);

private:
    ChainProvider m_chain;
    std::vector<std::pair<QAction*, int>> m_actions;
    std::vector<std::function<void()>> m_updaters;
};

}  // namespace corv
