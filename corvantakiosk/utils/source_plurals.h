#pragma once

#include <QTranslator>

namespace corvanta {

// The plural rule of the texts as written in the source (English): a counted text marks its
// plural ending as "(s)" (tr("%n item(s)", nullptr, n)), and this translator writes it out as
// "1 item" or "2 items". Installed once per process before the first screen; a translation of
// another language installed later takes precedence.
class SourcePlurals : public QTranslator
{
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText,
        const char *disambiguation = nullptr, int n = -1) const override;

    // The source text `text` for the count `n`: "(s)" dropped for one, "s" otherwise.
    static QString resolve(const QString &text, int n);
    // Installs the process's one instance on the application; a second call does nothing.
    static void install();
};

} // namespace corvanta
