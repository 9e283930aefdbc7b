// The articulation tests at a stem's ends. Until the shape finders are written every test finds nothing.

#include "recognition/notes/Articulations.h"

namespace corv {

unsigned TestFermata(const CRleImage&, const TMarkSearch&, TTransferBuffers&, TRect32&, TRect32&) {
    return 0;
}
unsigned TestBowings(const CRleImage&, const TMarkSearch&, TTransferBuffers&, TRect32&, TRect32&) {
    return 0;
}
unsigned TestAccent(const CRleImage&, const TMarkSearch&, TTransferBuffers&, TRect32&, TRect32&) {
    return 0;
}
unsigned TestMarcato(const CRleImage&, const TMarkSearch&, bool, TTransferBuffers&, TRect32&, TRect32&) {
    return 0;
}
unsigned TestTenuto(const CRleImage&, const TMarkSearch&, TTransferBuffers&, TRect32&, TRect32&) {
    return 0;
}
unsigned TestStaccato(const CRleImage&, const TMarkSearch&, TTransferBuffers&, TRect32&, TRect32&) {
    return 0;
}

}  // namespace corv
