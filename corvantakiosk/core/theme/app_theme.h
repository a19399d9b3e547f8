#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QQmlEngine>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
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

    // Roles the shared components use beyond the base table.
    QColor primaryContainer; // tinted fills: selected rows, filled PIN boxes, badges
    QColor onPrimaryContainer;
    QColor card; // cards and dialogs on the screen background
    QColor mutedText; // second lines, hints
    QColor outline; // borders of cards, boxes and secondary buttons
    QColor divider; // the line under a header, separators
    QColor scrim; // what dims the screen under a sheet
    QColor pressedOverlay; // laid over a control while a finger is on it
    QColor aboutBackground; // the about page's light grey
    QColor infoNoteBackground; // the light orange information note
    QColor infoNoteBorder;
    QColor infoNoteIcon;
    QColor infoNoteText;
    QColor offlineIcon; // the internet-status page's grey icon and line
    QColor contactIcon; // amber telephone and mail icons of the contact box
    QColor contactBoxBackground;
    QColor contactBoxBorder;
    QColor alertBanner; // the start-up screen's red failure band
    QColor onAlertBanner;
    // The brand orange is for fills and art; text in the brand's colour, and the fill of a
    // control that carries text, take these darker roles, which read at 4.5:1 or more.
    QColor accentText; // orange text and icons on the light grounds
    QColor accentFill; // filled buttons, selected chips and tiles, the quantity stepper
    QColor onAccentFill;
    QColor disabledFill; // the fill of a filled button that cannot be pressed
    QColor onDisabledFill; // its text and icon: grey, yet 4.5:1 on disabledFill
    QColor dangerText; // red text: required marks, destructive actions
    QColor successText; // green text and icons: savings, applied offers
    QColor successTint; // the light green ground of savings bands and chips
    QColor infoText; // blue text and icons: recommendations
};

// How the screens lay themselves out, from the size of the kiosk's window.
enum class LayoutMode { portrait, landscape, compact };

// A text style of the type scale as QML reads it.
struct TypeStyle
{
    QString family;
    int pixelSize = 0;
    int weight = 400;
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
    Q_PROPERTY(QString iconFont READ iconFont CONSTANT)
    Q_PROPERTY(QString emojiFont READ emojiFont CONSTANT)
    Q_PROPERTY(QString tapToOrderFont READ tapToOrderFont CONSTANT)

    // Colour roles of the shared components and the values the screens name for their use.
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor card READ card NOTIFY themeChanged)
    Q_PROPERTY(QColor mutedText READ mutedText NOTIFY themeChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY themeChanged)
    Q_PROPERTY(QColor divider READ divider NOTIFY themeChanged)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY themeChanged)
    Q_PROPERTY(QColor pressedOverlay READ pressedOverlay NOTIFY themeChanged)
    Q_PROPERTY(QColor aboutBackground READ aboutBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor infoNoteBackground READ infoNoteBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor infoNoteBorder READ infoNoteBorder NOTIFY themeChanged)
    Q_PROPERTY(QColor infoNoteIcon READ infoNoteIcon NOTIFY themeChanged)
    Q_PROPERTY(QColor infoNoteText READ infoNoteText NOTIFY themeChanged)
    Q_PROPERTY(QColor offlineIcon READ offlineIcon NOTIFY themeChanged)
    Q_PROPERTY(QColor contactIcon READ contactIcon NOTIFY themeChanged)
    Q_PROPERTY(QColor contactBoxBackground READ contactBoxBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor contactBoxBorder READ contactBoxBorder NOTIFY themeChanged)
    Q_PROPERTY(QColor alertBanner READ alertBanner NOTIFY themeChanged)
    Q_PROPERTY(QColor onAlertBanner READ onAlertBanner NOTIFY themeChanged)
    Q_PROPERTY(QColor accentText READ accentText NOTIFY themeChanged)
    Q_PROPERTY(QColor accentFill READ accentFill NOTIFY themeChanged)
    Q_PROPERTY(QColor onAccentFill READ onAccentFill NOTIFY themeChanged)
    Q_PROPERTY(QColor disabledFill READ disabledFill NOTIFY themeChanged)
    Q_PROPERTY(QColor onDisabledFill READ onDisabledFill NOTIFY themeChanged)
    Q_PROPERTY(QColor dangerText READ dangerText NOTIFY themeChanged)
    Q_PROPERTY(QColor successText READ successText NOTIFY themeChanged)
    Q_PROPERTY(QColor successTint READ successTint NOTIFY themeChanged)
    Q_PROPERTY(QColor infoText READ infoText NOTIFY themeChanged)
    // The layout mode, decided here once from the window's size: "compact" for a window
    // narrower than `compactWidth`, else "portrait" when it is taller than wide, else
    // "landscape". Screens read the mode and the window's size from here, never from a
    // breakpoint or a fallback size of their own.
    Q_PROPERTY(QString layoutMode READ layoutModeName NOTIFY layoutChanged)
    Q_PROPERTY(bool isPortrait READ isPortrait NOTIFY layoutChanged)
    Q_PROPERTY(bool isLandscape READ isLandscape NOTIFY layoutChanged)
    Q_PROPERTY(bool isCompact READ isCompact NOTIFY layoutChanged)
    Q_PROPERTY(int windowWidth READ windowWidth NOTIFY layoutChanged)
    Q_PROPERTY(int windowHeight READ windowHeight NOTIFY layoutChanged)
    // The attract screen's own colours: a white page, the bar on the brand orange, media
    // signs and position marks in white over a dark shade.
    Q_PROPERTY(QColor attractBackground READ attractBackground CONSTANT)
    Q_PROPERTY(QColor tapToOrderBackground READ tapToOrderBackground CONSTANT)
    Q_PROPERTY(QColor tapToOrderText READ tapToOrderText CONSTANT)
    Q_PROPERTY(QColor tapToOrderRipple READ tapToOrderRipple CONSTANT)
    Q_PROPERTY(QColor bannerShade READ bannerShade CONSTANT)
    Q_PROPERTY(QColor slideShade READ slideShade CONSTANT)
    Q_PROPERTY(QColor slideMarkCurrent READ slideMarkCurrent CONSTANT)
    Q_PROPERTY(QColor slideMarkOther READ slideMarkOther CONSTANT)
    Q_PROPERTY(QColor mediaSign READ mediaSign CONSTANT)
    Q_PROPERTY(QColor mediaSpinner READ mediaSpinner CONSTANT)
    Q_PROPERTY(QColor videoError READ videoError CONSTANT)
    // The configuration sheets and the stock refusal dialog.
    Q_PROPERTY(QColor sheetAccent READ sheetAccent CONSTANT)
    Q_PROPERTY(QColor sheetAccentTint READ sheetAccentTint CONSTANT)
    Q_PROPERTY(QColor sheetAccentFaded READ sheetAccentFaded CONSTANT)
    Q_PROPERTY(QColor requiredMark READ requiredMark CONSTANT)
    Q_PROPERTY(QColor stockWarning READ stockWarning CONSTANT)
    Q_PROPERTY(QColor stockWarningTint READ stockWarningTint CONSTANT)
    Q_PROPERTY(QColor stockError READ stockError CONSTANT)
    Q_PROPERTY(QColor stockErrorTint READ stockErrorTint CONSTANT)
    // The ordering screens' own colours: the service page's light grey, the menu's accent
    // orange and its tints, the veg marks, the spice pill, the clear-cart red and the
    // special-group amber.
    Q_PROPERTY(QColor serviceBackground READ serviceBackground CONSTANT)
    Q_PROPERTY(QColor menuAccent READ menuAccent CONSTANT)
    Q_PROPERTY(QColor menuAccentDark READ menuAccentDark CONSTANT)
    Q_PROPERTY(QColor accentFillDeep READ accentFillDeep CONSTANT)
    Q_PROPERTY(QColor menuAccentTint READ menuAccentTint CONSTANT)
    Q_PROPERTY(QColor menuAccentBorder READ menuAccentBorder CONSTANT)
    Q_PROPERTY(QColor menuPlaceholder READ menuPlaceholder CONSTANT)
    Q_PROPERTY(QColor vegMark READ vegMark CONSTANT)
    Q_PROPERTY(QColor nonVegMark READ nonVegMark CONSTANT)
    Q_PROPERTY(QColor spiceFill READ spiceFill CONSTANT)
    Q_PROPERTY(QColor spiceBorder READ spiceBorder CONSTANT)
    Q_PROPERTY(QColor clearCartRed READ clearCartRed CONSTANT)
    Q_PROPERTY(QColor specialGroupAmber READ specialGroupAmber CONSTANT)
    Q_PROPERTY(QColor outOfStockShade READ outOfStockShade CONSTANT)
    Q_PROPERTY(QColor frostedPill READ frostedPill CONSTANT)
    Q_PROPERTY(QColor onShade READ onShade CONSTANT)
    Q_PROPERTY(QColor darkGreyText READ darkGreyText CONSTANT)
    // The offers' own colours: the green fill of an applied offer (its frame, badge and
    // counts; white text on it reads at 4.5:1) and the amber of the free-items sign.
    Q_PROPERTY(QColor successFill READ successFill CONSTANT)
    Q_PROPERTY(QColor freeItemsIcon READ freeItemsIcon CONSTANT)
    // A filled destructive button (white text reads at 4.5:1 on it) and the QR payment
    // dialog's gateway names in their brands' colours.
    Q_PROPERTY(QColor dangerFill READ dangerFill CONSTANT)
    Q_PROPERTY(QColor onDangerFill READ onDangerFill CONSTANT)
    Q_PROPERTY(QColor brandRazorpay READ brandRazorpay CONSTANT)
    Q_PROPERTY(QColor brandCashfree READ brandCashfree CONSTANT)
    Q_PROPERTY(QColor brandPaytm READ brandPaytm CONSTANT)
    Q_PROPERTY(QColor brandPhonePe READ brandPhonePe CONSTANT)
    // The QR payment dialog's sizes: the code's side, the UPI app logos' and the gateway
    // logo's heights, and the card's least height.
    Q_PROPERTY(int qrCodeSide MEMBER m_qrCodeSide CONSTANT)
    Q_PROPERTY(int qrAppLogoHeight MEMBER m_qrAppLogoHeight CONSTANT)
    Q_PROPERTY(int qrGatewayLogoHeight MEMBER m_qrGatewayLogoHeight CONSTANT)
    Q_PROPERTY(int qrCardMinHeight MEMBER m_qrCardMinHeight CONSTANT)

    // Type scale, in pixels at the kiosk's full-HD scale.
    Q_PROPERTY(int textCaption MEMBER m_textCaption CONSTANT)
    Q_PROPERTY(int textLabel MEMBER m_textLabel CONSTANT)
    Q_PROPERTY(int textBody MEMBER m_textBody CONSTANT)
    Q_PROPERTY(int textBodyLarge MEMBER m_textBodyLarge CONSTANT)
    Q_PROPERTY(int textTitle MEMBER m_textTitle CONSTANT)
    Q_PROPERTY(int textHeadline MEMBER m_textHeadline CONSTANT)
    Q_PROPERTY(int textDisplay MEMBER m_textDisplay CONSTANT)
    Q_PROPERTY(int tapToOrderPointSize MEMBER m_tapToOrderPointSize CONSTANT)
    // Spacing, radii, elevation (Material levels) and touch targets.
    Q_PROPERTY(int spaceXs MEMBER m_spaceXs CONSTANT)
    Q_PROPERTY(int spaceSm MEMBER m_spaceSm CONSTANT)
    Q_PROPERTY(int spaceMd MEMBER m_spaceMd CONSTANT)
    Q_PROPERTY(int spaceLg MEMBER m_spaceLg CONSTANT)
    Q_PROPERTY(int spaceXl MEMBER m_spaceXl CONSTANT)
    Q_PROPERTY(int spaceXxl MEMBER m_spaceXxl CONSTANT)
    Q_PROPERTY(int radiusSm MEMBER m_radiusSm CONSTANT)
    Q_PROPERTY(int radiusMd MEMBER m_radiusMd CONSTANT)
    Q_PROPERTY(int radiusLg MEMBER m_radiusLg CONSTANT)
    Q_PROPERTY(int elevationCard MEMBER m_elevationCard CONSTANT)
    Q_PROPERTY(int elevationDialog MEMBER m_elevationDialog CONSTANT)
    Q_PROPERTY(int elevationSheet MEMBER m_elevationSheet CONSTANT)
    Q_PROPERTY(int touchTargetMin MEMBER m_touchTargetMin CONSTANT)
    Q_PROPERTY(int touchTarget MEMBER m_touchTarget CONSTANT)
    Q_PROPERTY(int headerHeight MEMBER m_headerHeight CONSTANT)
    Q_PROPERTY(int contentMaxWidth MEMBER m_contentMaxWidth CONSTANT)
    Q_PROPERTY(int iconSm MEMBER m_iconSm CONSTANT)
    Q_PROPERTY(int iconMd MEMBER m_iconMd CONSTANT)
    Q_PROPERTY(int iconLg MEMBER m_iconLg CONSTANT)
    Q_PROPERTY(int keypadKeyWidth MEMBER m_keypadKeyWidth CONSTANT)
    Q_PROPERTY(int keypadKeyHeight MEMBER m_keypadKeyHeight CONSTANT)
    Q_PROPERTY(int dialogMinWidth MEMBER m_dialogMinWidth CONSTANT)
    Q_PROPERTY(int compactWidth MEMBER m_compactWidth CONSTANT)
    // Control heights: a compact control, the standard one (the touch target) and the main
    // action of a page or sheet.
    Q_PROPERTY(int controlHeightSm MEMBER m_controlHeightSm CONSTANT)
    Q_PROPERTY(int controlHeight MEMBER m_controlHeight CONSTANT)
    Q_PROPERTY(int controlHeightLg MEMBER m_controlHeightLg CONSTANT)
    // Tile and picture sizes: a small square (thumbnails, category pictures), a medium one,
    // the least width of a choice tile, a picture banner's height and the placeholder sign.
    Q_PROPERTY(int tileSm MEMBER m_tileSm CONSTANT)
    Q_PROPERTY(int tileMd MEMBER m_tileMd CONSTANT)
    Q_PROPERTY(int tileMinWidth MEMBER m_tileMinWidth CONSTANT)
    Q_PROPERTY(int pictureBannerHeight MEMBER m_pictureBannerHeight CONSTANT)
    Q_PROPERTY(int iconXl MEMBER m_iconXl CONSTANT)
    Q_PROPERTY(int sheetHandleHeight MEMBER m_sheetHandleHeight CONSTANT)
    Q_PROPERTY(int hairline MEMBER m_hairline CONSTANT)
    Q_PROPERTY(int borderSelected MEMBER m_borderSelected CONSTANT)
    // The menu's own bands: the cart bar and the sub-category column.
    Q_PROPERTY(int bottomBarHeight MEMBER m_bottomBarHeight CONSTANT)
    Q_PROPERTY(int stockDialogWidth MEMBER m_stockDialogWidth CONSTANT)
    // The narrowest a payment choice row of checkout gets before the rows stack.
    Q_PROPERTY(int paymentOptionMinWidth MEMBER m_paymentOptionMinWidth CONSTANT)
    Q_PROPERTY(int repeatDialogWidth MEMBER m_repeatDialogWidth CONSTANT)
    // The add-printer drawer at the right edge of the printer settings.
    Q_PROPERTY(int addPrinterDrawerWidth MEMBER m_addPrinterDrawerWidth CONSTANT)
    Q_PROPERTY(int sidePanelWidth MEMBER m_sidePanelWidth CONSTANT)
    // The cart's app bar and the offers panel's header.
    Q_PROPERTY(int appBarHeight MEMBER m_appBarHeight CONSTANT)
    // Emblems (a sign in a small rounded square): beside a heading or a row, and beside a
    // title or an offer's name.
    Q_PROPERTY(int emblemSm MEMBER m_emblemSm CONSTANT)
    Q_PROPERTY(int emblemMd MEMBER m_emblemMd CONSTANT)
    // The opacity of a colour laid as a light tint under its own sign or text.
    Q_PROPERTY(qreal tintOpacity MEMBER m_tintOpacity CONSTANT)
    // The small round mark on a control that has news (the cart's offers button).
    Q_PROPERTY(int dotSize MEMBER m_dotSize CONSTANT)
    // A dialog that holds a short note (the cooking instruction) at most this wide.
    Q_PROPERTY(int noteDialogWidth MEMBER m_noteDialogWidth CONSTANT)
    // Motion durations in milliseconds: a press or a tick, a scroll or a slide, a selection.
    Q_PROPERTY(int motionFast MEMBER m_motionFast CONSTANT)
    Q_PROPERTY(int motionMedium MEMBER m_motionMedium CONSTANT)
    Q_PROPERTY(int motionSlow MEMBER m_motionSlow CONSTANT)
    // Sizes that individual screens name for their use.
    Q_PROPERTY(int splashLogoSize MEMBER m_splashLogoSize CONSTANT)
    Q_PROPERTY(qreal splashStatusOpacity MEMBER m_splashStatusOpacity CONSTANT)
    Q_PROPERTY(int offlineIconSize MEMBER m_offlineIconSize CONSTANT)
    Q_PROPERTY(int contactBoxWidth MEMBER m_contactBoxWidth CONSTANT)
    Q_PROPERTY(int mediaSignSize MEMBER m_mediaSignSize CONSTANT)
    Q_PROPERTY(int slideMarkHeight MEMBER m_slideMarkHeight CONSTANT)
    Q_PROPERTY(int slideMarkCurrentWidth MEMBER m_slideMarkCurrentWidth CONSTANT)
    Q_PROPERTY(int demoLogoWidth MEMBER m_demoLogoWidth CONSTANT)
    Q_PROPERTY(int demoLogoHeight MEMBER m_demoLogoHeight CONSTANT)
    Q_PROPERTY(int demoCardMaxWidth MEMBER m_demoCardMaxWidth CONSTANT)
    Q_PROPERTY(int demoCardGap MEMBER m_demoCardGap CONSTANT)
    Q_PROPERTY(int demoOutletIconSize MEMBER m_demoOutletIconSize CONSTANT)
    Q_PROPERTY(qreal demoDimmedOpacity MEMBER m_demoDimmedOpacity CONSTANT)
    Q_PROPERTY(int updateProgressWidth MEMBER m_updateProgressWidth CONSTANT)
    Q_PROPERTY(int updateProgressHeight MEMBER m_updateProgressHeight CONSTANT)
    Q_PROPERTY(int updateNotesMaxHeight MEMBER m_updateNotesMaxHeight CONSTANT)
    // The staff settings: the sidebar (wide enough for its longest title in the body style), the
    // radio cards' indicator and its motion, the payment integrations' icon squares.
    Q_PROPERTY(int settingsSidebarWidth MEMBER m_settingsSidebarWidth CONSTANT)
    Q_PROPERTY(int radioIndicatorSize MEMBER m_radioIndicatorSize CONSTANT)
    Q_PROPERTY(int radioDotSize MEMBER m_radioDotSize CONSTANT)
    Q_PROPERTY(int radioMotion MEMBER m_radioMotion CONSTANT)
    Q_PROPERTY(int integrationIconBox MEMBER m_integrationIconBox CONSTANT)
    // The category order editor and the branch details screen.
    Q_PROPERTY(int editorRadius MEMBER m_editorRadius CONSTANT)
    Q_PROPERTY(int orderRowHeight MEMBER m_orderRowHeight CONSTANT)
    Q_PROPERTY(int dragHandleWidth MEMBER m_dragHandleWidth CONSTANT)
    Q_PROPERTY(int previewStripHeight MEMBER m_previewStripHeight CONSTANT)
    Q_PROPERTY(int previewListWidth MEMBER m_previewListWidth CONSTANT)
    Q_PROPERTY(int previewListHeight MEMBER m_previewListHeight CONSTANT)
    Q_PROPERTY(int cancelButtonMinWidth MEMBER m_cancelButtonMinWidth CONSTANT)
    Q_PROPERTY(int saveOrderButtonMinWidth MEMBER m_saveOrderButtonMinWidth CONSTANT)
    Q_PROPERTY(int mapAreaHeight MEMBER m_mapAreaHeight CONSTANT)
    Q_PROPERTY(int branchHeaderExpandedHeight MEMBER m_branchHeaderExpandedHeight CONSTANT)
    Q_PROPERTY(int branchHeaderCollapsedHeight MEMBER m_branchHeaderCollapsedHeight CONSTANT)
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
    static QString iconFont() { return QStringLiteral("Material Icons"); }
    static QString emojiFont() { return QStringLiteral("Noto Color Emoji"); }
    static QString tapToOrderFont() { return QStringLiteral("Alfa Slab One"); }

    QColor primaryContainer() const { return m_current.primaryContainer; }
    QColor onPrimaryContainer() const { return m_current.onPrimaryContainer; }
    QColor card() const { return m_current.card; }
    QColor mutedText() const { return m_current.mutedText; }
    QColor outline() const { return m_current.outline; }
    QColor divider() const { return m_current.divider; }
    QColor scrim() const { return m_current.scrim; }
    QColor pressedOverlay() const { return m_current.pressedOverlay; }
    QColor aboutBackground() const { return m_current.aboutBackground; }
    QColor infoNoteBackground() const { return m_current.infoNoteBackground; }
    QColor infoNoteBorder() const { return m_current.infoNoteBorder; }
    QColor infoNoteIcon() const { return m_current.infoNoteIcon; }
    QColor infoNoteText() const { return m_current.infoNoteText; }
    QColor offlineIcon() const { return m_current.offlineIcon; }
    QColor contactIcon() const { return m_current.contactIcon; }
    QColor contactBoxBackground() const { return m_current.contactBoxBackground; }
    QColor contactBoxBorder() const { return m_current.contactBoxBorder; }
    QColor alertBanner() const { return m_current.alertBanner; }
    QColor onAlertBanner() const { return m_current.onAlertBanner; }
    QColor accentText() const { return m_current.accentText; }
    QColor accentFill() const { return m_current.accentFill; }
    QColor onAccentFill() const { return m_current.onAccentFill; }
    QColor disabledFill() const { return m_current.disabledFill; }
    QColor onDisabledFill() const { return m_current.onDisabledFill; }
    QColor dangerText() const { return m_current.dangerText; }
    QColor successText() const { return m_current.successText; }
    QColor successTint() const { return m_current.successTint; }
    QColor infoText() const { return m_current.infoText; }

    // The layout mode of a window of `size` (see layoutMode).
    static LayoutMode layoutModeFor(QSize size, int compactWidth);
    LayoutMode layoutMode() const { return layoutModeFor(m_windowSize, m_compactWidth); }
    QString layoutModeName() const;
    bool isPortrait() const { return layoutMode() == LayoutMode::portrait; }
    bool isLandscape() const { return layoutMode() == LayoutMode::landscape; }
    bool isCompact() const { return layoutMode() == LayoutMode::compact; }
    int windowWidth() const { return m_windowSize.width(); }
    int windowHeight() const { return m_windowSize.height(); }
    // The size the layout follows: the kiosk's top-level window as it is shown and resized
    // (the theme watches it), full HD landscape until a window is shown.
    void setWindowSize(QSize size);
    static QColor attractBackground() { return Qt::white; }
    static QColor tapToOrderBackground() { return QColor(0xFF6F00); }
    static QColor tapToOrderText() { return Qt::white; }
    static QColor tapToOrderRipple() { return QColor(255, 255, 255, 61); }
    static QColor bannerShade() { return QColor(0, 0, 0, 26); }
    static QColor slideShade() { return QColor(0, 0, 0, 0xAA); }
    static QColor slideMarkCurrent() { return Qt::white; }
    static QColor slideMarkOther() { return QColor(255, 255, 255, 128); }
    static QColor mediaSign() { return QColor(255, 255, 255, 138); }
    static QColor mediaSpinner() { return Qt::white; }
    static QColor videoError() { return QColor(0xF44336); }
    static QColor sheetAccent() { return QColor(0xFF6F00); }
    static QColor sheetAccentTint() { return QColor(255, 111, 0, 26); }
    static QColor sheetAccentFaded() { return QColor(255, 111, 0, 110); }
    static QColor requiredMark() { return QColor(0xE53935); }
    static QColor stockWarning() { return QColor(0xFB8C00); }
    static QColor stockWarningTint() { return QColor(251, 140, 0, 31); }
    static QColor stockError() { return QColor(0xE53935); }
    static QColor stockErrorTint() { return QColor(229, 57, 53, 31); }
    static QColor serviceBackground() { return QColor(0xF7F7F8); }
    static QColor menuAccent() { return QColor(0xFF6F00); }
    static QColor menuAccentDark() { return QColor(0xE65100); }
    // A second, deeper accent fill beside `accentFill` (two filled choices side by side).
    static QColor accentFillDeep() { return QColor(0x8C3800); }
    static QColor menuAccentTint() { return QColor(0xFFF3E0); }
    static QColor menuAccentBorder() { return QColor(0xFFB74D); }
    static QColor menuPlaceholder() { return QColor(0xEEEEEE); }
    static QColor vegMark() { return QColor(0x2E7D32); }
    static QColor nonVegMark() { return QColor(0xD32F2F); }
    static QColor spiceFill() { return QColor(0xFFEBEE); }
    static QColor spiceBorder() { return QColor(0xFFCDD2); }
    static QColor clearCartRed() { return QColor(0xD32F2F); }
    static QColor specialGroupAmber() { return QColor(0xFFB300); }
    // Dark enough that the white "Out of Stock" reads at 4.5:1 over any picture.
    static QColor outOfStockShade() { return QColor(0, 0, 0, 170); }
    static QColor frostedPill() { return QColor(255, 255, 255, 38); }
    static QColor onShade() { return Qt::white; }
    static QColor darkGreyText() { return QColor(0x424242); }
    static QColor successFill() { return QColor(0x2E7D32); }
    static QColor freeItemsIcon() { return QColor(0xFB8C00); }
    static QColor dangerFill() { return QColor(0xC62828); }
    static QColor onDangerFill() { return Qt::white; }
    static QColor brandRazorpay() { return QColor(0x0B3D91); }
    static QColor brandCashfree() { return QColor(0x4527A0); }
    static QColor brandPaytm() { return QColor(0x00478F); }
    static QColor brandPhonePe() { return QColor(0x5F259F); }

    // The text styles of the type scale by name ("caption", "label", "body", "bodyStrong",
    // "bodyLarge", "title", "headline", "display"). An unknown name writes a diagnostic line
    // and gives the body style, so a typo never leaves a text blank.
    static TypeStyle typeStyle(const QString &name);
    Q_INVOKABLE QVariantMap textStyle(const QString &name) const;
    // Any token by its property name, for components that take a token name. An unknown
    // name writes a diagnostic line and gives `fallback`.
    Q_INVOKABLE QVariant token(const QString &name, const QVariant &fallback = {}) const;

    // Checks that the families the theme names are installed or bundled and makes the body
    // face the application's default, so that no text falls back to the system face. A
    // missing family writes a diagnostic line once; its texts then use the default face.
    // Returns the missing families.
    static QStringList applyFonts();

signals:
    void themeChanged();
    void layoutChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    Mode m_mode = Mode::system;
    ThemeData m_current;
    QSize m_windowSize {1920, 1080};

    int m_textCaption = 20;
    int m_textLabel = 24;
    int m_textBody = 26;
    int m_textBodyLarge = 30;
    int m_textTitle = 34;
    int m_textHeadline = 44;
    int m_textDisplay = 60;
    int m_tapToOrderPointSize = 50;
    int m_spaceXs = 8;
    int m_spaceSm = 12;
    int m_spaceMd = 16;
    int m_spaceLg = 24;
    int m_spaceXl = 32;
    int m_spaceXxl = 48;
    int m_radiusSm = 8;
    int m_radiusMd = 16;
    int m_radiusLg = 24;
    int m_elevationCard = 2;
    int m_elevationDialog = 8;
    int m_elevationSheet = 12;
    int m_touchTargetMin = 48;
    int m_touchTarget = 72;
    int m_headerHeight = 96;
    int m_contentMaxWidth = 1200;
    int m_iconSm = 28;
    int m_iconMd = 36;
    int m_iconLg = 48;
    int m_keypadKeyWidth = 112;
    int m_keypadKeyHeight = 80;
    int m_dialogMinWidth = 480;
    int m_compactWidth = 720;
    int m_controlHeightSm = 56;
    int m_controlHeight = 72;
    int m_controlHeightLg = 88;
    int m_tileSm = 64;
    int m_tileMd = 96;
    int m_tileMinWidth = 150;
    int m_pictureBannerHeight = 240;
    int m_iconXl = 72;
    int m_sheetHandleHeight = 6;
    int m_hairline = 1;
    int m_borderSelected = 2;
    int m_bottomBarHeight = 112;
    int m_stockDialogWidth = 400;
    int m_paymentOptionMinWidth = 420;
    int m_repeatDialogWidth = 500;
    int m_addPrinterDrawerWidth = 500;
    int m_sidePanelWidth = 232;
    int m_appBarHeight = 84;
    int m_emblemSm = 40;
    int m_emblemMd = 56;
    qreal m_tintOpacity = 0.1;
    int m_dotSize = 12;
    int m_noteDialogWidth = 640;
    int m_motionFast = 150;
    int m_motionMedium = 250;
    int m_motionSlow = 300;
    int m_splashLogoSize = 240;
    qreal m_splashStatusOpacity = 0.7;
    int m_offlineIconSize = 80;
    int m_contactBoxWidth = 400;
    int m_mediaSignSize = 48;
    int m_slideMarkHeight = 8;
    int m_slideMarkCurrentWidth = 32;
    int m_demoLogoWidth = 160;
    int m_demoLogoHeight = 55;
    int m_demoCardMaxWidth = 280;
    int m_demoCardGap = 16;
    int m_demoOutletIconSize = 42;
    qreal m_demoDimmedOpacity = 0.4;
    int m_updateProgressWidth = 300;
    int m_updateProgressHeight = 12;
    int m_updateNotesMaxHeight = 250;
    int m_settingsSidebarWidth = 410;
    int m_radioIndicatorSize = 24;
    int m_radioDotSize = 12;
    int m_radioMotion = 200;
    int m_integrationIconBox = 50;
    int m_qrCodeSide = 200;
    int m_qrAppLogoHeight = 30;
    int m_qrGatewayLogoHeight = 18;
    int m_qrCardMinHeight = 300;
    int m_editorRadius = 14;
    int m_orderRowHeight = 60;
    int m_dragHandleWidth = 64;
    int m_previewStripHeight = 68;
    int m_previewListWidth = 220;
    int m_previewListHeight = 320;
    int m_cancelButtonMinWidth = 110;
    int m_saveOrderButtonMinWidth = 160;
    int m_mapAreaHeight = 300;
    int m_branchHeaderExpandedHeight = 120;
    int m_branchHeaderCollapsedHeight = 56;
};

} // namespace corvanta
