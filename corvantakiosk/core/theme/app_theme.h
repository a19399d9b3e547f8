#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

// A text style of the theme: family, size in points, weight, colour.
struct AppTextStyle
{
    int pointSize = 14;
    int weight = 400;
    QColor color;
};

// The headline style (large headline, app bar title); the same in both themes.
struct AppTextStyles
{
    static AppTextStyle lightHeadline1() { return {24, 700, QColor(0xFF6F00)}; }
    static AppTextStyle darkHeadline1() { return {24, 700, QColor(0xFF6F00)}; }
};

// The values of one theme that screens rely on.
struct ThemeData
{
    bool dark = false;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor background; // also the screens' background
    QColor onBackground;
    QColor icon;
    AppTextStyle headline1;
    QColor switchThumbOn;
    QColor switchThumbOff;
    QColor switchTrackOn;
    QColor switchTrackOff;
};

// The application's theme: the light and the dark theme, and which one is in force. The
// mode follows the operating system's light or dark setting (see below).
class AppTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isDark READ isDark NOTIFY themeChanged)
    Q_PROPERTY(QString brightness READ brightness NOTIFY themeChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY themeChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY themeChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY themeChanged)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY themeChanged)
    Q_PROPERTY(QColor error READ error NOTIFY themeChanged)
    Q_PROPERTY(QColor onError READ onError NOTIFY themeChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY themeChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY themeChanged)
    Q_PROPERTY(QColor background READ background NOTIFY themeChanged)
    Q_PROPERTY(QColor onBackground READ onBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor icon READ icon NOTIFY themeChanged)
    Q_PROPERTY(QColor appBar READ primary NOTIFY themeChanged)
    Q_PROPERTY(QColor button READ primary NOTIFY themeChanged)
    Q_PROPERTY(int headlineSize READ headlineSize NOTIFY themeChanged)
    Q_PROPERTY(int headlineWeight READ headlineWeight NOTIFY themeChanged)
    Q_PROPERTY(QColor headlineColor READ headlineColor NOTIFY themeChanged)
    Q_PROPERTY(QColor switchThumbOn READ switchThumbOn NOTIFY themeChanged)
    Q_PROPERTY(QColor switchThumbOff READ switchThumbOff NOTIFY themeChanged)
    Q_PROPERTY(QColor switchTrackOn READ switchTrackOn NOTIFY themeChanged)
    Q_PROPERTY(QColor switchTrackOff READ switchTrackOff NOTIFY themeChanged)
    Q_PROPERTY(QString bodyFont READ bodyFont CONSTANT)
    Q_PROPERTY(QString displayFont READ displayFont CONSTANT)
public:
    enum class Mode { system, light, dark };

    static ThemeData lightTheme();
    static ThemeData darkTheme();

    // The process-wide theme object.
    static AppTheme &instance();
    // QML's singleton: the process-wide theme object.
    static AppTheme *create(QQmlEngine *, QJSEngine *);
    explicit AppTheme(QObject *parent);
    ~AppTheme() override;

    // "system" follows the operating system; "light" and "dark" fix the theme (the
    // installation's KIOSK_THEME_MODE sets it at start).
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    // The operating system's setting as the application palette reports it: a window
    // colour darker than mid-grey means the dark setting.
    static bool systemPrefersDark();

    const ThemeData &current() const { return m_current; }
    bool isDark() const { return m_current.dark; }
    QString brightness() const
    {
        return isDark() ? QStringLiteral("dark") : QStringLiteral("light");
    }
    QColor primary() const { return m_current.primary; }
    QColor onPrimary() const { return m_current.onPrimary; }
    QColor secondary() const { return m_current.secondary; }
    QColor onSecondary() const { return m_current.onSecondary; }
    QColor error() const { return m_current.error; }
    QColor onError() const { return m_current.onError; }
    QColor surface() const { return m_current.surface; }
    QColor onSurface() const { return m_current.onSurface; }
    QColor background() const { return m_current.background; }
    QColor onBackground() const { return m_current.onBackground; }
    QColor icon() const { return m_current.icon; }
    int headlineSize() const { return m_current.headline1.pointSize; }
    int headlineWeight() const { return m_current.headline1.weight; }
    QColor headlineColor() const { return m_current.headline1.color; }
    QColor switchThumbOn() const { return m_current.switchThumbOn; }
    QColor switchThumbOff() const { return m_current.switchThumbOff; }
    QColor switchTrackOn() const { return m_current.switchTrackOn; }
    QColor switchTrackOff() const { return m_current.switchTrackOff; }
    static QString bodyFont() { return QStringLiteral("Inter"); }
    static QString displayFont() { return QStringLiteral("Quicksand"); }

signals:
    void themeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    Mode m_mode = Mode::system;
    ThemeData m_current;
};

} // namespace corvanta
