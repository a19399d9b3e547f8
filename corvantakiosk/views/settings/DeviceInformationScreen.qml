import Corvanta

PlaceholderScreen {
    screenName: "DeviceInformationScreen"
    route: "/device-information"
}
