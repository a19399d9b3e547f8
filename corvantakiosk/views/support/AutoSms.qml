import Corvanta

PlaceholderScreen {
    screenName: "AutoSms"
    route: "/autosms"
}
