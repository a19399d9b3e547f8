#pragma once

#include <QString>

// The build environment; its index orders the update feeds.
enum class Environment { production = 0, qa = 1, development = 2 };

// "Environment." followed by the value's name.
QString environmentText(Environment environment);
