#pragma once
// The letter and digit keys of a score pane: a key with a command in the score view's key table (digits the note
// values, letters the edit commands, Ctrl+1..3 the accidentals, Shift+1..6 the rests) runs that command through
// the program's router; other keys go on to the pane.

#include <QObject>

#include <functional>

namespace corv {

class CScoreViewKeyFilter : public QObject {
public:
    // `route` runs a key's command; while `stepAside` answers true (a text is being typed in place) every key
    // goes on to the pane.
    CScoreViewKeyFilter(std::function<bool(int)> route, std::function<bool()> stepAside, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(int)> m_route;
    std::function<bool()> m_stepAside;
};

}  // namespace corv
