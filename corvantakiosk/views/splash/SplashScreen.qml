import Corvanta

PlaceholderScreen {
    screenName: "SplashScreen"
    route: "/splash"
    note: "The start-up screen. Its start-up sequence arrives in a later version of the kiosk."
}
