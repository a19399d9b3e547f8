import Corvanta

PlaceholderScreen {
    screenName: "PaymentScreen"
    route: "/payment"
}
