import Corvanta

PlaceholderScreen {
    screenName: "BannerSettings"
    route: "/banner-settings"
}
