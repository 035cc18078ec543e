#pragma once
// Reaching down into base is allowed.
#include "engine/base/clock.h"
