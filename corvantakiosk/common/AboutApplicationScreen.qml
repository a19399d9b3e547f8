import Corvanta

PlaceholderScreen {
    screenName: "AboutApplicationScreen"
    route: "/about-application"
}
