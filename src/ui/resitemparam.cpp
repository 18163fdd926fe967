/*
 * Registers ResItemParam so Qt can carry it in queued signals.
 */
#include "resitemparam.h"

void ResItemParam::registerMetaType()
{
    qRegisterMetaType<ResItemParam>("ResItemParam");
}
