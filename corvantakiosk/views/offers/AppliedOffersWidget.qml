pragma ComponentBehavior: Bound

import QtQuick
import Corvanta

// The offers applied to the cart, each as a card in its applied form whose "Remove Offer"
// removes it; nothing while none is applied.
Column {
    id: root
    objectName: "AppliedOffersWidget"

    property OffersPanelController controller

    visible: controller && controller.applied.count > 0
    spacing: AppTheme.spaceSm

    OfferSectionHeader {
        objectName: "appliedHeading"
        title: root.controller ? root.controller.appliedHeading : ""
        iconName: "check_circle"
        colour: AppTheme.successText
    }
    Repeater {
        model: root.controller ? root.controller.applied : null
        delegate: OfferCard {
            width: root.width
            onRemoveClicked: root.controller.removeApplied(offerId)
        }
    }
}
