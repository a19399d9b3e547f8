import Corvanta

PlaceholderScreen {
    screenName: "HomeScreen"
    route: "/home"
    note: "The attract screen arrives in a later version of the kiosk."
}
