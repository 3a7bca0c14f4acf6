// Twips, the unit in which the forms give their sizes and positions, and
// screen pixels: 15 twips to the pixel, as on a screen of 96 dots per inch.
#pragma once

#include <QRect>
#include <QSize>

namespace win {

constexpr int kTwipsPerPixel = 15;

// Whole pixels of a length in twips, the part of a pixel dropped.
constexpr int twipsToPixels(double twips) { return int(twips / kTwipsPerPixel); }

// Twips of a length in pixels.
constexpr double pixelsToTwips(double pixels) { return pixels * kTwipsPerPixel; }

// A rectangle given in twips, in pixels: each of its four values converted
// on its own.
inline QRect twipsToPixels(const QRect &twips)
{
    return QRect(twipsToPixels(twips.x()), twipsToPixels(twips.y()), twipsToPixels(twips.width()),
                 twipsToPixels(twips.height()));
}

inline QSize twipsToPixels(const QSize &twips)
{
    return QSize(twipsToPixels(twips.width()), twipsToPixels(twips.height()));
}

} // namespace win
