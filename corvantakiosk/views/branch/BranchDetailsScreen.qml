import Corvanta

PlaceholderScreen {
    screenName: "BranchDetailsScreen"
    route: "/branch-details"
}
