#pragma once

// Resource ids of the host program, shared by the resource script and the code.
#define IDI_APP_ICON 101
