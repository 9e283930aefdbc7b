// The program's one note auditioner.

#include "model/INoteAuditioner.h"

namespace corv {
namespace {

INoteAuditioner* g_auditioner = nullptr;

}  // namespace

void SetNoteAuditioner(INoteAuditioner* auditioner) {
    g_auditioner = auditioner;
}

INoteAuditioner* GetNoteAuditioner() {
    return g_auditioner;
}

}  // namespace corv
