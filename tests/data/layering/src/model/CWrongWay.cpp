// A score file that reaches up into the recognition driver: the layering check must refuse it.
#include "model/CWrongWay.h"

#include "base/KindCode.h"
#include "recognition/driver/CRleImage.h"
