#pragma once
// The property dialogs a Properties-mode click opens, as the score editor asks for them: each shows the values
// handed in, lets the user change them and answers true for OK (the values then hold what the user chose) or
// false for Cancel. The window layer implements it with the dialog widgets; tests implement it with a script.
// Settings() is the application's store of the defaults the dialogs read and write.

#include "editor/StaffPropValues.h"
#include "editor/SymbolPropertyValues.h"

namespace corv {

class IPropertiesOwner;

class IPropertyDialogs {
public:
    virtual ~IPropertyDialogs() = default;
    virtual IPropertiesOwner& Settings() = 0;

    virtual bool Arpeggio(TArpeggioPropValues& values) = 0;
    virtual bool Barline(TBarlinePropValues& values) = 0;
    virtual bool KeySignature(TKeySignaturePropValues& values) = 0;
    virtual bool TimeSignature(TTimeSignaturePropValues& values) = 0;
    virtual bool Trill(TTrillPropValues& values) = 0;
    virtual bool Tuplet(TTupletPropValues& values) = 0;
    virtual bool ValueDialog(CDynaChunkPropValues& values) = 0;
    virtual bool StemDialog(TStemPropValues& values) = 0;
    virtual bool Tempo(CTempoValues& values) = 0;
    virtual bool Expression(TExpressionValues& values) = 0;
    // The bar count of a multiple-measure rest.
    virtual bool MultiRest(int& bars) = 0;
    // A staff's visibility, spacing, measures per line and type.
    virtual bool StaffDialog(TStaffPropValues& values) = 0;
};

}  // namespace corv
