#include "corvantakiosk/core/theme/app_theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace corvanta {

namespace {

const QColor kPrimary(0xFF6F00);
const QColor kSecondary(0xFFB300);

AppTheme::Mode modeFromEnvironment()
{
    const QByteArray mode = qgetenv("KIOSK_THEME_MODE").trimmed().toLower();
    if (mode == "dark")
        return AppTheme::Mode::dark;
    if (mode == "light")
        return AppTheme::Mode::light;
    return AppTheme::Mode::system;
}

ThemeData common(bool dark)
{
    ThemeData t;
    t.dark = dark;
    t.primary = kPrimary;
    t.secondary = kSecondary;
    t.onSecondary = Qt::black;
    t.switchThumbOn = kSecondary;
    t.switchThumbOff = QColor(0x9E9E9E);
    t.switchTrackOn = QColor(kSecondary.red(), kSecondary.green(), kSecondary.blue(), 128);
    t.switchTrackOff = QColor(0xE0E0E0);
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
    return t;
}

AppTheme &AppTheme::instance()
{
    static AppTheme theme(nullptr);
    return theme;
}

AppTheme *AppTheme::create(QQmlEngine *, QJSEngine *)
{
    AppTheme *theme = &instance();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

AppTheme::AppTheme(QObject *parent)
    : QObject(parent)
    , m_mode(modeFromEnvironment())
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    m_current = lightTheme();
    update();
}

AppTheme::~AppTheme()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void AppTheme::setMode(Mode mode)
{
    m_mode = mode;
    update();
}

bool AppTheme::systemPrefersDark()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

bool AppTheme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance()
        && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void AppTheme::update()
{
    const bool dark = m_mode == Mode::dark || (m_mode == Mode::system && systemPrefersDark());
    if (dark == m_current.dark && m_current.primary.isValid())
        return;
    m_current = dark ? darkTheme() : lightTheme();
    emit themeChanged();
}

} // namespace corvanta
