// The permissions library's shared operation.
#pragma once

// The address of the current server connection as the engine's net channel
// reports it, or null when there is none.
const char* GetCurrentServerAddress();
