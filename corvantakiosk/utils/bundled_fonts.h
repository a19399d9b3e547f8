#pragma once

#include <QString>
#include <QStringList>

namespace corvanta {

// Registers the fonts shipped in the assets' "fonts" folder (Quicksand, Inter, Alfa Slab One,
// Material Icons) with the toolkit, so that screens find them by family name on machines that
// lack them. Returns the families added; a file that does not load is written to the diagnostic
// output. The caller then lets the theme check its families (AppTheme::applyFonts).
QStringList loadBundledFonts(const QString &assetsPath);

} // namespace corvanta
