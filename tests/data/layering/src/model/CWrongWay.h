#pragma once
// Includes only what the score links.
#include "base/KindCode.h"
#include "platform/FileIo.h"
