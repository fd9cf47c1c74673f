#pragma once
// A picture that acts on a click, within reach of the keyboard: a Tab stop (a click still takes
// no focus), Space or Return does what its left click does, and a frame shows while it has the
// focus (drawn over it, whatever draws the picture).
#include <functional>

class QWidget;

void ClickableByKeys(QWidget* control, std::function<void()> click);
