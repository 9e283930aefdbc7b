// View > Show: the score's display options, kept in the document's properties. Part names and lyrics are radio
// groups, and Measure Numbers a switch that remembers its last choice (every
// staff or every measure) so that switching it on again restores that choice.

#include "app/main/ScoreViewOptions.h"

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CStatusPaneStates.h"
#include "app/ui/CCommandRouter.h"
#include "layout/ViewMode.h"
#include "model/CScore.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "view/CCorvanelle4View.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QToolBar>
#include <QWidget>

#include <utility>

namespace corv {

namespace {

// Property numbers on the document's IPropertiesOwner. kSettingLastMeasureNumbers goes through the
// Setting calls, the others through the Pref calls, so the two kinds must not be mixed.
constexpr std::int32_t kDocPartNames = 8240;
constexpr std::int32_t kDocMeasureNumbers = 8243;
constexpr std::int32_t kSettingLastMeasureNumbers = 8299;
constexpr std::int32_t kDocLyrics = 8247;
constexpr std::int32_t kDocRhythmErrors = 8252;

// The Part Names items and the value each sets.
constexpr std::pair<int, std::int32_t> kPartNameItems[] = {
    {kCmdPartNamesAndAbbreviations, 0}, {kCmdPartNamesOnly, 1},
    {kCmdPartAbbreviationsOnly, 2},     {kCmdPartNumbers, 4},
    {kCmdPartNamesHidden, 5},           {kCmdFirstSystemAbbreviations, 3}};

}  // namespace

// Builds the menus and ties each item to a command number; what an item does and how it is marked
// comes from BindScoreViewOptions, which shares no more than those numbers with it. Active Staff
// and Align to bottom are placed here but not registered there.
void AddScoreViewOptionItems(CCommandRouter& router, QMenu& view) {
    QMenu* show = view.addMenu(QStringLiteral("&Show"));
    QMenu* names = show->addMenu(QStringLiteral("Part &Names"));
    const std::pair<const char*, int> nameItems[] = {
        {"Part Names and Abbreviations", kCmdPartNamesAndAbbreviations},
        {"Part Names Only", kCmdPartNamesOnly},
        {"Part Abbreviations Only", kCmdPartAbbreviationsOnly},
        {"Part Numbers", kCmdPartNumbers},
        {"Do Not Show", kCmdPartNamesHidden},
        {"1st System Abbreviations", kCmdFirstSystemAbbreviations},
    };
    for (const auto& [text, id] : nameItems)
        router.Bind(names->addAction(QString::fromUtf8(text)), id);
    router.Bind(show->addAction(QStringLiteral("&Measure Numbers")), kCmdMeasureNumbers);
    QMenu* lyrics = show->addMenu(QStringLiteral("&Lyric Appearance"));
    router.Bind(lyrics->addAction(QStringLiteral("Show and Print")), kCmdLyricsShown);
    router.Bind(lyrics->addAction(QStringLiteral("Don't show or print")), kCmdLyricsHidden);
    router.Bind(show->addAction(QStringLiteral("&Error Measures")), kCmdErrorMeasures);
    router.Bind(show->addAction(QStringLiteral("&Active Staff")), kCmdActiveStaff);
    QMenu* chords = show->addMenu(QStringLiteral("&Chord Symbols"));
    router.Bind(chords->addAction(QStringLiteral("Align to bottom")), CCorvanelle4View::kCmdAlignChordSymbols);
    QMenu* modes = view.addMenu(QStringLiteral("View M&ode"));
    const std::pair<const char*, int> modeItems[] = {{"&Horizontal", kCmdViewHorizontal},
                                                     {"&Vertical", kCmdViewVertical},
                                                     {"&Facing", kCmdViewFacing},
                                                     {"&Long View", kCmdViewLongView}};
    for (const auto& [text, id] : modeItems)
        router.Bind(modes->addAction(QString::fromUtf8(text)), id);
}

// Registers a pair of handlers for each command: one runs it, the other sets the item's enabled
// and marked state. They ask `active` again at each call, so they follow the document that is
// active then and not the one at binding time.
void BindScoreViewOptions(CCommandMap& commands, std::function<CCorvanelle4Doc*()> active) {
    // The active score document's properties, null without one.
    const auto properties = [active]() -> IPropertiesOwner* {
        CCorvanelle4Doc* document = active();
        return document != nullptr && document->IsScoreDocument() ? document->GetDocumentProperties() : nullptr;
    };
    // Repagination comes before the views are updated, so that they are told of the change once
    // the new layout stands.
    const auto refresh = [active](bool repaginate) {
        CCorvanelle4Doc* document = active();
        if (document == nullptr)
            return;
        if (CScore* score = document->GetScore(); score != nullptr && repaginate)
            score->Repaginate();
        document->UpdateAllViews(nullptr, 0);
    };
    // A radio item that sets an int property to a value.
    const auto valueItem = [&](int id, std::int32_t property, std::int32_t value, bool repaginate) {
        // This helper borrows the locals by reference, which is sound because it is called only
        // within this function. The handlers it registers run later, so they copy `properties`,
        // `refresh` and the numbers.
        commands.On(
            id,
            [properties, refresh, property, value, repaginate] {
                if (IPropertiesOwner* owner = properties()) {
                    owner->SetPrefInt(property, value);
                    refresh(repaginate);
                }
            },
            [properties, property, value](CCmdUI& state) {
                IPropertiesOwner* owner = properties();
                state.Enable(owner != nullptr);
                // With no owner the item is both disabled and unmarked, and the null test must
                // come first as it guards the read.
                state.SetRadio(owner != nullptr && owner->GetPrefInt(property) == value);
            });
    };
    // The values do not follow the menu's order: Part Numbers stores 4 and Do Not Show 5, while
    // the last item stores 3. A new choice needs its value in kPartNameItems as well as a menu
    // row. Changing it updates the views without repaginating.
    for (const auto& [id, value] : kPartNameItems)
        valueItem(id, kDocPartNames, value, false);
    // The property counts the hidden state: 0 shows the lyrics and 1 hides them. Unlike the part
    // names, this choice lays the pages out again.
    valueItem(kCmdLyricsShown, kDocLyrics, 0, true);
    valueItem(kCmdLyricsHidden, kDocLyrics, 1, true);
    commands.On(
        kCmdMeasureNumbers,
        [properties, refresh] {
            IPropertiesOwner* owner = properties();
            if (owner == nullptr)
                return;
            // The current value decides the direction. With 2 shown, the first call stores 2 as
            // the last choice and sets the property to 0; the next call finds 0 and puts the 2
            // back.
            const std::int32_t shown = owner->GetPrefInt(kDocMeasureNumbers);
            if (shown != 0) {
                owner->SetSettingInt(kSettingLastMeasureNumbers, shown);
                owner->SetPrefInt(kDocMeasureNumbers, 0);
            } else {
                owner->SetPrefInt(kDocMeasureNumbers, owner->GetSettingInt(kSettingLastMeasureNumbers));
            }
            refresh(false);
        },
        [properties](CCmdUI& state) {
            IPropertiesOwner* owner = properties();
            state.Enable(owner != nullptr);
            state.SetCheck(owner != nullptr && owner->GetPrefInt(kDocMeasureNumbers) != 0 ? 1 : 0);
        });
    // Play as written: the bars play as their notes add up rather than as the time signature says.
    commands.On(
        kCmdPlayAsWritten,
        [properties, active, refresh] {
            IPropertiesOwner* owner = properties();
            if (owner == nullptr)
                return;
            // Only 1 counts as on: from any other value the command sets 1, and the state handler
            // below tests for the same 1.
            owner->SetPrefInt(kPropPlayAsWritten, owner->GetPrefInt(kPropPlayAsWritten) == 1 ? 0 : 1);
            // An owner was found just above, which takes an active document, so the pointer is not
            // tested again; the score still can be null. The event times are worked out after the
            // property has its new value, and the views are updated last.
            if (CScore* score = active()->GetScore()) {
                score->RecalcEventTimes();
                score->SyncLockToTimeSignature();
            }
            refresh(false);
        },
        [properties](CCmdUI& state) {
            IPropertiesOwner* owner = properties();
            state.Enable(owner != nullptr);
            state.SetCheck(owner != nullptr && owner->GetPrefInt(kPropPlayAsWritten) == 1 ? 1 : 0);
        });
    // The view modes: how the pages are laid side by side, one below the other, in pairs or as one long page.
    const std::pair<int, ViewMode> viewModes[] = {{kCmdViewHorizontal, ViewMode::Horizontal},
                                                  {kCmdViewVertical, ViewMode::Vertical},
                                                  {kCmdViewFacing, ViewMode::Facing},
                                                  {kCmdViewLongView, ViewMode::LongView}};
    for (const auto& [id, mode] : viewModes) {
        // The mode belongs to the score itself and not to the document's properties, hence a
        // lookup of its own in place of `properties`.
        const auto score = [active]() -> CScore* {
            CCorvanelle4Doc* document = active();
            return document != nullptr && document->IsScoreDocument() ? document->GetScore() : nullptr;
        };
        // The names `id` and `mode` are structured bindings, which a plain capture does not accept
        // before C++20; the form `mode = mode` copies them into the handler.
        commands.On(
            id,
            [score, refresh, mode = mode] {
                // Choosing the mode already in force does nothing, which spares the views an
                // update.
                if (CScore* current = score(); current != nullptr && current->GetViewMode() != mode) {
                    current->SetViewMode(mode);
                    refresh(false);
                }
            },
            [score, mode = mode, id = id](CCmdUI& state) {
                CScore* current = score();
                state.Enable(current != nullptr);
                const bool on = current != nullptr && current->GetViewMode() == mode;
                // Long View carries a check mark, the three other modes a radio mark, though the
                // four exclude one another by comparing with the same stored mode.
                if (id == kCmdViewLongView)
                    state.SetCheck(on ? 1 : 0);
                else
                    state.SetRadio(on);
            });
    }
    commands.On(
        kCmdErrorMeasures,
        [properties, refresh] {
            if (IPropertiesOwner* owner = properties()) {
                owner->SetPrefBool(kDocRhythmErrors, !owner->GetPrefBool(kDocRhythmErrors));
                refresh(false);
            }
        },
        [properties](CCmdUI& state) {
            IPropertiesOwner* owner = properties();
            state.Enable(owner != nullptr);
            state.SetCheck(owner != nullptr && owner->GetPrefBool(kDocRhythmErrors) ? 1 : 0);
        });
}

// Finds the button by its command number, not by its text, which ShowVoiceOnButton changes.
// Answers null when the tool box has no such action, and both functions below allow for that.
QAction* VoiceButton(const QToolBar& scoreBox) {
    for (QAction* action : scoreBox.actions())
        if (CCommandRouter::CommandOf(action) == CCorvanelle4View::kCmdVoiceColor)
            return action;
    return nullptr;
}

void ShowVoiceOnButton(const QToolBar& scoreBox, int voice) {
    QAction* button = VoiceButton(scoreBox);
    if (button == nullptr)
        return;
    QPixmap swatch(16, 16);
    // The colour is asked for with the number as given, also outside 1 to 4, where the text falls
    // back to "All".
    swatch.fill(CCorvanelle4View::VoiceColour(voice));
    button->setIcon(QIcon(swatch));
    button->setText(voice >= 1 && voice <= 4 ? QStringLiteral("Voice %1").arg(voice) : QStringLiteral("All"));
}

std::optional<QPoint> VoiceMenuPoint(const QToolBar& scoreBox) {
    QAction* button = VoiceButton(scoreBox);
    // A tool bar keeps actions apart from the widgets that show them, so the action may exist
    // while it has no widget here.
    QWidget* shown = button != nullptr ? scoreBox.widgetForAction(button) : nullptr;
    if (shown == nullptr || !shown->isVisible())
        return std::nullopt;
    // The corner is taken in the widget's own coordinates and then mapped to the screen. For a
    // button 24 pixels high it is (0, 23), as QRect's bottom is the last row inside.
    return shown->mapToGlobal(shown->rect().bottomLeft());
}

}  // namespace corv
