#pragma once
// Qt key events for the computer-keyboard drum kit: our own table from Qt's key numbers to the virtual-key
// numbers the key assignment settings are stored in, and an application-wide event filter that offers every key
// press and release to the drum kit before normal dispatch.

#include <QObject>

namespace corv {

class CPcKeyboardInput;

// The virtual-key number of a Qt key; 0 for a key without one.
int VirtualKeyFromQtKey(int qtKey);

class CPcKeyboardFilter : public QObject {
public:
    explicit CPcKeyboardFilter(CPcKeyboardInput& input, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CPcKeyboardInput& m_input;
};

}  // namespace corv
