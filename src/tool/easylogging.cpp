// The logging library ships as one source file; it is compiled once here.
#include <easylogging++.cc>
