#pragma once
// The driver links the raster library: allowed.
#include "imaging/RasterImage.h"
