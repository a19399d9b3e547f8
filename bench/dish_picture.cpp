/*
 * Paints a two-colour gradient, a pale plate and twelve small toppings with QPainter, then saves
 * the image as a JPEG, moving the caller's generator on with each call.
 */
#include "dish_picture.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>

#include <stdexcept>

namespace benchpictures {

void writeDishPicture(const std::filesystem::path &path, std::mt19937 &random)
{
    std::uniform_int_distribution<int> channel(30, 230);
    QImage image(480, 360, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient ground(0, 0, 480, 360);
    ground.setColorAt(0, QColor(channel(random), channel(random), channel(random)));
    ground.setColorAt(1, QColor(channel(random), channel(random), channel(random)));
    painter.fillRect(image.rect(), ground);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(245, 242, 235));
    painter.drawEllipse(QPointF(240, 180), 150, 120);
    std::uniform_int_distribution<int> spot(-80, 80);
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor(channel(random), channel(random), channel(random)));
        // Centres stay within 80 across and 56 down of the plate's centre (80 * 0.7), so even the
        // outermost topping lies wholly on the 150 by 120 plate.
        painter.drawEllipse(QPointF(240 + spot(random), 180 + spot(random) * 0.7), 22, 18);
    }
    // The painter must let go of the image before it is saved.
    painter.end();
    if (!image.save(QString::fromStdString(path.string()), "JPG", 85))
        throw std::runtime_error("cannot write the picture " + path.string());
}

} // namespace benchpictures
