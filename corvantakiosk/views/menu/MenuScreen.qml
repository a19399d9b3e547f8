import Corvanta

PlaceholderScreen {
    screenName: "MenuScreen"
    route: "/menu"
}
