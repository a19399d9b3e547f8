import Corvanta

PlaceholderScreen {
    screenName: "OrderSuccessScreen"
    route: "/orderSuccess"
}
