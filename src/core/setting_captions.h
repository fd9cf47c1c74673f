#pragma once
// The name a user knows a stored setting by.
#include <QString>

// The caption of the control that sets the stored value of that key, as its dialog, menu or
// window shows it (mnemonics and a trailing colon left out), its frame before it where the
// caption alone is not enough, and where it is: "Seconds Rounding (Prayer Settings)",
// "Dhuhr: Custom Athan (Preferences)". A key that no control sets is given as it is.
QString SettingCaption(const QString& key);
