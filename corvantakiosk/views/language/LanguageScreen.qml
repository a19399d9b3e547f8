import Corvanta

PlaceholderScreen {
    screenName: "LanguageScreen"
    route: "/language"
}
