#pragma once

#include "platform/embedding/engine_embedding.h"

#include <cstdint>
#include <string>
#include <vector>

// The start-up description that the engine loads the application module from: where the
// asset bundle, the ICU data and the module lie, and the arguments of the module's entry.
class EngineProject
{
public:
    // dataFolder: the folder, relative to the program, that holds the three.
    explicit EngineProject(const std::wstring &dataFolder);

    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring aotLibraryPath;
    std::string entrypoint; // empty: the module's default entry
    std::vector<std::string> entrypointArguments; // UTF-8
    int32_t renderOption = 0;
    int32_t schedulingOption = 0;

    // The engine embedding's form of this description. It points into this object and into
    // argumentPointers, which must outlive its use.
    KioskEngineProperties EngineProperties(std::vector<const char *> &argumentPointers) const;
};
