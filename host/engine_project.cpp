/*
 * Turns one data folder into the start-up settings handed to the engine embedding. The constructor
 * derives three paths from the folder, and EngineProperties lends them out as raw C pointers
 * without copying any text.
 */
#include "engine_project.h"

EngineProject::EngineProject(const std::wstring &dataFolder)
    : assetsPath(dataFolder + L"\\app_assets")
    , icuDataPath(dataFolder + L"\\icudtl.dat")
    , aotLibraryPath(dataFolder + L"\\app.so")
{ }

KioskEngineProperties EngineProject::EngineProperties(
    std::vector<const char *> &argumentPointers) const
{
    argumentPointers.clear();
    for (const std::string &argument : entrypointArguments)
        argumentPointers.push_back(argument.c_str());

    // Zeroed first, so a field not set below reaches the engine as zero or null.
    KioskEngineProperties properties {};
    properties.assets_path = assetsPath.c_str();
    properties.icu_data_path = icuDataPath.c_str();
    properties.aot_library_path = aotLibraryPath.c_str();
    properties.entrypoint = entrypoint.empty() ? nullptr : entrypoint.c_str();
    properties.entrypoint_argc = static_cast<int>(argumentPointers.size());
    properties.entrypoint_argv = argumentPointers.empty() ? nullptr : argumentPointers.data();
    properties.render_option = renderOption;
    properties.scheduling_option = schedulingOption;
    return properties;
}
