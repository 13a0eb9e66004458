/*
 * Cuts the name patterns out of a filter entry's parentheses and returns them trimmed, or nullopt
 * when the entry has no such part.
 */
#include "mainwindow/shellfilter.h"

#include <QRegularExpression>

std::optional<QStringList> shellFilterPatterns(const QString &entry)
{
    const qsizetype open = entry.indexOf(u'(');
    if (open < 0)
        return std::nullopt;
    // "Web (*.htm; *.php)" leaves "*.htm; *.php)", so chopped(1) below removes just the closing
    // parenthesis.
    const QString rest = entry.mid(open + 1).trimmed();
    if (!rest.endsWith(u')'))
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    QStringList patterns;
    for (const QString &part : rest.chopped(1).split(separators, Qt::SkipEmptyParts)) {
        const QString pattern = part.trimmed();
        // Blank pieces are dropped, so "All ()" gives an empty list and not nullopt.
        if (pattern.isEmpty())
            continue;
        // A name without a dot is a file too.
        patterns.append(pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    }
    return patterns;
}
