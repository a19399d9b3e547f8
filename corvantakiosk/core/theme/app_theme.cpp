/*
 * Decides which colour theme and which layout mode are in force and tells QML when either changes.
 * The theme follows from the mode and the application palette; the layout follows from the size of
 * the top-level window. An event filter on the application object feeds both: palette changes lead
 * to update(), window events to setWindowSize(), and each emits its signal only on a real change.
 * Text styles, tokens and the font check read from the same process-wide object, which should
 * first be asked for after the application object exists, because the filter is installed only in
 * the constructor.
 */
#include "corvantakiosk/core/theme/app_theme.h"

#include "corvantakiosk/utils/diagnostics.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QPalette>
#include <QResizeEvent>
#include <QWindow>

namespace corvanta {

namespace {

// A QColor made from a single number is opaque; translucent colours in this file use the
// four-component form.
const QColor kPrimary(0xFF6F00);
const QColor kSecondary(0xFFB300);

// Case and surrounding blanks do not matter, so " Dark " selects the dark theme. An unset or
// unknown value means following the system.
AppTheme::Mode modeFromEnvironment()
{
    const QByteArray mode = qgetenv("KIOSK_THEME_MODE").trimmed().toLower();
    if (mode == "dark")
        return AppTheme::Mode::dark;
    if (mode == "light")
        return AppTheme::Mode::light;
    return AppTheme::Mode::system;
}

// Holds the values both themes share; lightTheme() and darkTheme() fill in the rest. A new role
// must be set here or in both of them, or it stays an invalid QColor.
ThemeData common(bool dark)
{
    ThemeData t;
    t.dark = dark;
    t.primary = kPrimary;
    t.secondary = kSecondary;
    t.onSecondary = Qt::black;
    t.switchThumbOn = kSecondary;
    t.switchThumbOff = QColor(0x9E9E9E);
    // The secondary colour at alpha 128 of 255, about half transparent: (255, 179, 0, 128).
    t.switchTrackOn = QColor(kSecondary.red(), kSecondary.green(), kSecondary.blue(), 128);
    t.switchTrackOff = QColor(0xE0E0E0);
    t.contactIcon = kSecondary;
    t.contactBoxBackground = QColor(255, 193, 7, 20);
    t.contactBoxBorder = QColor(255, 193, 7, 102);
    t.infoNoteIcon = QColor(0xEF6C00);
    t.alertBanner = QColor(0xD32F2F);
    t.onAlertBanner = Qt::white;
    return t;
}

} // namespace

ThemeData AppTheme::lightTheme()
{
    ThemeData t = common(false);
    t.onPrimary = Qt::white;
    t.error = QColor(0xB00020);
    t.onError = Qt::white;
    t.surface = QColor(0xF5F5F5);
    t.onSurface = Qt::black;
    t.background = Qt::white;
    t.onBackground = Qt::black;
    t.icon = Qt::black;
    t.headline1 = AppTextStyles::lightHeadline1();
    t.primaryContainer = QColor(0xFFE0B2);
    t.onPrimaryContainer = QColor(0x4E2600);
    t.card = Qt::white;
    t.mutedText = QColor(0x5F6368);
    t.outline = QColor(0xBDBDBD);
    t.divider = QColor(0, 0, 0, 31);
    t.scrim = QColor(0, 0, 0, 138);
    t.pressedOverlay = QColor(0, 0, 0, 26);
    t.aboutBackground = QColor(0xF5F5F5);
    t.infoNoteBackground = QColor(0xFFF3E0);
    t.infoNoteBorder = QColor(0xFFCC80);
    t.infoNoteText = QColor(0x5D4037);
    t.offlineIcon = QColor(0x757575);
    t.accentText = QColor(0xB34700);
    t.accentFill = QColor(0xB34700);
    t.onAccentFill = Qt::white;
    // Copies the outline colour, so `outline` must already be set at this point. The dark theme
    // has the same order.
    t.disabledFill = t.outline;
    t.onDisabledFill = QColor(0x424242);
    t.dangerText = QColor(0xC62828);
    t.successText = QColor(0x1B5E20);
    t.successTint = QColor(0xE8F5E9);
    t.infoText = QColor(0x1565C0);
    return t;
}

ThemeData AppTheme::darkTheme()
{
    ThemeData t = common(true);
    t.onPrimary = Qt::black;
    t.error = QColor(0xCF6679);
    t.onError = Qt::black;
    t.surface = QColor(0x1E1E1E);
    t.onSurface = Qt::white;
    t.background = QColor(0x121212);
    t.onBackground = Qt::white;
    t.icon = Qt::white;
    t.headline1 = AppTextStyles::darkHeadline1();
    t.primaryContainer = QColor(0x4A2800);
    t.onPrimaryContainer = QColor(0xFFDCBE);
    t.card = QColor(0x2A2A2A);
    t.mutedText = QColor(0xBDBDBD);
    t.outline = QColor(0x5C5C5C);
    t.divider = QColor(255, 255, 255, 31);
    t.scrim = QColor(0, 0, 0, 168);
    // White at 31 of 255, about 12 %, where the light theme lays on black: a black film would
    // hardly show on dark surfaces.
    t.pressedOverlay = QColor(255, 255, 255, 31);
    t.aboutBackground = QColor(0x1E1E1E);
    t.infoNoteBackground = QColor(0x3A2A17);
    t.infoNoteBorder = QColor(0x8D5A1E);
    t.infoNoteText = QColor(0xFFE0B2);
    t.offlineIcon = QColor(0x9E9E9E);
    t.accentText = QColor(0xFF8A3D);
    t.accentFill = QColor(0xB34700);
    t.onAccentFill = Qt::white;
    t.disabledFill = t.outline;
    t.onDisabledFill = QColor(0xE0E0E0);
    t.dangerText = QColor(0xEF9A9A);
    t.successText = QColor(0x81C784);
    t.successTint = QColor(0x1B3A1E);
    t.infoText = QColor(0x90CAF9);
    return t;
}

AppTheme &AppTheme::instance()
{
    // Made on the first call and without a QObject parent, so no parent deletes this static
    // object.
    static AppTheme theme(nullptr);
    return theme;
}

AppTheme *AppTheme::create(QQmlEngine *, QJSEngine *)
{
    AppTheme *theme = &instance();
    // Without this the engine could delete the object as its own, although it has static storage.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

// Static for callers, yet the sizes are members, so they are read from the shared instance. Names
// are case-sensitive; "title" gives Quicksand, 34 pixels, weight 700.
TypeStyle AppTheme::typeStyle(const QString &name)
{
    const AppTheme &t = instance();
    const QString body = bodyFont();
    if (name == QLatin1String("caption"))
        return {body, t.m_textCaption, 400};
    if (name == QLatin1String("label"))
        return {body, t.m_textLabel, 600};
    if (name == QLatin1String("body"))
        return {body, t.m_textBody, 400};
    if (name == QLatin1String("bodyStrong"))
        return {body, t.m_textBody, 700};
    if (name == QLatin1String("bodyLarge"))
        return {body, t.m_textBodyLarge, 400};
    if (name == QLatin1String("title"))
        return {displayFont(), t.m_textTitle, 700};
    if (name == QLatin1String("headline"))
        return {displayFont(), t.m_textHeadline, 700};
    if (name == QLatin1String("display"))
        return {displayFont(), t.m_textDisplay, 700};
    diag(QStringLiteral("Theme: no text style \"%1\"; using \"body\"").arg(name));
    return {body, t.m_textBody, 400};
}

QVariantMap AppTheme::textStyle(const QString &name) const
{
    // QML gets a map because TypeStyle is a plain struct without a meta-object; the keys are what
    // QML code reads.
    const TypeStyle style = typeStyle(name);
    return {{QStringLiteral("family"), style.family},
        {QStringLiteral("pixelSize"), style.pixelSize}, {QStringLiteral("weight"), style.weight}};
}

QVariant AppTheme::token(const QString &name, const QVariant &fallback) const
{
    // Looks the name up among the Qt properties, so a new Q_PROPERTY is a token without any change
    // here. The result is the value at the time of the call.
    const int index = metaObject()->indexOfProperty(name.toLatin1().constData());
    if (index < 0 || name.isEmpty()) {
        diag(QStringLiteral("Theme: no token \"%1\"; using %2")
                 .arg(name, fallback.isValid() ? fallback.toString() : QStringLiteral("nothing")));
        return fallback;
    }
    return metaObject()->property(index).read(this);
}

QStringList AppTheme::applyFonts()
{
    QStringList missing;
    // The font database needs a GUI application. An empty result therefore also comes back when
    // nothing could be checked.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return missing;
    const QStringList installed = QFontDatabase::families();
    for (const QString &family : {bodyFont(), displayFont(), iconFont(), tapToOrderFont()}) {
        if (!installed.contains(family, Qt::CaseInsensitive))
            missing << family;
    }
    // Kept across calls, so each missing family is logged once per process, while the returned
    // list still names it every time.
    static QStringList reported;
    for (const QString &family : std::as_const(missing)) {
        if (reported.contains(family))
            continue;
        reported << family;
        diag(QStringLiteral("Theme: the font family \"%1\" is neither bundled nor installed; "
                            "its texts use the default face")
                 .arg(family));
    }
    // The default font changes only if the body family is present. Size and weight of the current
    // default are kept, and a second call finds the family already set and does nothing.
    if (!missing.contains(bodyFont())) {
        QFont font = QGuiApplication::font();
        if (font.family() != bodyFont()) {
            font.setFamilies({bodyFont()});
            QGuiApplication::setFont(font);
        }
    }
    return missing;
}

LayoutMode AppTheme::layoutModeFor(QSize size, int compactWidth)
{
    // Compact is tested first and wins over the shape. With a limit of 720, 719×1280 is compact,
    // 720×1280 is portrait, and a square 1000×1000 is landscape.
    if (size.width() < compactWidth)
        return LayoutMode::compact;
    return size.height() > size.width() ? LayoutMode::portrait : LayoutMode::landscape;
}

QString AppTheme::layoutModeName() const
{
    switch (layoutMode()) {
    case LayoutMode::portrait:
        return QStringLiteral("portrait");
    case LayoutMode::compact:
        return QStringLiteral("compact");
    case LayoutMode::landscape:
        break;
    }
    return QStringLiteral("landscape");
}

void AppTheme::setWindowSize(QSize size)
{
    // A size with a zero or negative side is ignored, so the last usable size stays in force.
    if (size.isEmpty() || size == m_windowSize)
        return;
    m_windowSize = size;
    // Emitted for every new size, even if the mode stays the same, because the window width and
    // height properties share this signal.
    emit layoutChanged();
}

AppTheme::AppTheme(QObject *parent)
    : QObject(parent)
    , m_mode(modeFromEnvironment())
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    // Starts from a complete light theme, so update() only has to replace it when dark is called
    // for.
    m_current = lightTheme();
    update();
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Windows shown before the theme was made have already had their show event, so their size
        // is fetched here.
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible() && window->type() == Qt::Window)
                setWindowSize(window->size());
        }
    }
}

AppTheme::~AppTheme()
{
    // The static theme can outlive the application object, so the pointer is checked first.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

// Listeners hear of it only if the outcome changes: going from light to system on a light system
// emits nothing.
void AppTheme::setMode(Mode mode)
{
    m_mode = mode;
    update();
}

bool AppTheme::systemPrefersDark()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    // Lightness runs from 0 to 255: a window colour of #1E1E1E has 30 and counts as dark, #F0F0F0
    // has 240 and does not.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// Installed on the application object, it sees the events of the main thread's objects, so the
// checks must stay cheap.
bool AppTheme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance()
        && event->type() == QEvent::ApplicationPaletteChange)
        update();
    // The kiosk's window: a top-level window of the application (not a menu or a tool tip)
    // as it is shown and resized.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show)
        && watched->isWindowType()) {
        const auto *window = static_cast<QWindow *>(watched);
        if (!window->parent() && window->type() == Qt::Window) {
            // A resize event carries the new size itself; a show event has none, so the window is
            // asked.
            setWindowSize(event->type() == QEvent::Resize
                    ? static_cast<QResizeEvent *>(event)->size()
                    : window->size());
        }
    }
    // The base class returns false, so the event goes on to its receiver.
    return QObject::eventFilter(watched, event);
}

void AppTheme::update()
{
    const bool dark = m_mode == Mode::dark || (m_mode == Mode::system && systemPrefersDark());
    // The validity test lets a still unfilled theme through, whose `dark` flag would otherwise
    // look like a match for light.
    if (dark == m_current.dark && m_current.primary.isValid())
        return;
    // Replaced before the signal, so that listeners read the new colours.
    m_current = dark ? darkTheme() : lightTheme();
    emit themeChanged();
}

} // namespace corvanta
