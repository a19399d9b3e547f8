import QtQuick
import Corvanta

// The sign for a picture that cannot be read: a crossed-out picture, 48 units, white at 54%.
Icon {
    objectName: "unsupportedImageIcon"
    name: "image_not_supported"
    size: AppTheme.mediaSignSize
    color: AppTheme.mediaSign
}
