/*
 * Draws every pictogram as vector shapes with QPainter and packs it into a QIcon at two pixel
 * densities. makeIcon prepares a transparent pixmap and a scaled painter for each density and
 * calls draw, which holds the shapes in 16-unit coordinates. Nothing is kept between calls, so a
 * change of colour or size means making a new icon.
 */
#include "ui/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace kavelo::ui {

namespace {

// Starts with an outline pen and no fill; a case that needs a solid part sets the brush itself and
// clears it before further outlines. Pen and brush are not restored at the end. The switch has no
// default, so a kind without a case here gives an empty icon.
void draw(QPainter& p, IconKind kind, const QColor& color) {
    // Drawn on a 16-unit grid; the painter is scaled to the pixmap.
    QPen pen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
        case IconKind::sun: {
            p.drawEllipse(QPointF(8, 8), 3, 3);
            // Eight rays 45 degrees apart, from radius 5 to 6.8: the one for i = 0 runs from (13,
            // 8) to (14.8, 8), clear of the disc of radius 3.
            for (int i = 0; i < 8; ++i) {
                const double a = i * M_PI / 4;
                p.drawLine(QPointF(8 + 5 * std::cos(a), 8 + 5 * std::sin(a)),
                           QPointF(8 + 6.8 * std::cos(a), 8 + 6.8 * std::sin(a)));
            }
            break;
        }
        case IconKind::moon: {
            QPainterPath outer;
            outer.addEllipse(QPointF(8, 8), 6, 6);
            QPainterPath bite;
            bite.addEllipse(QPointF(11, 5.5), 5, 5);
            // The bite's centre lies to the upper right, since y grows downwards, so the crescent
            // opens that way.
            p.drawPath(outer.subtracted(bite));
            break;
        }
        case IconKind::folder: {
            QPainterPath path;
            path.moveTo(1.5, 3.5);
            path.lineTo(6, 3.5);
            path.lineTo(7.5, 5);
            path.lineTo(14.5, 5);
            path.lineTo(14.5, 13);
            path.lineTo(1.5, 13);
            path.closeSubpath();
            p.drawPath(path);
            p.drawLine(QPointF(1.5, 7), QPointF(14.5, 7));
            break;
        }
        case IconKind::floppy: {
            p.drawRoundedRect(QRectF(2, 2, 12, 12), 1.2, 1.2);
            p.drawRect(QRectF(5, 2, 6, 4));
            p.drawRect(QRectF(4.5, 9, 7, 5));
            break;
        }
        case IconKind::photo:
        case IconKind::photoFilled: {
            if (kind == IconKind::photoFilled) p.setBrush(color);
            p.drawRoundedRect(QRectF(1.5, 3, 13, 10), 1.5, 1.5);
            // On the filled body, details in the same colour would vanish, so they turn nearly
            // opaque white.
            QColor inner = kind == IconKind::photoFilled ? QColor(255, 255, 255, 230) : color;
            p.setPen(QPen(inner, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(5.5, 6.5), 1.3, 1.3);
            p.drawPolyline(
                QPolygonF({QPointF(2.5, 12), QPointF(7, 8), QPointF(10, 10.5), QPointF(11.5, 9), QPointF(14, 11.5)}));
            break;
        }
        case IconKind::clipboard: {
            p.drawRoundedRect(QRectF(3, 3, 10, 12), 1.2, 1.2);
            p.setBrush(color);
            p.drawRoundedRect(QRectF(5.5, 1.5, 5, 3), 1, 1);
            p.setBrush(Qt::NoBrush);
            p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
            p.drawLine(QPointF(5.5, 11), QPointF(9, 11));
            break;
        }
        case IconKind::document:
        case IconKind::richDocument: {
            QPainterPath path;
            path.moveTo(3, 1.5);
            path.lineTo(10, 1.5);
            path.lineTo(13, 4.5);
            path.lineTo(13, 14.5);
            path.lineTo(3, 14.5);
            path.closeSubpath();
            p.drawPath(path);
            if (kind == IconKind::document) {
                for (double y : {6.0, 8.5, 11.0}) p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
            } else {
                p.setBrush(color);
                p.drawRect(QRectF(5.5, 5.5, 5, 3));
                p.setBrush(Qt::NoBrush);
                p.drawLine(QPointF(5.5, 11), QPointF(10.5, 11));
            }
            break;
        }
        case IconKind::info: {
            p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
            p.drawLine(QPointF(8, 7), QPointF(8, 11.5));
            p.setBrush(color);
            // The outline pen still applies: half its 1.4 width adds 0.7 to the radius of 0.6, so
            // the dot has a radius of about 1.3.
            p.drawEllipse(QPointF(8, 4.8), 0.6, 0.6);
            break;
        }
        case IconKind::more: {
            p.drawPolyline(QPolygonF({QPointF(4, 4), QPointF(8, 8), QPointF(4, 12)}));
            p.drawPolyline(QPolygonF({QPointF(9, 4), QPointF(13, 8), QPointF(9, 12)}));
            break;
        }
        case IconKind::qr: {
            // Without a pen the squares keep their exact size; a 1.4-unit stroke would close the
            // gaps between them.
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            auto finder = [&](double x, double y) {
                QPainterPath f;
                f.addRect(QRectF(x, y, 5, 5));
                f.addRect(QRectF(x + 1, y + 1, 3, 3));
                // With odd-even filling the inner 3-unit square cuts a hole in the 5-unit one,
                // which leaves a ring one unit wide.
                f.setFillRule(Qt::OddEvenFill);
                p.drawPath(f);
                p.drawRect(QRectF(x + 1.8, y + 1.8, 1.4, 1.4));
            };
            finder(1, 1);
            finder(10, 1);
            finder(1, 10);
            const double cells[][2] = {{7, 1},   {7, 3},   {8, 5},  {10, 7}, {12, 8},  {7, 7}, {9, 9},
                                       {11, 11}, {13, 10}, {7, 12}, {9, 13}, {13, 13}, {1, 7}, {4, 7}};
            for (const auto& c : cells) p.drawRect(QRectF(c[0], c[1], 1.6, 1.6));
            break;
        }
    }
}

}  // namespace

QIcon makeIcon(IconKind kind, const QColor& color, int size) {
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pm(size * scale, size * scale);
        pm.fill(Qt::transparent);
        // Set before the painter opens, so that painting is in logical units and one scale serves
        // both densities: for size 24 the factor is 1.5, and the ratio of 2 makes it 3 pixels per
        // unit across 48 pixels.
        pm.setDevicePixelRatio(scale);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        draw(p, kind, color);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace kavelo::ui
