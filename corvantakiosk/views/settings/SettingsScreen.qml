import Corvanta

PlaceholderScreen {
    screenName: "SettingsScreen"
    route: "/settings"
}
