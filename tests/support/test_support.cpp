// Test support is mostly header-only fakes; this unit gives the library a body.
#include "support/manual_clock.h"
#include "support/memory_preference_store.h"
#include "support/memory_secure_store.h"
