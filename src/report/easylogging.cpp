// The logging library ships as one source file; it is compiled once here,
// together with the one definition of its global storage.
#include <easylogging++.cc>

INITIALIZE_EASYLOGGINGPP
