/*
 * Maps the Windows interface font, under its Latin and Chinese family names, to CJK fonts
 * installed here, and decides this once per process.
 */
#include "uifonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace UiFonts {

void ensureSubstitutes()
{
    // The static initializer runs once. Nothing is installed when the font exists or no candidate
    // does, and the candidates keep their listed order of preference.
    static const bool installed = [] {
        const QStringList families = QFontDatabase().families();
        if (families.contains(QStringLiteral("Microsoft YaHei")))
            return true;
        const QStringList candidates = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                                        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback")};
        QStringList substitutes;
        for (const QString &candidate : candidates) {
            if (families.contains(candidate))
                substitutes.append(candidate);
        }
        if (substitutes.isEmpty())
            return false;
        QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei"), substitutes);
        QFont::insertSubstitutions(QString::fromUtf8("微软雅黑"), substitutes);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace UiFonts
