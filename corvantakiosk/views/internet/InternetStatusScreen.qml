import Corvanta

PlaceholderScreen {
    screenName: "InternetStatusScreen"
    route: "/internet-status"
}
