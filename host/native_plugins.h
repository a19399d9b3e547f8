#pragma once

#include "platform/embedding/engine_embedding.h"

// Connects every native plugin to a freshly made engine, once, in a fixed order.
void RegisterNativePlugins(KioskEngineRef engine);
