/*
 * Maps error codes to their enumerator names, and registers the enum so queued signals can carry
 * it.
 */
#include "errordefine.h"

#include <QMetaEnum>

QString ErrorDefine::errorCodeName(int code)
{
    const char *name = QMetaEnum::fromType<ErrorCode>().valueToKey(code);
    return name ? QString::fromLatin1(name) : QString();
}

void ErrorDefine::registerMetaType()
{
    qRegisterMetaType<ErrorDefine::ErrorCode>("ErrorDefine::ErrorCode");
    qRegisterMetaType<ErrorDefine::ErrorCode>("ErrorCode");
}
