import QtQuick
import Corvanta

// One choice of the filter sheet: a pill filled with its colour when selected, on the card
// colour with a grey border otherwise (the shared chip).
SelectableTile {
    property color chipColor: AppTheme.accentFill

    layout: "chip"
    look: "solid"
    accent: chipColor
    leftPadding: AppTheme.spaceMd
    rightPadding: AppTheme.spaceMd
}
