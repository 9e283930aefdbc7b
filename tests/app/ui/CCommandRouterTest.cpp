/*
 * Checks how a command id finds its handler and how menu actions follow the handler's state. The
 * router asks a function for the chain of targets and takes the first one that knows the id, both
 * for running and for updating. Bound actions send their id through the same path.
 */
#include "app/ui/CCommandRouter.h"

#include <gtest/gtest.h>

#include <QAction>

namespace corv {
namespace {

TEST(CCommandRouterTest, ViewDocumentFrameApplicationInThatOrder) {
    std::vector<std::string> handled;
    CCommandMap view, document, frame, application;
    view.On(1, [&] { handled.push_back("view 1"); });
    document.On(1, [&] { handled.push_back("document 1"); });
    // Command 1 is in the view's map too, so this handler runs only when the view is out of the
    // chain.
    document.On(
        2, [&] { handled.push_back("document 2"); }, [](CCmdUI& state) { state.SetCheck(1); });
    frame.On(
        3, [&] { handled.push_back("frame 3"); }, [](CCmdUI& state) { state.SetRadio(true); });
    application.On(
        4, [&] { handled.push_back("application 4"); }, [](CCmdUI& state) { state.Enable(false); });
    bool withView = true;
    // The chain is built on request, so flipping withView changes the routing without a new
    // router.
    CCommandRouter router([&] {
        std::vector<ICommandTarget*> chain{&document, &frame, &application};
        if (withView)
            chain.insert(chain.begin(), &view);
        return chain;
    });
    for (int id : {1, 2, 3, 4})
        EXPECT_TRUE(router.Route(id));
    EXPECT_FALSE(router.Route(99));
    withView = false;
    router.Route(1);
    EXPECT_EQ(handled, (std::vector<std::string>{"view 1", "document 2", "frame 3", "application 4", "document 1"}));

    // Command 1 has no update function; having a handler is enough to enable it.
    EXPECT_TRUE(router.Update(1).IsEnabled());
    EXPECT_EQ(router.Update(2).Check(), 1);
    EXPECT_TRUE(router.Update(3).IsRadio());
    EXPECT_FALSE(router.Update(4).IsEnabled());
    EXPECT_FALSE(router.Update(99).IsEnabled()) << "nobody handles it";
}

TEST(CCommandRouterTest, BoundActionsSendTheirIdAndFollowTheState) {
    CCommandMap application;
    int runs = 0;
    bool enabled = false;
    application.On(
        7, [&] { ++runs; },
        [&](CCmdUI& state) {
            state.Enable(enabled);
            state.SetCheck(enabled ? 1 : 0);
        });
    CCommandRouter router([&] { return std::vector<ICommandTarget*>{&application}; });
    QAction action;
    router.Bind(&action, 7);
    router.UpdateActions();
    EXPECT_FALSE(action.isEnabled());
    enabled = true;
    // The action does not watch the flag: its state changes only when the router is told to
    // update.
    router.UpdateActions();
    EXPECT_TRUE(action.isEnabled());
    EXPECT_TRUE(action.isChecked());
    // Qt ignores a trigger on a disabled action, so this has to follow the update that enabled it.
    action.trigger();
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace corv
