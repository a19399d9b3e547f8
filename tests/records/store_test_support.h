#pragma once

#include "support/task_wait.h"
