import Corvanta

PlaceholderScreen {
    screenName: "DataSyncScreen"
}
