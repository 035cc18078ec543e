#pragma once
// Reaches up into core: the folder order must refuse this line.
#include "engine/core/scene.h"
