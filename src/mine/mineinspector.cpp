/*
 * Out-of-line empty definition of the interface's virtual destructor.
 */
#include "mineinspector.h"

MineInspector::~MineInspector() = default;
