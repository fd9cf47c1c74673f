#pragma once
// alsa-lib prints its complaints on standard error. A device or mixer that is not there is an
// ordinary state here, so they go to the debug log of one of our categories instead.
#include <QLoggingCategory>

namespace platform {

// From now on alsa-lib's complaints are debug lines of that category; nullptr puts alsa-lib's
// own printing back.
void QuietAlsaErrors(const QLoggingCategory& (*category)());

} // namespace platform
