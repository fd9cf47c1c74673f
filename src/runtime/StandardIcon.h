#pragma once
// The style's standard icons (play, stop, arrows, the pages' icons), one of each for the whole
// program. QStyle::standardIcon makes a new icon at every call, and Qt's pixmap cache keeps
// what an icon is drawn with under that icon's own pixmaps: a dialog that made its icons anew
// at each opening added new cache entries each time, never used again, until the cache was
// full (10 MB). Shared icons are drawn from the same few entries however often a dialog opens.
#include <QIcon>
#include <QStyle>

// The application style's icon; made anew only when the style has changed.
QIcon StandardIcon(QStyle::StandardPixmap which);

// The same icon as a glyph on a button: while the application's palette is dark, its figure
// is drawn with its lightness turned over, its dark parts in the palette's button text colour
// (at least the contrast ratio asked of graphics from the button colour, runtime/Contrast.h)
// and its light parts in the button colour; in a light palette, and greyed, as the style draws
// it. For the dark figures of the styles' media and arrow icons, dark whatever the palette.
QIcon StandardGlyph(QStyle::StandardPixmap which);
