import Corvanta

PlaceholderScreen {
    screenName: "PaymentSettingsScreen"
    route: "/payment-settings"
}
