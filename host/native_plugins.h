#pragma once

#include "platform/embedding/engine_embedding.h"

// Connects every native plugin to a freshly made engine, once, in a fixed order.
void RegisterNativePlugins(KioskEngineRef engine);

// The same for an engine whose plugin registrars are looked up by name through `registrarFor`.
void RegisterNativePlugins(
    KioskPluginRegistrarRef (*registrarFor)(void *context, const char *name), void *context);
