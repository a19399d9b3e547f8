import Corvanta

PlaceholderScreen {
    screenName: "CartScreen"
    route: "/cart"
}
