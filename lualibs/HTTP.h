// Script HTTP requests (the global function HTTP).
#pragma once

// Releases every request still in flight and unregisters its call result, so
// no completion can arrive once the module shuts down. No script is called.
void ReleaseHTTPRequests();
