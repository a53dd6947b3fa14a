// The start-up window's rules are inline in splash.hpp; this file keeps the unit's place
// in the core library.
#include "dialogs/splash.hpp"
