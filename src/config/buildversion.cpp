#include "buildversion.h"

#include <cstring>

// Written, not const: the contents are read from the mapped file at run
// time, never folded into the readers by the compiler, so a stamped file
// shows its new version everywhere.
extern "C" {
char haloscape_version_stamp[sizeof(BuildVersion::StampMarker) - 1 + BuildVersion::StampCapacity] =
    "@(#)haloscape-version:" HALOSCAPE_VERSION;
}

static_assert(sizeof("@(#)haloscape-version:") == sizeof(BuildVersion::StampMarker),
              "the stamp must start with the marker");
static_assert(sizeof(HALOSCAPE_VERSION) <= BuildVersion::StampCapacity, "the version does not fit its stamp");

QString BuildVersion::text()
{
    const char *version = haloscape_version_stamp + sizeof(StampMarker) - 1;
    return QString::fromLatin1(version, static_cast<int>(strnlen(version, StampCapacity - 1)));
}
