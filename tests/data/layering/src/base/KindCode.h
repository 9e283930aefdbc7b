#pragma once
// A lower layer that includes the one above it, and a header beside it by its bare name.
#include "KindOrder.h"
#include "model/CScore.h"
