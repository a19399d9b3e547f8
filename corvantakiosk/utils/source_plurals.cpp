/*
 * Supplies the English plural for counted source texts through Qt's translator chain. A null
 * result means "not mine", and Qt then asks the next translator or uses the source text.
 */
#include "corvantakiosk/utils/source_plurals.h"

#include <QCoreApplication>

namespace corvanta {

namespace {

const QString kPluralMark = QStringLiteral("(s)");

} // namespace

QString SourcePlurals::resolve(const QString &text, int n)
{
    QString resolved = text;
    return resolved.replace(kPluralMark, n == 1 ? QString() : QStringLiteral("s"));
}

QString SourcePlurals::translate(const char *, const char *sourceText, const char *, int n) const
{
    if (n < 0 || !sourceText)
        return {};
    const QString text = QString::fromUtf8(sourceText);
    if (!text.contains(kPluralMark))
        return {};
    // "%n" is still in the result; Qt puts the count in after the translator returns.
    return resolve(text, n);
}

void SourcePlurals::install()
{
    static SourcePlurals *installed = nullptr;
    if (installed || !QCoreApplication::instance())
        return;
    installed = new SourcePlurals(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
}

} // namespace corvanta
