#pragma once
// The letter and digit keys of a score pane: a key with a command in the score view's key table (digits the note
// values, letters the edit commands, Ctrl+1..3 the accidentals, Shift+1..6 the rests) runs that command through
// the program's router; other keys go on to the pane.

#include <QObject>

#include <functional>

namespace corv {

class CScoreViewKeyFilter : public QObject {
public:
    explicit CScoreViewKeyFilter(std::function<bool(int)> route, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(int)> m_route;
};

}  // namespace corv
