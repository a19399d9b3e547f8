import Corvanta

PlaceholderScreen {
    screenName: "CategoryLayoutSettings"
}
