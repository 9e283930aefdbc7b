#pragma once
// The symbol hand-over is declared beside the score builder that implements it; the localizers reach it here.

#include "recognition/driver/ISymbolHandOver.h"
