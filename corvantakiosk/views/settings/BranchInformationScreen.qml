import Corvanta

PlaceholderScreen {
    screenName: "BranchInformationScreen"
    route: "/branch-information"
}
