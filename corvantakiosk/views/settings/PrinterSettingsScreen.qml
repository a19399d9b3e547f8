import Corvanta

PlaceholderScreen {
    screenName: "PrinterSettingsScreen"
    route: "/printer-settings"
}
